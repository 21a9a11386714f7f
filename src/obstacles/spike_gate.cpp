/*
 * Works as a switch for two gate halves through the shared row "spike_gate".
 */
#include "obstacles/spike_gate.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void spike_gate::Start() {
    StartTrapMotion(*this, TrapRowOf("spike_gate"));
}

void spike_gate::OnTriggerEnter(Collider& other) {
    // No trigger names are passed, so the order left, right decides which half gets which.
    OnTrapContact(*this, other, TrapRowOf("spike_gate"),
                  {.pieces = {spike_gate_left_anim.get(), spike_gate_right_anim.get()}});
}

void spike_gate::Describe(TypeBuilder<spike_gate>& t) {
    t.Field("spike_gate_left_anim", &spike_gate::spike_gate_left_anim)
        .Field("spike_gate_right_anim", &spike_gate::spike_gate_right_anim);
}

}  // namespace mobrix
