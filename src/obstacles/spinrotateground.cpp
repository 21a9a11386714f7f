#include "obstacles/spinrotateground.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void spinrotateground::Start() {
    // The carrier above the trap moves; the trap rides on it.
    GameObject* carrier = transform()->parent();
    if (!carrier) return;
    Tweens(world())
        .Rotate(carrier, Vec3(360, 0, 0), 1, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
}

void spinrotateground::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
