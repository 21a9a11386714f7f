// TrapKill: the steps the trap table's contacts (TrapTable.h) are made of: the kill of a squad
// member and the press of a remote switch. The sound that follows is the row's, not theirs.
//
//     if (TrapKill(*this, other)) ...                        // a "blue" member died
//     TrapKill(*this, other, KillLine::Blue);                // the kill that logs "blue"
//     TrapKill(*this, other, KillLine::Silent, blood.get()); // blood where it killed
//     PressSwitch(*this, other);                             // a remote switch turns orange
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
// end of the frame. A copy of `blood` is made at the member's world position, unturned (the trap
// keeps no hold on it); a trap without blood of its own leaves the member's burst (its
// stickManManager's `blood`), so a member never just vanishes. Then the boss resizes to the
// squad's child count, which still includes the member killed this frame. True when it killed:
// any other tag ("red", "Player", "rock", ...) is ignored.
bool TrapKill(Component& trap, Collider& other, KillLine line = KillLine::Silent,
              const GameObject* blood = nullptr);

// A remote switch pressed by a "blue" collider: its own mesh renderer takes the pressed colour
// (this renderer only, the shared material stays) and its child 0 is hidden. Both stay so on later
// presses. True when pressed: any other tag is ignored.
bool PressSwitch(Component& remoteSwitch, Collider& other);

}  // namespace mobrix
