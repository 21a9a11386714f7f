#include "obstacles/spikewingRemote.h"

#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void spikewingRemote::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("blue")) return;
    // No memory: every member that steps on it fires the pieces again.
    PressSwitch(*this);
    PlayDoorClose();
    if (spike_left_anim) spike_left_anim->SetTrigger("spike_left");
    if (spike_right_anim) spike_right_anim->SetTrigger("spike_right");
}

void spikewingRemote::Describe(TypeBuilder<spikewingRemote>& t) {
    t.Field("spike_left_anim", &spikewingRemote::spike_left_anim)
        .Field("spike_right_anim", &spikewingRemote::spike_right_anim);
}

}  // namespace mobrix
