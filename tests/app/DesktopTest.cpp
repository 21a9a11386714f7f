// The window front end: the real program in a real window under Xvfb, its screenshot checked by
// regions (not against a golden image), its sound through SDL's disk audio driver; the level
// screen's layout at phone, tablet and desktop shapes, the sound button, the progress bar and the
// pause when the window goes away; and the pointer mapping and command line it relies on (the
// step clock is in SessionTest.cpp).
//
// The window tests need xvfb-run (scripts/packages.txt installs it); without it they fail.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <nlohmann/json.hpp>

#include "app/Args.h"
#include "app/Desktop.h"
#include "app/SynthClips.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "render/Letterbox.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// ---- pointer mapping, command line ------------------------------------------------------------

TEST(PointToCanvasTest, UndoesTheLetterboxTheRendererDraws) {
    struct Case {
        const char* what;
        int ww, wh, dw, dh;  // window points, drawable pixels
        Vec2 point;
        Vec2 canvas;
    };
    const Case cases[] = {
        {"the canvas's own size", 720, 1280, 720, 1280, {360, 900}, {360, 900}},
        {"the default window, scaled 3/4", 540, 960, 540, 960, {270, 480}, {360, 640}},
        {"top left corner", 540, 960, 540, 960, {0, 0}, {0, 0}},
        {"wide window: bars left and right", 1280, 1280, 1280, 1280, {280, 0}, {0, 0}},
        {"wide window, centre", 1280, 1280, 1280, 1280, {640, 640}, {360, 640}},
        {"on the left bar: off the canvas", 1280, 1280, 1280, 1280, {100, 640}, {-180, 640}},
        {"tall window: bars above and below", 720, 1600, 720, 1600, {720, 160}, {720, 0}},
        {"high-DPI: points are half the pixels", 540, 960, 1080, 1920, {270, 480}, {360, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec2 p = PointToCanvas(c.point, c.ww, c.wh, c.dw, c.dh);
        EXPECT_NEAR(p.x, c.canvas.x, 1e-3);
        EXPECT_NEAR(p.y, c.canvas.y, 1e-3);
    }
}

TEST(DesktopArgsTest, WindowFlagsAndWhatTheyExclude) {
    Args a;
    ASSERT_FALSE(ParseArgs({}, a));
    EXPECT_FALSE(a.headless || a.scene || a.window || a.screenshot || a.prefsFile);
    ASSERT_FALSE(
        ParseArgs({"--scene", "50", "--seconds", "2", "--window", "720x1280", "--screenshot", "a.png"}, a));
    EXPECT_EQ(a.window, (WindowSize{720, 1280}));
    EXPECT_EQ(a.screenshot, fs::path("a.png"));
    EXPECT_EQ(a.seconds, 2.0);

    struct Case {
        std::vector<std::string> argv;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {{"--window", "540"}, "--window: '540' is not WIDTHxHEIGHT"},
        {{"--window", "540x"}, "is not WIDTHxHEIGHT"},
        {{"--window", "0x960"}, "is not WIDTHxHEIGHT"},
        {{"--window", "x960"}, "is not WIDTHxHEIGHT"},
        {{"--window"}, "--window needs a value"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--headless", "--scene", "0", "--window", "540x960"}, "--window opens a window: drop --headless"},
        {{"--headless", "--scene", "0", "--screenshot", "a.png"}, "--screenshot needs the window"},
        {{"--dump-scene"}, "--dump-scene needs --headless"},
        {{"--scene", "0", "--dump-prefs"}, "--dump-prefs needs --headless"},
        {{"--screenshot", "a.png", "--screenshot", "b.png"}, "--screenshot is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        Args b;
        const auto err = ParseArgs(c.argv, b);
        ASSERT_TRUE(err);
        EXPECT_NE(err->find(c.problem), std::string::npos) << *err;
    }
}

// ---- the store page's opener --------------------------------------------------------------------

// The window's opener is SDL's, with a stand-in xdg-open first on PATH that writes down its
// arguments. An address that passed the check, with every character a shell would act on that
// the check lets through, arrives whole as the one argument: nothing split it or ran part of it.
TEST(OpenInBrowserTest, TheCheckedAddressReachesXdgOpenWholeAsItsOnlyArgument) {
    TempFolder dir("mobrix-opener");
    const fs::path opener = dir / "bin/xdg-open";
    const fs::path record = dir / "arguments";
    WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.part\" && mv \"$0.part\" " +
                          ShellQuote(record.string()) + "\n");
    fs::permissions(opener, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string path = oldPath ? oldPath : "/usr/bin:/bin";
    ::setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);

    Log log;
    log.Quiet();
    Device device(log);
    device.SetOpenHandler([&](const std::string& url) { return OpenInBrowser(url, log); });
    const std::string address = "https://store.example/app?id=1;true&x=$(true)|y${IFS}z*#~";
    ASSERT_FALSE(Device::CheckURL(address)) << "the case must be one the check lets through";
    const bool opened = device.OpenURL(address);
    // SDL does not wait for xdg-open, so its record appears a moment later.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::setenv("PATH", path.c_str(), 1);

    EXPECT_TRUE(opened);
    EXPECT_EQ(ReadFile(record), "1\n" + address + "\n");
    EXPECT_TRUE(log.Lines().empty());
}

// ---- the program in a window --------------------------------------------------------------------

struct Rgb {
    int r = 0, g = 0, b = 0;
};

double Luma(Rgb c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// What a box of the picture holds: its mean colour, how dark its darkest and how bright its
// brightest few pixels are, and the share of pixels of one colour family.
struct Region {
    Rgb mean;
    double dark = 0;    // 5th percentile of luma
    double bright = 0;  // 95th percentile of luma
    double squadBlue = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // A box given in fractions of the picture, so the checks hold at any window size.
    Region Box(double x0, double y0, double x1, double y1) const {
        Region out;
        std::vector<double> luma;
        long r = 0, g = 0, b = 0, blue = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y) {
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const Rgb c = At(x, y);
                r += c.r, g += c.g, b += c.b;
                luma.push_back(Luma(c));
                // The figures' saturated blue, unlike the pale blue-white of the track.
                blue += c.b > 150 && c.r < 110 && c.b - c.r > 80;
            }
        }
        const auto n = static_cast<long>(luma.size());
        if (n == 0) return out;
        std::sort(luma.begin(), luma.end());
        out.mean = {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
        out.dark = luma[static_cast<size_t>(n * 5 / 100)];
        out.bright = luma[static_cast<size_t>(n * 95 / 100)];
        out.squadBlue = static_cast<double>(blue) / static_cast<double>(n);
        return out;
    }
    // A box given in canvas pixels, where the letterboxed canvas shows it in the picture.
    Region CanvasBox(float x0, float y0, float x1, float y1) const {
        const render::Viewport v = render::FitCanvas(width, height);
        const Vec2 a = render::CanvasToWindow(v, height, {x0, y0});
        const Vec2 b = render::CanvasToWindow(v, height, {x1, y1});
        return Box(a.x / width, a.y / height, b.x / width, b.y / height);
    }
    // How much of the canvas row y, from x0 to x1, is this exact colour (a screen element's own,
    // which no light touches).
    double RowShare(float y, float x0, float x1, Rgb colour) const {
        const render::Viewport v = render::FitCanvas(width, height);
        const Vec2 a = render::CanvasToWindow(v, height, {x0, y});
        const Vec2 b = render::CanvasToWindow(v, height, {x1, y});
        int same = 0, all = 0;
        for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x, ++all) {
            const Rgb c = At(x, static_cast<int>(a.y));
            same += std::abs(c.r - colour.r) + std::abs(c.g - colour.g) + std::abs(c.b - colour.b) < 12;
        }
        return all ? static_cast<double>(same) / all : 0;
    }
};

Image LoadPng(const fs::path& file) {
    Image img;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &img.width, &img.height, &channels, 4);
    if (!data) return img;
    img.rgba.assign(data, data + static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    stbi_image_free(data);
    return img;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A content folder of the test's own, for checks that need no particular scene.
        content_ = dir_ / "content";
        WriteFile(content_ / "scenes.json",
                  R"({"scenes": [{"index": 0, "name": "Empty", "file": "scenes/empty.json"}]})");
        WriteFile(content_ / "scenes/empty.json", R"({"objects": [{"name": "Canvas"}]})");
    }
    // The shell command that runs `inner` with a virtual X display of its own. The server number
    // search starts at a spot of this process's own, so tests running side by side do not race
    // for the same display. The X authority file is the test's: xvfb-run's own temporary folder
    // sometimes cannot be removed at exit, which turns a run's exit status into 5.
    std::string UnderX(const std::string& inner) const {
        const int base = 100 + static_cast<int>(::getpid() % 800) * 4;
        const fs::path auth = dir_ / "Xauthority";
        if (!fs::exists(auth)) WriteFile(auth, "");
        return "xvfb-run -a -n " + std::to_string(base) + " -f " + ShellQuote(auth.string()) +
               " -s '-screen 0 1280x1280x24' sh -c " + ShellQuote(inner);
    }

    static bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

    // Runs `command` in the shell with the player's save folder pointed into the test's folder.
    // In a sanitizer build the window's system libraries (D-Bus, Mesa) leave allocations of their
    // own at exit; the game's code is leak-checked by the in-process tests instead.
    ShellResult Shell(const std::string& command) const {
        return RunShell("ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME=" + ShellQuote((dir_ / "data").string()) +
                            " " + command,
                        dir_.path());
    }

    // The program with its arguments; `env` is handed to env(1) first ("-u DISPLAY", "A=b").
    static std::string Mobrix(const std::vector<std::string>& argv, const std::string& env = "") {
        std::string cmd = env.empty() ? "" : "env " + env + " ";
        cmd += ShellQuote(MOBRIX_BINARY);
        for (const std::string& a : argv)
            cmd += " " + ShellQuote(a);
        return cmd;
    }

    ShellResult RunInWindow(const std::vector<std::string>& argv, const std::string& env = "") const {
        return Shell(UnderX("exec " + Mobrix(argv, env)));
    }

    TempFolder dir_{"mobrix-desktop"};
    fs::path content_;
};

#define REQUIRE_XVFB() \
    if (!HaveXvfb()) FAIL() << "xvfb-run is missing: install the packages in scripts/packages.txt"

TEST_F(DesktopTest, NoArgumentsOpensTheFirstSceneWithThePlayersSaveAndQuitsWhenAsked) {
    REQUIRE_XVFB();
    // The player's save appears once the game has started, and the start screen's first frames
    // write the analytics record and the reminders beside it (a loaded machine may take seconds);
    // then the system asks it to quit.
    const fs::path save = dir_ / "data" / "mobrix" / "prefs.json";
    const std::string folder = ShellQuote(save.parent_path().string());
    const std::string started = "[ -f " + ShellQuote(save.string()) + " ] && grep -qs initialize " + folder +
                                "/analytics.jsonl && grep -qs 168 " + folder + "/notifications.json";
    const std::string script =
        Mobrix({}) + " & pid=$!; i=0; until " + started +
        " || [ $i -ge 300 ]; do sleep 0.1; i=$((i+1)); done; sleep 0.5; kill -TERM $pid; wait $pid";
    const ShellResult r = Shell(UnderX(script));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(save)) << "the game keeps the player's save without --prefs";
    // Beside the save: what the game reported, and the week of reminders its start scheduled.
    const std::string analytics = ReadFile(save.parent_path() / "analytics.jsonl");
    EXPECT_NE(analytics.find(R"("call":"initialize")"), std::string::npos) << analytics;
    const std::string reminders = ReadFile(save.parent_path() / "notifications.json");
    EXPECT_NE(reminders.find(R"("delayHours": 168)"), std::string::npos) << reminders;
    EXPECT_NE(reminders.find(R"("due": ")"), std::string::npos) << "the player's time, in UTC";

    // Without --scene it is build index 0 that opens: here that scene is broken, and says so.
    const fs::path broken = dir_ / "broken";
    WriteFile(broken / "scenes.json", R"({"scenes": [{"index": 0, "name": "Zero", "file": "scenes/zero.json"},
        {"index": 1, "name": "One", "file": "scenes/one.json"}]})");
    WriteFile(broken / "scenes/zero.json", R"({"objects": [)");
    WriteFile(broken / "scenes/one.json", R"({"objects": []})");
    const ShellResult zero = RunInWindow({"--content", broken.string(), "--seconds", "0.1"});
    EXPECT_EQ(zero.code, 2);
    EXPECT_NE(zero.err.find("scenes/zero.json"), std::string::npos) << zero.err;
    EXPECT_EQ(RunInWindow({"--content", broken.string(), "--scene", "1", "--seconds", "0.1"}).code, 0);
}

// A player's save that cannot be used (here a link, which the game never writes through) once
// stopped the game from starting: the game plays from memory and says so in one line.
TEST_F(DesktopTest, ASaveThatCannotBeReadLeavesTheGamePlayingFromMemory) {
    REQUIRE_XVFB();
    const fs::path save = dir_ / "data" / "mobrix" / "prefs.json";
    fs::create_directories(save.parent_path());
    fs::create_symlink("/proc/self/mem", save);
    const ShellResult r = RunInWindow({"--content", content_.string(), "--seconds", "0.3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(
        r.err.find(
            "Prefs: " + save.string() +
            " is a symbolic link, not a regular file; saved values will last only until the game quits"),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_symlink(save)) << "left as it was";
}

// The player's files beside the save, each with one bad field: the game starts, keeps every good
// saved value, sets the schedule aside and writes a fresh one.
TEST_F(DesktopTest, OneBadValueInTheSaveOrTheScheduleNeverCostsTheRestOrTheStart) {
    REQUIRE_XVFB();
    const fs::path folder = dir_ / "data" / "mobrix";
    WriteFile(folder / "prefs.json", R"({"CoinNo":500,"LevelNo":6,"mobrix.sound":1.5})");
    const std::string schedule = R"({"notifications":[{"id":"x"}]})";
    WriteFile(folder / "notifications.json", schedule);
    const ShellResult r = RunInWindow({"--content", content_.string(), "--seconds", "0.3"});
    EXPECT_EQ(r.code, 0) << r.err;
    const auto save = nlohmann::json::parse(ReadFile(folder / "prefs.json"), nullptr, false);
    EXPECT_EQ(save.value("CoinNo", 0), 500) << ReadFile(folder / "prefs.json");
    EXPECT_EQ(save.value("LevelNo", 0), 6);
    EXPECT_FALSE(save.contains("mobrix.sound"));
    EXPECT_FALSE(fs::exists(folder / "prefs.json.corrupt"));
    EXPECT_EQ(ReadFile(folder / "notifications.json.corrupt"), schedule);
    EXPECT_TRUE(nlohmann::json::parse(ReadFile(folder / "notifications.json"), nullptr, false).is_object());
    EXPECT_NE(r.err.find("the value of \"mobrix.sound\" is not a 32-bit integer"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("notifications.json cannot be read"), std::string::npos) << r.err;
}

// A flag that names the player's own save (or the window's records beside it) is refused before
// anything is written: the save keeps its values.
TEST_F(DesktopTest, AFlagNamingThePlayersSaveIsRefused) {
    REQUIRE_XVFB();
    const fs::path folder = dir_ / "data" / "mobrix";
    const std::string saved = R"({"CoinNo":500,"LevelNo":6})";
    WriteFile(folder / "prefs.json", saved);
    for (const char* flag : {"--analytics", "--events", "--notifications", "--log"}) {
        SCOPED_TRACE(flag);
        const ShellResult r = RunInWindow(
            {"--content", content_.string(), "--seconds", "0.3", flag, (folder / "prefs.json").string()});
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("is already the player's save"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(folder / "prefs.json"), saved);
    }
    const ShellResult r = RunInWindow({"--content", content_.string(), "--seconds", "0.3", "--events",
                                       (folder / "analytics.jsonl").string()});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("is already the game's analytics record"), std::string::npos) << r.err;
}

// A session bus that takes the connection and never says a word (a socket nobody reads) once
// froze the window for ever: it opens, plays and quits, and says once that the bus is mute.
TEST_F(DesktopTest, ASessionBusThatNeverAnswersCannotHoldTheWindow) {
    REQUIRE_XVFB();
    const fs::path socketPath = dir_ / "mute-bus";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);  // connections queue up; none is ever read
    const ShellResult r =
        RunInWindow({"--content", content_.string(), "--seconds", "0.3"},
                    "DBUS_SESSION_BUS_ADDRESS=unix:path=" + socketPath.string() + " timeout 60");
    ::close(listener);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(
        r.err.find("mobrix: the session bus does not answer (no answer within 1000 ms), playing without it"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Notifications: the session bus does not answer"), std::string::npos) << r.err;
}

TEST_F(DesktopTest, ScreenshotShowsTheTrackTheSquadAndAReadableCounter) {
    REQUIRE_XVFB();
    const fs::path shot = dir_ / "demo.png";
    const ShellResult r = RunInWindow({"--scene", "50", "--seconds", "2", "--prefs",
                                       (dir_ / "p.json").string(), "--screenshot", shot.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const Image img = LoadPng(shot);
    ASSERT_EQ(img.width, 540) << "the default window";
    ASSERT_EQ(img.height, 960);

    // The lower middle is track: pale blue-white tiles, not grass, bars or black.
    const Region track = img.Box(0.35, 0.85, 0.65, 0.95);
    EXPECT_GT(Luma(track.mean), 170);
    EXPECT_GT(track.mean.b, track.mean.r + 20);
    EXPECT_LT(track.squadBlue, 0.02);
    // Where the squad stands, most pixels are the figures' blue (an upside-down picture puts sky
    // and far track here instead).
    EXPECT_GT(img.Box(0.35, 0.58, 0.65, 0.70).squadBlue, 0.5);
    // The counter above them: bright text with a dark edge, where the plain track beside it at the
    // same height has neither.
    const Region label = img.Box(0.40, 0.48, 0.60, 0.55);
    const Region beside = img.Box(0.62, 0.48, 0.80, 0.55);
    EXPECT_GT(label.bright, 235);
    EXPECT_LT(label.dark, 100);
    EXPECT_GT(label.bright - label.dark, 140) << "text and its edge must stand apart";
    EXPECT_GT(beside.dark, 150) << "the track beside the label is plain";

    // A wider window: the 3D view widens to fill it, no bars; the squad stays in the middle.
    const fs::path wide = dir_ / "wide.png";
    ASSERT_EQ(RunInWindow({"--scene", "50", "--frames", "1", "--window", "720x960", "--prefs",
                           (dir_ / "p.json").string(), "--screenshot", wide.string()})
                  .code,
              0);
    const Image w = LoadPng(wide);
    ASSERT_EQ(w.width, 720);
    for (const Region& side : {w.Box(0, 0, 0.12, 1), w.Box(0.88, 0, 1, 1)}) {
        EXPECT_LT(side.dark, side.bright) << "the sides show the world, not a flat bar";
        EXPECT_GT(Luma(side.mean), 40);
    }
    EXPECT_GT(w.Box(0.40, 0.58, 0.60, 0.70).squadBlue, 0.5) << "the squad stays in the middle";
}

TEST_F(DesktopTest, TheSkipVideoPlaysFullScreenAndItsRewardWaitsBehindTheCloseControl) {
    REQUIRE_XVFB();
    // PLAY, SKIP at 2 s: the video opens at about 5 s, ends at 15 s, its reward skips the level at
    // 15.5 s, and the player taps the close control at 17 s.
    const fs::path input = dir_ / "skip.json";
    WriteFile(input,
              R"([{"t": 0.5, "press": "Canvas/StartButton"}, {"t": 2.0, "press": "Canvas/TopBar/SkipButton"},
        {"t": 17.0, "type": "down", "x": 654, "y": 66}, {"t": 17.1, "type": "up", "x": 654, "y": 66}])");
    const auto shot = [&](const std::string& seconds, const std::string& ads) {
        const fs::path png = dir_ / ("shot" + seconds + ads + ".png");
        const fs::path prefs = dir_ / ("prefs" + seconds + ads + ".json");
        const fs::path log = dir_ / ("log" + seconds + ads + ".txt");
        const ShellResult r =
            RunInWindow({"--scene", "0", "--input", input.string(), "--seconds", seconds, "--ads", ads,
                         "--prefs", prefs.string(), "--log", log.string(), "--screenshot", png.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        return std::tuple{LoadPng(png), ReadFile(prefs), ReadFile(log)};
    };
    const auto closeControl = [](const Image& img) { return img.Box(0.86, 0.025, 0.96, 0.08); };

    const auto [playing, savedWhilePlaying, logWhilePlaying] = shot("8", "fill");
    ASSERT_EQ(playing.width, 540);
    // The video's picture over the whole canvas: a purple sky, an orange ground, no track or squad.
    const Region sky = playing.Box(0.1, 0.28, 0.9, 0.45);
    EXPECT_GT(sky.mean.b, sky.mean.g + 60);
    EXPECT_GT(sky.mean.r, sky.mean.g + 25);
    const Region ground = playing.Box(0.05, 0.55, 0.35, 0.75);
    EXPECT_GT(ground.mean.r, 200);
    EXPECT_LT(ground.mean.b, 110);
    EXPECT_LT(playing.Box(0, 0, 1, 1).squadBlue, 0.001) << "the level does not show through";
    // The countdown's white text under the picture, and no close control yet.
    EXPECT_GT(playing.Box(0.25, 0.79, 0.75, 0.845).bright, 230);
    EXPECT_LT(closeControl(playing).bright, 60);
    EXPECT_EQ(logWhilePlaying.find("granted a reward"), std::string::npos);

    const auto [late, savedLate, logLate] = shot("12", "fill");
    EXPECT_GT(closeControl(late).bright, 200) << "the close control, after five seconds";

    const auto [closed, saved, log] = shot("18", "fill");
    EXPECT_GT(closed.Box(0.35, 0.68, 0.65, 0.8).squadBlue, 0.3)
        << "level 2's squad, once the video is closed";
    EXPECT_NE(saved.find("\"LevelNo\": 4"), std::string::npos) << saved;
    const size_t reward = log.find("Rewarded ad granted a reward: SkipReward");
    ASSERT_NE(reward, std::string::npos) << log;
    EXPECT_GT(log.find("Rewarded ad closed."), reward) << "the reward came first; the player closed it later";

    // Closed early, it grants nothing: the first level stays.
    const auto [early, savedEarly, logEarly] = shot("18", "close-early");
    EXPECT_EQ(savedEarly.find("LevelNo"), std::string::npos) << savedEarly;
    EXPECT_NE(logEarly.find("Rewarded ad closed."), std::string::npos);
    EXPECT_EQ(logEarly.find("granted a reward"), std::string::npos);
}

// The window and the headless runner are one game: the same scripted run logs the same lines,
// numbers and all (the browser's side of this is web/test/browser.test.mjs).
TEST_F(DesktopTest, AScriptedRunInTheWindowLogsWhatTheHeadlessRunnerLogs) {
    REQUIRE_XVFB();
    const std::string input = std::string(MOBRIX_CONTENT_DIR) + "/tests/inputs/tutorial_good.json";
    const std::vector<std::string> run = {"--scene", "3", "--seed", "1", "--seconds", "26", "--input", input};
    const auto with = [&](std::vector<std::string> argv, const std::vector<std::string>& more) {
        argv.insert(argv.end(), more.begin(), more.end());
        return argv;
    };
    const fs::path windowLog = dir_ / "window.log", headlessLog = dir_ / "headless.log";
    const ShellResult window =
        RunInWindow(with(run, {"--log", windowLog.string(), "--prefs", (dir_ / "w.json").string(),
                               "--screenshot", (dir_ / "end.png").string()}));
    ASSERT_EQ(window.code, 0) << window.err;
    const ShellResult headless =
        Shell(Mobrix(with({"--headless"}, with(run, {"--log", headlessLog.string()}))));
    ASSERT_EQ(headless.code, 0) << headless.err;
    const std::vector<std::string> lines = Lines(ReadFile(headlessLog));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PlayerWin"), lines.end()) << "the run wins";
    // Only the window looks for a desktop notification service, and says once what it found.
    std::vector<std::string> windowLines = Lines(ReadFile(windowLog));
    std::erase_if(windowLines, [](const std::string& line) { return line.starts_with("Notifications: "); });
    EXPECT_EQ(windowLines, lines);
}

// The level screen's own colours, which no light touches.
constexpr Rgb kProgressGreen{0x4C, 0xD9, 0x64};

// Where the level screen puts what matters, in canvas pixels: inside the top bar's buttons,
// inside the sound button, inside the progress bar (and the middle row of its fill), the first
// run's caption under hold-to-play.
constexpr float kSkip[] = {34, 45, 164, 105};
constexpr float kSoundButton[] = {34, 158, 164, 218};
constexpr float kProgressBar[] = {200, 135, 520, 147};
constexpr float kProgressRow = 141, kProgressFrom = 194, kProgressTo = 526;
constexpr float kHintCaption[] = {150, 1207, 570, 1237};

Region At(const Image& img, const float (&box)[4]) {
    return img.CanvasBox(box[0], box[1], box[2], box[3]);
}

// The level screen at the shapes players hold: tall phones (19.5:9, 20:9), a tablet (4:3) and a
// wide desktop window. The 3D view fills the whole window (no black bars: it shows more road or
// more of the sides), and each part of the interface sits where the canvas, fitted in the middle,
// puts it, whole: a layout that stretched, shifted or clipped would move them off.
TEST_F(DesktopTest, TheLevelScreenKeepsItsLayoutOnPhonesTabletsAndWideWindows) {
    REQUIRE_XVFB();
    struct Shape {
        const char* what;
        int width, height;
    };
    const Shape shapes[] = {{"19.5:9 phone", 390, 844},
                            {"20:9 phone", 360, 800},
                            {"4:3 tablet", 768, 1024},
                            {"16:9 desktop window", 1280, 720}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        const fs::path shot = dir_ / ("level-" + size + ".png");
        // A fresh store, no script: a person's first run, so the hint shows.
        const ShellResult r =
            RunInWindow({"--scene", "3", "--seconds", "1", "--window", size, "--prefs",
                         (dir_ / ("p-" + size + ".json")).string(), "--screenshot", shot.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        const Image img = LoadPng(shot);
        ASSERT_EQ(img.width, shape.width);
        ASSERT_EQ(img.height, shape.height);

        const render::Viewport v = render::FitCanvas(img.width, img.height);
        const bool tall = v.width == img.width;
        const double barShare = tall ? static_cast<double>(img.height - v.height) / 2 / img.height
                                     : static_cast<double>(img.width - v.width) / 2 / img.width;
        ASSERT_GT(barShare, 0.02);
        for (const Region& edge :
             {tall ? img.Box(0, 0, 1, barShare * 0.9) : img.Box(0, 0, barShare * 0.9, 1),
              tall ? img.Box(0, 1 - barShare * 0.9, 1, 1) : img.Box(1 - barShare * 0.9, 0, 1, 1)}) {
            EXPECT_LT(edge.dark, edge.bright) << "the world, not a flat bar";
            EXPECT_GT(Luma(edge.mean), 100) << "sky or track, not black";
        }
        // White buttons with dark captions: SKIP, and the sound button under it.
        for (const Region& button : {At(img, kSkip), At(img, kSoundButton)}) {
            EXPECT_GT(button.bright, 240);
            EXPECT_LT(button.dark, 120) << "its caption";
            EXPECT_GT(Luma(button.mean), 170);
        }
        // The progress bar: dark, and empty before the run.
        EXPECT_LT(Luma(At(img, kProgressBar).mean), 110);
        EXPECT_EQ(img.RowShare(kProgressRow, kProgressFrom, kProgressTo, kProgressGreen), 0.0);
        // The first run's caption: light letters with dark edges over the pale track.
        const Region caption = At(img, kHintCaption);
        EXPECT_GT(caption.bright, 235);
        EXPECT_LT(caption.dark, 150);
    }
}

TEST_F(DesktopTest, TheProgressBarFillsFromTheLeftAsTheRunGoes) {
    REQUIRE_XVFB();
    // Hold-to-play at half a second, then 5.5 s of road at 5 units a second: 27.5 of the 74 to
    // the finish line of level 1, nearly two fifths of the way.
    const fs::path input = dir_ / "run.json";
    WriteFile(input, R"([{"t": 0.5, "press": "Canvas/InitialPanel/HoldToPlay"}])");
    const fs::path shot = dir_ / "run.png";
    const ShellResult r = RunInWindow({"--scene", "3", "--seconds", "6", "--input", input.string(), "--prefs",
                                       (dir_ / "p.json").string(), "--screenshot", shot.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const Image img = LoadPng(shot);
    const float length = kProgressTo - kProgressFrom;
    EXPECT_NEAR(img.RowShare(kProgressRow, kProgressFrom, kProgressTo, kProgressGreen), 27.5 / 74, 0.03);
    EXPECT_GT(img.RowShare(kProgressRow, kProgressFrom, kProgressFrom + 0.3f * length, kProgressGreen), 0.97);
    EXPECT_EQ(img.RowShare(kProgressRow, kProgressFrom + 0.45f * length, kProgressTo, kProgressGreen), 0.0);
}

TEST_F(DesktopTest, FailuresEndWithOneLine) {
    // A bad input script is found before any window opens, so this needs no display.
    const fs::path input = dir_ / "input.json";
    WriteFile(input, R"([{"t": 0, "type": "tap", "x": 1, "y": 2}])");
    const ShellResult bad =
        Shell(Mobrix({"--content", content_.string(), "--input", input.string(), "--screenshot", "x.png"}));
    EXPECT_EQ(bad.code, 2);
    ASSERT_EQ(Lines(bad.err).size(), 1u) << bad.err;
    EXPECT_NE(bad.err.find("event 0: unknown type 'tap'"), std::string::npos) << bad.err;

    // No display at all: exit 1, one line saying so.
    const ShellResult none =
        Shell(Mobrix({"--content", content_.string()}, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"));
    EXPECT_EQ(none.code, 1);
    ASSERT_EQ(Lines(none.err).size(), 1u) << none.err;
    EXPECT_TRUE(none.err.starts_with("mobrix: cannot open a window")) << none.err;

    REQUIRE_XVFB();
    // The script runs in screenshot mode too: a press on a missing object stops the run.
    WriteFile(input, R"([{"t": 0.5, "press": "Canvas/Nothing"}])");
    const ShellResult press =
        RunInWindow({"--content", content_.string(), "--seconds", "1", "--input", input.string(), "--prefs",
                     (dir_ / "p.json").string(), "--screenshot", (dir_ / "x.png").string()});
    EXPECT_EQ(press.code, 2) << press.err;
    EXPECT_NE(press.err.find("no object 'Canvas/Nothing' before frame 30"), std::string::npos) << press.err;
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

// The left channel of what SDL's disk driver wrote (float stereo).
std::vector<float> LeftChannel(const fs::path& raw) {
    const std::string bytes = ReadFile(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    std::vector<float> left;
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        left.push_back(samples[i]);
    return left;
}

// Where each separate sound begins: the first sample that is not zero after at least `gap`
// samples of silence.
std::vector<size_t> Onsets(const std::vector<float>& s, size_t gap) {
    std::vector<size_t> out;
    size_t quiet = gap;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) {
            ++quiet;
            continue;
        }
        if (quiet >= gap) out.push_back(i);
        quiet = 0;
    }
    return out;
}

// How many samples from `at` on are `clip` at `volume`, exactly; the clip fades in from zero, so
// `at` is its first sample that is not zero.
size_t Matching(const std::vector<float>& heard, size_t at, const PcmClip& clip, float volume) {
    const auto lead = static_cast<size_t>(
        std::find_if(clip.samples.begin(), clip.samples.end(), [](float v) { return v != 0; }) -
        clip.samples.begin());
    if (at < lead) return 0;
    const size_t start = at - lead;
    size_t same = 0;
    while (same < clip.samples.size() && start + same < heard.size() &&
           heard[start + same] == volume * clip.samples[same])
        ++same;
    return same;
}

TEST_F(DesktopTest, GameSoundReachesTheDevice) {
    REQUIRE_XVFB();
    // A scene whose only object plays the coin as it wakes.
    const fs::path scene = dir_ / "ding.json";
    WriteFile(scene, R"({"objects": [{"name": "Sfx", "components": [
        {"type": "AudioSource", "clip": "coin", "volume": 0.5, "playOnAwake": true}]}]})");
    const fs::path raw = dir_ / "sound.raw";
    const ShellResult r = RunInWindow(
        {"--scene-file", scene.string(), "--seconds", "1.2", "--prefs", (dir_ / "p.json").string()},
        "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + ShellQuote(raw.string()));
    ASSERT_EQ(r.code, 0) << r.err;

    // The disk driver wrote float stereo at 44.1 kHz: the coin at half volume, sample for sample.
    const std::vector<float> left = LeftChannel(raw);
    ASSERT_GT(left.size(), 22050u) << "at least half a second was recorded";
    const std::vector<PcmClip> clips = SynthesizeGameClips();
    const PcmClip& coin = *FindClip(clips, "coin");
    const std::vector<size_t> onsets = Onsets(left, 2205);
    ASSERT_EQ(onsets.size(), 1u) << "one coin";
    EXPECT_EQ(Matching(left, onsets[0], coin, 0.5f), coin.samples.size());
}

// The longest run of silent samples from `from` on: where it starts and how long it is.
std::pair<size_t, size_t> LongestSilence(const std::vector<float>& s, size_t from) {
    std::pair<size_t, size_t> best{0, 0};
    size_t start = from;
    for (size_t i = from; i <= s.size(); ++i) {
        if (i < s.size() && s[i] == 0) continue;
        if (i - start > best.second) best = {start, i - start};
        start = i + 1;
    }
    return best;
}

TEST_F(DesktopTest, TheSoundButtonSilencesTheWindowAndTheChoiceOutlivesIt) {
    REQUIRE_XVFB();
    const fs::path prefs = dir_ / "p.json";
    const auto play = [&](const std::string& events, const fs::path& raw) {
        const fs::path input = dir_ / "input.json";
        WriteFile(input, events);
        return RunInWindow(
            {"--scene", "3", "--seconds", "2.5", "--input", input.string(), "--prefs", prefs.string()},
            "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + ShellQuote(raw.string()));
    };
    const std::string start = R"({"t": 0.5, "press": "Canvas/InitialPanel/HoldToPlay"})";
    // The run's sound from its start; then the sound button, and nothing from then on.
    const fs::path first = dir_ / "first.raw";
    ASSERT_EQ(play("[" + start + R"(, {"t": 1.5, "press": "Canvas/SoundButton"}])", first).code, 0);
    const std::vector<float> heard = LeftChannel(first);
    ASSERT_GT(heard.size(), 44100u * 2);
    const std::vector<size_t> onsets = Onsets(heard, 2205);
    ASSERT_FALSE(onsets.empty()) << "the run was heard";
    const auto [silentFrom, silentFor] = LongestSilence(heard, onsets[0]);
    EXPECT_EQ(silentFrom + silentFor, heard.size()) << "silent to the end";
    EXPECT_GT(silentFrom, onsets[0] + 44100 / 2) << "after a second of the run";
    EXPECT_NE(ReadFile(prefs).find("\"mobrix.sound\": 0"), std::string::npos) << ReadFile(prefs);
    // The next start of the game keeps the choice: the same run, unheard from its first sample.
    const fs::path second = dir_ / "second.raw";
    ASSERT_EQ(play("[" + start + "]", second).code, 0);
    const std::vector<float> again = LeftChannel(second);
    ASSERT_GT(again.size(), 44100u * 2);
    EXPECT_TRUE(Onsets(again, 2205).empty());
}

// The window taken off the screen mid-run (unmapped, as a minimised window is) and put back: the
// game stands still, silent, at one frame, through the time away and until a click on the
// window; then the run and its sound go on.
TEST_F(DesktopTest, AWindowTakenAwayStopsTheGameAndItsSoundUntilATap) {
    REQUIRE_XVFB();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0)
        << "xdotool is missing: install the packages in scripts/packages.txt";
    const fs::path input = dir_ / "run.json";
    WriteFile(input, R"([{"t": 0.5, "press": "Canvas/InitialPanel/HoldToPlay"}])");
    const fs::path raw = dir_ / "away.raw";
    const fs::path log = dir_ / "away.log";
    const std::string game =
        Mobrix({"--scene", "3", "--window", "360x640", "--seconds", "8", "--input", input.string(), "--prefs",
                (dir_ / "p.json").string(), "--log", log.string()},
               "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + ShellQuote(raw.string()));
    // Away two seconds after the level has started (its first frame logs the level number).
    const std::string script =
        game + " & pid=$!; w=$(xdotool search --sync --name '^Mobrix$' | head -1); i=0; " +
        "while ! grep -qx 'Level is....1' " + ShellQuote(log.string()) + " 2>/dev/null && [ $i -lt 300 ]; " +
        "do sleep 0.05; i=$((i+1)); done; sleep 2; " +
        "xdotool windowunmap $w; sleep 1.5; xdotool windowmap $w; sleep 1.5; " +
        "xdotool mousemove --window $w 180 400 mousedown 1; sleep 0.1; xdotool mouseup 1; wait $pid";
    const ShellResult r = Shell(UnderX(script));
    ASSERT_EQ(r.code, 0) << r.err;

    std::vector<std::string> app;
    for (const std::string& line : Lines(ReadFile(log))) {
        if (line.starts_with("App: ")) app.push_back(line);
    }
    ASSERT_EQ(app.size(), 3u) << ReadFile(log);
    const std::string frame = app[0].substr(std::string("App: in the background at frame ").size());
    const std::string n = frame.substr(0, frame.find(';'));
    EXPECT_EQ(app,
              (std::vector<std::string>{"App: in the background at frame " + n + "; the game stands still",
                                        "App: back at frame " + n + "; waiting for a tap to continue",
                                        "App: the game goes on at frame " + n}));
    EXPECT_GT(std::stoi(n), 30) << "after hold-to-play";

    const std::vector<float> heard = LeftChannel(raw);
    const std::vector<size_t> onsets = Onsets(heard, 2205);
    ASSERT_FALSE(onsets.empty());
    const auto [silentFrom, silentFor] = LongestSilence(heard, onsets[0]);
    EXPECT_GT(silentFor, 44100u * 5 / 2) << "away 1.5 s, then 1.5 s more waiting for the tap";
    EXPECT_LT(silentFor, 44100u * 5);
    EXPECT_LT(silentFrom + silentFor + 44100 / 2, heard.size()) << "and heard again after the tap";
}

// A real pointer in a real window: xdotool clicks at window pixels, and a button is hit where the
// letterboxed canvas shows it. The window is 720x960, so the 540x960 picture of the canvas sits
// between bars 90 pixels wide, at 3/4 scale. In the lower half, a button over the canvas's right
// quarter (canvas x 540 to 720, window x 495 to 630) plays the coin, and one over its left
// quarter (canvas x 0 to 180, window x 90 to 225) plays the jump.
TEST_F(DesktopTest, TheAutopilotPlaysInTheWindow) {
    REQUIRE_XVFB();
    // Screenshot mode runs the frames back to back: from the start screen, level 1 is played and
    // won, the wheel's video (the seed's choice) watched and closed, where in the window only the
    // player closes it, and level 2 begun.
    const fs::path prefs = dir_ / "p.json", log = dir_ / "run.log";
    const ShellResult r =
        RunInWindow({"--scene", "0", "--seconds", "55", "--autopilot", "good", "--seed", "1", "--prefs",
                     prefs.string(), "--log", log.string(), "--screenshot", (dir_ / "won.png").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string saved = ReadFile(prefs);
    EXPECT_NE(saved.find("\"LevelNo\": 4"), std::string::npos) << saved;
    const std::string lines = ReadFile(log);
    EXPECT_NE(lines.find("Rewarded ad granted a reward: Claim5xreward"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Rewarded ad closed."), std::string::npos);
    EXPECT_NE(lines.find("Level is4"), std::string::npos);
}

TEST_F(DesktopTest, MouseClicksLandWhereTheCanvasIsDrawn) {
    REQUIRE_XVFB();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0)
        << "xdotool is missing: install the packages in scripts/packages.txt";
    const auto button = [](const char* name, const char* anchorMin, const char* anchorMax, const char* clip) {
        return std::string(R"({"name": ")") + name + R"(", "components": [
            {"type": "RectTransform", "anchorMin": )" +
               anchorMin + R"(, "anchorMax": )" + anchorMax +
               R"(, "sizeDelta": [0, 0]},
            {"type": "Image", "color": "#FF8800"},
            {"type": "AudioSource", "clip": ")" +
               clip + R"("},
            {"type": "Button", "target": {"ref": "."}, "component": "AudioSource", "operation": "Play"}]})";
    };
    WriteFile(content_ / "scenes/empty.json",
              R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
                  button("Right", "[0.75, 0.5]", "[1, 1]", "coin") + ", " +
                  button("Left", "[0, 0.5]", "[0.25, 1]", "jump") + "]}]}");
    const fs::path raw = dir_ / "clicks.raw";
    const std::string game = Mobrix({"--content", content_.string(), "--window", "720x960", "--seconds", "4",
                                     "--prefs", (dir_ / "p.json").string()},
                                    "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + ShellQuote(raw.string()));
    // Each click holds the button a tenth of a second, so down and up come in different frames.
    const auto click = [](int x, int y) {
        return "xdotool mousemove --window $w " + std::to_string(x) + " " + std::to_string(y) +
               " mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.4; ";
    };
    // A mapping that stretched the canvas over the whole window would take the first click for
    // the jump and miss the coin; one that forgot the bars' offset would hit the coin twice.
    const std::string script =
        game + " & pid=$!; w=$(xdotool search --sync --name '^Mobrix$' | head -1); sleep 0.5; " +
        click(20, 825) +   // on the left bar: off the canvas
        click(480, 825) +  // canvas x 520: just left of the coin's button
        click(515, 825) +  // canvas x 567: on it
        "wait $pid";
    const ShellResult r = Shell(UnderX(script));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<float> left = LeftChannel(raw);
    const std::vector<PcmClip> clips = SynthesizeGameClips();
    const PcmClip& coin = *FindClip(clips, "coin");
    const std::vector<size_t> onsets = Onsets(left, 2205);
    ASSERT_EQ(onsets.size(), 1u) << "one click of the three hit a button";
    EXPECT_EQ(Matching(left, onsets[0], coin, 1), coin.samples.size()) << "and it was the coin's";
}

}  // namespace
}  // namespace mobrix
