#include "services/GoogleAdMobController.h"

#include <cmath>
#include <cstdio>

#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/RewardedVideo.h"
#include "words/BuildIndices.h"
#include "words/Operations.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

using Self = Ref<GoogleAdMobController>;

// The paid event's line: "<what> (currency: USD, value: 12000", exactly so, without a closing
// parenthesis.
std::string PaidLine(const char* what, const AdValue& value) {
    return std::string(what) + " (currency: " + value.currencyCode +
           ", value: " + std::to_string(value.value);
}

// A reward amount as a decimal number: 10, 2.5.
std::string Decimal(double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", amount);
    return text;
}

// What a loaded ad's events log; the rewarded interstitial's lines keep their own spelling.
struct EventLines {
    const char* opening;
    const char* closed;
    const char* impression;
    const char* click;
    const char* failed;  // followed by the error's message
    const char* paid;    // the paid line's first part
};
constexpr EventLines kRewardedLines{"Rewarded ad opening.",
                                    "Rewarded ad closed.",
                                    "Rewarded ad recorded an impression.",
                                    "Rewarded ad recorded a click.",
                                    "Rewarded ad failed to show with error: ",
                                    "Rewarded ad received a paid event."};
constexpr EventLines kInterstitialLines{"Rewarded intersitial ad opening.",
                                        "Rewarded intersitial ad closed.",
                                        "Rewarded intersitial ad recorded an impression.",
                                        "Rewarded intersitial ad recorded a click.",
                                        "Rewarded intersitial ad failed to show with error: ",
                                        "Rewarded intersitial ad received a paid event."};

// Listens to a loaded ad's events: each logs its line; opened and closed raise the scene's
// notifications, and with `hidesBusy` closed and failed-to-show hide the busy indicator.
void Subscribe(const Self& self, AdHandle ad, const EventLines& lines, bool hidesBusy) {
    AdEvents* events = self ? Ads(self->world()).Events(ad) : nullptr;
    if (!events) return;
    events->OnAdFullScreenContentOpened = [self, &lines] {
        if (!self) return;
        self->PrintStatus(lines.opening);
        self->OnAdOpeningEvent.Invoke();
    };
    events->OnAdFullScreenContentClosed = [self, &lines, hidesBusy] {
        if (!self) return;
        self->PrintStatus(lines.closed);
        self->OnAdClosedEvent.Invoke();
        // After a watched video this is early by at most the half second its reward waits.
        if (hidesBusy) RewardedVideo::ShowBusy(false);
    };
    events->OnAdImpressionRecorded = [self, &lines] {
        if (self) self->PrintStatus(lines.impression);
    };
    events->OnAdClicked = [self, &lines] {
        if (self) self->PrintStatus(lines.click);
    };
    events->OnAdFullScreenContentFailed = [self, &lines, hidesBusy](const AdError& e) {
        if (!self) return;
        self->PrintStatus(lines.failed + e.GetMessage());
        if (hidesBusy) RewardedVideo::ShowBusy(false);
    };
    events->OnAdPaid = [self, &lines](const AdValue& value) {
        if (self) self->PrintStatus(PaidLine(lines.paid, value));
    };
}

}  // namespace

void GoogleAdMobController::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(this);  // only this copy goes; whatever shares its object stays
        return;
    }
    instance = this;
    RewardedVideo::FetchWith<&GoogleAdMobController::rewardType, &GoogleAdMobController::ShowRewardedAd>(
        *this);
    world().DontDestroyOnLoad(gameObject());
}

void GoogleAdMobController::Start() {
    AdsService& ads = Ads(world());
    const Settings& settings = world().settings();
    ads.SetiOSAppPauseOnBackground(true);

    std::vector<std::string> testDeviceIds{std::string(kSimulatorTestDeviceId)};
    if (settings.testDeviceId) testDeviceIds.push_back(*settings.testDeviceId);
    RequestConfiguration config;
    config.tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    config.testDeviceIds = std::move(testDeviceIds);
    ads.SetRequestConfiguration(std::move(config));

    const Self self(this);
    ads.Initialize([self] {
        if (self) self->HandleInitCompleteAction();
    });
    ads.SubscribeAppStateChanged([self](AppState state) {
        if (self) self->OnAppStateChanged(state);
    });

    ads.SetUserConsent(1, true);
    ads.SetUserConsent(2, true);
    ads.SetConsentString(3, "knEuypUujpdoz");
    ads.SetCcpaOptedIn(4, true);
    // Nothing is preloaded: a video is fetched only when the player asks for one.
}

void GoogleAdMobController::Update() {
    if (!showFpsMeter) return;
    if (fpsMeter) fpsMeter->gameObject()->SetActive(true);
    deltaTime += (time().unscaledDeltaTime - deltaTime) * 0.1f;
    if (fpsMeter) fpsMeter->SetText(FpsText(deltaTime));
}

std::string GoogleAdMobController::FpsText(float frameSeconds) {
    // A frame of no time (a zero step) has no rate to show.
    if (!(frameSeconds > 0)) return "0 fps";
    return std::to_string(std::llround(1.0 / static_cast<double>(frameSeconds))) + " fps";
}

void GoogleAdMobController::HandleInitCompleteAction() {
    PrintStatus("Initialization complete.");
}

void GoogleAdMobController::OnAppStateChanged(AppState state) {
    PrintStatus("App State is " + std::string(AppStateName(state)));
    // No app-open ad: there is nothing to show when the game comes back to the foreground.
    Ads(world()).RunOnMainThread([] {});
}

AdRequest GoogleAdMobController::CreateAdRequest() const {
    AdRequest request;
    if (const auto& keyword = world().settings().requestKeyword) request.keywords.push_back(*keyword);
    return request;
}

// ---- rewarded videos ----------------------------------------------------------------------

void GoogleAdMobController::ShowRewardedAd() {
    AdsService& ads = Ads(world());
    PrintStatus("Requesting Rewarded ad.");
    const Self self(this);
    ads.Load(AdFormat::Rewarded, world().settings().rewardedAdUnitId.value_or(""), CreateAdRequest(),
             [self](AdHandle ad, const AdError* error) {
                 if (self) self->HandleRewardedLoad(ad, error);
             });
    RewardedVideo::ShowBusy(true);
    // The fresh load may fail or take long: an earlier ad still waiting is shown in its place.
    if (rewardedAd && ads.CanShowAd(rewardedAd)) StartCoroutine(ShowLate(14.8f));
}

void GoogleAdMobController::HandleRewardedLoad(AdHandle ad, const AdError* error) {
    if (error) {
        PrintStatus("Rewarded ad failed to load with error: " + error->GetMessage());
        RewardedVideo::ShowBusy(false);
        return;
    }
    if (!ad) {
        PrintStatus("Rewarded ad failed to load.");
        RewardedVideo::ShowBusy(false);
        return;
    }
    PrintStatus("Rewarded ad loaded.");
    rewardedAd = ad;
    StartCoroutine(ShowEarly());

    // A video that ends without a reward (closed early, or not shown) must not leave the indicator.
    Subscribe(Self(this), ad, kRewardedLines, true);
}

Routine GoogleAdMobController::ShowEarly() {
    co_await WaitForSeconds(0.2f);
    // Whatever ad is newest now, without asking whether it can be shown.
    ShowWithReward(rewardedAd);
    PrintStatus("firstload rewad");
}

Routine GoogleAdMobController::ShowLate(float wait) {
    co_await WaitForSeconds(wait);
    AdsService& ads = Ads(world());
    if (ads.CanShowAd(rewardedAd)) {
        ShowWithReward(rewardedAd);
        PrintStatus("secondload rewad");
    } else {
        RewardedVideo::ShowBusy(false);
        ads.Destroy(rewardedAd);  // the field keeps the spent handle until the next load replaces it
    }
}

void GoogleAdMobController::ShowWithReward(AdHandle ad) {
    const Self self(this);
    Ads(world()).Show(ad, [self](const Reward&) {
        if (self) self->HandleUserEarnedReward();
    });
}

void GoogleAdMobController::HandleUserEarnedReward() {
    PrintStatus("Rewarded ad granted a reward: " + rewardType);
    Invoke(Operations::RewardAfterWatchAd, 0.5f);
}

void GoogleAdMobController::RewardAfterWatchAd() {
    world().time.timeScale = 1;
    RewardedVideo::ShowBusy(false);
    RewardedVideo::Route(rewardType);
}

// ---- the places where other ads could stand -----------------------------------------------

void GoogleAdMobController::ShowInterstitialAd() {
    if (afterInterstitial) afterInterstitial();
}

void GoogleAdMobController::ShowSplashAd() {
    world().LoadScene(SavedKeys::ReadLevelNo(world()));
}

// ---- rewarded interstitials, the inspector, the consent scene -----------------------------

void GoogleAdMobController::RequestAndLoadRewardedInterstitialAd() {
    PrintStatus("Requesting Rewarded Interstitial ad.");
    const Self self(this);
    Ads(world()).Load(AdFormat::RewardedInterstitial,
                      world().settings().rewardedInterstitialAdUnitId.value_or(""), CreateAdRequest(),
                      [self](AdHandle ad, const AdError* error) {
                          if (self) self->HandleRewardedInterstitialLoad(ad, error);
                      });
}

void GoogleAdMobController::HandleRewardedInterstitialLoad(AdHandle ad, const AdError* error) {
    if (error) {
        PrintStatus("Rewarded intersitial ad failed to load with error: " + error->GetMessage());
        return;
    }
    if (!ad) {
        PrintStatus("Rewarded intersitial ad failed to load.");
        return;
    }
    PrintStatus("Rewarded interstitial ad loaded.");
    rewardedInterstitialAd = ad;
    Subscribe(Self(this), ad, kInterstitialLines, false);
}

void GoogleAdMobController::ShowRewardedInterstitialAd() {
    if (!rewardedInterstitialAd) {
        PrintStatus("Rewarded Interstitial ad is not ready yet.");
        return;
    }
    const Self self(this);
    Ads(world()).Show(rewardedInterstitialAd, [self](const Reward& reward) {
        if (self) self->PrintStatus("Rewarded interstitial granded a reward: " + Decimal(reward.amount));
    });
}

void GoogleAdMobController::OpenAdInspector() {
    PrintStatus("Opening Ad inspector.");
    const Self self(this);
    Ads(world()).OpenAdInspector([self](const AdError* error) {
        if (!self) return;
        if (error) {
            self->PrintStatus("Ad inspector failed to open with error: " + error->GetMessage());
        } else {
            self->PrintStatus("Ad inspector opened successfully.");
        }
    });
}

void GoogleAdMobController::LoadUmpScene() {
    world().LoadScene("GoogleUmpScene");
}

void GoogleAdMobController::PrintStatus(const std::string& message) {
    Log(message);
}

void GoogleAdMobController::Describe(TypeBuilder<GoogleAdMobController>& t) {
    t.Field("OnAdOpeningEvent", &GoogleAdMobController::OnAdOpeningEvent)
        .Field("OnAdClosedEvent", &GoogleAdMobController::OnAdClosedEvent)
        .Field("showFpsMeter", &GoogleAdMobController::showFpsMeter)
        .Field("fpsMeter", &GoogleAdMobController::fpsMeter)
        .Field("rewardType", &GoogleAdMobController::rewardType);
    t.Operation("ShowRewardedAd", &GoogleAdMobController::ShowRewardedAd)
        .Operation(Operations::RewardAfterWatchAd, &GoogleAdMobController::RewardAfterWatchAd)
        .Operation("ShowInterstitialAd", &GoogleAdMobController::ShowInterstitialAd)
        .Operation("ShowSplashAd", &GoogleAdMobController::ShowSplashAd)
        .Operation("RequestAndLoadRewardedInterstitialAd",
                   &GoogleAdMobController::RequestAndLoadRewardedInterstitialAd)
        .Operation("ShowRewardedInterstitialAd", &GoogleAdMobController::ShowRewardedInterstitialAd)
        .Operation("OpenAdInspector", &GoogleAdMobController::OpenAdInspector)
        .Operation("LoadUmpScene", &GoogleAdMobController::LoadUmpScene);
}

}  // namespace mobrix
