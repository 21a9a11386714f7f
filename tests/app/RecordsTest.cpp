// What a run hands to the outside, as files a script reads back: the analytics calls of a whole
// level in the order the game makes them (--analytics), the trail of sounds and calls (--events),
// and what happens when such a file cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Args.h"
#include "app/GameSession.h"
#include "app/Headless.h"
#include "platform/Analytics.h"
#include "platform/Button.h"
#include "platform/World.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;  // parameters keep the order they were sent in

// Held as a path so that the input scripts under the content folder can be joined to it with /.
const fs::path kContent = MOBRIX_CONTENT_DIR;

// The code stays -1 when the arguments do not parse, so a test that expects 0 or 2 fails instead
// of reading an empty outcome as a run.
struct Outcome {
    int code = -1;
    std::string err;
};

// Runs the headless game in this process. The list is taken by value because the common flags are
// put in front of the caller's own. What the run prints to its standard output is caught in a
// stream and dropped, and only its error text comes back.
Outcome Headless(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"--headless", "--content", kContent.string()});
    Args args;
    if (auto e = ParseArgs(argv, args)) {
        ADD_FAILURE() << *e;
        return {};
    }
    std::ostringstream out, err;
    RunnerHooks hooks;
    hooks.out = &out;
    hooks.err = &err;
    // The values in braces are evaluated from left to right, so the run is over before its error
    // text is read. Outcome's fields must keep this order.
    return {RunHeadless(args, hooks), err.str()};
}

// Parses each line as a document of its own, so a line that is not complete JSON throws and fails
// the test.
std::vector<json> JsonLines(const fs::path& file) {
    std::vector<json> out;
    for (const std::string& line : Lines(ReadFile(file)))
        out.push_back(json::parse(line));
    return out;
}

// A call without its frame, as one short text: "progression Start Mobrix Start1".
std::string Call(json line) {
    // The parameter is a copy that may change: [] on a missing key adds a null to it, and get then
    // throws, which fails the test.
    std::string s = line["sdk"].get<std::string>() + " " + line["call"].get<std::string>();
    // The keys are taken in this order wherever they stand in the line. With status "Start" and
    // name "Mobrix Start1" the text ends in "Start Mobrix Start1". Strings go in without quotes,
    // while a boolean goes in as dump writes it, such as true.
    for (const char* key : {"status", "name", "value"}) {
        if (line.contains(key))
            s += " " + (line[key].is_string() ? line[key].get<std::string>() : line[key].dump());
    }
    // The ordered JSON type writes the parameters in the order they were sent, so the comparison
    // below checks that order as well as the values.
    if (line.contains("params")) s += " " + line["params"].dump();
    return s;
}

class RecordsTest : public ::testing::Test {
protected:
    TempFolder dir_{"mobrix-records"};
};

// Both records come from one run. The analytics file is checked first against an exact list, and
// then serves as the measure for the analytics lines of the trail.
TEST_F(RecordsTest, AWholeLevelFromTheStartScreenWritesItsAnalyticsInOrder) {
    // Nothing here creates the "out" folder, so the run has to make it before it can write.
    const fs::path analytics = dir_ / "out" / "analytics.jsonl";
    const fs::path events = dir_ / "events.jsonl";
    // PLAY on the start screen, level 1 won and continued, level 2 begun.
    const Outcome r =
        Headless({"--scene", "0", "--seconds", "30", "--input",
                  (kContent / "tests/inputs/start_to_level3.json").string(), "--analytics",
                  analytics.string(), "--events", events.string(), "--log", (dir_ / "log").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<json> calls = JsonLines(analytics);
    std::vector<std::string> got;
    for (const json& c : calls)
        got.push_back(Call(c));
    const std::string success =
        R"({"level_name":"Mobrix Success1","number_of_attempts":1,"elapsed_time_sec":1,"hint_used":1})";
    // The whole lists are compared, so a call that is missing, extra, repeated or out of place
    // fails the test.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "progression initialize",
                       "events checkDependencies Available",
                       "events setAnalyticsCollectionEnabled true",
                       "events setUserProperty sign_up_method Google",
                       "progression setCustomDimension01 Splash",
                       "events logEvent Mobrix_splash",
                       "progression progression Start Mobrix Start1",
                       "progression progression Complete Mobrix Complete1",
                       "progression setCustomDimension01 SpecialChar",
                       "events logEvent Mobrix_success " + success,
                       "progression progression Start Mobrix Start2",
                   }));
    // Equal frame numbers pass, since several calls may be made in one frame. Starting at 1 gives
    // each step a line before it to compare with.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1]["frame"], calls[i]["frame"]);

    // The trail holds the same calls, in the same frames, among the sounds, in the order played.
    const std::vector<json> trail = JsonLines(events);
    std::vector<json> analyticsInTrail;
    std::vector<std::string> order;
    // Taken by copy, since "kind" is erased from the analytics lines before they are compared and
    // the trail itself is read again below.
    for (json line : trail) {
        const std::string kind = line["kind"];
        ASSERT_TRUE(kind == "analytics" || kind == "sound" || kind == "ad") << line.dump();
        if (kind == "ad") continue;  // the ad controller's set-up (RecordsTest below)
        if (kind == "analytics") {
            line.erase("kind");
            analyticsInTrail.push_back(line);
            // A progression call is entered by its status, so "Start" and "Complete" can be looked
            // up among the clip names. Other calls leave an empty text, which matches none of the
            // names looked up below.
            order.push_back(line["call"] == "progression" ? line["status"].get<std::string>() : "");
        } else {
            EXPECT_TRUE(line["mode"] == "once" || line["mode"] == "clip") << line.dump();
            for (const char* key : {"clip", "source", "volume", "pitch", "loop"})
                EXPECT_TRUE(line.contains(key)) << key << " in " << line.dump();
            order.push_back(line["clip"].get<std::string>());
        }
    }
    EXPECT_EQ(analyticsInTrail, calls);
    for (size_t i = 1; i < trail.size(); ++i)
        EXPECT_LE(trail[i - 1]["frame"], trail[i]["frame"]);
    const json& first = trail[static_cast<size_t>(
        std::find_if(trail.begin(), trail.end(), [](const json& l) { return l["kind"] == "sound"; }) -
        trail.begin())];
    EXPECT_EQ(first["clip"], "running");
    EXPECT_EQ(first["source"], "Player");
    EXPECT_EQ(first["mode"], "clip");
    EXPECT_EQ(first["loop"], true);
    // Compared as a double, so the line must hold a number that parses to exactly 0.8. A float
    // widened to a double, 0.800000011920929, would not pass.
    EXPECT_EQ(first["volume"], 0.8);
    // The win's sound comes after the Complete event, the coins' after it, before the next Start.
    const auto at = [&](const std::string& what) {
        // The position of the first match, or the size of the list when there is none. A missing
        // "Complete" or "coin" therefore makes a comparison below fail.
        return std::find(order.begin(), order.end(), what) - order.begin();
    };
    EXPECT_LT(at("Complete"), at("coin"));
    // Looks for the last "Start" from the back. base() points one past the match, hence the -1: in
    // Start, Complete, coin, Start it gives 4 - 1 = 3, and coin at 2 is before it. Without a
    // "Start" the result is -1, and the check fails.
    EXPECT_LT(at("coin"), std::find(order.rbegin(), order.rend(), "Start").base() - order.begin() - 1);
}

TEST_F(RecordsTest, TheTrailHoldsTheAdCallsInOrderAndAStartWritesTheWeeksSchedule) {
    const fs::path events = dir_ / "events.jsonl";
    const fs::path schedule = dir_ / "notifications.json";
    // PLAY, then the level's skip offer asks for a video (the simulated network fills it).
    const Outcome r =
        Headless({"--scene", "0", "--seconds", "8", "--input",
                  (kContent / "tests/inputs/skip_level.json").string(), "--events", events.string(),
                  "--notifications", schedule.string(), "--log", (dir_ / "log").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> ads;
    for (const json& line : JsonLines(events)) {
        if (line["kind"] == "ad") ads.push_back(line["call"]);
    }
    // Asserted rather than expected, because the checks below index up to entry 9.
    ASSERT_GE(ads.size(), 10u);
    EXPECT_EQ(ads[0], "pause on background: true");
    EXPECT_EQ(ads[2], "initialize");
    EXPECT_TRUE(ads[8].starts_with("load rewarded ca-app-pub-")) << ads[8];
    EXPECT_EQ(ads[9], "show 1");

    const nlohmann::json week = nlohmann::json::parse(ReadFile(schedule));
    // The count is asserted first so that index 21, the last entry, exists. Its delay of 168 hours
    // is 7 times 24, the end of the week.
    ASSERT_EQ(week["notifications"].size(), 22u);
    EXPECT_EQ(week["notifications"][0]["delayHours"], 6);
    EXPECT_EQ(week["notifications"][21]["delayHours"], 168);
    // A UUID in text form has 36 characters: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(week["pushAppId"].get<std::string>().size(), 36u);
}

TEST_F(RecordsTest, AFileThatCannotBeWrittenEndsTheRunWithOneLine) {
    // A plain file stands where a folder would be needed. A path inside it cannot be created by
    // whoever runs the test, which removed permissions would not ensure for the superuser.
    const fs::path blocker = dir_ / "plain-file";
    WriteFile(blocker, "x");
    struct Case {
        const char* flag;
        const char* problem;
    };
    for (const Case& c : {Case{"--analytics", "cannot write the analytics file"},
                          Case{"--events", "cannot write the events file"},
                          Case{"--notifications", "cannot keep the notifications in"}}) {
        SCOPED_TRACE(c.flag);
        const Outcome r =
            Headless({"--scene", "0", "--frames", "1", c.flag, (blocker / "inside.json").string()});
        EXPECT_EQ(r.code, 2);
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_TRUE(lines[0].starts_with(std::string("mobrix: ") + c.problem)) << lines[0];
    }
}

TEST_F(RecordsTest, WithoutItsRecordTheEventServiceSaysSoOnceAndTheGameSendsAllTheSame) {
    // The desktop keeps its record beside the save; here that place is a file's inside.
    const fs::path blocker = dir_ / "plain-file";
    WriteFile(blocker, "x");
    GameSession game;
    game.log().Quiet();
    SessionConfig config;
    config.contentDir = kContent;
    config.startScene = 0;
    config.analyticsHistory = blocker / "analytics.jsonl";
    ASSERT_EQ(game.Start(config), std::nullopt) << "a desktop plays on";
    game.Frame(1.0f / 60);
    // The whole log is compared, so a second copy of the message would fail the test too.
    EXPECT_EQ(game.log().Lines(),
              (std::vector<std::string>{"Could not resolve all analytics dependencies: UnavailableStorage"}));
    // Counted before the press, so the comparison sees just what the press adds to the set-up
    // calls.
    const size_t before = Analytics(game.world()).sent().size();
    game.world().Find("Canvas")->GetComponentInChildren<Button>()->Press();  // PLAY
    EXPECT_GT(Analytics(game.world()).sent().size(), before) << "events are still handed to the service";
}

TEST_F(RecordsTest, TheDesktopsRecordGrowsSessionAfterSession) {
    const fs::path record = dir_ / "data" / "analytics.jsonl";
    for (int session = 1; session <= 2; ++session) {
        GameSession game;
        game.log().Quiet();
        SessionConfig config;
        config.contentDir = kContent;
        config.startScene = 0;
        config.analyticsHistory = record;
        ASSERT_EQ(game.Start(config), std::nullopt);
        game.Frame(1.0f / 60);
        // Four lines after the first session and eight after the second. A session that began the
        // file anew would leave four both times.
        EXPECT_EQ(JsonLines(record).size(), 4u * static_cast<size_t>(session))
            << "the set-up calls of each session";
    }
}

}  // namespace
}  // namespace mobrix
