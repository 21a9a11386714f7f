// GoogleAdMobController: the game's one ad component. It starts the ad service on its first frame,
// fetches and shows a rewarded video whenever a screen asks for one, and hands the watched video's
// reward to RewardedVideo, which routes it by rewardType to the screen that asked. It survives
// every scene load.
//
//     co_await RewardedVideo::Request(world(), RewardType::SkipReward);   // a screen asks
//     // ... sets rewardType, and 1.4 s later calls ShowRewardedAd(); watched to the end, 0.5 s
//     // later: RewardAfterWatchAd() -> RewardedVideo::Route -> UIManager::SkipLevelAfterAd()
//
// The routing table, its order and its receivers are RewardedVideo's (RewardedVideo.h); the busy
// indicator shown while a video is fetched is the one RewardedVideo holds.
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
#include "platform/Sink.h"
#include "platform/UI.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class GoogleAdMobController : public Component {
public:
    static inline Ref<GoogleAdMobController> instance;
    // Where the level flow goes on when it reaches the place of an interstitial (no ad is shown):
    // the level screen connects its NextLevelafterAd on Awake.
    static inline Sink<void()> afterInterstitial;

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
