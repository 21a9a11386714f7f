#include "obstacles/spike_Rotate.h"

#include "obstacles/TrapKill.h"
#include "platform/Tween.h"

namespace mobrix {

void spike_Rotate::Start() {
    Tweens(world())
        .Rotate(transform(), Vec3(0, 45, 90), 1, RotateMode::Shortest)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void spike_Rotate::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other, KillLine::Blue);
}

}  // namespace mobrix
