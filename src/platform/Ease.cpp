/*
 * Turns a tween's progress into an eased value through one switch over the curve. The short
 * Evaluate looks up the curve's default parameter and passes it to the full one, which settles
 * both ends before a formula runs. Nothing is stored between calls.
 */
#include "platform/Ease.h"

#include <cmath>
#include <numbers>

namespace mobrix {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}

float DefaultEaseParam(Ease ease) {
    switch (ease) {
        case Ease::OutBack:
            return kBackOvershoot;
        case Ease::Flash:
            return 1;
        default:
            return 0;
    }
}

float Evaluate(Ease ease, float t) {
    return Evaluate(ease, t, DefaultEaseParam(ease));
}

// A NaN t fails the t > 0 test and gives 0.
float Evaluate(Ease ease, float t, float param) {
    // The ends are exact whatever rounding the formulas do, so tweens land on their targets.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    const float u = 1 - t;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(t * kPi)) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::Default:
        case Ease::OutQuad:
            return 1 - u * u;
        case Ease::InOutQuad:
            // The halves meet at t = 0.5, where both give 0.5.
            return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
        case Ease::OutCubic:
            return 1 - u * u * u;
        case Ease::OutBack:
            return 1 - (param + 1) * u * u * u + param * u * u;
        case Ease::Flash:
            return t + u * std::abs(std::sin(param * kPi * t));
    }
    // A value with no case above moves linearly.
    return t;
}

}  // namespace mobrix
