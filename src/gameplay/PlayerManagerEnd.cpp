// The end of a run for the squad controller: the losses (an emptied squad, a checkpoint too
// small, the boss), the restart button, the verdict at the boss and the win's payout.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/GateManager.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/PlayerManager.h"
#include "platform/Animator.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/VirtualCamera.h"
#include "platform/World.h"
#include "services/gameanalytics.h"
#include "words/AnimParams.h"
#include "words/BuildIndices.h"
#include "words/Haptics.h"
#include "words/Operations.h"
#include "words/SavedKeys.h"
#include "words/Tags.h"

namespace mobrix {

const char* PlayerManager::LoseKey(LoseReason why) {
    switch (why) {
        case LoseReason::CheckpointTooSmall:
            return "lose.checkpointTooSmall";
        case LoseReason::BossStronger:
            return "lose.bossStronger";
        case LoseReason::SquadEmptied:
            break;
    }
    return "lose.squadEmptied";
}

void PlayerManager::Lose(LoseReason why) {
    if (!loseReason_) loseReason_ = why;
}

void PlayerManager::EmptySquadStep() {
    Lose(LoseReason::SquadEmptied);
    gameState = false;
    if (AudioSource* ownAudio = OwnAudio()) ownAudio->Stop();
    if (!restartStarted_) StartCoroutine(RestartButton());
    if (audiOnce) {
        audiOnce = false;
        Invoke(Operations::deathdelay, 0.2f);
    }
}

void PlayerManager::deathdelay() {
    LoseCue(1);
}

void PlayerManager::LoseCue(std::optional<float> pitch) {
    // One loss, one cue, whichever way the run was lost first.
    if (loseCuePlayed_) return;
    loseCuePlayed_ = true;
    AudioManager::Cue(&AudioManager::deathAudio, 2, pitch, PlayMode::AsClip);
}

void PlayerManager::LoseAtCheckpoint() {
    Lose(LoseReason::CheckpointTooSmall);
    gameState = false;
    itsTimeToFight = false;
    if (AudioSource* ownAudio = OwnAudio()) ownAudio->Stop();
    LoseCue(1);
    if (!restartStarted_) StartCoroutine(RestartButton());
    for (int k = 1; k < Squad()->childCount(); ++k) {
        if (Animator* anim = MemberAnimator(k)) anim->SetTrigger(AnimParams::Less5);
    }
}

namespace {

// What lies ahead of the squad on the track, as far as a small squad's hopes go.
struct RoadAhead {
    float squadZ = 0;
    std::optional<float> checkpoint;  // the nearest "less5" checkpoint ahead
    std::vector<float> growers;       // add and multiply gates not yet crossed, joiner groups
    bool joiners = false;             // joiner groups join in this scene
};

void Scan(const GameObject& object, RoadAhead& road) {
    if (!object.activeInHierarchy() || object.destroying()) return;
    const float z = object.position().z;
    if (z > road.squadZ) {
        if (object.tag == Tags::Less5 && (!road.checkpoint || z < *road.checkpoint)) road.checkpoint = z;
        if (object.tag == Tags::Gate) {
            const GateManager* gate = object.GetComponent<GateManager>();
            if (gate && gate->enabled && gate->mSign != 2 && !gate->RowCrossing()) road.growers.push_back(z);
        }
        if (object.tag == Tags::Adding && road.joiners) road.growers.push_back(z);
    }
    for (const GameObject* child : object.children())
        Scan(*child, road);
}

}  // namespace

bool PlayerManager::CheckpointOutOfReach() const {
    GameObject* squad = Squad();
    if (!road || squad->childCount() > 9 || squad->childCount() < 2) return false;
    RoadAhead ahead;
    ahead.squadZ = squad->position().z;
    ahead.joiners = world().activeSceneBuildIndex() >= BuildIndices::JoinersFrom;
    Scan(*road->gameObject(), ahead);
    if (!ahead.checkpoint) return false;
    return std::none_of(ahead.growers.begin(), ahead.growers.end(),
                        [&](float z) { return z < *ahead.checkpoint; });
}

void PlayerManager::RestartButtnFunc() {
    // A subtract gate as big as the squad.
    Lose(LoseReason::SquadEmptied);
    StartCoroutine(RestartButton());
}

Routine PlayerManager::RestartButton() {
    // Marked before the wait, whoever starts it: the empty-squad check must not add another.
    restartStarted_ = true;
    co_await WaitForSeconds(0.5f);
    if (LevelScreen::showLost)
        LevelScreen::showLost(LoseKey(loseReason_.value_or(LoseReason::SquadEmptied)), kCheckpointPass);
}

void PlayerManager::SettleFight() {
    BiggbossManger* boss = BiggbossManger::instance.get();
    if (!itsTimeToFight || !boss || numberOfStickmans <= 0 || boss->BossCount <= 0) return;
    // A long fight may outrun the verdict's 3 s: the rest of it is counted at once, so the counters
    // never go on falling under the panel the verdict shows.
    const int rest = std::min(numberOfStickmans, boss->BossCount);
    numberOfStickmans -= rest;
    boss->BossCount -= rest;
    if (CounterTxt) CounterTxt->SetText(std::to_string(numberOfStickmans));
    if (boss->BossCounterTxt) boss->BossCounterTxt->SetText(std::to_string(boss->BossCount));
    Log(numberOfStickmans <= 0 ? "LOST" : "WIN");
    itsTimeToFight = false;
}

void PlayerManager::CheckWhoWIn() {
    Vibrate(world(), Haptics::kVerdict);
    SettleFight();
    BiggbossManger* boss = BiggbossManger::instance.get();
    if (SquadOutlastsBoss()) {
        Log("Win" + FloatText(strength));
        PlayerWin();
        Log("PlayerWin");
        if (boss) boss->Death();
        if (gameanalytics* analytics = gameanalytics::Instance.get()) analytics->OnlevelComplete();
    } else {
        if (boss) boss->Win();
        Death();
        Log("LOOSE");
    }
}

bool PlayerManager::SquadOutlastsBoss() const {
    // Both counters fall by one at each exchange, so their difference is the fight's outcome from
    // the first exchange on, whether or not the countdown has reached zero by the verdict.
    const BiggbossManger* boss = BiggbossManger::instance.get();
    return numberOfStickmans > (boss ? boss->BossCount : 0);
}

void PlayerManager::WinFlourish() {
    Animator* lead = MemberAnimator(1);
    GameObject* at = lead ? lead->gameObject() : Squad();
    if (!at) return;
    // Confetti in the course's festive colours, from over the squad's head; each burst goes
    // once its lifetime is over.
    constexpr std::array<Color, 3> kConfetti = {Color{1.0f, 0.82f, 0.25f, 1}, Color{1.0f, 0.31f, 0.64f, 1},
                                                Color{0.3f, 0.85f, 0.45f, 1}};
    for (size_t i = 0; i < kConfetti.size(); ++i) {
        GameObject* burst = world().CreateObject("WinBurst");
        // At the merged figure's chest, a little toward the camera (which looks on from behind),
        // sized by the figure: the finish grows it many times over.
        const float k = std::max(1.0f, std::abs(at->lossyScale().y));
        burst->SetPosition(at->position() + k * Vec3(0, 0.6f + 0.08f * static_cast<float>(i), -0.15f));
        auto* particles = burst->AddComponent<ParticleSystem>();
        particles->count = 32;
        particles->lifetime = 1.4f;
        particles->speed = k * (0.3f + 0.08f * static_cast<float>(i));
        particles->color = kConfetti[i];
        particles->size = k * 0.035f;
        particles->Play();
    }
    // The live camera draws back a little and eases in again: a breath that shows the winners
    // with the whole scene (a push-in would crowd the figures and the counters against the bars).
    if (auto* brain = world().GetSystem<CameraBrain>(); brain && brain->live()) {
        Ref<VirtualCamera> cam(brain->live());
        const float fov = cam->fieldOfView;
        auto& tweens = Tweens(world());
        const auto get = [](VirtualCamera& c) { return c.fieldOfView; };
        const auto set = [](VirtualCamera& c, float v) { c.fieldOfView = v; };
        tweens.Sequence()
            .Append(tweens.To(cam, get, set, fov * 1.12f, 0.45f).SetEase(Ease::OutQuad))
            .Append(tweens.To(cam, get, set, fov, 0.9f).SetEase(Ease::InOutQuad));
    }
}

void PlayerManager::PlayerWin() {
    WinFlourish();
    if (Animator* lead = MemberAnimator(1)) lead->SetTrigger(AnimParams::Dance);
    if (AudioSource* ownAudio = OwnAudio()) ownAudio->Stop();
    StartCoroutine(winButton());
    AudioManager::Cue(&AudioManager::winAudio, AudioManager::Keep, AudioManager::Keep, PlayMode::AsClip);
}

Routine PlayerManager::winButton() {
    co_await WaitForSeconds(0.5f);
    PrefsStore& prefs = world().prefs();
    // Saturates instead of wrapping: a huge balance must not turn negative.
    const int32_t coins = SavedKeys::AddCoins(SavedKeys::ReadCoins(world()), totalCount);
    prefs.SetInt(SavedKeys::CoinNo, coins);
    if (LevelScreen::showWon) LevelScreen::showWon(coins);
    win = true;
}

void PlayerManager::Death() {
    Lose(LoseReason::BossStronger);
    if (Animator* lead = MemberAnimator(1)) lead->SetTrigger(AnimParams::Death);
    if (AudioSource* ownAudio = OwnAudio()) ownAudio->Stop();
    // The pitch stays as the last cue left it.
    LoseCue(AudioManager::Keep);
    StartCoroutine(RestartButton());
}

}  // namespace mobrix
