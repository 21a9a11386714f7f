// GeneratedLevels: the levels after the last hand-made one, as the game serves them. A level
// number past the scene list's last level (its build index and the saved "mobrix.LevelOffset"
// give it, as on the screen) is drawn by the generator (flow/LevelGenerator.h) and served only
// once it is proven: it keeps the designers' rules, its gates' numbers leave the good path enough
// and the bad path too little, and the installed prover (the autopilots, played headless in
// a world of their own) agrees and sets the boss's count. A rejected draw is drawn again, up to kMaxDraws;
// when every draw fails the last hand-made level stands in. What is served is kept for the process, so a
// restart of the level loads it at once.
//
//     GeneratedLevels::SetProver(ProveLevel);          // the session, before the first scene
//     content.SetSceneSource(GeneratedLevels::SceneSource);
//     const GeneratedLevels::Served& s = GeneratedLevels::Serve(contentDir, scenes, 27, seed, &log);
//
// The prover is the one hook from here to the autopilots (src/app): this folder never includes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Content.h"
#include "platform/World.h"

namespace mobrix {

class Log;

namespace GeneratedLevels {

inline constexpr int kMaxDraws = 8;

// The verdict on one candidate scene: accepted, or why not. An accepted scene may come back as
// the prover settled it (the boss's count set from the runs); empty: as it was given.
struct Proof {
    bool accepted = false;
    std::string why;
    std::string scene;
    std::string note;  // how it passed, for the log
};
// Plays `sceneText` (a level scene, candidate `draw` of its number) in build index `buildIndex`
// (where it will be played: the build index decides rules such as whether joiners join) as level
// `number`, and judges it. It must leave the player's save, analytics and records alone.
using Prover = std::function<Proof(const std::filesystem::path& contentDir, const std::string& sceneText,
                                   int buildIndex, int number, uint64_t seed, int draw)>;
void SetProver(Prover prover);
bool HasProver();

// The number of the last hand-made level: the list's levels run from build index 3 without a gap.
int LastHandMadeLevel(const std::vector<SceneInfo>& scenes);
// The build index level `number` is played in, of `handMade` levels: its own up to the last, then
// the first level's onward again, round after round (level 27 of 26 in build index 3).
int BuildIndexFor(int number, int handMade);

struct Served {
    std::string text;                   // the scene file's JSON
    std::string display;                // how errors name it
    int draw = -1;                      // the accepted draw; -1: the fallback
    std::string proven;                 // how it passed the proof
    std::vector<std::string> rejected;  // why each earlier draw was turned down
};

// Generates and proves level `number` (past the last hand-made one) for this seed; logs what it
// served to `log` when given.
const Served& Serve(const std::filesystem::path& contentDir, const std::vector<SceneInfo>& scenes, int number,
                    uint64_t seed, Log* log);

// A generated candidate, unproven, as a scene file: the writer's tool and the tests.
std::optional<std::string> DrawText(const std::filesystem::path& contentDir,
                                    const std::vector<SceneInfo>& scenes, int number, uint64_t seed, int draw,
                                    std::string& error);

// The level number build index `buildIndex` shows in `world` now, when it is a generated one.
std::optional<int> GeneratedNumberAt(World& world, int buildIndex);

// Content's scene source: a level build index that shows a level past the last hand-made one
// builds from the served scene.
bool SceneSource(World& world, const SceneInfo& scene, const Content& content, std::string& text,
                 std::string& display);

}  // namespace GeneratedLevels
}  // namespace mobrix
