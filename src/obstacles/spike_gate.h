// spike_gate: a remote switch for a spiked gate. A squad member that steps on it turns it
// orange, hides its child 0, plays the door sound and fires "spike_gate_left" and
// "spike_gate_right" on the gate's halves, every time; it kills nobody.
//
//     {"type": "spike_gate",
//      "spike_gate_left_anim": {"ref": "GateLeft"}, "spike_gate_right_anim": {"ref": "GateRight"}}
#pragma once

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class spike_gate : public Component {
public:
    Ref<Animator> spike_gate_left_anim;   // receives the trigger "spike_gate_left"
    Ref<Animator> spike_gate_right_anim;  // receives the trigger "spike_gate_right"

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<spike_gate>& t);
};

}  // namespace mobrix
