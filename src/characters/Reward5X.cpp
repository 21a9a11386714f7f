/*
 * Turns the angle of a swinging pointer into a reward multiplier and lets one watched video earn
 * it. Update samples the pointer each frame and keeps the last band found. Claim stops the
 * animator and starts ClaimIE, which requests the video; the grant returns separately, through the
 * handler registered in Awake. That handler sets multi, after which Spent() refuses further claims
 * and the next Update greys the button.
 */
#include "characters/Reward5X.h"

#include <cmath>
#include <string>

#include "gameplay/PlayerManager.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "services/Authentication.h"
#include "services/RewardedVideo.h"

namespace mobrix {

namespace {

struct Span {
    float low, high;
    int multiplier;
};
// Not mirror images: the 3-band is wider on the positive side.
constexpr Span kBands[] = {{53, 78, 2}, {18, 53, 3}, {-18, 18, 5}, {-47, -18, 3}, {-78, -47, 2}};

}  // namespace

void Reward5X::Awake() {
    // The early return also keeps a duplicate from registering as the reward's receiver.
    if (instance && instance.get() != this) {
        world().Destroy(this);  // the scene keeps one wheel; its object stays
        return;
    }
    instance = this;
    RewardedVideo::Receive<&Reward5X::ClaimAfterAd>(RewardType::Claim5xreward, *this);
}

void Reward5X::Start() {
    GameObject* swing = gameObject()->GetChild(0);
    rewardAnimation = swing ? swing->GetComponent<Animator>() : nullptr;
}

void Reward5X::Update() {
    // Comes before the pointer check so that a wheel without a pointer still has its button
    // greyed.
    if (Spent()) SpendButton();
    if (!pointer) return;
    if (const auto band = Band(PointerAngle())) {
        PointerStopedAt = *band;
        Log(std::to_string(*band));
    }
}

bool Reward5X::Spent() const {
    return multi || wentOn_;
}

void Reward5X::SpendButton() {
    if (!claimButton) return;
    // Update calls this every frame once the claim is spent; testing interactable makes the
    // greying happen once.
    if (auto* button = claimButton->GetComponent<Button>(); button && button->interactable) {
        button->interactable = false;
        if (auto* image = claimButton->GetComponent<Image>()) image->color = Color{0.78f, 0.78f, 0.8f, 1};
    }
}

void Reward5X::Claim() {
    if (Spent() || claiming_) return;
    claiming_ = true;
    // Nothing in this class enables the animator again, so a retry claims the same stop.
    if (rewardAnimation) rewardAnimation->enabled = false;
    StartCoroutine(ClaimIE());
    if (Authentication::instance) Authentication::instance->FivexCoins();
}

Routine Reward5X::ClaimIE() {
    co_await WaitForSeconds(0.4f);
    co_await RewardedVideo::Request(world(), RewardType::Claim5xreward);
    // The video is on screen now, or there was none to show: a later press may try again.
    claiming_ = false;
}

Routine Reward5X::MakeNoNetFalse() {
    return RewardedVideo::HideNoNetworkLater();
}

void Reward5X::ClaimAfterAd() {
    multi = true;
    if (PlayerManager::PlayerManagerInstance) PlayerManager::PlayerManagerInstance->win = true;
    Log("PointerStopedAt   " + std::to_string(PointerStopedAt) + "   angle   " + FloatText(PointerAngle()));
}

float Reward5X::WrapAngle(float angle) {
    // For example, 340 becomes -20, which lies in the negative 3-band.
    const float a = std::fmod(angle, 360.0f);
    return a > 180 ? a - 360 : a;
}

std::optional<int> Reward5X::Band(float a) {
    for (const Span& band : kBands) {
        // Both ends are excluded, so exactly 18 matches neither the 3-band nor the 5-band.
        if (band.low < a && a < band.high) return band.multiplier;
    }
    return std::nullopt;
}

float Reward5X::PointerAngle() const {
    // The fallback 0 would read as the 5-band, which is why Update returns early without a
    // pointer.
    return pointer ? WrapAngle(pointer->eulerAngles().z) : 0;
}

void Reward5X::Describe(TypeBuilder<Reward5X>& t) {
    t.Field("pointer", &Reward5X::pointer)
        .Field("PointerStopedAt", &Reward5X::PointerStopedAt, 0, kMaxMultiplier)
        .Field("rewardAnimation", &Reward5X::rewardAnimation)
        .Field("multi", &Reward5X::multi)
        .Field("claimButton", &Reward5X::claimButton);
    t.Operation("Claim", &Reward5X::Claim)
        .Operation("ClaimIE", &Reward5X::ClaimIE)
        .Operation("MakeNoNetFalse", &Reward5X::MakeNoNetFalse)
        .Operation("ClaimAfterAd", &Reward5X::ClaimAfterAd);
}

}  // namespace mobrix
