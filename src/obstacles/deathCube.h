// deathCube: a trap members drop through. A squad member ("blue") that enters it leaves the squad
// at once (it is no longer a child, so the counter and the boss resize stop counting it; a ring
// tween it was in stops), is pushed down and left to physics, and is destroyed 1 s later; 1 s after each fall
// the members left close ranks into their ring. Plays `ditchDown` over whatever the shared source plays, at
// volume 0.1 and pitch 1. Needs members that carry a Rigidbody (the member template's, kinematic
// until a fall).
//
//     {"name": "Pit", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]},
//                                    {"type": "deathCube"}]}
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class deathCube : public Component {
public:
    void OnTriggerEnter(Collider& other) override;

    // The member's drop: its body goes to physics with one push down; 1 s of game time later the
    // member is destroyed.
    Routine death(Ref<GameObject> member);
    // Every member of the squad to its ring slot over 1 s (out-back), the label left alone.
    void formationdelay();

    static void Describe(TypeBuilder<deathCube>& t);
};

}  // namespace mobrix
