#include "app/StepClock.h"

#include <algorithm>
#include <cmath>

namespace mobrix {

int64_t StepClock::Advance(double realSeconds) {
    owed_ += std::clamp(realSeconds, 0.0, kMaxCatchUp);
    // Slack so that a pass of exactly one step's length runs that step, not none.
    const double steps = std::floor(owed_ / dt_ + 1e-9);
    owed_ = std::max(0.0, owed_ - steps * dt_);
    return static_cast<int64_t>(steps);
}

}  // namespace mobrix
