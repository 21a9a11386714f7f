#include "obstacles/Hammer.h"

#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"
#include "platform/Tween.h"

namespace mobrix {

void Hammer::Start() {
    Tweens(world())
        .Rotate(transform(), LeftRight ? Vec3(0, -90, 0) : Vec3(0, 90, 0), 1, RotateMode::Shortest)
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void Hammer::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

void Hammer::Describe(TypeBuilder<Hammer>& t) {
    t.Field("LeftRight", &Hammer::LeftRight).Field("blood", &Hammer::blood);
}

}  // namespace mobrix
