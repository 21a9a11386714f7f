// SavedKeys: every key the game keeps in the saved-value store, in one place.
//
// Values are 32-bit integers; keys are exact and case-sensitive. A key never written reads as
// the default its reader passes (or 0 with the one-argument read).
//
//     prefs.GetInt(SavedKeys::LevelNo, 3);             // build index to resume at; 3 on a fresh game
//     prefs.SetInt(SavedKeys::ColourUnlocked(12), 1);  // stored under "12"
#pragma once

#include <string>

#include "flow/BuildIndices.h"

namespace mobrix::SavedKeys {

inline constexpr const char* CoinNo = "CoinNo";          // coin balance
inline constexpr const char* LevelNo = "LevelNo";        // build index of the level to play next
inline constexpr const char* MatIndexNo = "MatIndexNo";  // colour offered by the special-character scene
inline constexpr const char* Index = "index";            // selected colour (position in the colour list)
inline constexpr const char* MeshIndex = "Mesh_index";   // selected body
inline constexpr const char* First = "First";            // non-zero: the start screen goes on by itself
// Our own key (prefixed, so it cannot clash with the game's keys). Added to the level number shown for "LevelNo": the levels played on earlier rounds, once play
// has gone on past the last level scene and started over (0 until then).
inline constexpr const char* LevelOffset = "mobrix.LevelOffset";
inline constexpr const char* SelectedCube = "SelectedCube";
inline constexpr const char* CurrentScore = "currentscore";
inline constexpr const char* Count = "count";
inline constexpr const char* CurrentLevel = "current_level";

// "LevelNo" read on a fresh game: the first level.
inline constexpr int kFirstLevelBuildIndex = BuildIndices::FirstLevel;

// The unlock flag of a colour: its record id in plain decimal ("0", "7", "12").
std::string ColourUnlocked(int colourId);
// The unlock flag of a cube: "CubeLock" then the cube number ("CubeLock3").
std::string CubeLock(int cube);

}  // namespace mobrix::SavedKeys
