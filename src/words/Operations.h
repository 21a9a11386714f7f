// Operations: the names of the operations the game schedules as delayed calls, in one place.
// The component registers each one under the same constant in its Describe, so the call and the
// registration cannot drift apart: a typo fails to compile instead of never running.
//
//     Invoke(Operations::deathdelay, 0.2f);                             // in PlayerManager
//     t.Operation(Operations::deathdelay, &PlayerManager::deathdelay);  // in its Describe
#pragma once

namespace mobrix::Operations {

// PlayerManager
inline constexpr const char* deathdelay = "deathdelay";        // the empty squad's death sound
inline constexpr const char* playfootsteps = "playfootsteps";  // the running sound after a jump
inline constexpr const char* CheckWhoWIn = "CheckWhoWIn";      // the verdict at the boss

// BiggbossManger
inline constexpr const char* SetScale = "SetScale";  // the boss resize, late

// addingManager
inline constexpr const char* LateColotChange = "LateColotChange";  // a joiner badge's colour

// deathCube
inline constexpr const char* formationdelay = "formationdelay";  // the ring again, 1 s after a fall

// UIManager
inline constexpr const char* NextLevelGap = "NextLevelGap";  // the sequencer, after the coin count-up

// loading
inline constexpr const char* NextLevel = "NextLevel";  // the start screen going on by itself ("First")

// GoogleAdMobController
inline constexpr const char* RewardAfterWatchAd = "RewardAfterWatchAd";  // a watched video's reward, routed

}  // namespace mobrix::Operations
