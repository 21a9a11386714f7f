#include "obstacles/wall_obstacle.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void wall_obstacle::Start() {
    Tweens(world())
        .LocalMoveX(transform(), 0.5f, 1.8f)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void wall_obstacle::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
