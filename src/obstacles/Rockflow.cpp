#include "obstacles/Rockflow.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void Rockflow::Start() {
    Tweens(world())
        .Rotate(transform(), Vec3(0, 0, 180), 1, RotateMode::Shortest)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void Rockflow::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
