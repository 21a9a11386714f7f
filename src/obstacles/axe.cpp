#include "obstacles/axe.h"

#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"
#include "platform/Tween.h"

namespace mobrix {

void axe::Start() {
    Tweens(world())
        .Rotate(transform(), LeftRight ? Vec3(0, 0, -90) : Vec3(0, 0, 90), 1, RotateMode::Shortest)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void axe::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

void axe::Describe(TypeBuilder<axe>& t) {
    t.Field("LeftRight", &axe::LeftRight);
}

}  // namespace mobrix
