#include "obstacles/TrapTable.h"

#include "obstacles/TrapKill.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/Tags.h"

namespace mobrix {

namespace {

using enum TrapContact;
using enum TrapMover;

// Uniform over [duration, duration + spread] with both ends included: 2^24 + 1 evenly spaced
// steps, the finest a float near 1 tells apart, drawn as a whole number from the world's source.
float LegTime(const TrapSlide& slide, Random& random) {
    if (slide.spread == 0) return slide.duration;
    constexpr int kSteps = 1 << 24;
    const float unit = static_cast<float>(random.Range(0, kSteps + 1)) / static_cast<float>(kSteps);
    return slide.duration + slide.spread * unit;
}

Tween StartSlide(TweenSystem& tweens, GameObject* moved, const TrapSlide& slide, float duration) {
    switch (slide.axis) {
        case 0:
            return slide.local ? tweens.LocalMoveX(moved, slide.to, duration)
                               : tweens.MoveX(moved, slide.to, duration);
        case 1:
            return slide.local ? tweens.LocalMoveY(moved, slide.to, duration)
                               : tweens.MoveY(moved, slide.to, duration);
        default:
            return slide.local ? tweens.LocalMoveZ(moved, slide.to, duration)
                               : tweens.MoveZ(moved, slide.to, duration);
    }
}

bool RecycleRock(Collider& other, const TrapParts& parts) {
    if (!other.CompareTag(Tags::Rock) || !parts.rock || !parts.home) return false;
    Rigidbody& body = *parts.rock;
    body.isKinematic = true;
    // Held still while it is moved: the next fall starts from rest, as the first did, instead of
    // gathering speed every loop until the rock crosses the volume between two physics steps.
    body.velocity = Vec3(0, 0, 0);
    body.MovePosition(parts.home->position());
    body.isKinematic = false;
    return true;
}

// The contact's own step; false when it let the collider pass.
bool Acts(Component& trap, Collider& other, const TrapRow& row, const TrapParts& parts) {
    switch (row.contact) {
        case Kill:
            return TrapKill(trap, other);
        case KillLogged:
            return TrapKill(trap, other, KillLine::Blue);
        case KillBleeding:
            return TrapKill(trap, other, KillLine::Silent, parts.blood);
        case Press:
            return PressSwitch(trap, other);
        case Recycle:
            return RecycleRock(other, parts);
    }
    return false;
}

}  // namespace

void StartTrapMotion(Component& trap, const TrapRow& row, bool mirrored) {
    GameObject* moved = row.mover == Parent ? trap.transform()->parent() : trap.transform();
    if (!moved) return;
    TweenSystem& tweens = Tweens(trap.world());
    if (row.spin) StartSpin(tweens, moved, *row.spin, 1);
    if (row.swing) {
        // 0 - angle rather than -angle: the axes it does not swing about stay +0, not -0.
        const Vec3 to = mirrored ? Vec3(0) - *row.swing : *row.swing;
        tweens.Rotate(moved, to, 1, RotateMode::Shortest)
            .SetLoops(1000000, LoopType::Yoyo)
            .SetEase(Ease::InOutSine);
    }
    if (row.slide) {
        StartSlide(tweens, moved, *row.slide, LegTime(*row.slide, trap.world().random))
            .SetLoops(1000000, LoopType::Yoyo)
            .SetEase(Ease::InOutSine);
    }
}

bool OnTrapContact(Component& trap, Collider& other, const TrapRow& row, const TrapParts& parts) {
    // No memory: every collider that is let in acts again, sound and triggers included.
    if (!Acts(trap, other, row, parts)) return false;
    if (row.sound.clip) AudioManager::Cue(row.sound.clip, row.sound.volume, row.sound.pitch, row.sound.mode);
    for (int i = 0; i < 2; ++i) {
        if (row.triggers[i] && parts.pieces[i]) parts.pieces[i]->SetTrigger(row.triggers[i]);
    }
    return true;
}

Tween StartSpin(TweenSystem& tweens, Transform* moved, Vec3 degrees, float seconds) {
    return tweens.Rotate(moved, degrees, seconds, RotateMode::FullTurnRelative)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
}

}  // namespace mobrix
