/*
 * Runs the headless runner through its command line, content folder, input scripts, dumps and
 * saved values, and checks exit codes and output. Most tests write small scenes that hold a Probe,
 * which logs with frame numbers what the game sees; Run registers it, calls RunHeadless in this
 * process and reads the log file back. RunBinary starts the built program instead, where the Probe
 * is unknown, so it serves for bad arguments, shipped content and runs that need no Probe. Content
 * and input have to be written before a run starts. A refused run must give exit code 2, one line
 * on stderr and nothing on stdout.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Args.h"
#include "app/GameSession.h"
#include "app/Headless.h"
#include "app/InputScript.h"
#include "platform/Ads.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What a scene sees of the runner: pointer edges, taps and loads, logged with the frame number.
class Probe : public Component {
public:
    // A negative value leaves the store alone, so that a menu without this field writes no
    // "CoinNo", while 0 could still be written.
    int coins = -1;       // written to the store at Start when not negative
    // 0 means no load at all, since the first frame has number 1.
    int loadAtFrame = 0;  // asks for scene `loadIndex` in this frame
    int loadIndex = 0;
    bool countFrames = false;  // keeps the frame number in the store as "Frames"
    bool draw = false;         // logs the world's first random draw

    // The start line is written first and the draw after it. SeedReachesTheWorld relies on that
    // order when it takes the second log line as the draw.
    void Start() override {
        Log("frame " + Frame() + " start " + world().activeSceneName());
        if (coins >= 0) world().prefs().SetInt("CoinNo", coins);
        if (draw) Log("draw " + std::to_string(world().random.Next()));
    }
    // The order of the checks is the order of the lines within a frame: down, drag, up, tap. The
    // expected logs below are written to match it.
    void Update() override {
        const Pointer& p = world().input;
        // Positions are cut to whole numbers, so the log text does not depend on how a float is
        // printed.
        const std::string at = std::to_string(static_cast<int>(p.position.x)) + "," +
                               std::to_string(static_cast<int>(p.position.y));
        if (p.pressed) Log("frame " + Frame() + " down " + at);
        // A finger that rests logs nothing. Down at 1,2 in frame 1 stores "1,2"; frame 2 sees the
        // same text and stays silent; a move to 3,4 in frame 3 is logged as a drag.
        if (p.held && !p.pressed && at != lastAt_) Log("frame " + Frame() + " drag " + at);
        if (p.released) Log("frame " + Frame() + " up " + at);
        // Forgotten when the finger is up, so a position from an earlier touch is not compared
        // with the next one.
        lastAt_ = p.held ? at : "";
        // Tap only sets a flag, and the next Update logs and clears it. A press applied ahead of
        // the frame's update thus appears with that frame's number, and several presses before one
        // update give one line.
        if (tapped_) Log("frame " + Frame() + " tap");
        tapped_ = false;
        if (countFrames) world().prefs().SetInt("Frames", static_cast<int32_t>(time().frameCount));
        // The test for 0 comes first, so the default asks for nothing. The load is asked for
        // during the frame: with 2 here, the next scene's start is logged in frame 3.
        if (loadAtFrame != 0 && time().frameCount == static_cast<uint64_t>(loadAtFrame))
            world().LoadScene(loadIndex);
    }
    void Tap() { tapped_ = true; }

    // These names are the keys that the scene files use, and "Tap" is the operation that the
    // menu's button binds to. Renaming one means changing the JSON in the tests as well.
    static void Describe(TypeBuilder<Probe>& t) {
        t.Field("coins", &Probe::coins)
            .Field("loadAtFrame", &Probe::loadAtFrame)
            .Field("loadIndex", &Probe::loadIndex)
            .Field("countFrames", &Probe::countFrames)
            .Field("draw", &Probe::draw)
            .Operation("Tap", &Probe::Tap);
    }

private:
    std::string Frame() const { return std::to_string(time().frameCount); }
    std::string lastAt_;
    bool tapped_ = false;
};

// The code stays -1 when the arguments did not parse, which matches neither success nor a refusal.
// RunBinary leaves the log empty, and its callers read the log file themselves if they need it.
struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
    std::vector<std::string> log;
};

// A content folder of its own per test, with a menu that can go on to a level or a broken scene.
class RunnerTest : public ::testing::Test {
protected:
    // Runs before each test, so a test may overwrite or remove these files without affecting the
    // next one. Build index 3 is the place of the first level, which --scene-file takes over.
    void SetUp() override {
        content_ = dir_ / "content";
        WriteFile(content_ / "scenes.json", R"({"scenes": [
            {"index": 0, "name": "Menu", "file": "scenes/menu.json"},
            {"index": 3, "name": "Level1", "file": "scenes/level1.json"},
            {"index": 4, "name": "Broken", "file": "scenes/broken.json"}]})");
        WriteMenu(R"({"type": "Probe"})");
        WriteFile(content_ / "scenes/level1.json", R"({"objects": [{"name": "Squad", "tag": "Player",
            "position": [0, 0, 5], "components": [{"type": "Probe"}]}]})");
        // Cut off in the middle of an array, so it cannot be parsed. Being listed does no harm:
        // runs that stay in the menu succeed, and the fault shows when the scene is asked for.
        WriteFile(content_ / "scenes/broken.json", R"({"objects": [{"name": "Squad", "components": [)");
    }

    // The menu: a probe (configured by `probe`) that is also a button, and a label that is not.
    void WriteMenu(const std::string& probe) {
        // The probe text is pasted in as it stands, so it must be one complete JSON object. It
        // comes before the button, and the scene dump test expects the components in that order.
        WriteFile(content_ / "scenes/menu.json", R"({"objects": [{"name": "Canvas", "children": [
            {"name": "Play", "components": [)" + probe +
                                                     R"(,
                {"type": "Button", "target": {"ref": "."}, "component": "Probe", "operation": "Tap"}]},
            {"name": "Label"}]}]})");
    }

    // Each call overwrites the same file, so a test has one input script at a time.
    fs::path WriteInput(const std::string& events) {
        const fs::path file = dir_ / "input.json";
        WriteFile(file, events);
        return file;
    }

    // Runs in-process with the probe registered; the log is read back from its file.
    RunResult Run(std::vector<std::string> argv) {
        const fs::path logFile = dir_ / "run.log";
        // A test may run several times in one folder. Without this, lines from an earlier run
        // could be taken for lines of this one.
        fs::remove(logFile);
        // Callers must not give --content or --log again, because a flag given twice is refused,
        // as the --seed case below shows.
        argv.insert(argv.begin(), {"--headless", "--content", content_.string(), "--log", logFile.string()});
        Args args;
        auto err = ParseArgs(argv, args);
        // The message is read only if the check fails, which is when err holds a value, so the
        // dereference is never made on an empty optional.
        EXPECT_FALSE(err) << *err;
        if (err) return {};
        std::ostringstream out, errs;
        RunnerHooks hooks;
        hooks.out = &out;
        hooks.err = &errs;
        // Without this the scenes would be refused for an unknown component, as the "Nope" case
        // below is.
        hooks.registerExtra = [](ComponentRegistry& r) { r.Add<Probe>("Probe"); };
        RunResult r;
        r.code = RunHeadless(args, hooks);
        r.out = out.str();
        r.err = errs.str();
        // Read after RunHeadless has returned, when the run has written its last line.
        r.log = Lines(ReadFile(logFile));
        return r;
    }

    // Runs the real program; arguments are quoted for the shell.
    RunResult RunBinary(const std::vector<std::string>& argv) {
        std::string cmd = ShellQuote(MOBRIX_BINARY);
        // Each argument is quoted on its own, so the line break, the escape character and the
        // spaces in the cases below reach the program as part of one argument.
        for (const std::string& a : argv)
            cmd += " " + ShellQuote(a);
        const ShellResult r = RunShell(cmd, dir_.path());
        return {r.code, r.out, r.err, {}};
    }

    // The one line a failed run must leave on stderr.
    static void ExpectOneErrorLine(const RunResult& r, const std::string& problem) {
        EXPECT_EQ(r.code, 2);
        const auto lines = Lines(r.err);
        // Stops this helper before it indexes an empty list, but the calling test goes on, since
        // an assertion returns from its own function only.
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_TRUE(lines[0].starts_with("mobrix: ")) << lines[0];
        EXPECT_NE(lines[0].find(problem), std::string::npos) << "wanted '" << problem << "' in: " << lines[0];
        // Dump flags are among the failing runs, so this also shows that a failed run prints no
        // half-made JSON.
        EXPECT_EQ(r.out, "");
    }

    TempFolder dir_{"mobrix-runner"};
    fs::path content_;
};

// ---- the command line -------------------------------------------------------------------------

TEST(ArgsTest, DefaultsAndValues) {
    Args a;
    // ParseArgs returns the problem, if there is one, and fills the arguments it is given. An
    // empty result is therefore success, which is why the checks read ASSERT_FALSE.
    ASSERT_FALSE(ParseArgs({"--headless", "--scene", "3"}, a));
    EXPECT_TRUE(a.headless);
    EXPECT_EQ(a.scene, 3);
    EXPECT_FALSE(a.seconds || a.frames || a.prefsFile || a.inputFile || a.logFile);
    EXPECT_DOUBLE_EQ(a.dt, 1.0 / 60);
    EXPECT_EQ(a.seed, 1u);
    EXPECT_EQ(a.contentDir, fs::path(MOBRIX_CONTENT_DIR));
    EXPECT_FALSE(a.offline || a.dumpPrefs || a.dumpScene);
    EXPECT_EQ(a.ads, std::nullopt) << "the content's setting decides";

    Args b;
    // Switches and flags with values are mixed, with --headless last, to show that the order is
    // free and that a switch does not swallow the word after it.
    ASSERT_FALSE(ParseArgs({"--dump-scene",
                            "--scene-file",
                            "my scene.json",
                            "--frames",
                            "12",
                            "--dt",
                            "0.025",
                            "--seed",
                            "18446744073709551615",
                            "--prefs",
                            "p.json",
                            "--input",
                            "in.json",
                            "--offline",
                            "--log",
                            "run.log",
                            "--dump-prefs",
                            "--content",
                            "c",
                            "--headless"},
                           b));
    EXPECT_EQ(b.sceneFile, fs::path("my scene.json"));
    EXPECT_EQ(b.frames, 12);
    EXPECT_DOUBLE_EQ(b.dt, 0.025);
    // This is 2^64 - 1, the largest 64-bit unsigned value. Parsing through a signed integer or a
    // double could not return it unchanged.
    EXPECT_EQ(b.seed, 18446744073709551615u);
    EXPECT_EQ(b.prefsFile, fs::path("p.json"));
    EXPECT_EQ(b.inputFile, fs::path("in.json"));
    EXPECT_EQ(b.logFile, fs::path("run.log"));
    EXPECT_EQ(b.contentDir, fs::path("c"));
    EXPECT_TRUE(b.offline && b.dumpPrefs && b.dumpScene);

    // The first pair is spelled out so that the type of the list can be deduced, and the plain
    // braces after it then convert to the same type.
    for (const auto& [name, mode] : {std::pair{"fill", AdsMode::Fill},
                                     {"nofill", AdsMode::NoFill},
                                     {"load-error", AdsMode::LoadError},
                                     {"show-error", AdsMode::ShowError},
                                     {"close-early", AdsMode::CloseEarly},
                                     {"slow", AdsMode::Slow}}) {
        Args c;
        ASSERT_FALSE(ParseArgs({"--headless", "--scene", "3", "--ads", name}, c));
        EXPECT_EQ(c.ads, mode) << name;
    }
    EXPECT_FALSE(a.autopilot || a.levelMap || b.autopilot || b.levelMap);

    Args c;
    ASSERT_FALSE(ParseArgs({"--headless", "--scene", "4", "--autopilot", "bad"}, c));
    EXPECT_EQ(c.autopilot, AutopilotMode::Bad);
    Args d;
    ASSERT_FALSE(ParseArgs({"--autopilot", "good", "--scene", "3"}, d)) << "the window plays itself too";
    EXPECT_EQ(d.autopilot, AutopilotMode::Good);
    Args e;
    ASSERT_FALSE(ParseArgs({"--level-map", "2", "maps/level2.png", "--seed", "5"}, e));
    ASSERT_TRUE(e.levelMap);
    EXPECT_EQ(e.levelMap->level, 2);
    EXPECT_EQ(e.levelMap->png, fs::path("maps/level2.png"));
    EXPECT_EQ(e.seed, 5u);
    Args f;
    ASSERT_FALSE(ParseArgs({"--curve", "7", "50", "--seed", "11"}, f));
    ASSERT_TRUE(f.curve);
    EXPECT_EQ(f.curve->level, 7);
    EXPECT_EQ(f.curve->seeds, 50);
    EXPECT_EQ(f.seed, 11u);
    Args g;
    ASSERT_FALSE(ParseArgs({"--autopilot", "casual", "--headless", "--scene", "3"}, g));
    EXPECT_EQ(g.autopilot, AutopilotMode::Casual);
}

TEST_F(RunnerTest, BadArgumentsExitTwoWithOneLine) {
    struct Case {
        std::vector<std::string> argv;
        std::string problem;
    };
    // Each case has one fault for the parser to report. For the long flag, two dashes and 98 of
    // the x characters make the 100 bytes shown, while the total of 100002 counts both dashes and
    // all 100000 x characters.
    const std::vector<Case> cases = {
        {{"--headless", "--scene", "3", "--fast"}, "unknown flag '--fast'"},
        {{"--headless", "--scene", "3", "extra"}, "unexpected argument 'extra'"},
        {{"--headless", "--scene"}, "--scene needs a value"},
        {{"--headless", "--log", "--dump-scene", "--scene", "3"}, "--log needs a value"},
        {{"--headless", "--scene", "three"}, "--scene: 'three' is not a whole number"},
        {{"--headless", "--scene", "-1"}, "--scene: -1 is out of range"},
        {{"--headless", "--scene", "3", "--seconds", "5s"}, "--seconds: '5s' is not a number"},
        {{"--headless", "--scene", "3", "--seconds", "inf"}, "--seconds: 'inf' is not a number"},
        {{"--headless", "--scene", "3", "--frames", "2.5"}, "--frames: '2.5' is not a whole number"},
        {{"--headless", "--scene", "3", "--seed", "-4"}, "--seed: '-4' is not a whole number"},
        {{"--headless", "--scene", "3", "--dt", "x"}, "--dt: 'x' is not a number"},
        {{"--headless", "--scene", "3", "--scene-file", "a.json"}, "either --scene or --scene-file"},
        {{"--headless", "--seconds", "1"}, "--headless needs --scene N, --level N or --scene-file PATH"},
        {{"--headless", "--scene", "3", "--seconds", "1", "--frames", "60"}, "either --seconds or --frames"},
        {{"--headless", "--scene", "3", "--dt", "0"}, "--dt must be more than 0 and at most 1"},
        {{"--headless", "--scene", "3", "--dt", "1.01"}, "--dt must be more than 0 and at most 1"},
        {{"--headless", "--scene", "3", "--seconds", "-0.5"}, "--seconds must not be negative"},
        {{"--headless", "--scene", "3", "--seed", "1", "--seed", "2"}, "--seed is given twice"},
        {{"--headless", "--scene", "3", "--ads", "sometimes"},
         "--ads: 'sometimes' is not an ads mode (fill, nofill, load-error, show-error, close-early or slow)"},
        {{"--headless", "--scene", "3", "--autopilot", "great"},
         "--autopilot: 'great' is not good, bad or casual"},
        {{"--headless", "--scene", "3", "--autopilot"}, "--autopilot needs a value"},
        {{"--headless", "--scene", "3", "--input", "a.json", "--autopilot", "good"},
         "either --input or --autopilot"},
        {{"--level-map", "1"}, "--level-map needs two values"},
        {{"--level-map", "one", "a.png"}, "--level-map: 'one' is not a whole number"},
        {{"--level-map", "0", "a.png"}, "--level-map: 0 is out of range"},
        {{"--level-map", "1", "a.png", "--headless"},
         "--level-map takes only --seed and --content, not --headless"},
        {{"--curve", "3"}, "--curve needs two values"},
        {{"--curve", "3", "0"}, "--curve: 0 is out of range"},
        {{"--curve", "3", "5", "--headless"},
         "--curve takes only --seed, --autopilot and --content, not --headless"},
        {{"--curve", "3", "5", "--level-map", "1", "a.png"},
         "give one of --level-map, --curve and --curve-report"},
        {{"--curve-report", "runs.jsonl"}, "--curve-report needs two values"},
        // What an argument holds is shown, escaped, on the one line: no second line can pose as ours.
        {{"--headless", "--scene", "3\nmobrix: all is well"}, "--scene: '3\\nmobrix: all is well' is not"},
        {{"--headless", "--scene", "3\x1b[2J\x7f"}, "--scene: '3\\x1b[2J\\x7f' is not"},
        // --help beside flags that contradict each other: the run asked for is not one.
        {{"--help", "--scene", "1", "--scene-file", "a.json"}, "either --scene or --scene-file"},
        {{"--help", "--seconds", "1", "--frames", "2"}, "either --seconds or --frames"},
        // An over-long argument is shown by its start: the line stays a line.
        {{"--" + std::string(100000, 'x')},
         "unknown flag '--" + std::string(98, 'x') + "... (cut: 100002 bytes in all)'"},
        {{"--headless", "--scene", std::string(100000, '7')},
         "--scene: " + std::string(100, '7') + "... (cut: 100000 bytes in all) is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem.substr(0, 200));
        const RunResult r = RunBinary(c.argv);
        ExpectOneErrorLine(r, c.problem);
        // Bounds the whole message, so an argument of 100000 bytes cannot flood the terminal or a
        // log.
        EXPECT_LT(r.err.size(), 400u);
    }
}

TEST_F(RunnerTest, HelpExitsZero) {
    const RunResult help = RunBinary({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--scene-file PATH"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--dump-scene"), std::string::npos);
    EXPECT_NE(help.out.find("--autopilot MODE"), std::string::npos);
    EXPECT_NE(help.out.find("--level-map N out.png"), std::string::npos);
    EXPECT_EQ(help.err, "");
    // Without --headless the game opens its window: tests/app/DesktopTest.cpp runs that.
}

// ---- content ----------------------------------------------------------------------------------

TEST_F(RunnerTest, BadContentExitsTwoWithOneLine) {
    WriteFile(dir_ / "bad.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    const std::string missing = (dir_ / "missing.json").string();
    struct Case {
        std::vector<std::string> argv;
        std::string problem;
    };
    // The faults lie at different depths: an index the list does not hold, a file that is not
    // there, a component nobody registered, and JSON that breaks off, for which the message gives
    // a line.
    const std::vector<Case> cases = {
        {{"--scene", "9"}, "no scene with build index 9"},
        {{"--scene-file", missing}, missing + ": cannot read the file"},
        {{"--scene-file", (dir_ / "bad.json").string()}, "unknown component 'Nope'"},
        {{"--scene", "4"}, "scenes/broken.json: line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        ExpectOneErrorLine(Run(c.argv), c.problem);
    }
    // Removed last, since the cases above still need the scene list to get as far as their own
    // faults.
    fs::remove(content_ / "scenes.json");
    ExpectOneErrorLine(Run({"--scene", "0"}), "scenes.json: cannot read the file");
}

// The shipped settings with one value changed.
std::string SettingsWith(const std::string& key, const json& value) {
    // Starting from the shipped settings keeps the other keys as they are, so a complaint can be
    // traced to the one value that was changed.
    json settings = json::parse(ReadFile(fs::path(MOBRIX_CONTENT_DIR) / "settings.json"));
    settings[key] = value;
    return settings.dump();
}

TEST_F(RunnerTest, ABadSettingExitsTwoWithOneLineNamingTheFileAndTheKey) {
    struct Case {
        std::string key;
        json value;
        std::string problem;
    };
    // Most values miss the form narrowly: a hyphen where the slash belongs, a device id of 31
    // characters, one of 32 characters with a Z in it, and an underscore among the hyphens of a
    // UUID. A check of length alone, or of characters alone, would let some of them through.
    const Case cases[] = {
        {"rewardedAdUnitId", "ca-app-pub-12345678/123",
         "is not an ad unit id (ca-app-pub-<16 digits>/<10 digits>)"},
        {"rewardedInterstitialAdUnitId", "ca-app-pub-1234567890123456-1234567890", "is not an ad unit id"},
        {"testDeviceId", "F948F72E15F9FB045FD86180EC8213C", "is not a device id (32 hexadecimal characters)"},
        {"testDeviceId", "Z948F72E15F9FB045FD86180EC8213CD",
         "is not a device id (32 hexadecimal characters)"},
        {"pushAppId", "a9dffc25-f93c-4a93-b713_872f9095e220",
         "is not a UUID (8-4-4-4-12 hexadecimal digits)"},
        {"storePageAddress", "market://details?id=dev.mobrix.game",
         "is not a store page address: not an http:// or https:// address"},
        {"ads", "always", "is not an ads mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + ": " + c.value.dump());
        WriteFile(content_ / "settings.json", SettingsWith(c.key, c.value));
        const RunResult r = Run({"--scene", "0", "--frames", "1"});
        // The value is expected as dump writes it, so a text appears in the message with its
        // quotes.
        ExpectOneErrorLine(r,
                           "mobrix: settings.json: key '" + c.key + "': " + c.value.dump() + " " + c.problem);
        EXPECT_TRUE(r.log.empty()) << "the game never started";
    }
}

TEST_F(RunnerTest, TheWindowPlaysOnWithoutABadSettingAndTheFlagChoosesTheAdsMode) {
    WriteFile(content_ / "settings.json", SettingsWith("pushAppId", "1234"));
    GameSession game;
    game.log().Quiet();
    SessionConfig config;
    config.contentDir = content_;
    // Without strict settings, a bad value is logged and left out, and the session starts all the
    // same. Run takes the strict way, which ends with exit code 2.
    config.strictSettings = false;
    config.registerExtra = [](ComponentRegistry& r) { r.Add<Probe>("Probe"); };
    ASSERT_EQ(game.Start(config), std::nullopt);
    // The first line of the log is checked, so the warning has to come before what the scene
    // itself logs.
    EXPECT_EQ(
        game.log().Lines().front(),
        "Settings: settings.json: key 'pushAppId': \"1234\" is not a UUID (8-4-4-4-12 hexadecimal digits); "
        "playing on without push notifications");
    EXPECT_FALSE(game.world().settings().pushAppId);
    EXPECT_TRUE(game.world().settings().rewardedAdUnitId) << "only the bad value is left out";
    EXPECT_EQ(Ads(game.world()).mode(), AdsMode::Fill) << "the shipped setting";

    WriteFile(content_ / "settings.json", SettingsWith("ads", "nofill"));
    // With no flag, the "nofill" just written to the settings holds. With a flag, its mode wins
    // over the same settings, so Slow is reported although the file says otherwise.
    for (const auto& [flag, mode] :
         {std::pair{std::optional<AdsMode>{}, AdsMode::NoFill}, {AdsMode::Slow, AdsMode::Slow}}) {
        // A new session for each choice, because the settings file was changed after the first
        // session had started.
        GameSession chosen;
        chosen.log().Quiet();
        config.ads = flag;
        ASSERT_EQ(chosen.Start(config), std::nullopt);
        EXPECT_EQ(Ads(chosen.world()).mode(), mode);
    }
}

TEST_F(RunnerTest, FollowsTheGamesSceneLoadsAndStopsAtABrokenOne) {
    // The load is asked for in frame 2, so the menu is still the scene of that frame and the level
    // starts in frame 3. The dump at the end must show the level and not the scene named on the
    // command line.
    WriteMenu(R"({"type": "Probe", "loadAtFrame": 2, "loadIndex": 3})");
    const RunResult ok = Run({"--scene", "0", "--frames", "4", "--dump-scene"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.log, (std::vector<std::string>{"frame 1 start Menu", "frame 3 start Level1"}));
    EXPECT_EQ(json::parse(ok.out)["scene"], json({{"buildIndex", 3}, {"name", "Level1"}}));

    WriteMenu(R"({"type": "Probe", "loadAtFrame": 2, "loadIndex": 4})");
    // The broken scene is met in the middle of the run, after the menu has already played. It must
    // still end like a fault at the start, with the asked-for dump left out.
    ExpectOneErrorLine(Run({"--scene", "0", "--frames", "4", "--dump-scene"}), "scenes/broken.json");
}

TEST_F(RunnerTest, SceneFileStandsInForTheFirstLevel) {
    WriteFile(dir_ / "mine.json", R"({"objects": [{"name": "Mine", "components": [{"type": "Probe"}]}]})");
    const RunResult r = Run({"--scene-file", (dir_ / "mine.json").string(), "--frames", "1", "--dump-scene"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json dump = json::parse(r.out);
    // The scene's own file carries no build index, so 3 comes from the place it stands in for.
    EXPECT_EQ(dump["scene"]["buildIndex"], 3);
    EXPECT_EQ(dump["objects"][0]["path"], "Mine");
}

// ---- input ------------------------------------------------------------------------------------

TEST_F(RunnerTest, BadInputFilesExitTwoNamingTheEvent) {
    struct Case {
        std::string events;
        std::string problem;
    };
    // A valid event placed ahead of a bad one moves the fault to event 1, which shows that the
    // number in the message is counted and not fixed at 0.
    const std::string ok = R"({"t": 0, "type": "down", "x": 1, "y": 2})";
    // The number cases fail for different reasons. 1e400 is beyond the largest double, about
    // 1.8e308, while 3e38 fits even a float and is refused by the coordinate limit of 1e6 alone.
    const std::vector<Case> cases = {
        {R"([{"t": 1, "type": "down")", "malformed JSON"},
        {R"({"t": 1, "type": "down", "x": 1, "y": 2})", "expected a JSON array of events"},
        {"[" + ok + R"(, 7])", "event 1: expected an object"},
        {R"([{"type": "down", "x": 1, "y": 2}])", "event 0: missing \"t\""},
        {R"([{"t": "1", "type": "down", "x": 1, "y": 2}])", "event 0: \"t\" is not a number"},
        // Checked before the run, though a one-frame run would never reach it.
        {"[" + ok + R"(, {"t": -3, "type": "up", "x": 1, "y": 2}])", "event 1: \"t\" is negative"},
        {"[" + ok + R"(, {"t": 900, "type": "tap", "x": 1, "y": 2}])", "event 1: unknown type 'tap'"},
        {R"([{"t": 1, "type": "move", "y": 2}])", "event 0: missing \"x\""},
        {R"([{"t": 1, "type": "up", "x": 1, "y": null}])", "event 0: \"y\" is not a number"},
        {R"([{"t": 1}])", "event 0: needs \"type\""},
        {R"([{"t": 1, "type": "down", "x": 1, "y": 2, "press": "Canvas/Play"}])", "event 0: has both"},
        {R"([{"t": 1e400, "type": "down", "x": 1, "y": 2}])", "event 0: \"t\" is out of range (1e400)"},
        {R"([{"t": 1, "type": "down", "x": -1e400, "y": 2}])", "event 0: \"x\" is out of range (-1e400)"},
        {R"([{"t": 1, "type": "down", "x": 1, "y": 3e38}])", "event 0: \"y\" is out of range (-1e6 to 1e6)"},
        // A type that is no string is named by its kind, however deep it goes.
        {R"([{"t": 1, "type": )" + std::string(100000, '[') + std::string(100000, ']') + "}]",
         "event 0: unknown type 'an array'"},
        {R"([{"t": 1, "app": "asleep"}])", "event 0: unknown app state 'asleep' (background or foreground)"},
        {R"([{"t": 1, "app": false}])", "event 0: unknown app state 'a boolean'"},
        {R"([{"t": 1, "app": "background", "press": "Canvas/Play"}])", "event 0: has \"app\" and another"},
    };
    // The same path that WriteInput writes to, kept here because the messages must name it and
    // because it is removed at the end. The two must stay in step.
    const fs::path file = dir_ / "input.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        WriteInput(c.events);
        const RunResult r = Run({"--scene", "0", "--frames", "1", "--input", file.string()});
        // Both checks look at the same single line: it has to name the file and also describe the
        // problem.
        ExpectOneErrorLine(r, file.string() + ": ");
        ExpectOneErrorLine(r, c.problem);
        EXPECT_TRUE(r.log.empty()) << "the run started before the input was checked";
    }
    fs::remove(file);
    ExpectOneErrorLine(Run({"--scene", "0", "--input", file.string()}),
                       file.string() + ": cannot read the file");
}

TEST_F(RunnerTest, PressesNeedAButtonWhenTheirTimeComes) {
    struct Case {
        std::string path;
        std::string problem;
    };
    // The press at 0.25 s with a step of 0.1 s is due in frame 3, the first frame to reach that
    // time. The path is looked up then and not on loading, so a button that appears during the run
    // can still be named.
    const std::vector<Case> cases = {
        {"Canvas/Nope", "event 0: no object 'Canvas/Nope' before frame 3"},
        {"Canvas/Label", "event 0: object 'Canvas/Label' has no Button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path file = WriteInput(R"([{"t": 0.25, "press": ")" + c.path + R"("}])");
        const RunResult r = Run({"--scene", "0", "--dt", "0.1", "--frames", "5", "--input", file.string()});
        ExpectOneErrorLine(r, c.problem);
        EXPECT_EQ(r.log.size(), 1u) << "frames 1 and 2 run before the press is due";
    }
    // Past the end of the run an event is never due, so its path is never looked up.
    const fs::path late = WriteInput(R"([{"t": 0.55, "press": "Canvas/Nope"}])");
    // 0.55 s at a step of 0.1 s would fall in frame 6, and the run has 5.
    EXPECT_EQ(Run({"--scene", "0", "--dt", "0.1", "--frames", "5", "--input", late.string()}).code, 0);
}

TEST_F(RunnerTest, AnEventLandsInTheFirstFrameThatReachesItsTime) {
    struct Case {
        const char* dt;  // nullptr: the default step
        double t;
        int frame;  // 0: after the last frame
    };
    // The frame is the time divided by the step, rounded up, and at least 1: 0.95 / 0.1 = 9.5
    // gives 10, and time 0 gives 1. At the default step, 1.5 s is 90 frames exactly and 1.5001 s
    // is 90.006, so 91. A time of 0.1000001 s is a millionth of a frame past frame 1 and must
    // already count as frame 2, which limits how much rounding error may be forgiven.
    const std::vector<Case> cases = {
        {"0.1", 0, 1},      {"0.1", 0.05, 1},   {"0.1", 0.1, 1},       {"0.1", 0.1000001, 2},
        {"0.1", 0.3, 3},    {"0.1", 0.95, 10},  {"0.1", 1.0, 10},      {"0.1", 1.0000001, 0},
        {nullptr, 1.5, 90}, {nullptr, 0.5, 30}, {nullptr, 1.5001, 91}, {"0.25", 0.5, 2},
        {"0.02", 0.14, 7},  // 0.14 / 0.02 rounds to a hair above 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("dt ") + (c.dt ? c.dt : "default") + ", t " + std::to_string(c.t));
        // Written through the JSON library, which prints enough digits to read the same double
        // back. The trace above shows just six decimals.
        const fs::path file =
            WriteInput(json::array({{{"t", c.t}, {"type", "down"}, {"x", 360}, {"y", 900}}}).dump());
        // The default step gets two seconds, 120 frames, since its cases reach frame 91. One
        // second is enough for the others: at a step of 0.1 s it is 10 frames, so 1.0000001 s
        // falls after the last one.
        std::vector<std::string> argv = {"--scene",        "0",       "--seconds",
                                         c.dt ? "1" : "2", "--input", file.string()};
        if (c.dt) argv.insert(argv.end(), {"--dt", c.dt});
        const RunResult r = Run(argv);
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<std::string> want = {"frame 1 start Menu"};
        // A case with frame 0 adds no line, so the log must then hold the start and nothing more.
        if (c.frame) want.push_back("frame " + std::to_string(c.frame) + " down 360,900");
        EXPECT_EQ(r.log, want);
    }
}

// At a time no frame number reaches (2^63 s at a step of 1 s, with no frame limit), an event is
// never applied: the frame's number cannot be held, so it must not wrap to frame 1.
TEST_F(RunnerTest, AnEventNoFrameReachesIsNeverApplied) {
    const fs::path file = WriteInput(R"([{"t": 9223372036854775808, "type": "down", "x": 1, "y": 2},
                                         {"t": 1e300, "type": "up", "x": 1, "y": 2},
                                         {"t": 3, "type": "move", "x": 1, "y": 2}])");
    InputScript script;
    // The frame limit is the largest signed 64-bit number, 2^63 - 1. The first event at a step of
    // 1 s would need frame 2^63, which is one more than that type can hold.
    ASSERT_EQ(script.Load(file, 1.0, std::numeric_limits<int64_t>::max()), std::nullopt);
    ASSERT_EQ(script.events().size(), 3u);
    // The events come out ordered by frame and not as the file lists them: the move at 3 s is last
    // in the file and first here.
    EXPECT_EQ(script.events()[0].frame, 3);
    EXPECT_EQ(script.events()[1].frame, ScriptEvent::kNever);
    EXPECT_EQ(script.events()[2].frame, ScriptEvent::kNever);

    const RunResult r = Run({"--scene", "0", "--frames", "4", "--dt", "1", "--input", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The move at 3 s is applied in frame 3, but no finger is down then, so the probe has nothing
    // to log.
    EXPECT_EQ(r.log, (std::vector<std::string>{"frame 1 start Menu"}));
}

TEST_F(RunnerTest, EventsOfAFrameApplyInFileOrder) {
    struct Case {
        std::string events;
        std::vector<std::string> log;
    };
    // In the first case 0.15 s falls in frame 2 together with both events at 0.2 s, so the down is
    // logged at 50,60, where the frame's last event left the pointer. In the second, the up finds
    // no finger to lift, and the finger set down after it then rests without further lines.
    const std::vector<Case> cases = {
        // A tap within one frame: the game sees both edges, at the last position.
        {R"([{"t": 0.2, "type": "down", "x": 10, "y": 20}, {"t": 0.15, "type": "move", "x": 30, "y": 40},
             {"t": 0.2, "type": "up", "x": 50, "y": 60}])",
         {"frame 2 down 50,60", "frame 2 up 50,60"}},
        // Up before down in one frame: the finger stays on the screen.
        {R"([{"t": 0.2, "type": "up", "x": 1, "y": 1}, {"t": 0.2, "type": "down", "x": 5, "y": 6}])",
         {"frame 2 down 5,6"}},
        // Times out of order in the file: each event still waits for its own frame.
        {R"([{"t": 0.4, "type": "up", "x": 7, "y": 8}, {"t": 0.1, "type": "down", "x": 1, "y": 2},
             {"t": 0.3, "type": "move", "x": 3, "y": 4}])",
         {"frame 1 down 1,2", "frame 3 drag 3,4", "frame 4 up 7,8"}},
        // A press is seen by the game in the frame it lands in, between pointer events.
        {R"([{"t": 0.3, "press": "Canvas/Play"}, {"t": 0.5, "type": "down", "x": 360, "y": 640},
             {"t": 0.5, "press": "Canvas/Play"}])",
         {"frame 3 tap", "frame 5 down 360,640", "frame 5 tap"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        const fs::path file = WriteInput(c.events);
        const RunResult r = Run({"--scene", "0", "--dt", "0.1", "--seconds", "1", "--input", file.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<std::string> want = {"frame 1 start Menu"};
        want.insert(want.end(), c.log.begin(), c.log.end());
        EXPECT_EQ(r.log, want);
    }
}

// ---- run length and seed ----------------------------------------------------------------------

TEST_F(RunnerTest, RunsTheAskedNumberOfFrames) {
    WriteMenu(R"({"type": "Probe", "countFrames": true})");
    struct Case {
        std::vector<std::string> argv;
        json prefs;
    };
    // With no length given, the run lasts 600 frames, ten seconds at the default step. A part of a
    // step counts as a whole frame: 0.51 / 0.1 = 5.1 gives 6. With zero seconds no frame runs, so
    // the probe writes nothing and the store stays empty.
    const std::vector<Case> cases = {
        {{}, {{"Frames", 600}}},
        {{"--seconds", "1"}, {{"Frames", 60}}},
        {{"--seconds", "0.5", "--dt", "0.1"}, {{"Frames", 5}}},
        {{"--seconds", "0.51", "--dt", "0.1"}, {{"Frames", 6}}},
        {{"--frames", "7", "--dt", "0.5"}, {{"Frames", 7}}},
        {{"--seconds", "0"}, json::object()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"--scene", "0", "--dump-prefs"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        const RunResult r = Run(argv);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(json::parse(r.out), c.prefs) << testing::PrintToString(c.argv);
    }
}

TEST_F(RunnerTest, SeedReachesTheWorld) {
    WriteMenu(R"({"type": "Probe", "draw": true})");
    auto draw = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv = {"--scene", "0", "--frames", "1"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const RunResult r = Run(argv);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.log.size() == 2 ? r.log[1] : std::string("no draw");
    };
    // The default seed is 1, so leaving the flag out must give the same draw as naming that seed.
    EXPECT_EQ(draw({}), draw({"--seed", "1"}));
    EXPECT_EQ(draw({"--seed", "77"}), draw({"--seed", "77"}));
    EXPECT_NE(draw({"--seed", "77"}), draw({"--seed", "78"}));
}

// ---- dumps and the store ----------------------------------------------------------------------

TEST_F(RunnerTest, DumpsPrintOneJsonLine) {
    WriteMenu(R"({"type": "Probe", "coins": 250})");
    struct Case {
        std::vector<std::string> flags;
        std::vector<std::string> keys;  // of the printed object
    };
    // The JSON type sorts its keys, so these lists are alphabetical. A single dump is the printed
    // object itself, while two dumps together are put under the keys "prefs" and "scene".
    const std::vector<Case> cases = {
        {{"--dump-scene"}, {"objects", "scene", "surviving"}},
        {{"--dump-prefs"}, {"CoinNo"}},
        {{"--dump-scene", "--dump-prefs"}, {"prefs", "scene"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.flags));
        std::vector<std::string> argv = {"--scene", "0", "--frames", "2"};
        argv.insert(argv.end(), c.flags.begin(), c.flags.end());
        const RunResult r = Run(argv);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
        const json doc = json::parse(r.out);
        std::vector<std::string> keys;
        for (const auto& [k, v] : doc.items())
            keys.push_back(k);
        EXPECT_EQ(keys, c.keys);
        if (doc.contains("prefs")) {
            EXPECT_EQ(doc["prefs"], json({{"CoinNo", 250}}));
            // A second run with the scene dump alone must print what the combined run put under
            // "scene". This holds because two runs with the same seed and content play out alike.
            EXPECT_EQ(doc["scene"], json::parse(Run({"--scene", "0", "--frames", "2", "--dump-scene"}).out));
        }
    }
}

TEST_F(RunnerTest, SceneDumpShowsTheTree) {
    WriteMenu(R"({"type": "Probe", "coins": 5})");
    const RunResult r = Run({"--scene", "0", "--frames", "1", "--dump-scene"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json dump = json::parse(r.out);
    EXPECT_EQ(dump["scene"], json({{"buildIndex", 0}, {"name", "Menu"}}));
    EXPECT_EQ(dump["surviving"], json::array());
    ASSERT_EQ(dump["objects"].size(), 1u);
    const json& canvas = dump["objects"][0];
    EXPECT_EQ(canvas["path"], "Canvas");
    EXPECT_EQ(canvas["childCount"], 2);
    const json& play = canvas["children"][0];
    EXPECT_EQ(play["path"], "Canvas/Play");
    EXPECT_EQ(play["active"], true);
    // The library compares numbers by value, so whole numbers here match even if the dump writes
    // them as 0.0.
    EXPECT_EQ(play["position"], json({0, 0, 0}));
    ASSERT_EQ(play["components"].size(), 2u);
    EXPECT_EQ(play["components"][0]["type"], "Probe");
    EXPECT_EQ(play["components"][0]["fields"]["coins"], 5);
    EXPECT_EQ(play["components"][1]["type"], "Button");
    // The target is shown as component and operation joined by a dot, taken from the button's
    // "component" and "operation" keys in the menu.
    EXPECT_EQ(play["components"][1]["binds"], "Probe.Tap");
    EXPECT_EQ(canvas["children"][1]["path"], "Canvas/Label");
}

TEST_F(RunnerTest, PrefsFileHoldsWhatTheGameWrote) {
    // Neither folder exists yet, so the run has to create both on the way to the file.
    const fs::path file = dir_ / "save" / "nested" / "prefs.json";
    WriteMenu(R"({"type": "Probe"})");
    RunResult r = Run({"--scene", "0", "--frames", "1", "--prefs", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(ReadFile(file)), json::object()) << "created though the game wrote nothing";

    WriteMenu(R"({"type": "Probe", "coins": 250})");
    r = Run({"--scene", "0", "--frames", "1", "--prefs", file.string(), "--dump-prefs"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CoinNo", 250}}));
    EXPECT_EQ(json::parse(r.out), json({{"CoinNo", 250}}));

    // A later run starts from the file and keeps the values the game did not change.
    WriteMenu(R"({"type": "Probe", "countFrames": true})");
    r = Run({"--scene", "0", "--frames", "3", "--prefs", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The probe has no coins set this time, so the 250 can only come from the file. Writing out
    // just this run's own values would lose it.
    EXPECT_EQ(json::parse(ReadFile(file)), json({{"CoinNo", 250}, {"Frames", 3}}));
}

TEST_F(RunnerTest, WithoutPrefsTheSaveIsNeverTouched) {
    // Point the player's save at this test's folder, and put the real environment back afterwards.
    struct Env {
        // An empty optional records that the variable was not set. It is then removed again
        // afterwards, which is not the same as setting it to an empty text.
        std::string name;
        std::optional<std::string> old;
    };
    std::vector<Env> saved;
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
        const char* v = std::getenv(name);
        // The value is copied into a string, since setting the variable later may make the pointer
        // from getenv invalid.
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    // Asked for while the changed variables are in force, so it names the place that the run below
    // would use.
    const fs::path save = PrefsStore::DefaultFile();

    WriteMenu(R"({"type": "Probe", "coins": 250})");
    const RunResult r = Run({"--scene", "0", "--frames", "2", "--dump-prefs"});
    // Restored before the first assertion, because a failing one returns from the test and would
    // leave later tests in this process with the changed variables.
    for (const Env& e : saved) {
        if (e.old) {
            ::setenv(e.name.c_str(), e.old->c_str(), 1);
        } else {
            ::unsetenv(e.name.c_str());
        }
    }
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json({{"CoinNo", 250}}));
    // Shows that the save would have landed under this folder. Without that, finding the folder
    // empty would prove nothing.
    EXPECT_TRUE(save.string().starts_with(home.string())) << save;
    EXPECT_TRUE(fs::is_empty(home)) << "the run wrote under " << home;
}

// ---- the real program -------------------------------------------------------------------------

TEST_F(RunnerTest, ProgramRunsAndDumps) {
    // The scene does without the probe, because the built program does not register it and would
    // refuse the file.
    WriteFile(dir_ / "plain.json", R"({"objects": [{"name": "Camera", "position": [0, 8, -6]}]})");
    const fs::path logFile = dir_ / "program.log";
    const RunResult r = RunBinary({"--headless", "--content", content_.string(), "--scene-file",
                                   (dir_ / "plain.json").string(), "--seconds", "0.5", "--dump-prefs",
                                   "--dump-scene", "--log", logFile.string(), "--offline"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["prefs"], json::object());
    EXPECT_EQ(doc["scene"]["objects"][0]["position"], json({0, 8, -6}));
    EXPECT_TRUE(fs::exists(logFile));
}

TEST_F(RunnerTest, TheAutopilotPlaysInTheProgram) {
    // Level 1, good, 40 s: it holds hold-to-play, steers to the win and taps continue; the win is
    // in the saved values and the log (level 2 is under way, not yet won).
    const fs::path logFile = dir_ / "autopilot.log";
    const RunResult r = RunBinary({"--headless", "--scene", "3", "--seconds", "40", "--autopilot", "good",
                                   "--dump-prefs", "--log", logFile.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const json prefs = json::parse(r.out);
    // The stored number is a build index: level 1 is at 3, so a win moves it to 4. Reading it with
    // a default of 0 turns a missing key into a plain failure instead of an exception.
    EXPECT_EQ(prefs.value("LevelNo", 0), 4) << r.out;
    EXPECT_GT(prefs.value("CoinNo", 0), 0) << r.out;
    const std::vector<std::string> log = Lines(ReadFile(logFile));
    // Matches a whole line of the log, so a longer line that merely contains the word does not
    // count.
    EXPECT_NE(std::find(log.begin(), log.end(), "PlayerWin"), log.end());
}

// A prefs file that cannot be used ends the run with one line: no second one says the values
// will last until the game quits, for the run does not go on.
TEST_F(RunnerTest, ProgramEndsWithOneLineWhenThePrefsFileCannotBeRead) {
    // On Linux this file opens, but reading it from its start fails, because nothing is mapped at
    // address 0. That reaches the read error itself, which a missing file would not.
    const RunResult r = RunBinary({"--headless", "--content", content_.string(), "--scene", "0", "--frames",
                                   "1", "--prefs", "/proc/self/mem"});
    ExpectOneErrorLine(r,
                       "cannot use /proc/self/mem as prefs file: /proc/self/mem: cannot read the file "
                       "(Input/output error)");
}

// Numbers beyond the double's range in each kind of file end the run with exit 2, naming the file.
TEST_F(RunnerTest, NumbersBeyondTheDoubleExitTwoNamingTheFile) {
    // 1e400 is valid JSON but larger than the largest double. It is placed in turn in an input
    // script, a scene, a template and the scene list, and each time the message must name the file
    // that holds it.
    const fs::path input = WriteInput(R"([{"t": 1e400, "type": "down", "x": 1, "y": 2}])");
    ExpectOneErrorLine(Run({"--scene", "0", "--input", input.string()}), input.string() + ": event 0: \"t\"");
    WriteFile(content_ / "scenes/level1.json",
              R"({"objects": [{"name": "Squad", "position": [0, 1e400, 0]}]})");
    ExpectOneErrorLine(Run({"--scene", "3"}),
                       "scenes/level1.json: object 'Squad': field 'position': number out");
    // The level now takes its object from the template, so the number is met while reading the
    // template and the message must name that file and not the scene.
    WriteFile(content_ / "scenes/level1.json", R"({"objects": [{"template": "t", "name": "T"}]})");
    WriteFile(content_ / "templates/t.json",
              R"({"name": "T", "components": [{"type": "Probe", "coins": 1e400}]})");
    ExpectOneErrorLine(Run({"--scene", "3"}), "templates/t.json: object 'T': field 'coins': integer out");
    // This step comes last, since it leaves the content folder without a usable scene list. The
    // list is refused before a scene is loaded, so the built program can run it although the menu
    // holds a probe.
    WriteFile(content_ / "scenes.json",
              R"({"scenes": [{"index": 1e400, "name": "Menu", "file": "scenes/menu.json"}]})");
    ExpectOneErrorLine(RunBinary({"--headless", "--content", content_.string(), "--scene", "0"}),
                       "scenes.json: scene entry 0: field 'index'");
}

TEST_F(RunnerTest, ProgramRejectsAMalformedSceneFile) {
    const fs::path scene = dir_ / "malformed.json";
    WriteFile(scene, "{\"objects\": [\n  {\"name\": \"Squad\",,}\n]}\n");
    const RunResult r = RunBinary({"--headless", "--content", content_.string(), "--scene-file",
                                   scene.string(), "--seconds", "1", "--dump-scene"});
    ExpectOneErrorLine(r, scene.string() + ": line 2");
}

}  // namespace
}  // namespace mobrix

namespace mobrix {
namespace {

// A scripted press is a finger's tap on the button where the level shows it: on the hold-to-play
// control that alone starts the run, and a press on a hidden button does nothing.
TEST(RunnerPressTest, APressTapsTheRealLevelsButtonsAsAFingerWould) {
    struct Case {
        const char* what;
        std::string events;
        bool running;
    };
    // The case without a press is the measure for the others: it shows that the level does not
    // start by itself, so a running game in the first case comes from the press. Pressing at 0.5 s
    // of a one-second run leaves 30 frames for it to take effect.
    const Case cases[] = {
        {"hold to play", R"([{"t": 0.5, "press": "Canvas/InitialPanel/HoldToPlay"}])", true},
        {"the hidden restart button", R"([{"t": 0.5, "press": "Canvas/RestartButton/Card/Retry"}])", false},
        {"no press at all", "[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder dir("mobrix-press");
        const fs::path input = dir / "input.json";
        WriteFile(input, c.events);
        Args args;
        // The shipped content is used and no extra component is registered, so the buttons are
        // those of the real first level.
        ASSERT_FALSE(ParseArgs({"--headless", "--scene", "3", "--seconds", "1", "--input", input.string(),
                                "--log", (dir / "run.log").string(), "--dump-scene"},
                               args));
        std::ostringstream out, err;
        RunnerHooks hooks;
        hooks.out = &out;
        hooks.err = &err;
        ASSERT_EQ(RunHeadless(args, hooks), 0) << err.str();
        const auto scene = nlohmann::json::parse(out.str());
        // Without this flag, a dump with no player at its root would pass, as the loops would then
        // compare nothing.
        bool found = false;
        for (const auto& root : scene["objects"]) {
            if (root["name"] != "Player") continue;
            for (const auto& comp : root["components"]) {
                if (comp["type"] != "PlayerManager") continue;
                found = true;
                EXPECT_EQ(comp["fields"]["gameState"], c.running);
            }
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace mobrix
