// SavedKeys: every key the game keeps in the saved-value store, in one place.
//
// Values are 32-bit integers; keys are exact and case-sensitive. The game reads every saved value
// it uses through the readers at the end of this file, and nowhere else: a save can be damaged or
// edited by hand, and a reader gives back only what the game can use. A value out of its range is
// repaired there: the store then holds the repaired value, and the log says so once, e.g.
//     Saved "LevelNo" 99 names no level; resuming at the first level
//
//     SavedKeys::ReadLevelNo(world);                   // build index to resume at; 3 on a fresh game
//     SavedKeys::ReadCoins(world);                     // 0 .. 2^31 - 1
//     prefs.SetInt(SavedKeys::CoinNo, SavedKeys::AddCoins(SavedKeys::ReadCoins(world), reward));
//     prefs.SetInt(SavedKeys::ColourUnlocked(12), 1);  // stored under "12"
#pragma once

#include <cstdint>
#include <string>

#include "words/BuildIndices.h"

namespace mobrix {
class World;
}

namespace mobrix::SavedKeys {

inline constexpr const char* CoinNo = "CoinNo";          // coin balance
inline constexpr const char* LevelNo = "LevelNo";        // build index of the level to play next
inline constexpr const char* MatIndexNo = "MatIndexNo";  // colour offered by the special-character scene
inline constexpr const char* Index = "index";            // selected colour (position in the colour list)
inline constexpr const char* MeshIndex = "Mesh_index";   // selected body
inline constexpr const char* First = "First";            // non-zero: the start screen goes on by itself
// Our own key (prefixed, so it cannot clash with the game's keys). Added to the level number shown for
// "LevelNo": the levels played on earlier rounds, once play has gone on past the last level scene and started
// over (0 until then).
inline constexpr const char* LevelOffset = "mobrix.LevelOffset";
inline constexpr const char* SelectedCube = "SelectedCube";
inline constexpr const char* CurrentScore = "currentscore";
inline constexpr const char* Count = "count";
inline constexpr const char* CurrentLevel = "current_level";

// Our own keys for the player's comforts around the game, under the "mobrix." prefix as
// LevelOffset is, so none can clash with a key of the game's.
inline constexpr const char* Sound = "mobrix.sound";          // 0: sound and vibration off; else on
inline constexpr const char* HintShown = "mobrix.hintShown";  // 1: the first run's hint is done
// The player's language: its id in content/strings/languages.json (absent: not chosen yet).
inline constexpr const char* Language = "mobrix.language";

// "LevelNo" read on a fresh game: the first level.
inline constexpr int kFirstLevelBuildIndex = BuildIndices::FirstLevel;

// The unlock flag of a colour: its record id in plain decimal ("0", "7", "12").
std::string ColourUnlocked(int colourId);
// The unlock flag of a cube: "CubeLock" then the cube number ("CubeLock3").
std::string CubeLock(int cube);

// ---- the readers ------------------------------------------------------------------------------

// "LevelOffset" stays below this, so the level number shown (LevelNumber + offset) never overflows.
inline constexpr int32_t kMaxLevelOffset = 1000000000;

// "LevelNo": the build index of a level scene of the world's scene list. Absent: the first level.
// One that names no level (99, -1, a menu's index) resumes at the first level, noted and saved.
int32_t ReadLevelNo(World& world);
// "mobrix.LevelOffset": 0 .. kMaxLevelOffset; out of range: 0, noted and saved.
int32_t ReadLevelOffset(World& world);
// "CoinNo": the balance, 0 .. 2^31 - 1; a negative one: 0, noted and saved.
int32_t ReadCoins(World& world);
// A position in a table of `choices` ("index", "Mesh_index", "MatIndexNo"): 0 .. choices - 1 (0
// when nothing is saved), or -1 for one the table does not hold, for which the caller has its own
// answer (members and joiners wear the first entry; the sequencer offers nothing). Not saved
// back: another scene's table may be longer.
int32_t ReadChoice(World& world, const char* key, int choices);
// A look chosen from the character catalogue ("index", "Mesh_index", "MatIndexNo"): a position in
// the catalogue's table (its colours, or its bodies for "Mesh_index"), or in `ownTable` entries
// where the world holds no catalogue. Absent: 0. One the table does not hold (an older or edited
// save): 0, noted and saved, so every scene then agrees on it. With an empty table it is 0 and the
// save is left alone. A caller whose own table is shorter still checks the position against it.
int32_t ReadLook(World& world, const char* key, int ownTable);
// A flag ("First", an unlock flag): 0 (or absent) is off, any other value on; every value is in
// range, so it comes back as saved.
int32_t ReadFlag(World& world, const std::string& key);

// A number the game only counts with or shows ("current_level", "currentscore", "count"): any
// 32-bit value is in range, `absent` when nothing is saved. Wide, so arithmetic on it (one more
// than the saved level) cannot overflow.
int64_t ReadNumber(const World& world, const char* key, int32_t absent);
// A switch that is on unless saved as 0 ("mobrix.sound"), or off unless saved as non-zero.
bool ReadSwitch(const World& world, const char* key, bool absent);

// Money saturates: balance + amount in 0 .. 2^31 - 1, whatever either holds.
int32_t AddCoins(int64_t balance, int64_t amount);

}  // namespace mobrix::SavedKeys
