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
// them moving, wing switches beside the subtract gates, enemy groups that leave the good path a
// smaller margin over the boss's count, a slightly faster road. The scenery (the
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

// The share of wins the casual player (an ordinary player's slips) should have on level `number`:
// the curve's 60-75% of the last hand-made levels, held past them and easing down by a point
// every 20 levels to a floor of 55-70%. A draw is turned down when a few casual runs win a share
// more than `farBy` under it (a few runs tell a level far under the curve, not 65% from 70%, nor
// one above it: that side is the difficulty settings' to keep, measured by the curve tool).
struct CasualBand {
    double low = 0.6, high = 0.75;
    double farBy = 0.25;
    int runs = 4;  // casual runs a draw is played on, from seeds of its own
};
CasualBand CasualBandFor(int number);

// The hand-made level whose scenery level `number` takes, of `handMade` levels (1-based).
int ThemeLevelFor(int number, int handMade);

// The scene as a file: one object a line under the course, as the hand-made levels are written.
std::string SceneText(const nlohmann::ordered_json& scene);

// The designers' rules a level scene keeps, checked over its objects (hand-made or generated):
// each fault is one line naming the object. Empty: the scene keeps them all.
std::vector<std::string> CheckLevelRules(const nlohmann::json& scene);

}  // namespace mobrix
