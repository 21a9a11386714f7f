/*
 * Carries out two trap contacts, a member's death and a switch press; both test the tag before
 * touching anything and return whether they acted, which OnTrapContact needs before it plays the
 * row's sound or fires triggers.
 */
#include "obstacles/TrapKill.h"

#include "gameplay/BiggbossManger.h"
#include "gameplay/stickManManager.h"
#include "platform/Device.h"
#include "platform/Look.h"
#include "platform/World.h"
#include "words/Haptics.h"
#include "words/Tags.h"

namespace mobrix {

bool TrapKill(Component& trap, Collider& other, KillLine line, const GameObject* blood) {
    if (!other.CompareTag(Tags::Blue)) return false;
    if (line == KillLine::Blue) trap.Log("blue");
    GameObject* member = other.gameObject();
    // The object stays readable until the frame ends, so its component and position can still be
    // used below.
    trap.world().Destroy(member);
    if (!blood) {
        const auto* contacts = member->GetComponent<stickManManager>();
        blood = contacts ? contacts->blood.get() : nullptr;
    }
    if (blood) trap.world().Instantiate(*blood, member->position(), Identity());
    // A level without a boss has nothing to resize.
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->SetScale();
    Vibrate(trap.world(), Haptics::kMemberLost);
    return true;
}

bool PressSwitch(Component& remoteSwitch, Collider& other) {
    if (!other.CompareTag(Tags::Blue)) return false;
    GameObject& self = *remoteSwitch.gameObject();
    // A missing renderer or child is skipped and the press still counts.
    if (auto* renderer = self.GetComponent<MeshRenderer>()) renderer->color = kPressedColour;
    if (GameObject* marker = self.GetChild(0)) marker->SetActive(false);
    return true;
}

}  // namespace mobrix
