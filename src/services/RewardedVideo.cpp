/*
 * Carries a reward request from the asking screen to its receiver through static sinks that other
 * components connect. Request stores the reward's name in the connected string and, after a wait,
 * asks for the video; Route later matches that string against the same names, so the latest name
 * written decides who is called.
 */
#include "services/RewardedVideo.h"

#include "platform/Device.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace mobrix {

namespace {

// A world without a Device counts as offline.
bool NetworkReachable(const World& world) {
    const Device* device = world.GetSystem<Device>();
    return device && device->NetworkReachable();
}

// Does nothing when no component is connected or its panel reference is null.
void Show(const Sink<Ref<GameObject>()>& panel, bool visible) {
    if (!panel) return;
    if (const Ref<GameObject> object = panel()) object->SetActive(visible);
}

}  // namespace

const char* RewardTypeName(RewardType type) {
    switch (type) {
        case RewardType::SkipReward:
            return "SkipReward";
        case RewardType::Claim5xreward:
            return "Claim5xreward";
        case RewardType::SplChar:
            return "SplChar";
        case RewardType::XtraCoins:
            return "XtraCoins";
        case RewardType::giftBox:
            return "giftBox";
    }
    // Reached only by a value outside the enum; the text matches no type in Route.
    return "none";
}

Routine RewardedVideo::Request(World& world, RewardType type) {
    if (rewardType_) rewardType_() = RewardTypeName(type);
    if (NetworkReachable(world)) {
        ShowBusy(true);
        co_await WaitForSeconds(1.4f);
        if (showVideo_) {
            showVideo_();
        } else {
            ShowBusy(false);  // no one to ask: do not leave the screen busy
        }
    } else {
        ShowBusy(false);
        ShowNoNetwork(true);
        co_await WaitForSeconds(1);
        ShowNoNetwork(false);
    }
}

Routine RewardedVideo::HideNoNetworkLater() {
    co_await WaitForSeconds(1);
    ShowNoNetwork(false);
}

void RewardedVideo::ShowBusy(bool visible) {
    Show(busy_, visible);
}

void RewardedVideo::ShowNoNetwork(bool visible) {
    Show(noNetwork_, visible);
}

void RewardedVideo::Route(std::string& rewardType) {
    for (const RewardType type : kRewardTypes) {
        if (rewardType != RewardTypeName(type)) continue;
        const Sink<void()>& receiver = receivers_[static_cast<size_t>(type)];
        if (!receiver) return;
        // Reset before the call, so a name the receiver writes for a new request is not
        // overwritten.
        rewardType = "none";
        receiver();
        return;
    }
}

}  // namespace mobrix
