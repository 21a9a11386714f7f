#include "obstacles/circle_spike.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void circle_spike::Start() {
    Tweens(world())
        .Rotate(transform(), Vec3(0, -360, 0), 1, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
}

void circle_spike::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other, KillLine::Blue);
}

}  // namespace mobrix
