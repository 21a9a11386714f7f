#include "obstacles/arrow.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void arrow::Start() {
    // The carrier above the trap moves; the trap rides on it.
    GameObject* carrier = transform()->parent();
    if (!carrier) return;
    Tweens(world())
        .Rotate(carrier, Vec3(0, 360, 0), 1, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
    Tweens(world())
        .LocalMoveX(carrier, 2.5f, 1.5f)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void arrow::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other, KillLine::Blue);
}

}  // namespace mobrix
