// GoogleAdMobController: the rewarded-video controller. It survives every scene load.
//
// There is no ad service here: the controller asks the world's ad simulator and routes a watched
// video's reward by rewardType to the screen that asked.
//
//     GoogleAdMobController::instance->rewardType = "SkipReward";
//     GoogleAdMobController::instance->ShowRewardedAd();
#pragma once

#include <string>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class GoogleAdMobController : public Component {
public:
    static inline Ref<GoogleAdMobController> instance;

    std::string rewardType = "none";

    void Awake() override;

    // Continues the win panel's flow at once (no interstitial is ever shown).
    void ShowInterstitialAd();
    void ShowRewardedAd();

    static void Describe(TypeBuilder<GoogleAdMobController>& t);
};

}  // namespace mobrix
