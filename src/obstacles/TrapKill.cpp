#include "obstacles/TrapKill.h"

#include "game/Tags.h"
#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "platform/Look.h"
#include "platform/World.h"

namespace mobrix {

void TrapKill(Component& trap, Collider& other, KillLine line, const GameObject* blood) {
    if (!other.CompareTag(Tags::Blue)) return;
    if (line == KillLine::Blue) trap.Log("blue");
    GameObject* member = other.gameObject();
    trap.world().Destroy(member);
    if (blood) trap.world().Instantiate(*blood, member->position(), Identity());
    AfterTrapKill();
}

void AfterTrapKill() {
    // A level without a boss has nothing to resize.
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->SetScale();
    AudioManager* sounds = AudioManager::instance.get();
    if (sounds && sounds->audi) {
        sounds->audi->clip = sounds->enemyClashAudio;
        sounds->audi->Play();
    }
}

void PressSwitch(Component& remoteSwitch) {
    GameObject& self = *remoteSwitch.gameObject();
    if (auto* renderer = self.GetComponent<MeshRenderer>()) renderer->color = kPressedColour;
    if (GameObject* marker = self.GetChild(0)) marker->SetActive(false);
}

void PlayDoorClose() {
    AudioManager* sounds = AudioManager::instance.get();
    if (!sounds || !sounds->audi) return;
    sounds->audi->volume = 0.5f;
    sounds->audi->pitch = 3;
    sounds->audi->PlayOneShot(sounds->doorClose);
}

}  // namespace mobrix
