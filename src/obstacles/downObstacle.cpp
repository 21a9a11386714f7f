#include "obstacles/downObstacle.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void downObstacle::Start() {
    Tweens(world())
        .LocalMoveY(transform(), -0.154f, 0.666f)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void downObstacle::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
