#include "obstacles/deathCube.h"

#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/Rigidbody.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/Operations.h"
#include "words/Tags.h"

namespace mobrix {

void deathCube::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(Tags::Blue)) return;
    GameObject* member = other.gameObject();
    member->SetParent(nullptr, true);
    // Out of the squad, a ring tween still under way would pull it to its slot in world space
    // every frame instead of letting it fall.
    Tweens(world()).KillAll(member);
    StartCoroutine(death(member));
    AudioManager::Cue(&AudioManager::ditchDown, 0.1f, 1, PlayMode::Over);
    Invoke(Operations::formationdelay, 1);
    // The member has left the squad already: unlike a kill, the resize does not count it.
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->SetScale();
}

Routine deathCube::death(Ref<GameObject> member) {
    if (auto* body = member ? member->GetComponent<Rigidbody>() : nullptr) {
        body->mass = 10;
        body->isKinematic = false;
        body->AddForce(Vec3(0, -60, 0));
    }
    co_await WaitForSeconds(1);
    if (member) world().Destroy(member.get());
}

void deathCube::formationdelay() {
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    if (!squad || !squad->player) return;
    GameObject& squadObject = *squad->player;
    auto& tweens = Tweens(world());
    for (int k = 1; k < squadObject.childCount(); ++k)
        tweens.LocalMove(squadObject.GetChild(k), squad->RingSlot(k), 1).SetEase(Ease::OutBack);
}

void deathCube::Describe(TypeBuilder<deathCube>& t) {
    t.Operation(Operations::formationdelay, &deathCube::formationdelay);
}

}  // namespace mobrix
