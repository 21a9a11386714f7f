#include "obstacles/blade.h"

#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace mobrix {

namespace {

// Uniform over [1, 1.3] with both ends included: 2^24 + 1 evenly spaced steps, the finest a float
// near 1 tells apart, drawn as a whole number from the world's random source.
float BobDuration(Random& random) {
    constexpr int kSteps = 1 << 24;
    const float unit = static_cast<float>(random.Range(0, kSteps + 1)) / static_cast<float>(kSteps);
    return 1.0f + 0.3f * unit;
}

}  // namespace

void blade::Start() {
    Tweens(world())
        .MoveY(transform(), -2, BobDuration(world().random))
        .SetLoops(1000000, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
}

void blade::OnTriggerEnter(Collider& other) {
    // The tag of the collider's object, read as text: the same test as the other traps.
    if (other.transform()->tag != "blue") return;
    GameObject* member = other.gameObject();
    world().Destroy(member);
    if (blood) world().Instantiate(*blood, member->position(), Identity());
    AfterTrapKill();
}

void blade::Describe(TypeBuilder<blade>& t) {
    t.Field("blood", &blade::blood).Field("totalChilds", &blade::totalChilds);
}

}  // namespace mobrix
