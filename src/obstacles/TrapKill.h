// TrapKill: what the traps of a level share when a collider enters them: the kill of a squad
// member and the press of a remote switch. Free functions; the trap table's contacts
// (TrapTable.h) are made of them.
//
//     TrapKill(*this, other);                                // most traps
//     TrapKill(*this, other, KillLine::Blue);                // the ones that log "blue"
//     TrapKill(*this, other, KillLine::Silent, blood.get()); // the blade: blood where it killed
//     PressSwitch(*this);       // a remote switch turns orange and hides its child 0
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace mobrix {

// The colour a remote switch takes once a member has stepped on it (an orange).
inline constexpr Color kPressedColour{1, 0.56f, 0.3254f, 1};

// Whether a kill writes the log line "blue" (some traps do, most do not).
enum class KillLine : bool { Silent, Blue };

// A "blue" collider's object (the member with everything under it) is destroyed; it leaves at the
// end of the frame. With `blood`, a copy of it is made at the member's world position, unturned
// (the trap keeps no hold on it). Then AfterTrapKill. Any other tag ("red", "Player", "rock", ...)
// is ignored.
void TrapKill(Component& trap, Collider& other, KillLine line = KillLine::Silent,
              const GameObject* blood = nullptr);

// How every trap kill ends, after the destroy: the boss resizes to the squad's child count, which
// still includes the member killed this frame, then the shared source plays the clash sound as its
// clip, cutting off what it played, with the volume and pitch the last sound left.
void AfterTrapKill();

// A remote switch pressed: its own mesh renderer takes the pressed colour (this renderer only, the
// shared material stays) and its child 0 is hidden. Both stay so on later presses.
void PressSwitch(Component& remoteSwitch);

// The door sound of the spike switches: the shared source at volume 0.5 and pitch 3 plays the
// closing-door clip over whatever plays; the settings stay on the source for later sounds.
void PlayDoorClose();

}  // namespace mobrix
