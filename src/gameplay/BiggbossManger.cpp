#include "gameplay/BiggbossManger.h"

#include <algorithm>
#include <string>

#include "gameplay/PlayerManager.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/AnimParams.h"
#include "words/Operations.h"

namespace mobrix {

namespace {

// The boss figure's controller, on the boss object or inside its model.
Animator* BossAnimator(const BiggbossManger& boss) {
    return boss.gameObject()->GetComponentInChildren<Animator>();
}

}  // namespace

void BiggbossManger::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
}

void BiggbossManger::Start() {
    if (BossCounterTxt) BossCounterTxt->SetText(std::to_string(BossCount));
}

void BiggbossManger::SetScale() {
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    if (!squad) return;
    // Counted now: members destroyed this frame are still children (LateCheck waits for them).
    size = squad->gameObject()->childCount();
    // The label is a child too, so ten members give a size of 11 and a scale of 5.5. The value is
    // stored unbounded; only the tween below gets the bounded one.
    scaleMainObj = 0.5f * static_cast<float>(size);
    // The finish merge has begun once it has counted the squad (see the header).
    if (squad->clildCount == 0) return;
    // Growth starts from 5 whatever scale the object had, so a repeated call starts it over.
    transform()->SetLocalScale(Vec3(5));
    Tweens(world()).Scale(transform(), Shown(scaleMainObj), growTime).SetEase(Ease::InOutSine);
}

float BiggbossManger::Shown(float reckoned) const {
    // std::clamp needs a lower bound no higher than the upper one. With smallest 5 and largest 3,
    // the upper bound becomes 5 and the result is 5.
    return std::clamp(reckoned, smallest, std::max(smallest, largest));
}

void BiggbossManger::StartAttact() {
    if (Animator* anim = BossAnimator(*this)) anim->SetTrigger(AnimParams::Fight);
}

void BiggbossManger::Death() {
    Log("Boss");
    if (Animator* anim = BossAnimator(*this)) anim->SetTrigger(AnimParams::Death);
}

void BiggbossManger::Win() {
    // It dances in silence: the squad's death, in the same frame, is the loss's one sound.
    if (Animator* anim = BossAnimator(*this)) anim->SetTrigger(AnimParams::Dance);
}

void BiggbossManger::Describe(TypeBuilder<BiggbossManger>& t) {
    t.Field("strength", &BiggbossManger::strength)
        .Field("scaleMainObj", &BiggbossManger::scaleMainObj)
        .Field("BossCounterTxt", &BiggbossManger::BossCounterTxt)
        .Field("BossCount", &BiggbossManger::BossCount)
        .Field("size", &BiggbossManger::size)
        .Field("smallest", &BiggbossManger::smallest)
        .Field("largest", &BiggbossManger::largest)
        .Field("growTime", &BiggbossManger::growTime);
    t.Operation(Operations::SetScale, &BiggbossManger::SetScale)
        .Operation("LateCheck", &BiggbossManger::LateCheck)
        .Operation("StartAttact", &BiggbossManger::StartAttact)
        .Operation("Death", &BiggbossManger::Death)
        .Operation("Win", &BiggbossManger::Win);
}

}  // namespace mobrix
