// Curve: how hard each level is for an ordinary player, measured by the casual autopilot
// (Autopilot.h) over many seeds. One run gives a CurveRun: won or lost, the time from the tap to
// the verdict, the squad at the finish line against what the boss needs, and where a lost run was
// lost (the course object that took its last members: a trap, a subtract gate, an enemy group, a
// checkpoint, or the boss). The runs of many levels and seeds make the curve: a table by level and
// a plot of win rate and margin.
//
//     mobrix --curve 5 50 --seed 1            # level 5, seeds 1 to 50: one JSON line a run
//     mobrix --curve-report runs.jsonl c.png  # the table on stdout, the plot in c.png
//
// scripts/difficulty.sh runs every level of the scene list in parallel processes and reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/Autopilot.h"
#include "app/Headless.h"
#include "app/Raster.h"

namespace mobrix {

struct CurveRun {
    int level = 0;  // as the player sees it: level 1 is build index 3
    uint64_t seed = 0;
    bool decided = false;
    bool won = false;
    double seconds = 0;       // from the tap to the verdict on screen
    int finish = -1;          // the squad at the finish line; -1: it never got there
    int needs = 0;            // the fewest members at the finish that beat the boss
    std::string lostAt;       // the course object that lost the run ("Arrow1", "Enemies", "Boss", ...)
    std::string mostTakenAt;  // the course object that took the most members on the way, if any
};

// Plays level `level` once with this autopilot and seed. `error` is set when it cannot be played.
// A level past the hand-made ones is the one the game serves for the game's seed `levelSeed`.
CurveRun PlayCurveRun(const std::filesystem::path& contentDir, int level, uint64_t seed, AutopilotMode mode,
                      std::string& error, uint64_t levelSeed = 1);

std::string ToJsonLine(const CurveRun& run);
// One line of --curve's output; nullopt when it is not one.
std::optional<CurveRun> FromJsonLine(const std::string& line);

// What the table says of one level.
struct CurveRow {
    int level = 0;
    int runs = 0, wins = 0;
    double winRate() const { return runs ? static_cast<double>(wins) / runs : 0; }
    double medianFinish = -1;  // over the runs that reached the finish
    int needs = 0;
    double medianSeconds = 0;                           // over the decided runs
    std::vector<std::pair<std::string, int>> lossesAt;  // most first
    // Of the runs lost at the boss: where they had lost the most members on the way, most first.
    std::vector<std::pair<std::string, int>> bossShortAt;
};

std::vector<CurveRow> Summarize(const std::vector<CurveRun>& runs);
void PrintCurveTable(std::ostream& out, const std::vector<CurveRow>& rows);
Raster DrawCurve(const std::vector<CurveRow>& rows, const render::FontAtlas* font);

// --curve and --curve-report: 0 done, 2 on a bad level, content or file.
int RunCurve(const Args& args, const RunnerHooks& hooks = {});

}  // namespace mobrix
