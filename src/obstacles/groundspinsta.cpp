#include "obstacles/groundspinsta.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void groundspinsta::Start() {
    Tweens(world())
        .Rotate(transform(), Vec3(0, 0, 360), 1, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
}

void groundspinsta::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
