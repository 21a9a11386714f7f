// The reminder service: the schedule counted from its clock and kept in a file a person can read,
// what an earlier start left there, delivery through a notifier that can, cannot or may later show
// them, and push registration.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Notifications.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// Records what it was asked to show; its answer to Check is the test's.
class FakeNotifier : public Notifier {
public:
    // Holds references, not copies: a test changes the state after handing the notifier over, and
    // the next Check sees it. Both objects must therefore outlive the notifier.
    explicit FakeNotifier(std::vector<std::string>& shown, State& state) : shown_(shown), state_(state) {}
    State Check(std::string& why) override {
        // Filled in whatever the state is; the text comes back in the log line expected when the
        // state is Unable.
        why = "the fake cannot";
        return state_;
    }
    bool Show(const std::string& title, const std::string& message) override {
        shown_.push_back(title + ": " + message);
        return true;
    }

private:
    std::vector<std::string>& shown_;
    State& state_;
};

struct Reminders : TestWorld {
    // The base class is built before the members, so the world exists by the time the service is
    // installed in it.
    Reminders() : service(NotificationService::Install(world)) {
        // The clock reads the field at each call, so a test moves time on simply by adding to now.
        service.SetClock([this] { return now; }, true);
    }
    LocalNotification Reminder(int hours, std::string title = "T") {
        LocalNotification n;
        n.delayHours = hours;
        n.title = std::move(title);
        // The hours are in the message, "m6" or "m12", so a test can tell which reminder it is
        // looking at.
        n.message = "m" + std::to_string(hours);
        n.smallIconColor = {0, 0.6f, 1, 1};
        n.smallIcon = "icon_small";
        n.largeIcon = "icon_large";
        return n;
    }
    void UseFakeNotifier() { service.SetNotifier(std::make_unique<FakeNotifier>(shown, state)); }
    nlohmann::json File() { return nlohmann::json::parse(ReadFile(file)); }

    NotificationService& service;
    double now = 1'700'000'000;  // 2023-11-14T22:13:20Z
    TempFolder dir{"mobrix-notifications"};
    // The "data" folder does not exist yet; keeping the schedule there has to create it.
    fs::path file = dir / "data" / "notifications.json";
    std::vector<std::string> shown;
    Notifier::State state = Notifier::State::Ready;
};

TEST(NotificationsTest, TheScheduleCountsFromTheClockAndIsWrittenAtTheEndOfTheFrame) {
    Reminders r;
    ASSERT_EQ(r.service.KeepIn(r.file), std::nullopt);
    EXPECT_TRUE(r.File()["notifications"].empty()) << "there from the start";
    const int first = r.service.Schedule(r.Reminder(6));
    r.service.Schedule(r.Reminder(168));
    EXPECT_TRUE(r.File()["notifications"].empty()) << "not before the frame ends";
    r.Frames(1);
    // A copy, because File() parses the file anew and returns a temporary.
    const nlohmann::json list = r.File()["notifications"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], first);
    EXPECT_EQ(list[0]["delayHours"], 6);
    // 6 hours are 21600 seconds, which takes 22:13:20 past midnight to 04:13:20 the next day. The
    // other reminder's 168 hours are exactly 7 days, so only its date changes.
    EXPECT_EQ(list[0]["dueAt"], r.now + 6 * 3600);
    EXPECT_EQ(list[0]["due"], "2023-11-15T04:13:20Z");
    EXPECT_EQ(list[1]["due"], "2023-11-21T22:13:20Z");
    EXPECT_EQ(list[0]["message"], "m6");
    EXPECT_EQ(list[0]["smallIcon"], "icon_small");
    EXPECT_EQ(list[0]["largeIcon"], "icon_large");
    // An exact comparison: the colour must be written with enough digits to read back as the same
    // number.
    EXPECT_EQ(list[0]["smallIconColor"][1], 0.6f);

    r.service.CancelAll();
    r.Frames(1);
    EXPECT_TRUE(r.File()["notifications"].empty());
}

TEST(NotificationsTest, AStartReadsWhatTheLastOneLeftAndABrokenFileIsReplaced) {
    Reminders first;
    ASSERT_EQ(first.service.KeepIn(first.file), std::nullopt);
    ASSERT_TRUE(first.service.RegisterPush("a9dffc25-f93c-4a93-b713-872f9095e220"));
    first.service.Schedule(first.Reminder(6));
    first.service.Schedule(first.Reminder(12));
    first.Frames(1);

    Reminders second;
    ASSERT_EQ(second.service.KeepIn(first.file), std::nullopt);
    ASSERT_EQ(second.service.scheduled().size(), 2u);
    EXPECT_EQ(second.service.scheduled()[1].message, "m12");
    EXPECT_EQ(second.service.scheduled()[1].smallIconColor, (Color{0, 0.6f, 1, 1}));
    EXPECT_EQ(second.service.pushAppId(), "a9dffc25-f93c-4a93-b713-872f9095e220");
    // The new id must be above those read from the file; counting from the start again would give
    // two reminders one id.
    EXPECT_GT(second.service.Schedule(second.Reminder(18)), second.service.scheduled()[1].id) << "ids go on";

    WriteFile(first.file, "{not json");
    Reminders third;
    ASSERT_EQ(third.service.KeepIn(first.file), std::nullopt);
    EXPECT_TRUE(third.service.scheduled().empty());
    // No frame has run in between, so the replacement is written by KeepIn itself.
    EXPECT_TRUE(nlohmann::json::parse(ReadFile(first.file)).is_object()) << "written whole again";
    fs::path backup = first.file;
    // Appends to the whole name, giving "notifications.json.corrupt" beside the file.
    backup += ".corrupt";
    EXPECT_EQ(ReadFile(backup), "{not json") << "kept for a person to look at";

    // A regular file stands where a folder is needed, so the path cannot be created and KeepIn
    // must return a reason.
    const fs::path blocked = first.dir / "plain";
    WriteFile(blocked, "x");
    EXPECT_NE(third.service.KeepIn(blocked / "notifications.json"), std::nullopt);
}

TEST(NotificationsTest, ADueReminderIsShownOnceAndLeavesTheSchedule) {
    Reminders r;
    ASSERT_EQ(r.service.KeepIn(r.file), std::nullopt);
    r.UseFakeNotifier();
    r.service.Schedule(r.Reminder(6, "Six"));
    r.service.Schedule(r.Reminder(12, "Twelve"));
    r.Frames(120);
    EXPECT_TRUE(r.shown.empty());

    r.now += 6 * 3600;
    // One frame more than a second's worth, so that one look surely falls within it.
    r.Frames(61);  // it looks once a second
    EXPECT_EQ(r.shown, std::vector<std::string>{"Six: m6"});
    r.Frames(240);
    EXPECT_EQ(r.shown.size(), 1u) << "once";
    // The shown reminder is gone from the file as well, so a later start would not show it again.
    ASSERT_EQ(r.File()["notifications"].size(), 1u);
    EXPECT_EQ(r.File()["notifications"][0]["title"], "Twelve");
}

TEST(NotificationsTest, ANotifierThatCannotShowIsToldOnceAndOneThatWaitsShowsLater) {
    Reminders r;
    ASSERT_EQ(r.service.KeepIn(r.file), std::nullopt);
    r.UseFakeNotifier();
    r.service.Schedule(r.Reminder(6));
    // An hour past due: a reminder nobody could show at its time is still owed.
    r.now += 7 * 3600;

    r.state = Notifier::State::Waiting;  // the player has not answered yet
    r.Frames(180);
    EXPECT_TRUE(r.shown.empty());
    // Waiting is no failure, so nothing is logged for it.
    EXPECT_TRUE(r.log.Lines().empty());
    r.state = Notifier::State::Ready;  // allowed
    r.Frames(61);
    EXPECT_EQ(r.shown.size(), 1u);

    Reminders no;
    ASSERT_EQ(no.service.KeepIn(no.file), std::nullopt);
    no.UseFakeNotifier();
    no.state = Notifier::State::Unable;
    no.service.Schedule(no.Reminder(6));
    no.now += 7 * 3600;
    // About ten looks at the same overdue reminder, for one line in the log.
    no.Frames(600);
    EXPECT_TRUE(no.shown.empty());
    EXPECT_EQ(no.log.Lines(),
              std::vector<std::string>{"Notifications: the fake cannot; reminders are kept in " +
                                       no.file.string() + " but not shown"});
    EXPECT_EQ(no.service.scheduled().size(), 1u) << "kept";
}

TEST(NotificationsTest, PushRegistrationTakesAUuidOnly) {
    struct Case {
        const char* id;
        bool taken;
    };
    // The form taken is groups of 8-4-4-4-12 hex digits in either case. The refused ones each
    // break one thing: no hyphens, a digit short, a "g", a hyphen replaced by a digit, nothing at
    // all.
    const Case cases[] = {
        {"a9dffc25-f93c-4a93-b713-872f9095e220", true},
        {"A9DFFC25-F93C-4A93-B713-872F9095E220", true},
        {"a9dffc25f93c4a93b713872f9095e220", false},
        {"a9dffc25-f93c-4a93-b713-872f9095e22", false},
        {"a9dffc25-f93c-4a93-b713-872f9095e22g", false},
        {"a9dffc25-f93c-4a93-b7130872f9095e220", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Reminders r;
        ASSERT_EQ(r.service.KeepIn(r.file), std::nullopt);
        EXPECT_EQ(r.service.RegisterPush(c.id), c.taken);
        r.Frames(1);
        // An accepted id is stored as typed, upper case included.
        EXPECT_EQ(r.File()["pushAppId"], c.taken ? nlohmann::json(c.id) : nlohmann::json(nullptr));
        EXPECT_EQ(r.log.Lines().size(), c.taken ? 0u : 1u);
    }
}

}  // namespace
}  // namespace mobrix
