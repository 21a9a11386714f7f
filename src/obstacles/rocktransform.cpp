#include "obstacles/rocktransform.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void rocktransform::Start() {
    Tweens(world())
        .Rotate(transform(), Vec3(0, 0, 180), 1, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
    Tweens(world())
        .LocalMoveX(transform(), -1.69f, 1.03f)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void rocktransform::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
