// GoogleAdMobController: the game's one ad component. It starts the ad service on its first frame,
// fetches and shows a rewarded video whenever a screen asks for one, and hands the reward to the
// screen that asked, chosen by rewardType. It survives every scene load.
//
//     GoogleAdMobController::instance->rewardType = "SkipReward";
//     GoogleAdMobController::instance->ShowRewardedAd();
//     // ... the video plays; watched to the end, 0.5 s later: UIManager::instance->SkipLevelAfterAd()
//
// Routing, first match: "SkipReward" -> UIManager::SkipLevelAfterAd, "Claim5xreward" ->
// Reward5X::ClaimAfterAd, "SplChar" -> char_reward's CharRewardAfterAd, "XtraCoins" -> newSlelect's
// CoinAnim, "giftBox" -> giftBoxad's GotCoinReward. A routed reward sets rewardType to "none"; one
// whose receiver is absent is dropped and leaves rewardType as it was.
//
// The three screens whose classes come later reach the routing through the receiver slots below:
// each sets its slot to itself when it is created (char_reward::Awake: char_rewardInstance = this),
// and a slot whose component is gone counts as absent, as a singleton of an unloaded scene does.
//
// Unit ids, the test device and the keyword come from the settings (World::settings); the ad
// service is the world's (platform/Ads.h). No ad is ever shown that the player did not ask for:
// ShowInterstitialAd and ShowSplashAd go straight on.
//
// A request that ends without a reward (no fill, a load or show error, a video closed early)
// hides the busy indicator again, so the asking screen is never left waiting behind it.
#pragma once

#include <string>

#include "platform/Ads.h"
#include "platform/Component.h"
#include "platform/SceneEvent.h"
#include "platform/UI.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class GoogleAdMobController : public Component {
public:
    static inline Ref<GoogleAdMobController> instance;
    // The receivers of "SplChar", "XtraCoins" and "giftBox", set by those screens (see above).
    static inline Ref<Component> char_rewardInstance;
    static inline Ref<Component> newSlelectInstance;
    static inline Ref<Component> giftBoxadInstance;

    AdHandle rewardedAd;
    AdHandle rewardedInterstitialAd;
    float deltaTime = 0;
    SceneEvent OnAdOpeningEvent;
    SceneEvent OnAdClosedEvent;
    bool showFpsMeter = true;
    Ref<Text> fpsMeter;
    // Unset until a screen asks: it matches no reward type.
    std::string rewardType;

    void Awake() override;
    void Start() override;
    void Update() override;

    void ShowRewardedAd();
    void RewardAfterWatchAd();
    // Continues the win panel's flow at once (no interstitial is ever shown).
    void ShowInterstitialAd();
    // Loads the saved level (no splash ad is ever shown).
    void ShowSplashAd();
    void RequestAndLoadRewardedInterstitialAd();
    void ShowRewardedInterstitialAd();
    void OpenAdInspector();
    void LoadUmpScene();
    void PrintStatus(const std::string& message);

    // "60 fps" for a frame time of 1/60 s: whole frames per second, rounded.
    static std::string FpsText(float frameSeconds);

    static void Describe(TypeBuilder<GoogleAdMobController>& t);

private:
    void HandleInitCompleteAction();
    void OnAppStateChanged(AppState state);
    AdRequest CreateAdRequest() const;
    void HandleRewardedLoad(AdHandle ad, const AdError* error);
    void HandleRewardedInterstitialLoad(AdHandle ad, const AdError* error);
    Routine ShowEarly();
    Routine ShowLate(float wait);
    void ShowWithReward(AdHandle ad);
    void HandleUserEarnedReward();
};

}  // namespace mobrix
