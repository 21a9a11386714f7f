/*
 * Works as a switch for two wings through the shared trap row "spikewingRemote".
 */
#include "obstacles/spikewingRemote.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void spikewingRemote::Start() {
    StartTrapMotion(*this, TrapRowOf("spikewingRemote"));
}

void spikewingRemote::OnTriggerEnter(Collider& other) {
    // The wings are told apart by position alone: left must come first to receive the left
    // trigger.
    OnTrapContact(*this, other, TrapRowOf("spikewingRemote"),
                  {.pieces = {spike_left_anim.get(), spike_right_anim.get()}});
}

void spikewingRemote::Describe(TypeBuilder<spikewingRemote>& t) {
    t.Field("spike_left_anim", &spikewingRemote::spike_left_anim)
        .Field("spike_right_anim", &spikewingRemote::spike_right_anim);
}

}  // namespace mobrix
