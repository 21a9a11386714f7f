#include "flow/GeneratedLevels.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "flow/LevelGenerator.h"
#include "platform/JsonText.h"
#include "platform/Log.h"
#include "words/BuildIndices.h"
#include "words/SavedKeys.h"

namespace mobrix::GeneratedLevels {

namespace {

namespace fs = std::filesystem;

// What the gates' numbers must let the good path bring to the finish at their middle numbers:
// this many more than the fewest a boss may count; and the bad path, at its best, fewer than the
// good path at its worst, so some boss's count lies between them. The proof (which sets the count)
// is spent only on a draw that can pass.
constexpr int kGoodExpectedOver = 4;

Prover& TheProver() {
    static Prover prover;
    return prover;
}

using Key = std::tuple<std::string, int, uint64_t>;
// Holding each result through a pointer keeps its address fixed while the map grows, which Serve
// relies on when it hands out references.
std::map<Key, std::unique_ptr<Served>>& Cache() {
    static std::map<Key, std::unique_ptr<Served>> cache;
    return cache;
}

const SceneInfo* SceneAt(const std::vector<SceneInfo>& scenes, int buildIndex) {
    const auto it = std::find_if(scenes.begin(), scenes.end(),
                                 [&](const SceneInfo& s) { return s.buildIndex == buildIndex; });
    return it == scenes.end() ? nullptr : &*it;
}

std::optional<nlohmann::json> ThemeScene(const fs::path& contentDir, const std::vector<SceneInfo>& scenes,
                                         int number, std::string& error) {
    const int handMade = LastHandMadeLevel(scenes);
    // ThemeLevelFor gives a level number counted from 1, so FirstLevel - 1 is added to reach its
    // build index.
    const SceneInfo* s = SceneAt(scenes, ThemeLevelFor(number, handMade) + BuildIndices::FirstLevel - 1);
    if (!s) {
        error = "no hand-made level to take the scenery from";
        return std::nullopt;
    }
    std::string problem;
    auto doc = ReadJsonFile(contentDir / s->file, problem);
    if (!doc) error = s->file + ": " + problem;
    return doc;
}

LevelDraw DrawFor(const std::vector<SceneInfo>& scenes, int number, uint64_t seed, int draw,
                  const nlohmann::json& theme) {
    // Whether joiners join depends on the build index the level is played at, not on its own
    // number, so a generated level follows the hand-made level whose slot it uses.
    const int b = BuildIndexFor(number, LastHandMadeLevel(scenes));
    return {.number = number,
            .seed = seed,
            .draw = draw,
            .theme = &theme,
            .joinersJoin = b >= BuildIndices::JoinersFrom};
}

}  // namespace

void SetProver(Prover prover) {
    // Install the prover before the first Serve: a level already in the cache is returned as it is
    // and is not proven again.
    TheProver() = std::move(prover);
}

bool HasProver() {
    return static_cast<bool>(TheProver());
}

int LastHandMadeLevel(const std::vector<SceneInfo>& scenes) {
    // Counts upward through consecutive build indices, so a gap in the list ends the hand-made
    // levels there. The return gives 0 if even the first level is missing.
    int b = BuildIndices::FirstLevel;
    while (SceneAt(scenes, b + 1))
        ++b;
    return SceneAt(scenes, BuildIndices::FirstLevel) ? BuildIndices::LevelNumber(b) : 0;
}

int BuildIndexFor(int number, int handMade) {
    if (handMade <= 0 || number <= handMade) return BuildIndices::FirstLevel + number - 1;
    // Wraps around the hand-made slots. With 10 of them, level 11 gives 10 % 10 = 0, the first
    // slot, and level 13 gives 12 % 10 = 2, the third.
    return BuildIndices::FirstLevel + (number - 1) % handMade;
}

// Gives the text of one chosen draw, past the cache, the checks and the prover, so it also works
// for a draw that Serve rejects.
std::optional<std::string> DrawText(const fs::path& contentDir, const std::vector<SceneInfo>& scenes,
                                    int number, uint64_t seed, int draw, std::string& error) {
    const auto theme = ThemeScene(contentDir, scenes, number, error);
    if (!theme) return std::nullopt;
    const GeneratedLevel level = GenerateLevel(DrawFor(scenes, number, seed, draw, *theme));
    return SceneText(level.scene);
}

const Served& Serve(const fs::path& contentDir, const std::vector<SceneInfo>& scenes, int number,
                    uint64_t seed, Log* log) {
    auto& slot = Cache()[Key{contentDir.string(), number, seed}];
    if (slot) return *slot;
    slot = std::make_unique<Served>();
    Served& served = *slot;
    const std::string name = "level " + std::to_string(number);
    std::string error;
    const auto theme = ThemeScene(contentDir, scenes, number, error);
    for (int draw = 0; theme && draw < kMaxDraws; ++draw) {
        const GeneratedLevel level = GenerateLevel(DrawFor(scenes, number, seed, draw, *theme));
        const std::string tag = "draw " + std::to_string(draw) + ": ";
        // The rules are checked on the scene after it is written out and parsed again, so they see
        // it as a reader of the text would.
        if (const auto faults = CheckLevelRules(nlohmann::json::parse(level.scene.dump())); !faults.empty()) {
            served.rejected.push_back(tag + faults.front());
            continue;
        }
        // The cheap test before the proof. If good brings at least 30 and bad at most 30, no count
        // separates them and the draw is rejected; with bad at most 29 it can go on.
        if (level.goodAtFinishExpected < kFewestBossCount + kGoodExpectedOver ||
            level.badAtFinishAtMost >= level.goodAtFinishAtLeast) {
            served.rejected.push_back(tag + "its gates bring good " +
                                      std::to_string(level.goodAtFinishAtLeast) + " (" +
                                      std::to_string(level.goodAtFinishExpected) + " as a rule) and bad " +
                                      std::to_string(level.badAtFinishAtMost) + " to the finish");
            continue;
        }
        std::string text = SceneText(level.scene);
        if (const Prover& prove = TheProver()) {
            const Proof proof =
                prove(contentDir, text, BuildIndexFor(number, LastHandMadeLevel(scenes)), number, seed, draw);
            if (!proof.accepted) {
                served.rejected.push_back(tag + proof.why);
                continue;
            }
            // The prover may hand back a changed scene, which then replaces the drawn one; an
            // empty one means the text stands.
            if (!proof.scene.empty()) text = proof.scene;
            served.proven = proof.note;
        }
        served.text = std::move(text);
        served.display =
            name + " (generated, seed " + std::to_string(seed) + ", draw " + std::to_string(draw) + ")";
        served.draw = draw;
        if (log)
            log->Line("Generated " + name + ": draw " + std::to_string(draw) +
                      (!HasProver()            ? " (no prover installed)"
                       : served.proven.empty() ? " proven"
                                               : " proven: " + served.proven));
        return served;
    }
    // Every draw failed: the last hand-made level stands in, numbered as this one.
    if (log) {
        for (const std::string& why : served.rejected)
            log->Line("Generated " + name + ": " + why);
        if (!theme) log->Line("Generated " + name + ": " + error);
    }
    const SceneInfo* last = SceneAt(scenes, LastHandMadeLevel(scenes) + BuildIndices::FirstLevel - 1);
    std::string problem;
    if (last && ReadFileText(contentDir / last->file, served.text, problem)) {
        served.display = last->file + " (standing in for " + name + ")";
        if (log) log->Line("Generated " + name + ": every draw failed; " + last->file + " stands in");
    } else {
        // Empty text is the sign of failure that SceneSource tests for.
        served.text.clear();
        served.display = name;
    }
    return served;
}

std::optional<int> GeneratedNumberAt(World& world, int buildIndex) {
    if (buildIndex < BuildIndices::FirstLevel) return std::nullopt;
    const auto& scenes = world.sceneList();
    const int handMade = LastHandMadeLevel(scenes);
    if (handMade == 0 || BuildIndices::LevelNumber(buildIndex) > handMade) return std::nullopt;
    // The saved offset shifts the slot's number. With 10 hand-made levels, slot 3 and offset 10
    // give level 13, which BuildIndexFor maps back to slot 3; with offset 0 it is level 3,
    // hand-made, and the result is empty. The sum is in 64 bits so that a large offset cannot
    // overflow before the range check.
    const int64_t number = int64_t{BuildIndices::LevelNumber(buildIndex)} + SavedKeys::ReadLevelOffset(world);
    if (number <= handMade || number > int64_t{SavedKeys::kMaxLevelOffset}) return std::nullopt;
    return static_cast<int>(number);
}

bool SceneSource(World& world, const SceneInfo& scene, const Content& content, std::string& text,
                 std::string& display) {
    const auto number = GeneratedNumberAt(world, scene.buildIndex);
    // Returning false leaves text and display untouched, here and when the served text is empty.
    if (!number) return false;
    const Served& served = Serve(content.root(), content.scenes(), *number, world.seed(), &world.log());
    if (served.text.empty()) return false;
    text = served.text;
    display = served.display;
    return true;
}

}  // namespace mobrix::GeneratedLevels
