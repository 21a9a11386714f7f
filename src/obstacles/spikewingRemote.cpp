#include "obstacles/spikewingRemote.h"

#include "gameplay/AudioManager.h"
#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void spikewingRemote::OnTriggerEnter(Collider& other) {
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
    if (spike_left_anim) spike_left_anim->SetTrigger("spike_left");
    if (spike_right_anim) spike_right_anim->SetTrigger("spike_right");
}

void spikewingRemote::Describe(TypeBuilder<spikewingRemote>& t) {
    t.Field("spike_left_anim", &spikewingRemote::spike_left_anim)
        .Field("spike_right_anim", &spikewingRemote::spike_right_anim);
}

}  // namespace mobrix
