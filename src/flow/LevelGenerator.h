// LevelGenerator: the levels after the last hand-made one, drawn from a level number and the game's
// seed, as scene files in the content format (content/README.md) built from the designers' own
// templates: gate rows, trap pieces in the lanes the designers' guide gives them, joiners, a
// checkpoint, the enemy groups before the finish and the boss. It opens no window and reads
// nothing but what it is given, so the same number, seed and draw make the same scene in the
// window, the page and the headless runner.
//
//     const nlohmann::json theme = ...;   // the hand-made level whose scenery this one takes
//     GeneratedLevel level = GenerateLevel({.number = 27, .seed = 1, .draw = 0, .theme = &theme});
//     std::string text = SceneText(level.scene);      // a scene file a designer can edit and ship
//     for (const std::string& fault : CheckLevelRules(level.scene)) report(fault);
//
// The difficulty rises slowly with the number: more trap pieces between the rows of gates, more of
// them moving, wing switches beside the subtract gates, bigger enemy groups, a slightly faster
// road. The boss's count here is a first guess from the gates' numbers: the proof sets the one a
// level is served with, from the autopilots' runs (ChooseBossCount below). The scenery (the
// track's colours, the props beside it, the moving scenery) is the hand-made levels' in turn:
// level n takes that of hand-made level ((n - 1) mod count) + 1.
//
// A draw is only a candidate: the game serves it once the autopilots have played it
// (flow/GeneratedLevels.h); `draw` numbers the candidates of one level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mobrix {

struct LevelDraw {
    int number = 27;                        // the level number shown on the screen
    uint64_t seed = 1;                      // the game's seed
    int draw = 0;                           // the candidate: 0, 1, ...
    const nlohmann::json* theme = nullptr;  // a hand-made level scene to take the scenery from
    bool joinersJoin = true;                // the build index it is played in lets joiners join
};

struct GeneratedLevel {
    nlohmann::ordered_json scene;  // {"objects": [...]}
    // What the draw expects of the two autopilots, by the gates' numbers: the squad `good` brings
    // to the finish at the least (the worst numbers) and as a rule (the middle ones), and `bad`
    // at the most.
    int goodAtFinishAtLeast = 0;
    int goodAtFinishExpected = 0;  // at the gates' middle numbers
    int bossCount = 30;            // the boss's count: good must bring more, bad must not
    int badAtFinishAtMost = 0;
};

GeneratedLevel GenerateLevel(const LevelDraw& draw);

// The fewest a boss may count: a squad of the starting size must not beat it by itself.
inline constexpr int kFewestBossCount = 30;

// The share of wins the casual player (an ordinary player's slips) should have on level `number`:
// the curve's 60-75% of the last hand-made levels, held past them and easing down by a point
// every 20 levels to a floor of 55-70%. The proof plays `runs` casual runs to the finish line and
// sets the boss's count from what they bring there (ChooseBossCount below).
struct CasualBand {
    double low = 0.6, high = 0.75;
    int runs = 5;         // casual runs a draw is played on, from seeds of its own
    double alpha = 0.25;  // a draw is turned down when its runs put it outside the band this surely
    // The proof's cost: on a level's first draw, when the first `screen` casual runs all bring as
    // many as good does, no boss good beats is likely to hold casual under the band's top, and the
    // draw is turned down without the rest (a screen that errs on the hard side: it turns down a
    // draw whose share against good's squad is 75% with a chance of 0.75^2, about 0.56).
    int screen = 2;
};
CasualBand CasualBandFor(int number);

// The boss's count for a draw, from the squads the autopilots brought to the finish line (-1: a
// run that never got there). What comes before the finish does not depend on the boss's count, so
// the count can be chosen after the runs: the squad must bring more than it to win.
//
// The count lies between the most bad brought (bad loses) and one under good's (good wins), and
// at least kFewestBossCount. Within that, it aims at the band's middle m: of n runs sorted best
// first (c1 >= c2 >= ...), a count just under c_w leaves a true share of w / (n + 1) on average
// over samples and one at c_(w+1) a share of (w + 1) / (n + 1), whatever the spread of the squads;
// so the count is taken in the gap below c_w, w = floor(m (n + 1)), as far down it as m (n + 1)
// lies past w. Where good's or bad's squad or the floor keeps it from that, the draw is turned
// down when its w of n wins say, by a one-sided binomial test at `alpha`, that casual's share lies
// under the band (P(X <= w | n, low) < alpha), or above it (P(X >= w | n, high) < alpha) when
// `turnDownAbove`; otherwise it is accepted at the most good beats, `above` set.
struct BossChoice {
    bool accepted = false;
    bool above = false;  // accepted though casual's runs put it above the band
    int bossCount = 0;
    int casualWins = 0;  // casual's runs that bring more than bossCount
    std::string why;     // why not, when not accepted
};
BossChoice ChooseBossCount(const std::vector<int>& casualAtFinish, int goodAtFinish, int badAtFinish,
                           const CasualBand& band, bool turnDownAbove = true);
// P(X <= k) for X binomial of n runs with chance p each.
double BinomialAtMost(int k, int n, double p);

// The hand-made level whose scenery level `number` takes, of `handMade` levels (1-based).
int ThemeLevelFor(int number, int handMade);

// Sets the boss's count (what the squad must bring more than) in a generated scene, its counter
// with it; false when the scene has no boss on its course.
bool SetBossCount(nlohmann::ordered_json& scene, int count);

// The scene as a file: one object a line under the course, as the hand-made levels are written.
std::string SceneText(const nlohmann::ordered_json& scene);

// The designers' rules a level scene keeps, checked over its objects (hand-made or generated):
// each fault is one line naming the object. Empty: the scene keeps them all.
std::vector<std::string> CheckLevelRules(const nlohmann::json& scene);

}  // namespace mobrix
