// The end of a run for the squad controller: the losses (an emptied squad, a checkpoint too
// small, the boss), the restart button, the verdict at the boss and the win's payout.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/PlayerManager.h"
#include "platform/Animator.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/gameanalytics.h"
#include "words/AnimParams.h"
#include "words/Haptics.h"
#include "words/Operations.h"
#include "words/SavedKeys.h"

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
    AudioManager::Cue(&AudioManager::deathAudio, 2, 1, PlayMode::AsClip);
}

void PlayerManager::LoseAtCheckpoint() {
    Lose(LoseReason::CheckpointTooSmall);
    gameState = false;
    itsTimeToFight = false;
    StartCoroutine(RestartButton());
    for (int k = 1; k < Squad()->childCount(); ++k) {
        if (Animator* anim = MemberAnimator(k)) anim->SetTrigger(AnimParams::Less5);
    }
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

void PlayerManager::CheckWhoWIn() {
    Vibrate(world(), Haptics::kVerdict);
    BiggbossManger* boss = BiggbossManger::instance.get();
    const float bossStrength = boss ? boss->strength : 0.0f;
    if (strength > bossStrength) {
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

void PlayerManager::PlayerWin() {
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
    AudioManager::Cue(&AudioManager::deathAudio, 2, AudioManager::Keep, PlayMode::AsClip);
    StartCoroutine(RestartButton());
}

}  // namespace mobrix
