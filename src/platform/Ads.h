// Ads: the mobile-ads service as the game calls it, and the one ad network the game has: a
// simulated one inside the game. No real ad network is reachable from here and the game must
// never depend on one, so this service loads, shows and reports the way a real SDK does, with
// answers chosen by its mode, so every path the game takes around a video can be played.
//
//     AdsService& ads = Ads(world);                       // installed with the engine systems
//     ads.SetMode(AdsMode::NoFill);                       // the runner's --ads, or the setting "ads"
//     ads.Initialize([] { ... });                         // answered on the next frame
//     ads.Load(AdFormat::Rewarded, unitId, AdRequest{{"runner"}},
//              [](AdHandle ad, const AdError* error) { ... });
//     if (ads.CanShowAd(ad)) ads.Show(ad, [](const Reward& r) { ... });
//     ads.Events(ad)->OnAdFullScreenContentClosed = [] { ... };
//     ads.SetAppState(AppState::Background);              // the front end: focus / page hidden
//     if (const AdPanel* p = ads.panel()) draw(*p);       // the renderer: the video on screen
//
// Contract, as the game relies on it:
// - Every answer comes later, on the game's own thread, inside a frame (the service's stage runs
//   before the UI's taps): a load after its latency, Initialize's and the inspector's answer and
//   whatever RunOnMainThread was given on the next frame, an app-state change on the frame after
//   the front end reported it.
// - A load answers once: with an ad, with no ad and no error (no fill), or with an error (load
//   error, no network, a missing or malformed unit id). The mode in force when the load starts
//   decides it, and how the ad then behaves when it is shown.
// - Show: the ad opens on the next frame and raises, in this order, opened, impression recorded
//   and paid. The video then plays on the world's unscaled clock (a paused game does not hold
//   it; a game in the background does). When it has played to the end the reward callback runs
//   once; closing it is a second step (the viewer dismisses it), which raises closed. A video
//   closed before its end raises only closed: no reward. An ad that cannot be shown (already
//   shown, destroyed, another ad on screen, or the show-error mode) raises failed-to-show instead.
//   An ad is shown at most once.
// - While an ad is on screen it takes the pointer: a tap on the close control (once it shows)
//   closes the video, a press elsewhere records a click, and the game sees no pointer at all.
// - Who closes it: the simulated viewer (the default, for headless runs and tests) watches to
//   the end and closes it dismissAfterSeconds later; with SetSimulatedViewer(false) (the window,
//   the browser) the player taps the close control. In close-early mode the video is closed the
//   moment the close control appears, whoever watches.
// - Request configuration, the pause-on-background option, the mediation consents and every
//   load request are recorded, not acted on, so tests can read what the game passed. The ad
//   inspector answers that it is unavailable.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UI.h"
#include "platform/World.h"

namespace mobrix {

// How the simulated network answers. fill: an ad after a short latency; nofill: no ad;
// load-error: an error; show-error: an ad that fails when shown; close-early: an ad whose
// viewer closes it as soon as it can; slow: an ad after a latency longer than the game waits.
enum class AdsMode : uint8_t { Fill, NoFill, LoadError, ShowError, CloseEarly, Slow };
// "fill", "nofill", "load-error", "show-error", "close-early", "slow"; nullopt for another name.
std::optional<AdsMode> ParseAdsMode(std::string_view name);
std::string_view AdsModeName(AdsMode mode);
inline constexpr std::string_view kAdsModeNames = "fill, nofill, load-error, show-error, close-early or slow";

enum class AppState : uint8_t { Foreground, Background };
std::string_view AppStateName(AppState state);  // "Foreground", "Background"

enum class AdFormat : uint8_t { Rewarded, RewardedInterstitial };

enum class TagForChildDirectedTreatment : uint8_t { Unspecified, False, True };

// The SDK's test-device marker for the simulator.
inline constexpr std::string_view kSimulatorTestDeviceId = "SIMULATOR";

struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    std::vector<std::string> testDeviceIds;
};

struct AdRequest {
    std::vector<std::string> keywords;
};

struct AdError {
    std::string message;
    const std::string& GetMessage() const { return message; }
};

// A paid event's value: the amount in millionths of the currency.
struct AdValue {
    std::string currencyCode;
    int64_t value = 0;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// The events of one loaded ad. The game sets the ones it listens to; one listener each.
struct AdEvents {
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void(const AdValue&)> OnAdPaid;
};

// A loaded ad as the SDK hands it out; a default handle is none. It stays valid (and keeps
// answering CanShowAd false) after the ad is shown or destroyed.
struct AdHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(AdHandle, AdHandle) = default;
};

// The load's answer: an ad, or none with an error, or none and no error (no fill).
using AdLoadCallback = std::function<void(AdHandle ad, const AdError* error)>;

// How long things take, in seconds of the world's unscaled clock.
struct AdsTiming {
    float loadSeconds = 1;          // every mode but slow
    float slowLoadSeconds = 20;     // slow: longer than the 14.8 s a second request waits
    float videoSeconds = 10;        // the video's length
    float closeAfterSeconds = 5;    // the close control appears
    float dismissAfterSeconds = 1;  // the simulated viewer closes a finished video
};

// The video on screen, for the renderer.
struct AdPanel {
    AdFormat format = AdFormat::Rewarded;
    float videoSeconds = 0;
    float played = 0;         // seconds watched so far
    bool closeShown = false;  // the close control is there and takes taps
    bool finished = false;    // watched to the end: the reward has been given

    // Whole seconds until the end, counting up (10, 9, ... 1, then 0 at the end).
    int SecondsLeft() const;
    float Progress() const;  // 0 .. 1
};

// What one Load asked for.
struct AdLoadRecord {
    AdFormat format = AdFormat::Rewarded;
    std::string adUnitId;
    AdRequest request;
};

class AdsService : public System {
public:
    // The close control, in canvas pixels (the top-right corner of the screen).
    static constexpr CanvasRect kCloseRect{{612, 24}, {696, 108}};
    static constexpr const char* kPaidCurrency = "USD";
    static constexpr int64_t kPaidValue = 12000;  // 0.012 USD per impression

    explicit AdsService(World& world);
    static AdsService& Install(World& world);

    // Whether `id` has the SDK's ad-unit-id form: ca-app-pub-<16 digits>/<10 digits>.
    static bool IsAdUnitId(std::string_view id);

    // ---- the SDK, as the game calls it ----
    void SetiOSAppPauseOnBackground(bool pause);
    void SetRequestConfiguration(RequestConfiguration config);
    void Initialize(std::function<void()> onComplete);
    // AppStateChanged: each listener hears every change of the app's state.
    void SubscribeAppStateChanged(std::function<void(AppState)> listener);
    // The main-thread executor: runs `action` on the next frame.
    void RunOnMainThread(std::function<void()> action);
    void Load(AdFormat format, const std::string& adUnitId, const AdRequest& request, AdLoadCallback done);
    bool CanShowAd(AdHandle ad) const;
    void Show(AdHandle ad, std::function<void(const Reward&)> onReward);
    void Destroy(AdHandle ad);
    // The ad's events, or nullptr for a handle this service never gave out.
    AdEvents* Events(AdHandle ad);
    // Answers with the reason it failed, or nullptr when it opened (it never opens here).
    void OpenAdInspector(std::function<void(const AdError*)> onDone);
    // Mediation consent, one adapter at a time.
    void SetUserConsent(int adapter, bool consent);
    void SetConsentString(int adapter, std::string consent);
    void SetCcpaOptedIn(int adapter, bool optedIn);

    // ---- what the front end tells it ----
    void SetAppState(AppState state);
    AppState appState() const { return appState_; }

    // ---- the simulation ----
    void SetMode(AdsMode mode) { mode_ = mode; }
    AdsMode mode() const { return mode_; }
    void SetSimulatedViewer(bool on) { simulatedViewer_ = on; }
    AdsTiming& timing() { return timing_; }

    // ---- what the renderer draws ----
    const AdPanel* panel() const { return showing_ && !showing_->opening ? &panel_ : nullptr; }

    // ---- what the game passed, for tests ----
    // Every call above, in order, one line each: "pause on background: true", "initialize",
    // "consent string 3: knEuypUujpdoz", "load rewarded ca-app-pub-...", "show 1", ... The run's
    // event trail (EventRecorder) gets each as {"kind": "ad", "call": "..."}.
    const std::vector<std::string>& calls() const { return calls_; }
    const std::optional<bool>& pauseOnBackground() const { return pauseOnBackground_; }
    const std::optional<RequestConfiguration>& requestConfiguration() const { return requestConfiguration_; }
    const std::vector<AdLoadRecord>& loads() const { return loads_; }

private:
    enum class AdState : uint8_t { Ready, Showing, Used, Destroyed };
    struct Ad {
        AdFormat format = AdFormat::Rewarded;
        AdsMode mode = AdsMode::Fill;  // the mode its load started in
        AdState state = AdState::Ready;
        AdEvents events;
    };
    struct PendingLoad {
        double due = 0;
        AdFormat format = AdFormat::Rewarded;
        AdsMode mode = AdsMode::Fill;
        std::optional<AdError> error;
        AdLoadCallback done;
    };
    struct Showing {
        uint32_t ad = 0;
        std::function<void(const Reward&)> onReward;
        uint64_t shownIn = 0;  // the frame Show was called in; it opens in a later one
        bool opening = true;
        bool pressOnClose = false;  // the press now held began on the close control
        float afterEnd = 0;         // seconds since the video ended
    };

    void Run(World& world);
    void Deliver(PendingLoad load);
    void Open();
    void Play(float dt);
    void TakePointer(World& world);
    void Close();
    void Fail(uint32_t ad, std::string message);
    Ad* Find(AdHandle ad);
    const Ad* Find(AdHandle ad) const;

    World& world_;
    AdsMode mode_ = AdsMode::Fill;
    bool simulatedViewer_ = true;
    AdsTiming timing_;
    AppState appState_ = AppState::Foreground;

    std::deque<Ad> ads_;    // id - firstAd_; a deque, so events handed out stay put as ads are added
    uint32_t firstAd_ = 1;  // the id of ads_.front()
    static constexpr size_t kAdsKept = 16;
    std::vector<PendingLoad> pending_;
    struct Queued {
        uint64_t frame;  // asked for in this frame; runs in a later one
        std::function<void()> action;
    };
    void Later(std::function<void()> action);
    // Keeps a call of the game's, for calls() and the event trail.
    void Called(std::string line);

    std::vector<Queued> queue_;  // in order
    std::vector<std::function<void(AppState)>> appStateListeners_;
    std::optional<Showing> showing_;
    AdPanel panel_;

    std::vector<std::string> calls_;
    std::optional<bool> pauseOnBackground_;
    std::optional<RequestConfiguration> requestConfiguration_;
    std::vector<AdLoadRecord> loads_;
};

// The world's ad service (installed with the engine systems).
AdsService& Ads(World& world);

}  // namespace mobrix
