// The squad controller at the finish: the members merge into the lead member, then the squad
// walks to the boss, where the two counters count down together and the verdict is scheduled.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "platform/Animator.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/AnimParams.h"
#include "words/Operations.h"

namespace mobrix {

namespace {

// Moves `from` toward `to` by at most `maxStep`, landing exactly on `to` when it is that close.
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    const Vec3 delta = to - from;
    const float distance = glm::length(delta);
    if (distance <= maxStep || distance == 0) return to;
    return from + delta / distance * maxStep;
}

}  // namespace

void PlayerManager::FinishLine() {
    StartCoroutine(MoveTogether(0.05f));
    // The boss has waited at its own size until now: it takes the squad's as the merge begins.
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->SetScale();
    gameState = false;
    if (rampsound) {
        Log("RAMOPP");
        rampsound->Stop();
    }
    if (AudioSource* ownAudio = OwnAudio()) ownAudio->Stop();
    SetRunning(false);
}

GameObject* PlayerManager::LabelAnchor(GameObject& lead) const {
    // A point of the figure's rig; a figure built without that rig keeps the label on itself.
    static constexpr std::array<int, 9> kPath{0, 2, 0, 0, 1, 0, 0, 0, 0};
    GameObject* at = &lead;
    for (int index : kPath) {
        at = at->GetChild(index);
        if (!at) return &lead;
    }
    return at;
}

void PlayerManager::KnockBack(BiggbossManger& boss) {
    // Each hit rocks the boss's figure back a little and lets it come again; its object (and so
    // everything the fight reads) stays where it stands.
    GameObject* body = boss.gameObject()->GetChild(0);
    if (!body) return;
    if (!bossBodyRest_) bossBodyRest_ = body->localPosition();
    if (!bossBodyTilt_) bossBodyTilt_ = body->localEulerAngles();
    auto& tweens = Tweens(world());
    Ref<GameObject> figure(body);
    const float leg = m_dropInterval * 0.45f;
    // The boss turns to face the squad, so its own -Z is away from it: a shove back that reads
    // from the fight camera, the figure leaning back with it, then it comes again.
    const Vec3 leanBack = *bossBodyTilt_ + Vec3(-14, 0, 0);
    tweens.Sequence()
        .Append(tweens.LocalMove(figure, *bossBodyRest_ + Vec3(0, 0, -0.4f), leg).SetEase(Ease::OutQuad))
        .Join(tweens.LocalRotate(figure, leanBack, leg).SetEase(Ease::OutQuad))
        .Append(tweens.LocalMove(figure, *bossBodyRest_, leg).SetEase(Ease::InQuad))
        .Join(tweens.LocalRotate(figure, *bossBodyTilt_, leg).SetEase(Ease::InQuad));
}

Routine PlayerManager::MoveTogether(float waitTime) {
    clildCount = Squad()->childCount();
    // The merged figure as the finish shows it (the boss's bounds); scaleMainObj keeps the count.
    const auto shown = [this](float reckoned) {
        const BiggbossManger* boss = BiggbossManger::instance.get();
        return boss ? boss->Shown(reckoned) : reckoned;
    };
    if (Squad()->childCount() == 2) {
        // A lone member merges with nobody, yet stands at the finish's size with its label on it.
        GameObject* lead = Squad()->GetChild(1);
        auto& tweens = Tweens(world());
        tweens.Scale(lead, shown(scaleMainObj), 0.1f);
        tweens.Scale(Squad()->GetChild(0), scaleLMainObj, 0.07f);
        tweens.Move(Squad()->GetChild(0),
                    lead->position() + (LabelAnchor(*lead)->position() - lead->position()) *
                                           (shown(scaleMainObj) / lead->localScale().y),
                    0.1f);
    }
    // Members merged at each step: one, or for a big squad as many as keep the merge to
    // kMergeSteps steps.
    const int perStep = std::max(1, (clildCount - 2 + kMergeSteps - 1) / kMergeSteps);
    for (int i = 2; i < Squad()->childCount(); i += perStep) {
        GameObject* squad = Squad();
        GameObject* lead = squad->GetChild(1);
        GameObject* label = squad->GetChild(0);
        auto& tweens = Tweens(world());
        std::vector<Ref<GameObject>> merging;
        for (int k = i; k < std::min(i + perStep, squad->childCount()); ++k) {
            merging.emplace_back(squad->GetChild(k));
            tweens.LocalMove(merging.back(), lead->localPosition(), 0.5f).SetEase(Ease::OutSine);
            scaleMainObj += 0.5f;
            scaleLMainObj += 0.04f;
        }
        AudioManager::Cue(&AudioManager::addingChar, 0.3f, 0.92f, PlayMode::Over);
        tweens.Scale(lead, shown(scaleMainObj), 0.1f);
        tweens.Scale(label, scaleLMainObj, 0.07f);
        tweens.Move(label, LabelAnchor(*lead)->position(), 0.1f);
        co_await WaitForSeconds(waitTime);
        // Deactivated, not destroyed: the child count (and the counter) keep the whole squad.
        for (const Ref<GameObject>& member : merging)
            if (member) member->SetActive(false);
    }
    // The squad's strength is the count it brings to the fight, the one its counter shows.
    strength = static_cast<float>(std::max(0, clildCount - 1));
    itsTimeToFight = true;
    if (AudioSource* ownAudio = OwnAudio()) {
        ownAudio->volume = 0.04f;
        ownAudio->pitch = 0.9f;
        ownAudio->Play();
    }
}

void PlayerManager::BossStep() {
    fightO = true;
    if (!fightPoint) return;
    GameObject* squad = Squad();
    const Vec3 here = squad->position();
    const Vec3 goal(fightPoint->position().x, here.y, fightPoint->position().z);
    squad->SetPosition(MoveTowards(here, goal, 5 * dt()));
    Animator* lead = MemberAnimator(1);
    if (lead) lead->SetBool(AnimParams::Run, true);

    const Vec3 offset = squad->position() - goal;
    if (glm::dot(offset, offset) >= 1e-10f) return;

    if (lead) lead->SetTrigger(AnimParams::Fight);
    if (once2) {
        once2 = false;
        if (AudioSource* ownAudio = OwnAudio()) {
            ownAudio->Stop();
            ownAudio->volume = 0.1f;
            ownAudio->pitch = 1.1f;
            if (AudioManager* sounds = AudioManager::instance.get()) ownAudio->clip = sounds->fighting;
            ownAudio->Play();
        }
    }

    BiggbossManger* boss = BiggbossManger::instance.get();
    if (!boss) return;
    // The squad's count is read first: counts that run out together are the boss's fight, since
    // the squad did not outlast it (the verdict reads them the same way).
    if (numberOfStickmans <= 0) {
        if (CounterTxt) CounterTxt->SetText("0");
        Log("LOST");
        itsTimeToFight = false;
    } else if (boss->BossCount <= 0) {
        if (boss->BossCounterTxt) boss->BossCounterTxt->SetText("0");
        Log("WIN");
        itsTimeToFight = false;
    } else if (time().time > m_timeToDrop) {
        m_timeToDrop = static_cast<float>(time().time) + m_dropInterval;
        boss->BossCount -= 1;
        numberOfStickmans -= 1;
        Log("i   " + std::to_string(numberOfStickmans) + "numberOfStickmans");
        if (boss->BossCounterTxt) boss->BossCounterTxt->SetText(std::to_string(boss->BossCount));
        if (CounterTxt) CounterTxt->SetText(std::to_string(numberOfStickmans));
        KnockBack(*boss);
    }

    if (fg == 0) {
        fg = 1;
        boss->StartAttact();
        Log("fg" + std::to_string(fg));
        Invoke(Operations::CheckWhoWIn, 3);
    }
}

}  // namespace mobrix
