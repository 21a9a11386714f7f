// TrapTable: the trap family as one table. A row says what a trap class moves and how (spin,
// swing, slide: the three shapes below), and what happens when a collider enters it: the contact
// kind, then, if the contact acted, the row's sound cue and the triggers it fires. Each class's Start and
// OnTriggerEnter hand their row to StartTrapMotion and OnTrapContact; the class itself keeps only its fields,
// the parts of the level the row works on.
//
//     void axe::Start() { StartTrapMotion(*this, TrapRowOf("axe"), LeftRight); }
//     void axe::OnTriggerEnter(Collider& other) { OnTrapContact(*this, other, TrapRowOf("axe")); }
//     OnTrapContact(*this, other, TrapRowOf("spike_gate"),
//                   {.pieces = {spike_gate_left_anim.get(), spike_gate_right_anim.get()}});
//
// A new trap class is one row, a registration and its two one-liners.
//
// The family's spin is also there on its own (StartSpin), for scenery that turns the same way.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "gameplay/AudioManager.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Rigidbody.h"
#include "platform/Tween.h"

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

// The kill's clash: restarted as the source's clip, cutting off what it played, at the volume and
// pitch the last sound left.
inline constexpr TrapCue kClashCue{&AudioManager::enemyClashAudio, AudioManager::Keep, AudioManager::Keep,
                                   PlayMode::AsClip};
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

// Every row, one per class of the family.
std::span<const TrapRow> TrapTable();

// The row of a class; an unknown name is a programming error (std::logic_error).
const TrapRow& TrapRowOf(std::string_view cls);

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
