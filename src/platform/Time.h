// Time: the clocks of one World.
//
// The front end advances them once per frame with the frame's real duration; nothing inside the
// simulation reads the wall clock. Game time runs at timeScale (0 pauses it); "real" time is the
// unscaled clock, which the front end advances too, so headless runs stay deterministic.
//
//     world.time.deltaTime          // scaled seconds of this frame
//     world.time.timeScale = 0;     // pause: game time stops, unscaled time goes on
#pragma once

#include <cstdint>

namespace mobrix {

struct Time {
    float deltaTime = 0;          // scaled duration of the current frame
    float unscaledDeltaTime = 0;  // real duration of the current frame
    double time = 0;              // scaled seconds since the world started
    double unscaledTime = 0;      // real seconds since the world started
    float timeScale = 1;
    uint64_t frameCount = 0;  // frames begun so far; the first frame is frame 1

    void Advance(float realDt) {
        unscaledDeltaTime = realDt;
        deltaTime = realDt * timeScale;
        time += deltaTime;
        unscaledTime += realDt;
        ++frameCount;
    }
};

// Waits compare against a deadline with this slack, so that 30 steps of 1/60 s reach 0.5 s exactly
// as a designer expects, despite rounding in the sum.
inline constexpr double kTimeEpsilon = 1e-6;

}  // namespace mobrix
