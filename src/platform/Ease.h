// Ease: the easing curves of tweens, as pure functions of the progress t in [0, 1].
//
//     float e = Evaluate(Ease::OutBack, 0.5f);        // 1.0877: past the target, then back
//     float f = Evaluate(Ease::Flash, t, 3);          // three flashes instead of one
//     Vec3 p = glm::mix(from, to, Evaluate(Ease::InOutSine, t));
//
// Every curve gives exactly 0 at t <= 0 and exactly 1 at t >= 1, so a tween ends on its target.
// The curves (t in [0, 1], p = the optional parameter):
//   Linear     t
//   InSine     1 - cos(t * pi/2)                 OutSine    sin(t * pi/2)
//   InOutSine  (1 - cos(t * pi)) / 2
//   InQuad     t^2                               OutQuad    1 - (1 - t)^2
//   InOutQuad  2t^2 below 1/2, 1 - (2 - 2t)^2 / 2 above
//   OutCubic   1 - (1 - t)^3
//   OutBack    1 + (p + 1)(t - 1)^3 + p (t - 1)^2, p = overshoot (1.70158: about 10 % past 1)
//   Flash      t + (1 - t) |sin(p pi t)|, p = flashes (1): the value jumps up to the full 1 at the
//              middle of each flash and falls back towards the straight line t between flashes,
//              never above 1, ending at 1. One flash: 0, 1 at t = 1/2, 0.916 at t = 0.82, 1.
//   Default    OutQuad (what a new tween uses)
#pragma once

#include <cstdint>

namespace mobrix {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    OutCubic,
    OutBack,
    Flash,
    Default,  // OutQuad
};

inline constexpr float kBackOvershoot = 1.70158f;

// The parameter a curve uses when none is given: OutBack's overshoot, Flash's number of flashes;
// 0 for the curves that have none.
float DefaultEaseParam(Ease ease);
float Evaluate(Ease ease, float t);
float Evaluate(Ease ease, float t, float param);

}  // namespace mobrix
