#include "services/GoogleAdMobController.h"

#include "flow/UIManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

void GoogleAdMobController::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(this);  // only this copy goes; whatever shares its object stays
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void GoogleAdMobController::ShowInterstitialAd() {
    if (UIManager::instance) UIManager::instance->NextLevelafterAd();
}

void GoogleAdMobController::ShowRewardedAd() {
    // There is no ad service to load from: the request ends as a load that brought no ad, so no
    // reward is ever routed, and the busy indicator goes away so the screen stays usable.
    Log("Requesting Rewarded ad.");
    Log("Rewarded ad failed to load.");
    if (UIManager::instance && UIManager::instance->loadingCircle)
        UIManager::instance->loadingCircle->SetActive(false);
}

void GoogleAdMobController::Describe(TypeBuilder<GoogleAdMobController>& t) {
    t.Field("rewardType", &GoogleAdMobController::rewardType);
    t.Operation("ShowInterstitialAd", &GoogleAdMobController::ShowInterstitialAd)
        .Operation("ShowRewardedAd", &GoogleAdMobController::ShowRewardedAd);
}

}  // namespace mobrix
