#include "gameplay/stickManManager.h"

#include <string>

#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/Haptics.h"
#include "words/SavedKeys.h"
#include "words/Tags.h"

namespace mobrix {

void stickManManager::Awake() {
    instance = this;
}

void stickManManager::Start() {
    // The reader mends a colour the catalogue does not hold; one beyond this member's own table
    // (content shorter than the catalogue) is the first colour too.
    int colour = SavedKeys::ReadLook(world(), SavedKeys::Index, static_cast<int>(matrealChar.size()));
    GameObject* body = gameObject()->GetChild(1);
    auto* renderer = body ? body->GetComponent<RendererBase>() : nullptr;
    if (colour >= static_cast<int>(matrealChar.size())) colour = 0;
    if (!renderer || matrealChar.empty()) return;
    if (matrealChar[static_cast<size_t>(colour)])
        SetMaterial(*renderer, matrealChar[static_cast<size_t>(colour)]);
}

void stickManManager::OnTriggerEnter(Collider& other) {
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    GameObject& otherObject = *other.gameObject();
    const GameObject* otherParent = otherObject.parent();
    const bool enemyMember = other.CompareTag(Tags::Red) && otherParent && otherParent->childCount() > 0;

    if (enemyMember && gameObject()->CompareTag(Tags::Blue)) DieWithEnemy(otherObject);
    if (other.CompareTag(Tags::Speedup) && squad) SpeedUp(*squad);
    if (other.CompareTag(Tags::Gate) && squad && !squad->firstStickmanGate) {
        GateManager* gate = otherObject.GetComponent<GateManager>();
        if (!gate) return;  // a gate without its component is a broken level
        // A member that comes into a gate its squad is still crossing changes nothing.
        if (gate->RowCrossing()) return;
        if (gate->mSign == 2 && squad->mynessGate) SubtractStep(*squad, *gate);
        if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->SetScale();
    } else if (enemyMember) {
        // A member without the "blue" tag goes without blood or sound; a blue one is already going.
        world().Destroy(&otherObject);
        world().Destroy(gameObject());
    } else if (other.CompareTag(Tags::Jump)) {
        Hop(squad);
    }
}

void stickManManager::DieWithEnemy(GameObject& enemyMember) {
    world().Destroy(&enemyMember);
    Log(" name  " + gameObject()->name + "  ename  " + enemyMember.name);
    world().Destroy(gameObject());
    if (blood) world().Instantiate(*blood, transform()->position(), Identity());
    AudioManager::Cue(&AudioManager::enemyClashAudio, AudioManager::kClashVolume, 2, PlayMode::Over);
    Vibrate(world(), Haptics::kMemberLost);
}

void stickManManager::SpeedUp(PlayerManager& squad) {
    // Every crossing member schedules its own return to 2: the first return ends the speed-up.
    squad.roadSpeed = 3.5f;
    squad.StartCoroutine(speedDown());
    squad.speedups = true;
}

void stickManManager::SubtractStep(PlayerManager& squad, GateManager& gate) {
    gate.BeginCrossing();
    squad.firstStickmanGate = true;
    squad.StartCoroutine(GateManager::gateOff());
    squad.mynessGate = false;
    Log("collied");

    const int n = gate.randomNumber;
    GameObject& squadObject = *squad.gameObject();
    if (n >= squad.numberOfStickmans) {
        squad.gameState = false;
        for (int k = squadObject.childCount() - 1; k >= 1; --k)
            world().Destroy(squadObject.GetChild(k));
        if (GameObject* label = squadObject.GetChild(0)) label->SetActive(false);
        squad.RestartButtnFunc();
    } else {
        // The front of the ring goes, the lead member with it; the survivors keep their slots.
        for (int k = n; k >= 1; --k) {
            GameObject* member = squadObject.GetChild(k);
            if (!member || !member->CompareTag(Tags::Blue)) continue;
            Log(gameObject()->name + "ENTER");
            world().Destroy(member);
        }
    }

    AudioManager::Cue(&AudioManager::gatesAudio, 0.5f, 0.8f, PlayMode::Over);
    // Resized once the removed members have left the squad.
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->LateCheck();
    squad.StartCoroutine(ResetValueGates());
}

void stickManManager::Hop(PlayerManager* squad) {
    Ref<GameObject> self = gameObject();
    // Up and back down on the spot; each landing re-forms the whole ring.
    Tweens(world()).Jump(self, self->position(), 1, 1, 1).SetEase(Ease::Flash).OnComplete([] {
        if (PlayerManager* s = PlayerManager::PlayerManagerInstance.get()) s->FormatStickMan();
    });
    if (squad) squad->jump = true;
}

// These two run on the squad controller and read it again when they wake: they touch nothing of
// the member that started them.
Routine stickManManager::speedDown() {
    co_await WaitForSeconds(2);
    if (PlayerManager* squad = PlayerManager::PlayerManagerInstance.get()) squad->roadSpeed = 2;
}

Routine stickManManager::ResetValueGates() {
    co_await WaitForSeconds(1.5f);
    if (PlayerManager* squad = PlayerManager::PlayerManagerInstance.get()) {
        squad->mynessGate = true;
        squad->Log("col  in");
    }
}

void stickManManager::Describe(TypeBuilder<stickManManager>& t) {
    t.Field("matrealChar", &stickManManager::matrealChar).Field("blood", &stickManManager::blood);
}

}  // namespace mobrix
