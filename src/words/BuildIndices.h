// BuildIndices: the build indices of the scene list that the game's code gives a meaning to, in
// one place. The level scenes run from FirstLevel up to the first build index the list lacks;
// build index b is level b - 2. Screens past that gap (the cube selection) are not levels.
//
//     world.LoadScene(BuildIndices::FirstLevel);
//     if (BuildIndices::IsRateLevel(b)) ...              // winning it shows the rate dialog
//     "Mobrix Success" + std::to_string(BuildIndices::LevelNumber(lno1))
#pragma once

#include <algorithm>
#include <array>

namespace mobrix::BuildIndices {

inline constexpr int StartScreen = 0;         // the first scene the game opens
inline constexpr int CharacterSelection = 1;  // scene name "Selection"
inline constexpr int SpecialCharacterOffer = 2;
inline constexpr int FirstLevel = 3;  // level 1, and where a fresh game resumes
// Where play goes on after the last level scene of the scene list (the level number counts on).
inline constexpr int ReplayFrom = FirstLevel;

// The cube selection screen. Past the levels' range with a gap, so the level after the last level
// scene is never this screen (the sequencer follows the list while b + 1 is in it).
inline constexpr int CubeSelection = 40;

// Joiner groups join the squad from this level scene on; before it they stand by.
inline constexpr int JoinersFrom = 23;

// The level scenes whose win leads to the rate dialog.
inline constexpr std::array<int, 2> RateLevels{7, 12};

constexpr bool IsRateLevel(int buildIndex) {
    return std::find(RateLevels.begin(), RateLevels.end(), buildIndex) != RateLevels.end();
}

// The level number the player sees (and analytics names carry) for a level's build index.
constexpr int LevelNumber(int buildIndex) {
    return buildIndex - (FirstLevel - 1);
}

}  // namespace mobrix::BuildIndices
