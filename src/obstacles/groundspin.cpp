#include "obstacles/groundspin.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void groundspin::Start() {
    Tweens(world())
        .Rotate(transform(), Vec3(0, 0, 360), 1, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
    Tweens(world())
        .LocalMoveX(transform(), -1.63f, 1.03f)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void groundspin::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
