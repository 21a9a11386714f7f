// AnimParams: the animation parameters the game sets, in one place, grouped by what carries them.
// Animator controllers in content name the same parameters.
//
//     anim->SetBool(AnimParams::Run, true);
//     remote->SetTrigger(AnimParams::SpikeLeft);
#pragma once

namespace mobrix::AnimParams {

// Figures (members, enemy and joiner figures) and the boss.
inline constexpr const char* Run = "run";      // bool: running, on figures
inline constexpr const char* Fight = "fight";  // trigger
inline constexpr const char* Dance = "dance";  // trigger
inline constexpr const char* Death = "death";  // trigger
inline constexpr const char* Less5 = "less5";  // trigger: the checkpoint's fall, on figures

// Level props.
inline constexpr const char* Rot = "rot";
inline constexpr const char* ObstacleDown = "obstcle_down";
inline constexpr const char* SpikeLeft = "spike_left";
inline constexpr const char* SpikeRight = "spike_right";
inline constexpr const char* SpikeGateLeft = "spike_gate_left";
inline constexpr const char* SpikeGateRight = "spike_gate_right";

// Gift boxes.
inline constexpr const char* Open = "open";

}  // namespace mobrix::AnimParams
