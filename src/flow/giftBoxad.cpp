/*
 * Turns a tap on a gift box into a coin payout and, after the second payout, a move to the next
 * level. A free tap goes from OnClicktButton straight to Open; a later one asks for a rewarded
 * video first, and its reward handler GotCoinReward ends in the same Open. Open starts
 * CoinAnimation, which waits out the coin flight, saves the new balance and only then calls
 * SetChecks, where firstDone and Count advance. Box numbers run from 1 and table indices from 0,
 * so Open subtracts one and SetChecks adds it back.
 */
#include "flow/giftBoxad.h"

#include <string>

#include "flow/UIManager.h"
#include "gameplay/AudioManager.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Ease.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "services/RewardedVideo.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

void Show(GameObject* object, bool visible) {
    if (object) object->SetActive(visible);
}

// An index outside the table gives nullptr, just as an empty reference does, so callers need one
// null check for a table the level filled only in part.
GameObject* Entry(const std::vector<Ref<GameObject>>& table, int index) {
    return index >= 0 && index < static_cast<int>(table.size()) ? table[static_cast<size_t>(index)].get()
                                                                : nullptr;
}

}  // namespace

void giftBoxad::Awake() {
    if (instance && instance.get() != this) {
        // Only the extra component goes, not its object, and the return comes before Receive so
        // that the duplicate never registers for the reward.
        world().Destroy(this);
        return;
    }
    instance = this;
    RewardedVideo::Receive<&giftBoxad::GotCoinReward>(RewardType::giftBox, *this);
}

void giftBoxad::Start() {
    // The balance the boxes add to, before the first one pays.
    totalAmut = SavedKeys::ReadCoins(world());
    if (totalmoney) totalmoney->SetText(std::to_string(totalAmut));
    for (const Ref<GameObject>& group : coinParent) {
        if (!group) continue;
        group->SetActive(false);
        // The coins are hidden one by one as well as their group, because CoinAnimation shows the
        // group first and then releases its coins singly.
        for (GameObject* coin : group->children())
            coin->SetActive(false);
    }
}

void giftBoxad::OnClicktButton(int i) {
    if (i < 1 || i > 3) return;  // a button passing no box
    if (firstDone) {
        StartCoroutine(CoinAnimationOnAd(i));
        return;
    }
    Open(i);
}

void giftBoxad::Open(int box) {
    if (GameObject* child = gameObject()->GetChild(box)) {
        if (Animator* animator = child->GetComponent<Animator>()) animator->SetTrigger("open");
    }
    // Volume and pitch are left as the last cue set them: straight after a coin cue the opening
    // sound plays at 0.2 and 0.8.
    AudioManager::Cue(&AudioManager::giftboxopen, std::nullopt, std::nullopt, PlayMode::AsClip);
    StartCoroutine(CoinAnimation(box - 1));
}

Routine giftBoxad::CoinAnimation(int index) {
    co_await WaitForSeconds(0.5f);
    Ref<GameObject> group = Entry(coinParent, index);
    if (group) {
        group->SetActive(true);
        auto& tweens = Tweens(world());
        // The group is tested again on each pass because the wait below gives it time to be
        // destroyed. A missing group skips only the flight; the box still pays.
        for (size_t k = 0; group && k < static_cast<size_t>(group->childCount()); ++k) {
            Ref<GameObject> coin = group->GetChild(static_cast<int>(k));
            coin->SetActive(true);
            coin->SetLocalScale(Vec3(0, 0, 1));
            tweens.Scale(coin, Vec3(1), 0.1f);
            if (Ref<RectTransform> rect = coin->GetComponent<RectTransform>()) {
                const auto get = [](RectTransform& r) { return r.anchoredPosition; };
                const auto set = [](RectTransform& r, Vec2 p) { r.anchoredPosition = p; };
                tweens.AnchorPos(rect, get, set, Vec2(kBalanceX, kBalanceY), 0.6f).SetEase(Ease::InOutQuad);
            }
            // The shrink starts at 0.5 s and takes 0.1 s, so the coin vanishes just as its 0.6 s
            // flight ends.
            tweens.Scale(coin, Vec3(0, 0, 1), 0.1f).SetDelay(0.5f);
            AudioManager::Cue(&AudioManager::coin, 0.2f, 0.8f, PlayMode::Over);
            co_await WaitForSeconds(0.2f);
        }
    }
    // Lets the last coin land before the payout. With three coins the box pays about 0.5 + 3 x 0.2
    // + 0.6 = 1.7 s after Open.
    co_await WaitForSeconds(0.6f);
    Show(Entry(coinParent, index), false);
    // Adds to the saved balance, not to totalAmut, so overlapping payouts build on each other:
    // 1000 becomes 1500, then 2000.
    totalAmut = SavedKeys::AddCoins(SavedKeys::ReadCoins(world()), kBoxCoins);
    world().prefs().SetInt(SavedKeys::CoinNo, totalAmut);
    if (totalmoney) totalmoney->SetText(std::to_string(totalAmut));
    SetChecks(index);
}

void giftBoxad::SetChecks(int index) {
    GameObject* marks = Entry(iconAndTick, index);
    const auto tick = [&] {
        GameObject* t = marks ? marks->GetChild(2) : nullptr;
        if (!t) return;
        t->SetActive(true);
        Tweens(world()).Scale(Ref<GameObject>(t), Vec3(1), 1);
    };
    // Tested before it is set below, so only the first payout takes the else branch and puts the
    // video marker on the other boxes. A second box opened free in the meantime gets that marker
    // too, and loses it here when it pays.
    if (firstDone) {
        if (marks) {
            Show(marks->GetChild(0), false);
            Show(marks->GetChild(1), true);
        }
        tick();
    } else {
        if (marks) Show(marks->GetChild(1), true);
        tick();
        for (int other = 0; other < static_cast<int>(iconAndTick.size()); ++other) {
            GameObject* otherMarks = Entry(iconAndTick, other);
            if (other != index && otherMarks) Show(otherMarks->GetChild(0), true);
        }
    }
    firstDone = true;
    ++Count;
    if (continueCaption) {
        continueCaption->SetText(world().strings().Text("win.continue"));
        continueCaption->key = "win.continue";
    }
    if (GameObject* box = gameObject()->GetChild(index + 1)) {
        if (Button* button = box->GetComponent<Button>()) button->interactable = false;
    }
    // Count starts at 1, so it reaches 3 on the second payout. The test is for equality, so a
    // third payout, which makes it 4, does not start the exit again.
    if (Count == 3) StartCoroutine(giftboxnextlevel());
}

Routine giftBoxad::CoinAnimationOnAd(int i) {
    // Stored before the request, since GotCoinReward takes no argument and learns the box from
    // here.
    storeIndex = i;
    co_await RewardedVideo::Request(world(), RewardType::giftBox);
}

void giftBoxad::GotCoinReward() {
    // Still 0 until a video has been asked for, so a reward arriving before that opens nothing.
    if (storeIndex < 1 || storeIndex > 3) return;
    // The video is watched: the box is no longer one that needs it.
    if (GameObject* marks = Entry(iconAndTick, storeIndex - 1)) Show(marks->GetChild(0), false);
    Open(storeIndex);
}

Routine giftBoxad::giftboxnextlevel() {
    co_await WaitForSeconds(kLeaveAfter);
    if (UIManager::instance) UIManager::instance->NextLevel();
}

Routine giftBoxad::MakeNoNetFalse() {
    return RewardedVideo::HideNoNetworkLater();
}

void giftBoxad::Describe(TypeBuilder<giftBoxad>& t) {
    t.Field("firstDone", &giftBoxad::firstDone)
        .Field("iconAndTick", &giftBoxad::iconAndTick)
        .Field("coinParent", &giftBoxad::coinParent)
        .Field("totalAmut", &giftBoxad::totalAmut)
        .Field("totalmoney", &giftBoxad::totalmoney)
        .Field("continueCaption", &giftBoxad::continueCaption)
        .Field("storeIndex", &giftBoxad::storeIndex)
        .Field("Count", &giftBoxad::Count);
    t.Operation("OnClicktButton", &giftBoxad::OnClicktButton)
        .Operation("SetChecks", &giftBoxad::SetChecks)
        .Operation("GotCoinReward", &giftBoxad::GotCoinReward)
        .Operation("giftboxnextlevel", &giftBoxad::giftboxnextlevel)
        .Operation("MakeNoNetFalse", &giftBoxad::MakeNoNetFalse);
}

}  // namespace mobrix
