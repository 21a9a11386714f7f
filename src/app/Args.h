// Args: the command line of the mobrix program as a plain struct.
//
//     Args args;
//     if (auto err = ParseArgs({"--headless", "--scene", "3"}, args)) { report(*err); return 2; }
//     if (args.help) std::cout << UsageText();
//
// ParseArgs checks each flag and its value, and, for a headless run, that the flags fit together
// (one scene source, one run length, a script or the autopilot), and that window and headless
// flags are not mixed. The flags are documented in README.md and by --help.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "platform/Ads.h"

namespace mobrix {

struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct Args {
    bool help = false;
    bool headless = false;

    std::optional<int> scene;                                // --scene N: build index to start from
    std::optional<std::filesystem::path> sceneFile;          // --scene-file PATH
    std::optional<double> seconds;                           // --seconds S (the runner defaults to 10)
    std::optional<int64_t> frames;                           // --frames K
    double dt = 1.0 / 60;                                    // --dt SECONDS: the fixed step
    uint64_t seed = 1;                                       // --seed N: the world's random seed
    std::optional<std::filesystem::path> prefsFile;          // --prefs FILE; none: memory only
    std::optional<std::filesystem::path> inputFile;          // --input FILE
    std::optional<std::filesystem::path> logFile;            // --log FILE; none: stderr
    std::optional<std::filesystem::path> analyticsFile;      // --analytics FILE: the analytics calls
    std::optional<std::filesystem::path> eventsFile;         // --events FILE: sounds, analytics and ad calls
    std::optional<std::filesystem::path> notificationsFile;  // --notifications FILE: the reminder schedule
    bool offline = false;                                    // --offline
    std::optional<AdsMode> ads;                              // --ads MODE; none: the setting, else fill
    bool dumpPrefs = false;                                  // --dump-prefs
    bool dumpScene = false;                                  // --dump-scene
    std::filesystem::path contentDir;                        // --content DIR; ParseArgs sets the default
    std::optional<AutopilotMode> autopilot;  // --autopilot good|bad|casual: a player of its own
    std::optional<std::string> language;     // --lang CODE: the player's language ("es", "pt-BR")

    // The window (without --headless).
    std::optional<WindowSize> window;                 // --window WxH; none: 540x960
    std::optional<std::filesystem::path> screenshot;  // --screenshot out.png
    // --shot-at-first-sight DIR: run at the fixed step without waiting and write a picture of the
    // window each time a piece of a course first comes into view (FirstSight.h), with a line
    // about it in DIR/sights.jsonl.
    std::optional<std::filesystem::path> shotAtFirstSight;

    // --level-map N PNG: draw level N (its number as the player sees it) from above, with the
    // good autopilot's path, and exit.
    struct LevelMap {
        int level = 0;
        std::filesystem::path png;
    };
    std::optional<LevelMap> levelMap;
    // --curve N K: play level N with the casual autopilot on K seeds, from --seed on, and print
    // one JSON line a run (what the difficulty tool gathers).
    struct Curve {
        int level = 0;
        int seeds = 0;
    };
    std::optional<Curve> curve;
    // --curve-report RUNS PNG: the table of the runs --curve printed, and its plot as PNG.
    struct CurveReport {
        std::filesystem::path runs, png;
    };
    std::optional<CurveReport> curveReport;

    // --level N: start at level N (its number as the player sees it, hand-made or generated) with
    // the saved "LevelNo" and "mobrix.LevelOffset" of a player who got there.
    std::optional<int> level;
    // --write-level N out.json: write level N, as the game serves it, as a scene file, and exit.
    struct WriteLevel {
        int level = 0;
        std::filesystem::path file;
    };
    std::optional<WriteLevel> writeLevel;
    // --prove-levels FROM TO: generate and prove each level from FROM to TO, print how each went
    // and the CPU time it took, and exit (1 when one fell back to the hand-made stand-in).
    struct ProveLevels {
        int from = 0, to = 0;
    };
    std::optional<ProveLevels> proveLevels;
};

// Fills `out` from the arguments after the program name; on a problem returns one line naming it
// (without the "mobrix: " prefix the front end adds).
std::optional<std::string> ParseArgs(const std::vector<std::string>& argv, Args& out);

// The --help text.
std::string UsageText();

}  // namespace mobrix
