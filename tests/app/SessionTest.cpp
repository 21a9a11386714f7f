// The game session as the front ends drive it: the step clock behind it, Advance (the fixed steps
// wall time owes, the remainder carried, the frame limit, replayed and live input) with what ends
// a run part-way through a pass, and the app in the background. Small scenes of its own, with a
// probe that logs each frame (the pause during a level's run is in flow/ComfortTest.cpp). Then the
// session each front end makes of its command line (BuildSessionConfig).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/GameSession.h"
#include "app/InputScript.h"
#include "app/SessionConfig.h"
#include "app/StepClock.h"
#include "flow/GeneratedLevels.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestFiles.h"
#include "words/BuildIndices.h"

namespace mobrix {
namespace {

constexpr double kStep = 1.0 / 60;

// ---- the step clock ---------------------------------------------------------------------------

TEST(StepClockTest, OwesWholeStepsAndCapsHitches) {
    struct Case {
        const char* what;
        std::vector<double> passes;  // wall seconds of each loop pass
        std::vector<int64_t> steps;  // steps each pass runs
    };
    const double dt = 1.0 / 60;
    const std::vector<Case> cases = {
        {"one step per display frame", {dt, dt, dt}, {1, 1, 1}},
        {"a fast display runs a step every other pass", {dt / 2, dt / 2, dt / 2, dt / 2}, {0, 1, 0, 1}},
        {"a slow pass catches up", {3 * dt}, {3}},
        {"a hitch counts as a quarter second", {10.0, dt}, {15, 1}},
        {"a clock going back owes nothing", {-1.0, dt}, {0, 1}},
        {"the first pass, before any time", {0.0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepClock clock(dt);
        std::vector<int64_t> got;
        for (double s : c.passes)
            got.push_back(clock.Advance(s));
        EXPECT_EQ(got, c.steps);
    }
    // A minute of 144 Hz passes runs the minute's 3600 steps, not one more or less.
    StepClock clock(dt);
    int64_t total = 0;
    for (int i = 0; i < 144 * 60; ++i)
        total += clock.Advance(1.0 / 144);
    EXPECT_EQ(total, 3600);
}

// ---- Advance ----------------------------------------------------------------------------------

// Logs the pointer's edges with the frame number, and asks for scene `loadIndex` in `loadAtFrame`.
class Probe : public Component {
public:
    int loadAtFrame = 0;
    int loadIndex = 0;

    void Update() override {
        const std::string frame = std::to_string(time().frameCount);
        if (world().input.pressed) Log("frame " + frame + " down");
        if (world().input.released) Log("frame " + frame + " up");
        if (time().frameCount == static_cast<uint64_t>(loadAtFrame)) world().LoadScene(loadIndex);
    }

    static void Describe(TypeBuilder<Probe>& t) {
        t.Field("loadAtFrame", &Probe::loadAtFrame).Field("loadIndex", &Probe::loadIndex);
    }
};

// A content folder of its own: scene 0 holds the probe, scene 1 is a file that does not parse.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write("content/scenes.json", R"({"scenes": [
            {"index": 0, "name": "Start", "file": "scenes/start.json"},
            {"index": 1, "name": "Broken", "file": "scenes/broken.json"}]})");
        Write("content/scenes/broken.json", R"({"objects": [)");
    }
    void Write(const std::string& relative, const std::string& text) { WriteFile(dir_ / relative, text); }
    // Starts `game` on scene 0, whose probe has the fields `probe` (JSON members); `script` is an
    // input file's text.
    void Start(GameSession& game, double dt, std::optional<int64_t> frameLimit = std::nullopt,
               const std::string& probe = "", const std::optional<std::string>& script = std::nullopt) {
        Write("content/scenes/start.json",
              R"({"objects": [{"name": "Probe", "components": [{"type": "Probe")" +
                  (probe.empty() ? "" : ", " + probe) + "}]}]}");
        game.log().Quiet();
        SessionConfig config;
        config.contentDir = dir_ / "content";
        config.registerExtra = [](ComponentRegistry& r) { r.Add<Probe>("Probe"); };
        config.dt = dt;
        config.frameLimit = frameLimit;
        if (script) {
            Write("input.json", *script);
            ASSERT_EQ(config.script.emplace().Load(dir_ / "input.json", dt, frameLimit.value_or(1000)),
                      std::nullopt);
        }
        ASSERT_EQ(game.Start(config), std::nullopt);
    }

    TempFolder dir_{"mobrix-session"};
};

TEST_F(SessionTest, AdvanceRunsTheStepsOwedAtTheFixedStepAndCarriesTheRest) {
    struct Case {
        const char* what;
        double dt;
        std::optional<int64_t> frameLimit;
        std::vector<double> passes;   // wall seconds handed to each Advance
        std::vector<int64_t> frames;  // frames run after each
    };
    const double f = kStep;
    const std::vector<Case> cases = {
        {"two and a half steps run two; the half carries into the next pass",
         f,
         {},
         {2.5 * f, 0.5 * f, 0.9 * f},
         {2, 3, 3}},
        {"the step is the config's", 1.0 / 30, {}, {f, f, 3 * f}, {0, 1, 2}},
        {"a hitch runs a quarter second's steps, not the minute's", f, {}, {60.0, f}, {15, 16}},
        {"the frame limit stops it, and later passes run nothing", f, 4, {3 * f, 3 * f, 1.0}, {3, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSession game;
        Start(game, c.dt, c.frameLimit);
        std::vector<int64_t> got;
        for (double s : c.passes) {
            EXPECT_EQ(game.Advance(s), std::nullopt);
            got.push_back(game.framesRun());
            // Each step the world took was one fixed step, whatever the pass's length.
            const Time& time = game.world().time;
            EXPECT_EQ(time.frameCount, static_cast<uint64_t>(got.back()));
            EXPECT_NEAR(time.unscaledTime, static_cast<double>(got.back()) * c.dt, 1e-6);
            if (got.back() > 0) {
                EXPECT_FLOAT_EQ(time.unscaledDeltaTime, static_cast<float>(c.dt));
            }
        }
        EXPECT_EQ(got, c.frames);
        EXPECT_EQ(game.finished(), c.frameLimit && got.back() == *c.frameLimit);
    }
}

// Advance numbers its steps on across passes (a pass that runs none included), so a script's
// events land in the frames a headless run gives them; live input between passes reaches the
// next step.
TEST_F(SessionTest, ScriptedAndLiveInputReachTheirFrames) {
    GameSession game;
    Start(game, kStep, std::nullopt, "",
          R"([{"t": 0.02, "type": "down", "x": 10, "y": 20}, {"t": 0.05, "type": "up", "x": 10, "y": 20}])");
    for (double s : {0.5 * kStep, 1.6 * kStep, kStep})  // frames: none, 1 and 2, 3
        ASSERT_EQ(game.Advance(s), std::nullopt);
    game.arbiter().Feed({PointerDevice::Touch, PointerPhase::Down, {30, 40}, 7});
    ASSERT_EQ(game.Advance(kStep), std::nullopt);
    EXPECT_EQ(game.log().Lines(), (std::vector<std::string>{"frame 2 down", "frame 3 up", "frame 4 down"}));
    EXPECT_EQ(game.world().input.position, Vec2(30, 40));
}

// In the background the world stands still while the front end's frames count on; outside a run
// the game goes on as soon as it is back. Reported live between passes, or by a script's events.
TEST_F(SessionTest, InTheBackgroundTheWorldStandsStillAndAHeldFingerLifts) {
    const auto lines = [](int downAt, int awayAt) {
        return std::vector<std::string>{
            "frame " + std::to_string(downAt) + " down",
            "App: in the background at frame " + std::to_string(awayAt) + "; the game stands still",
            "App: the game goes on at frame " + std::to_string(awayAt),
            // The finger that was down when the app left is lifted in the first frame back.
            "frame " + std::to_string(awayAt + 1) + " up"};
    };

    GameSession live;
    Start(live, kStep);
    live.arbiter().Feed({PointerDevice::Touch, PointerPhase::Down, {30, 40}, 7});
    ASSERT_EQ(live.Advance(3 * kStep), std::nullopt);
    live.SetForeground(false);
    EXPECT_TRUE(live.paused());
    EXPECT_TRUE(live.world().GetSystem<AudioSystem>()->paused()) << "the sound holds too";
    // Ten steps' worth of wall time, and a tap that reaches nothing.
    live.arbiter().Feed({PointerDevice::Touch, PointerPhase::Down, {50, 60}, 8});
    ASSERT_EQ(live.Advance(5 * kStep), std::nullopt);
    live.arbiter().Feed({PointerDevice::Touch, PointerPhase::Up, {50, 60}, 8});
    ASSERT_EQ(live.Advance(5 * kStep), std::nullopt);
    EXPECT_EQ(live.framesRun(), 13);
    EXPECT_EQ(live.world().time.frameCount, 3u);
    EXPECT_NEAR(live.world().time.unscaledTime, 3 * kStep, 1e-6);
    live.SetForeground(true);
    EXPECT_FALSE(live.paused() || live.waitingForTap()) << "no run: nothing to wait for";
    EXPECT_FALSE(live.world().GetSystem<AudioSystem>()->paused());
    // The pass after coming back brings the time spent away: it owes nothing.
    ASSERT_EQ(live.Advance(0.2), std::nullopt);
    EXPECT_EQ(live.world().time.frameCount, 3u);
    ASSERT_EQ(live.Advance(kStep), std::nullopt);
    EXPECT_EQ(live.world().time.frameCount, 4u);
    EXPECT_EQ(live.log().Lines(), lines(1, 3));

    // A script says the same on its own clock: away in frame 3, back in frame 12.
    GameSession scripted;
    Start(scripted, kStep, std::nullopt, "",
          R"([{"t": 0, "type": "down", "x": 1, "y": 2}, {"t": 0.05, "app": "background"},
              {"t": 0.1, "type": "up", "x": 1, "y": 2}, {"t": 0.2, "app": "foreground"}])");
    ASSERT_EQ(scripted.Advance(12 * kStep), std::nullopt);
    EXPECT_EQ(scripted.framesRun(), 12);
    EXPECT_EQ(scripted.world().time.frameCount, 3u) << "frames 3 to 11 stood still, 12 ran";
    EXPECT_EQ(scripted.log().Lines(), lines(1, 2));
}

TEST_F(SessionTest, WhatEndsTheRunStopsAdvanceAtItsStep) {
    struct Case {
        const char* what;
        std::string probe;
        std::optional<std::string> script;
        std::string problem;  // in the line Advance returns
        int64_t stoppedAt;    // the frame that ended the run
        uint64_t worldSteps;  // what the world ran: a press fails before its frame's step
    };
    const std::vector<Case> cases = {
        {"a scene the game asks for does not load",
         R"("loadAtFrame": 2, "loadIndex": 1)",
         {},
         "scenes/broken.json",
         2,
         2},
        {"a press on an object that is not there", "", R"([{"t": 0.05, "press": "Nowhere"}])",
         "no object 'Nowhere'", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSession game;
        Start(game, kStep, std::nullopt, c.probe, c.script);
        const std::optional<std::string> end = game.Advance(6 * kStep);
        ASSERT_TRUE(end);
        EXPECT_NE(end->find(c.problem), std::string::npos) << *end;
        EXPECT_EQ(game.framesRun(), c.stoppedAt) << "the steps still owed in that pass do not run";
        EXPECT_EQ(game.world().time.frameCount, c.worldSteps);
    }
}

// ---- the session each front end builds ------------------------------------------------------

// The command line made into a session for one front end.
SessionConfig Built(const std::vector<std::string>& argv, FrontEnd frontEnd) {
    Args args;
    EXPECT_EQ(ParseArgs(argv, args), std::nullopt);
    SessionConfig config;
    EXPECT_EQ(BuildSessionConfig(args, frontEnd, config), std::nullopt);
    return config;
}

// One command line per row, in one front end: where the game starts, whether a person plays (the
// first run's hint shows only then) and how long it runs.
TEST(SessionConfigTest, EachFrontEndDecidesTheStartAndWhoPlaysTheSameWay) {
    TempFolder dir("mobrix-session-config");
    const std::string script = (dir / "taps.json").string();
    WriteFile(script, "[]");
    using F = FrontEnd;
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        FrontEnd frontEnd;
        int startScene;
        bool attended;
        std::optional<int64_t> frameLimit;
    };
    const std::vector<Case> cases = {
        {"a runner's scene file is level 1", {"--headless", "--scene-file", "x"}, F::Headless, 3, false, 600},
        {"a runner's frames", {"--headless", "--scene", "0", "--frames", "7"}, F::Headless, 0, false, 7},
        {"the window opens the start screen", {}, F::Window, 0, true, {}},
        {"the window's scene file is level 1", {"--scene-file", "x.json"}, F::Window, 3, true, {}},
        {"the window runs a length when asked", {"--scene", "5", "--seconds", "1"}, F::Window, 5, true, 60},
        {"a script plays the window", {"--input", script}, F::Window, 0, false, {}},
        {"a screenshot runs 10 s", {"--autopilot", "good", "--screenshot", "s"}, F::Window, 0, false, 600},
        {"the page opens the start screen", {}, F::Page, 0, true, {}},
        {"the page's scene", {"--scene", "3"}, F::Page, 3, true, {}},
        {"a script plays the page", {"--input", script}, F::Page, 0, false, {}},
        {"the autopilot plays the page", {"--autopilot", "bad"}, F::Page, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SessionConfig config = Built(c.argv, c.frontEnd);
        EXPECT_EQ(config.startScene, c.startScene);
        EXPECT_EQ(config.attended, c.attended);
        EXPECT_EQ(config.frameLimit, c.frameLimit);
        const bool screen = c.frontEnd != FrontEnd::Headless;
        EXPECT_EQ(config.strictSettings, !screen) << "only the runner stops at a bad setting";
        EXPECT_EQ(config.playerClosesAds, screen) << "at a screen the player closes each video";
    }
}

// --level N starts where a player who got to level N stands: the hand-made levels at their own
// build index, the ones after the last coming round from the first level's build index with the
// saved offset carrying the number on (26 hand-made levels: 27 is build index 3 with offset 26).
TEST(SessionConfigTest, ALevelNumberStartsWhereAPlayerWhoGotThereStands) {
    Content content(MOBRIX_CONTENT_DIR);
    ASSERT_EQ(content.LoadSceneList(), std::nullopt);
    const int handMade = GeneratedLevels::LastHandMadeLevel(content.scenes());
    ASSERT_GE(handMade, 2);
    struct Case {
        int level, buildIndex, offset;
    };
    const std::vector<Case> cases = {
        {1, 3, 0},
        {handMade, handMade + 2, 0},
        {handMade + 1, 3, handMade},
        {2 * handMade, handMade + 2, handMade},
        {2 * handMade + 1, 3, 2 * handMade},
        {handMade + 5, 7, handMade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const SessionConfig config =
            Built({"--headless", "--level", std::to_string(c.level)}, FrontEnd::Headless);
        EXPECT_EQ(config.startScene, c.buildIndex);
        using Prefs = std::vector<std::pair<std::string, int>>;
        EXPECT_EQ(config.presetPrefs, (Prefs{{"LevelNo", c.buildIndex}, {"mobrix.LevelOffset", c.offset}}));
        EXPECT_EQ(BuildIndices::LevelNumber(c.buildIndex) + c.offset, c.level);
    }
    // In the window too, from a save of its own: never the player's. (The page reads the same
    // way, from the content packed into it.)
    const SessionConfig screen = Built({"--level", std::to_string(handMade + 1)}, FrontEnd::Window);
    EXPECT_EQ(screen.startScene, 3);
    EXPECT_EQ(screen.prefsHome, std::nullopt);
    EXPECT_EQ(screen.analyticsHistory, std::nullopt);
    Args args;
    EXPECT_EQ(ParseArgs({"--headless", "--level", "3", "--scene", "3"}, args),
              "give either --level or --scene/--scene-file, not both");
    EXPECT_EQ(ParseArgs({"--headless", "--level", "0"}, args).has_value(), true);
}

// The runner keeps only what it is told to; the window keeps the player's save and its records
// beside it (or beside the save it is given); the page keeps them in local storage.
TEST(SessionConfigTest, EachFrontEndKeepsTheSaveAndTheRecordsInItsPlace) {
    using Path = std::optional<std::filesystem::path>;
    const SessionConfig runner =
        Built({"--headless", "--scene", "3", "--log", "run.log"}, FrontEnd::Headless);
    EXPECT_EQ(runner.logFile, Path("run.log"));
    EXPECT_EQ(runner.prefsFile, std::nullopt);
    EXPECT_EQ(runner.prefsHome, std::nullopt);
    EXPECT_EQ(runner.analyticsHistory, std::nullopt);
    EXPECT_EQ(runner.notificationsHome, std::nullopt);
    EXPECT_EQ(runner.analyticsStorage, std::nullopt);
    EXPECT_EQ(runner.notificationsStorage, std::nullopt);
    EXPECT_TRUE(runner.dropLogLines);

    const std::filesystem::path save = PrefsStore::DefaultFile();
    const SessionConfig window = Built({}, FrontEnd::Window);
    EXPECT_EQ(window.logFile, std::nullopt);
    EXPECT_EQ(window.prefsFile, std::nullopt);
    EXPECT_EQ(window.prefsHome, Path(save));
    EXPECT_EQ(window.analyticsHistory, Path(save.parent_path() / "analytics.jsonl"));
    EXPECT_EQ(window.notificationsHome, Path(save.parent_path() / "notifications.json"));

    const SessionConfig given = Built({"--prefs", "/p/s.json", "--analytics", "/a.jsonl"}, FrontEnd::Window);
    EXPECT_EQ(given.prefsFile, Path("/p/s.json"));
    EXPECT_EQ(given.prefsHome, std::nullopt);
    EXPECT_EQ(given.analyticsFile, Path("/a.jsonl"));
    EXPECT_EQ(given.analyticsHistory, std::nullopt);
    EXPECT_EQ(given.notificationsHome, Path("/p/notifications.json"));

    const SessionConfig page = Built({}, FrontEnd::Page);
    EXPECT_EQ(page.contentDir, "/content");
    EXPECT_EQ(page.logFile, Path("/dev/stdout"));
    EXPECT_EQ(page.prefsHome, Path("mobrix.prefs"));
    EXPECT_EQ(page.analyticsStorage, "mobrix.analytics");
    EXPECT_EQ(page.analyticsStorageLines, 1000u);
    EXPECT_EQ(page.notificationsStorage, "mobrix.notifications");
    EXPECT_EQ(page.analyticsHistory, std::nullopt);
    EXPECT_EQ(page.notificationsHome, std::nullopt);
}

// A script that does not check stops the session before anything opens, in every front end.
TEST(SessionConfigTest, AScriptThatDoesNotCheckIsRefusedWithItsLine) {
    TempFolder dir("mobrix-session-config");
    WriteFile(dir / "bad.json", R"([{"t": 1, "press": 3}])");
    Args args;
    ASSERT_EQ(ParseArgs({"--input", (dir / "bad.json").string()}, args), std::nullopt);
    for (const FrontEnd f : {FrontEnd::Headless, FrontEnd::Window, FrontEnd::Page}) {
        SessionConfig config;
        const std::optional<std::string> e = BuildSessionConfig(args, f, config);
        ASSERT_TRUE(e);
        EXPECT_NE(e->find("bad.json"), std::string::npos) << *e;
    }
}

}  // namespace
}  // namespace mobrix
