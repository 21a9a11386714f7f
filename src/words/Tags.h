// Tags: every object tag the game's code tests, in one place. Scene content must use the same
// spelling; a typo in code then fails to compile instead of silently never matching.
//
//     if (other.CompareTag(Tags::Blue)) ...        // a squad member
//     member->tag = Tags::Blue;
#pragma once

namespace mobrix::Tags {

inline constexpr const char* Player = "Player";    // the squad object
inline constexpr const char* Blue = "blue";        // a squad member
inline constexpr const char* Red = "red";          // an enemy member
inline constexpr const char* Gate = "gate";        // a number gate
inline constexpr const char* Enemy = "enemy";      // an enemy group's trigger
inline constexpr const char* Adding = "adding";    // a joiner group's trigger
inline constexpr const char* Less5 = "less5";      // the checkpoint that needs more than 8 members
inline constexpr const char* Finish = "Finish";    // the finish line
inline constexpr const char* Hit = "hit";          // a pad that re-forms the ring
inline constexpr const char* Speedup = "speedup";  // a speed-up pad
inline constexpr const char* Jump = "jump";        // a jump pad
inline constexpr const char* Rock = "rock";        // a recycled rock

}  // namespace mobrix::Tags
