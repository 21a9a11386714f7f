// doorclose: the closing door, a one-time switch. The first squad member ("blue") that touches it
// closes it for good: its own renderer turns orange (this renderer only) and its child 0 hides,
// `doorClose` plays over the shared source at volume 0.5 and pitch 0.8 (left there for later
// sounds), `ditch` hides and both door pieces get the trigger "rot". Later touches do nothing.
// `ditch` is shown on the first frame, whatever the scene says.
//
//     {"type": "doorclose", "cube1A": {"ref": "DoorLeft"}, "cube2A": {"ref": "DoorRight"},
//      "ditch": {"ref": "Ditch"}}
#pragma once

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class doorclose : public Component {
public:
    Ref<Animator> cube1A;   // first door piece: receives "rot"
    Ref<Animator> cube2A;   // second door piece: receives "rot"
    Ref<GameObject> ditch;  // shown on the first frame, hidden when the door closes
    bool door = false;      // closed: contacts are ignored from then on

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<doorclose>& t);
};

}  // namespace mobrix
