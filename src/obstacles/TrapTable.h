// TrapTable: the trap family as one table. A row says what a trap class moves and how (spin,
// swing, slide: the three shapes below), and what happens when a collider enters it: the contact
// kind, then, if the contact acted, the row's sound cue and the triggers it fires.
//
// The table is one macro, MOBRIX_TRAP_TABLE, a line per class. From it come, at compile time, the
// rows (TrapTable()), a name for each (TrapId), the classes themselves (Traps.h) and their
// registrations (registry/GameComponents.cpp). A class's hooks read their row by its id; no name is
// looked up while the game runs:
//
//     StartTrapMotion(*this, TrapRowOf<TrapId::axe>(), LeftRight);
//     OnTrapContact(*this, other, TrapRowOf<TrapId::spike_gate>(),
//                   {.pieces = {spike_gate_left_anim.get(), spike_gate_right_anim.get()}});
//
// A new trap class is one line of the table. A TRAP line is the whole class (Traps.h makes it from
// the row); an OWN line is a class with fields of its own (the parts of the level its row works
// on), written out in Traps.h (the closing door in doorclose.h), whose hooks hand its row and
// parts over as above. The registry adds every line's class under its name.
//
// The family's spin is also there on its own (StartSpin), for scenery that turns the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "gameplay/AudioManager.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Rigidbody.h"
#include "platform/Tween.h"
#include "words/AnimParams.h"

namespace mobrix {

// Which object a row's tweens move: the trap itself, or the carrier directly above it (the trap
// rides on it). A trap that should move its carrier but has none does not move.
enum class TrapMover : bool { Self, Parent };

// A yo-yo along one coordinate of the position, sine in-out, 1,000,000 legs; `to` is absolute.
// With a spread, each trap draws its own leg time once, uniformly in [duration, duration + spread].
struct TrapSlide {
    int axis = 0;  // 0 x, 1 y, 2 z
    bool local = true;
    float to = 0;
    float duration = 1;
    float spread = 0;
};

enum class TrapContact : uint8_t {
    Kill,          // a "blue" member dies: destroyed, then the boss resizes
    KillLogged,    // the same, after the log line "blue"
    KillBleeding,  // the same, with a copy of the trap's blood where the member stood
    Press,         // a "blue" member presses a remote switch: it turns orange and hides its child 0,
                   // every time
    Recycle,       // the "rock" is put back at its start, at rest, to fall again
};

// A sound cue on the shared source (AudioManager::Cue); without a clip, none.
struct TrapCue {
    AudioClip AudioManager::*clip = nullptr;
    std::optional<float> volume = AudioManager::Keep;  // Keep: as the last sound left it
    std::optional<float> pitch = AudioManager::Keep;
    PlayMode mode = PlayMode::AsClip;
};

// The kill's clash: restarted as the source's clip, cutting off what it played, at the clash's
// volume (at the volume the last sound left, a kill after a gate would sound 14 dB louder than one
// after a clash) and at the pitch the last sound left.
inline constexpr TrapCue kClashCue{&AudioManager::enemyClashAudio, AudioManager::kClashVolume,
                                   AudioManager::Keep, PlayMode::AsClip};
// The spike switches' closing door: over whatever plays, at volume 0.5 and pitch 3, which stay on
// the source for later sounds.
inline constexpr TrapCue kDoorCloseCue{&AudioManager::doorClose, 0.5f, 3, PlayMode::Over};
// The closing door's own: the same clip lower, at volume 0.5 and pitch 0.8, which stay on the source.
inline constexpr TrapCue kDoorShutCue{&AudioManager::doorClose, 0.5f, 0.8f, PlayMode::Over};

struct TrapRow {
    const char* cls = "";  // the class as registered and as content names it
    TrapMover mover = TrapMover::Self;
    // Spin: an endless linear turn by these Euler degrees (relative) every second, restarting from
    // the start rotation; 360 on an axis is a whole visible turn.
    std::optional<Vec3> spin = std::nullopt;
    // Swing: to these absolute Euler degrees by the short way, 1 s a leg, 1,000,000 legs yo-yo,
    // sine in-out. A mirrored trap (LeftRight) swings to the opposite angles.
    std::optional<Vec3> swing = std::nullopt;
    std::optional<TrapSlide> slide = std::nullopt;
    TrapContact contact = TrapContact::Kill;
    TrapCue sound = {};                            // after each contact that acted
    const char* triggers[2] = {nullptr, nullptr};  // then fired on pieces[0], then pieces[1]
};

// The parts of the level a class's fields name, for the contacts that use them.
struct TrapParts {
    const GameObject* blood = nullptr;         // KillBleeding: the effect to copy
    Animator* pieces[2] = {nullptr, nullptr};  // what the row's triggers fire on
    Rigidbody* rock = nullptr;                 // Recycle: the rock's body
    Transform* home = nullptr;                 // Recycle: where it is put back
};

// The family, a line per class: TRAP(class, row) for a class that is its row alone, OWN(class, row)
// for one with fields of its own. The class is the name content uses. Spins are Euler degrees a
// second; swings absolute Euler degrees; slides {axis (0 x, 1 y, 2 z), local, to, seconds a leg[,
// spread]}.
// clang-format off
#define MOBRIX_TRAP_TABLE(TRAP, OWN)                                                                    \
    /* Killing traps. */                                                                               \
    TRAP(arrow, .mover = Parent, .spin = Vec3(0, 360, 0), .slide = TrapSlide{0, true, 2.5f, 1.5f},     \
         .contact = KillLogged, .sound = kClashCue)                                                    \
    OWN(axe, .swing = Vec3(0, 0, 90), .sound = kClashCue)                                              \
    OWN(blade, .slide = TrapSlide{1, false, -2, 1, 0.3f}, .contact = KillBleeding, .sound = kClashCue) \
    TRAP(circle_spike, .spin = Vec3(0, -360, 0), .contact = KillLogged, .sound = kClashCue)            \
    TRAP(coneObstacle, .sound = kClashCue)                                                             \
    TRAP(downObstacle, .slide = TrapSlide{1, true, -0.154f, 0.666f}, .sound = kClashCue)               \
    TRAP(groundspin, .spin = Vec3(0, 0, 360), .slide = TrapSlide{0, true, -1.63f, 1.03f},              \
         .sound = kClashCue)                                                                           \
    TRAP(groundspinsta, .spin = Vec3(0, 0, 360), .sound = kClashCue)                                   \
    OWN(Hammer, .swing = Vec3(0, 90, 0), .sound = kClashCue)                                           \
    TRAP(one_spine_spin_rim, .spin = Vec3(0, 360, 0), .sound = kClashCue)                              \
    TRAP(Rockflow, .swing = Vec3(0, 0, 180), .sound = kClashCue)                                       \
    /* Half a turn a loop: it jumps back by 180 deg at the end of each second. */                      \
    TRAP(rocktransform, .spin = Vec3(0, 0, 180), .slide = TrapSlide{0, true, -1.69f, 1.03f},           \
         .sound = kClashCue)                                                                           \
    TRAP(rock_kill, .sound = kClashCue)                                                                \
    TRAP(sliderobs, .contact = KillLogged, .sound = kClashCue)                                         \
    TRAP(spikewing, .contact = KillLogged, .sound = kClashCue)                                         \
    TRAP(spike_Rotate, .swing = Vec3(0, 45, 90), .contact = KillLogged, .sound = kClashCue)            \
    TRAP(spinrotateground, .mover = Parent, .spin = Vec3(360, 0, 0), .sound = kClashCue)               \
    TRAP(wall_obstacle, .slide = TrapSlide{0, true, 0.5f, 1.8f}, .sound = kClashCue)                   \
    /* Remote switches. */                                                                             \
    OWN(obstacleRemote, .contact = Press, .triggers = {AnimParams::ObstacleDown, nullptr})             \
    OWN(spikewingRemote, .contact = Press, .sound = kDoorCloseCue,                                     \
        .triggers = {AnimParams::SpikeLeft, AnimParams::SpikeRight})                                   \
    OWN(spike_gate, .contact = Press, .sound = kDoorCloseCue,                                          \
        .triggers = {AnimParams::SpikeGateLeft, AnimParams::SpikeGateRight})                           \
    /* The closing door presses like a switch, but only once: its class keeps the latch. */            \
    OWN(doorclose, .contact = Press, .sound = kDoorShutCue,                                            \
        .triggers = {AnimParams::Rot, AnimParams::Rot})                                                \
    /* The rock recycler. */                                                                           \
    OWN(rock_fall, .contact = Recycle)
// clang-format on

// Each class's place in the table.
#define MOBRIX_TRAP_ID(cls, ...) cls,
enum class TrapId : uint8_t { MOBRIX_TRAP_TABLE(MOBRIX_TRAP_ID, MOBRIX_TRAP_ID) };
#undef MOBRIX_TRAP_ID

namespace trap_table {
using enum TrapContact;
using enum TrapMover;
#define MOBRIX_TRAP_ROW(name, ...) TrapRow{.cls = #name, __VA_ARGS__},
inline constexpr TrapRow kRows[] = {MOBRIX_TRAP_TABLE(MOBRIX_TRAP_ROW, MOBRIX_TRAP_ROW)};
#undef MOBRIX_TRAP_ROW
}  // namespace trap_table

// Every row, one per class of the family, in the table's order.
constexpr std::span<const TrapRow> TrapTable() {
    return trap_table::kRows;
}

// The row of a class, chosen when the class is compiled.
template <TrapId id>
constexpr const TrapRow& TrapRowOf() {
    return TrapTable()[static_cast<size_t>(id)];
}

// The row's tweens on the object it moves, started now, for as long as the scene lasts (the spin
// first, then the slide). Called from the class's Start.
void StartTrapMotion(Component& trap, const TrapRow& row, bool mirrored = false);

// What the row's contact does with the collider that entered the trap, then, if it acted, the row's
// sound and triggers; other tags are ignored. True when it acted.
bool OnTrapContact(Component& trap, Collider& other, const TrapRow& row, const TrapParts& parts = {});

// An endless linear turn of `moved` by `degrees` (Euler, relative; 360 is a whole visible turn)
// every `seconds`, each loop restarting from the start rotation.
Tween StartSpin(TweenSystem& tweens, Transform* moved, Vec3 degrees, float seconds);

}  // namespace mobrix
