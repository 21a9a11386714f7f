// The week of reminders and the push registration, as the start screen ships them: 22 reminders
// with the settings' titles, counted from the latest start, and the settings' app id.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/ContentRun.h"
#include "platform/Notifications.h"
#include "platform/Settings.h"
#include "services/NotificationExample.h"
#include "words/BuildIndices.h"

namespace mobrix {
namespace {

// Delays are given in hours, while the clock and the due times are in seconds.
constexpr double kHour = 3600;

// The start screen, its reminder clock at `now` (hours) before its first frame.
struct StartScreen {
    // The clock is installed after the game is built but before it runs a frame, since the first
    // frame does the scheduling. It reads `now` through `this`, so the object must stay in place,
    // and a test can move time by assigning `now`.
    StartScreen() : run(BuildIndices::StartScreen) {
        EXPECT_EQ(run.error, std::nullopt);
        Notifications(run.world()).SetClock([this] { return now; }, false);
    }
    const std::vector<LocalNotification>& Scheduled() { return Notifications(run.world()).scheduled(); }
    // Dereferences an optional setting, so it is not for use once a test has reset the titles.
    const std::vector<std::string>& Titles() { return *run.world().settings().notificationTitles; }

    ContentRun run;
    double now = 0;
};

TEST(NotificationScheduleTest, AStartSchedulesTheWeekInTableOrder) {
    StartScreen s;
    s.run.Frames(1);
    struct Row {
        int hours;
        int slot;
    };
    // The first four reminders are 6 hours apart, the rest 8, up to 168 hours or seven days. Slots
    // count from 1 and go round in fives: the last row is index 21, and 21 % 5 + 1 gives slot 2.
    const std::vector<Row> table = {{6, 1},   {12, 2},  {18, 3},  {24, 4},  {32, 5},  {40, 1},
                                    {48, 2},  {56, 3},  {64, 4},  {72, 5},  {80, 1},  {88, 2},
                                    {96, 3},  {104, 4}, {112, 5}, {120, 1}, {128, 2}, {136, 3},
                                    {144, 4}, {152, 5}, {160, 1}, {168, 2}};
    const char* messages[] = {
        "Crash obstacles and beat everyone on your way upgrade your levels",
        "Defeat the King-stickman in the final battle and take the castle",
        "Looking for some fun and thrill Then this 3d running game is just for you",
        nullptr,  // the slot that points to more of our games: ours to word
        "start racing your way to the top of the leaderboard!",
    };
    const std::vector<LocalNotification>& got = s.Scheduled();
    // These two stop the test on a mismatch, because the loop indexes both lists by the table.
    ASSERT_EQ(got.size(), table.size());
    ASSERT_EQ(s.Titles().size(), 5u);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("reminder " + std::to_string(i) + ", " + std::to_string(table[i].hours) + " h");
        const LocalNotification& n = got[i];
        const size_t slot = static_cast<size_t>(table[i].slot - 1);
        EXPECT_EQ(n.delayHours, table[i].hours);
        // The clock stands at 0, so the due time is the delay alone: 6 hours is 21600.
        EXPECT_EQ(n.dueAt, table[i].hours * kHour);
        EXPECT_EQ(n.title, s.Titles()[slot]);
        if (messages[slot]) {
            EXPECT_EQ(n.message, messages[slot]);
        }
        // The first five reminders use slots 1 to 5 in order, so got[slot] is the first reminder
        // of the same slot. This also covers the slot whose wording is left open.
        EXPECT_EQ(n.message, got[slot].message) << "one message per slot";
        EXPECT_EQ(n.smallIconColor, (Color{0, 0.6f, 1, 1}));
        EXPECT_FALSE(n.smallIcon.empty());
        EXPECT_FALSE(n.largeIcon.empty());
        EXPECT_NE(n.largeIcon, n.smallIcon);
    }
    EXPECT_FALSE(got[3].message.empty());
    EXPECT_EQ(got.back().message, messages[1]) << "the 168-hour reminder uses slot 2";
}

TEST(NotificationScheduleTest, TwoStartsAnHourApartLeaveOneWeekFromTheSecond) {
    StartScreen s;
    s.run.Frames(1);
    s.now = 1 * kHour;
    ASSERT_TRUE(s.run.world().LoadScene(BuildIndices::StartScreen));
    s.run.Frames(2);
    const std::vector<LocalNotification>& got = s.Scheduled();
    // 22 and not 44: the second start replaces the first week instead of adding to it.
    ASSERT_EQ(got.size(), 22u);
    EXPECT_EQ(got.front().dueAt, 7 * kHour) << "6 hours after the second start";
    EXPECT_EQ(got.back().dueAt, 169 * kHour);
}

TEST(NotificationScheduleTest, WithoutTitlesTheOldWeekIsCancelledAndNoneScheduled) {
    StartScreen s;
    s.run.Frames(1);
    // A copy is changed and set again, and the screen is reloaded so that its start-up code runs
    // with the new settings. The week from the first start must still be cleared.
    Settings settings = s.run.world().settings();
    settings.notificationTitles.reset();  // the setting was bad
    s.run.world().SetSettings(settings);
    ASSERT_TRUE(s.run.world().LoadScene(BuildIndices::StartScreen));
    s.run.Frames(2);
    EXPECT_TRUE(s.Scheduled().empty());
}

TEST(NotificationScheduleTest, PushRegistersTheSettingsAppIdOnly) {
    StartScreen s;
    s.run.Frames(1);
    // Without this, two absent ids would compare equal below and the test would pass with nothing
    // registered.
    ASSERT_TRUE(s.run.world().settings().pushAppId);
    EXPECT_EQ(Notifications(s.run.world()).pushAppId(), s.run.world().settings().pushAppId);

    StartScreen unset;
    Settings settings = unset.run.world().settings();
    settings.pushAppId.reset();
    // Set before the first frame, because registration happens in it.
    unset.run.world().SetSettings(settings);
    unset.run.Frames(1);
    EXPECT_EQ(Notifications(unset.run.world()).pushAppId(), std::nullopt);
}

}  // namespace
}  // namespace mobrix
