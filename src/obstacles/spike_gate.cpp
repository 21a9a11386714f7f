#include "obstacles/spike_gate.h"

#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void spike_gate::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("blue")) return;
    // No memory: every member that steps on it fires the pieces again.
    PressSwitch(*this);
    PlayDoorClose();
    if (spike_gate_left_anim) spike_gate_left_anim->SetTrigger("spike_gate_left");
    if (spike_gate_right_anim) spike_gate_right_anim->SetTrigger("spike_gate_right");
}

void spike_gate::Describe(TypeBuilder<spike_gate>& t) {
    t.Field("spike_gate_left_anim", &spike_gate::spike_gate_left_anim)
        .Field("spike_gate_right_anim", &spike_gate::spike_gate_right_anim);
}

}  // namespace mobrix
