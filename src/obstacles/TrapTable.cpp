#include "obstacles/TrapTable.h"

#include <stdexcept>
#include <string>

#include "game/AnimParams.h"
#include "game/Tags.h"
#include "obstacles/TrapKill.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace mobrix {

namespace {

using enum TrapContact;
using enum TrapMover;

// Spins are Euler degrees a second; swings absolute Euler degrees; slides {axis (0 x, 1 y, 2 z),
// local, to, seconds a leg[, spread]}.
const TrapRow kRows[] = {
    // Killing traps.
    {.cls = "arrow",
     .mover = Parent,
     .spin = Vec3(0, 360, 0),
     .slide = TrapSlide{0, true, 2.5f, 1.5f},
     .contact = KillLogged},
    {.cls = "axe", .swing = Vec3(0, 0, 90)},
    {.cls = "blade", .slide = TrapSlide{1, false, -2, 1, 0.3f}, .contact = KillBleeding},
    {.cls = "circle_spike", .spin = Vec3(0, -360, 0), .contact = KillLogged},
    {.cls = "coneObstacle"},
    {.cls = "downObstacle", .slide = TrapSlide{1, true, -0.154f, 0.666f}},
    {.cls = "groundspin", .spin = Vec3(0, 0, 360), .slide = TrapSlide{0, true, -1.63f, 1.03f}},
    {.cls = "groundspinsta", .spin = Vec3(0, 0, 360)},
    {.cls = "Hammer", .swing = Vec3(0, 90, 0)},
    {.cls = "one_spine_spin_rim", .spin = Vec3(0, 360, 0)},
    {.cls = "Rockflow", .swing = Vec3(0, 0, 180)},
    // Half a turn a loop: it jumps back by 180 deg at the end of each second.
    {.cls = "rocktransform", .spin = Vec3(0, 0, 180), .slide = TrapSlide{0, true, -1.69f, 1.03f}},
    {.cls = "rock_kill"},
    {.cls = "sliderobs", .contact = KillLogged},
    {.cls = "spikewing", .contact = KillLogged},
    {.cls = "spike_Rotate", .swing = Vec3(0, 45, 90), .contact = KillLogged},
    {.cls = "spinrotateground", .mover = Parent, .spin = Vec3(360, 0, 0)},
    {.cls = "wall_obstacle", .slide = TrapSlide{0, true, 0.5f, 1.8f}},
    // Remote switches.
    {.cls = "obstacleRemote", .contact = Press, .triggers = {AnimParams::ObstacleDown, nullptr}},
    {.cls = "spikewingRemote",
     .contact = Press,
     .doorSound = true,
     .triggers = {AnimParams::SpikeLeft, AnimParams::SpikeRight}},
    {.cls = "spike_gate",
     .contact = Press,
     .doorSound = true,
     .triggers = {AnimParams::SpikeGateLeft, AnimParams::SpikeGateRight}},
    // The rock recycler.
    {.cls = "rock_fall", .contact = Recycle},
};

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

void PressRemote(Component& remoteSwitch, Collider& other, const TrapRow& row, const TrapParts& parts) {
    if (!other.CompareTag(Tags::Blue)) return;
    // No memory: every member that steps on it fires the pieces again.
    PressSwitch(remoteSwitch);
    if (row.doorSound) PlayDoorClose();
    for (int i = 0; i < 2; ++i) {
        if (row.triggers[i] && parts.pieces[i]) parts.pieces[i]->SetTrigger(row.triggers[i]);
    }
}

void RecycleRock(Collider& other, const TrapParts& parts) {
    if (!other.CompareTag(Tags::Rock) || !parts.rock || !parts.home) return;
    Rigidbody& body = *parts.rock;
    body.isKinematic = true;
    // Held still while it is moved: the next fall starts from rest, as the first did, instead of
    // gathering speed every loop until the rock crosses the volume between two physics steps.
    body.velocity = Vec3(0, 0, 0);
    body.MovePosition(parts.home->position());
    body.isKinematic = false;
}

}  // namespace

std::span<const TrapRow> TrapTable() {
    return kRows;
}

const TrapRow& TrapRowOf(std::string_view cls) {
    for (const TrapRow& row : kRows) {
        if (cls == row.cls) return row;
    }
    throw std::logic_error("no trap row for '" + std::string(cls) + "'");
}

void StartTrapMotion(Component& trap, const TrapRow& row, bool mirrored) {
    GameObject* moved = row.mover == Parent ? trap.transform()->parent() : trap.transform();
    if (!moved) return;
    TweenSystem& tweens = Tweens(trap.world());
    if (row.spin) {
        tweens.Rotate(moved, *row.spin, 1, RotateMode::FullTurnRelative)
            .SetLoops(-1, LoopType::Restart)
            .SetEase(Ease::Linear);
    }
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

void OnTrapContact(Component& trap, Collider& other, const TrapRow& row, const TrapParts& parts) {
    switch (row.contact) {
        case Kill:
            TrapKill(trap, other);
            return;
        case KillLogged:
            TrapKill(trap, other, KillLine::Blue);
            return;
        case KillBleeding:
            TrapKill(trap, other, KillLine::Silent, parts.blood);
            return;
        case Press:
            PressRemote(trap, other, row, parts);
            return;
        case Recycle:
            RecycleRock(other, parts);
            return;
    }
}

}  // namespace mobrix
