#include "obstacles/spike_gate.h"

#include "gameplay/AudioManager.h"
#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void spike_gate::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("blue")) return;
    // No memory: every member that steps on it fires the pieces again.
    PressSwitch(*this);
    // The door sound over whatever plays; these settings stay on the source for later sounds.
    AudioManager* sounds = AudioManager::instance.get();
    if (sounds && sounds->audi) {
        sounds->audi->volume = 0.5f;
        sounds->audi->pitch = 3;
        sounds->audi->PlayOneShot(sounds->doorClose);
    }
    if (spike_gate_left_anim) spike_gate_left_anim->SetTrigger("spike_gate_left");
    if (spike_gate_right_anim) spike_gate_right_anim->SetTrigger("spike_gate_right");
}

void spike_gate::Describe(TypeBuilder<spike_gate>& t) {
    t.Field("spike_gate_left_anim", &spike_gate::spike_gate_left_anim)
        .Field("spike_gate_right_anim", &spike_gate::spike_gate_right_anim);
}

}  // namespace mobrix
