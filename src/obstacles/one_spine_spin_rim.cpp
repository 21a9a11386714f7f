#include "obstacles/one_spine_spin_rim.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void one_spine_spin_rim::Start() {
    Tweens(world())
        .Rotate(transform(), Vec3(0, 360, 0), 1, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
}

void one_spine_spin_rim::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
