#include "words/SavedKeys.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/Prefs.h"
#include "platform/World.h"
#include "words/CharacterCatalogue.h"

namespace mobrix::SavedKeys {

// std::to_string uses the C locale's digits with no grouping: exactly the stored form.
std::string ColourUnlocked(int colourId) {
    return std::to_string(colourId);
}

std::string CubeLock(int cube) {
    return "CubeLock" + std::to_string(cube);
}

namespace {

constexpr int32_t kMaxCoins = std::numeric_limits<int32_t>::max();

// Puts `repaired` in place of the saved `value`, saying why once: after this the save holds it.
int32_t Repair(World& world, const char* key, int32_t value, int32_t repaired, const std::string& why) {
    world.log().Line(std::string("Saved \"") + key + "\" " + std::to_string(value) + " " + why);
    world.prefs().SetInt(key, repaired);
    return repaired;
}

// The saved value in lo .. hi; absent: `fallback`; out of range: `fallback`, repaired.
int32_t InRange(World& world, const char* key, int32_t lo, int32_t hi, int32_t fallback) {
    const PrefsStore& prefs = world.prefs();
    if (!prefs.HasKey(key)) return fallback;
    const int32_t value = prefs.GetInt(key);
    if (value >= lo && value <= hi) return value;
    return Repair(world, key, value, fallback,
                  "is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + "); using " +
                      std::to_string(fallback));
}

}  // namespace

int32_t ReadLevelNo(World& world) {
    const PrefsStore& prefs = world.prefs();
    if (!prefs.HasKey(LevelNo)) return kFirstLevelBuildIndex;
    const int32_t value = prefs.GetInt(LevelNo);
    const auto& scenes = world.sceneList();
    const auto listed = [&](int b) {
        return std::any_of(scenes.begin(), scenes.end(),
                           [&](const SceneInfo& s) { return s.buildIndex == b; });
    };
    // The level scenes run from the first level up to the first build index the list lacks: the
    // screens past that gap (the cubes, the demo) are in the list but are no levels.
    bool level = value >= BuildIndices::FirstLevel;
    for (int b = BuildIndices::FirstLevel; level && b <= value; ++b)
        level = listed(b);
    if (level) return value;
    return Repair(world, LevelNo, value, kFirstLevelBuildIndex,
                  "names no level; resuming at the first level");
}

int32_t ReadLevelOffset(World& world) {
    return InRange(world, SavedKeys::LevelOffset, 0, kMaxLevelOffset, 0);
}

int32_t ReadCoins(World& world) {
    return InRange(world, CoinNo, 0, kMaxCoins, 0);
}

int32_t ReadChoice(World& world, const char* key, int choices) {
    const int32_t value = world.prefs().GetInt(key, 0);
    return value >= 0 && value < choices ? value : -1;
}

int32_t ReadLook(World& world, const char* key, int ownTable) {
    int choices = ownTable;
    if (const CharacterCatalogue* catalogue = CharacterCatalogue::Shared(world)) {
        const bool body = std::string_view(key) == MeshIndex;
        choices = static_cast<int>(body ? catalogue->charcters_Mesh.size() : catalogue->charcters.size());
    }
    if (choices < 1) return 0;
    return InRange(world, key, 0, choices - 1, 0);
}

int32_t ReadFlag(World& world, const std::string& key) {
    return world.prefs().GetInt(key, 0);
}

int64_t ReadNumber(const World& world, const char* key, int32_t absent) {
    return world.prefs().GetInt(key, absent);
}

bool ReadSwitch(const World& world, const char* key, bool absent) {
    return world.prefs().GetInt(key, absent ? 1 : 0) != 0;
}

int32_t AddCoins(int64_t balance, int64_t amount) {
    // Each is within 64 bits' reach of the other once both are held to the 32-bit range.
    const auto held = [](int64_t v) { return std::clamp<int64_t>(v, -int64_t{kMaxCoins} - 1, kMaxCoins); };
    return static_cast<int32_t>(std::clamp<int64_t>(held(balance) + held(amount), 0, kMaxCoins));
}

}  // namespace mobrix::SavedKeys
