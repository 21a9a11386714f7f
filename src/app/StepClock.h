// StepClock: the real-time accumulator behind GameSession::Advance, which drives the fixed
// simulation step in every front end that has a wall clock (the desktop window, the browser page).
//
//     StepClock clock(1.0 / 60);
//     for (int64_t due = clock.Advance(secondsSinceLastPass); due > 0; --due) game.Frame(1.0f / 60);
//     draw();
#pragma once

#include <cstdint>

namespace mobrix {

// The real-time accumulator behind the fixed step: wall time comes in, whole steps go out, the
// rest waits for the next call. A hitch (a debugger stop, a dragged window) counts as at most
// kMaxCatchUp seconds, so the game does not race through the time it missed.
class StepClock {
public:
    static constexpr double kMaxCatchUp = 0.25;
    explicit StepClock(double dt) : dt_(dt) {}
    // The number of steps that `realSeconds` more of wall time owe.
    int64_t Advance(double realSeconds);
    double owed() const { return owed_; }

private:
    double dt_;
    double owed_ = 0;
};

}  // namespace mobrix
