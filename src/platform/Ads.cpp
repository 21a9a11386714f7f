/*
 * Simulates a network for full-screen video ads inside the world, with no real ads behind it: the
 * outcome follows from the mode, the unit id and the device's network. A request waits in
 * `pending_` until its latency has passed, becomes an ad record with a handle, and is then shown
 * once through `showing_` and `panel_`, which carry it from opening to closing. Run drives all of
 * this once a frame, and callbacks are made from there, not from inside the call that asked for
 * them. A caller loads first, sets handlers on the ad's events, then shows it. Time is unscaled,
 * so ads load and play over a paused game.
 */
#include "platform/Ads.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/Device.h"
#include "platform/EventRecorder.h"
#include "platform/Journal.h"
#include "platform/Time.h"

namespace mobrix {

namespace {

// Both directions of the name lookup read this table, so a mode added here can be parsed and
// printed alike.
constexpr std::pair<AdsMode, std::string_view> kModeNames[] = {
    {AdsMode::Fill, "fill"},
    {AdsMode::NoFill, "nofill"},
    {AdsMode::LoadError, "load-error"},
    {AdsMode::ShowError, "show-error"},
    {AdsMode::CloseEarly, "close-early"},
    {AdsMode::Slow, "slow"},
};

// What the simulated network says when it will not serve; worded as an ad network words them.
constexpr const char* kNoNetwork = "Network error: no connection to the ad server.";
constexpr const char* kServerError = "Internal error: the ad server answered with an error.";
constexpr const char* kNoUnitId = "Invalid request: no ad unit id.";
constexpr const char* kBadUnitId = "Invalid request: malformed ad unit id.";
constexpr const char* kCannotPlay = "The video could not be played.";
constexpr const char* kAlreadyShown = "The ad has already been shown.";
constexpr const char* kDestroyed = "The ad has been destroyed.";
constexpr const char* kAnotherShowing = "Another full-screen ad is already showing.";
constexpr const char* kNoInspector = "The ad inspector is unavailable: there is no ad network to inspect.";

// The same reward for every video watched to its end, whatever unit id or format was loaded.
const Reward kReward{"coins", 10};

// Frame times summed in floats drift by more than the clock's own slack over a video's length.
constexpr float kPlayEpsilon = 1e-4f;

bool Digits(std::string_view s, size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The match is exact and case-sensitive: "slow" gives Slow, while "Slow" or an empty name gives
// nullopt.
std::optional<AdsMode> ParseAdsMode(std::string_view name) {
    for (const auto& [mode, n] : kModeNames) {
        if (n == name) return mode;
    }
    return std::nullopt;
}

std::string_view AdsModeName(AdsMode mode) {
    for (const auto& [m, n] : kModeNames) {
        if (m == mode) return n;
    }
    // Reached only by a value outside the table.
    return "fill";
}

std::string_view AppStateName(AppState state) {
    return state == AppState::Foreground ? "Foreground" : "Background";
}

// Rounds up, so a countdown shows 1 until the video is over. The epsilon absorbs summing drift:
// with a 5 s video and 0.99996 s played, 5 - 0.99996 - 0.0001 = 3.99994 gives 4, where the bare
// difference would still give 5. The max keeps the end at 0.
int AdPanel::SecondsLeft() const {
    return std::max(0, static_cast<int>(std::ceil(videoSeconds - played - kPlayEpsilon)));
}

// A video of no length counts as complete, which also avoids dividing by zero.
float AdPanel::Progress() const {
    return videoSeconds > 0 ? std::clamp(played / videoSeconds, 0.0f, 1.0f) : 1.0f;
}

AdsService::AdsService(World& world) : world_(world) {}

// Returns the world's service, creating it on first use. The stage is added only along with the
// service: a second one would call Run twice a frame and count play time double.
AdsService& AdsService::Install(World& world) {
    if (auto* existing = world.GetSystem<AdsService>()) return *existing;
    AdsService& ads = world.AddSystem(std::make_unique<AdsService>(world));
    world.AddStage(Stage::BeforeUpdate, [&ads](World& w) { ads.Run(w); });
    return ads;
}

AdsService& Ads(World& world) {
    return AdsService::Install(world);
}

// Accepts the prefix, exactly 16 digits, a slash and exactly 10 digits. A second slash fails too,
// since it lands in the part that must be all digits.
bool AdsService::IsAdUnitId(std::string_view id) {
    constexpr std::string_view kPrefix = "ca-app-pub-";
    if (!id.starts_with(kPrefix)) return false;
    id.remove_prefix(kPrefix.size());
    const size_t slash = id.find('/');
    return slash != std::string_view::npos && Digits(id.substr(0, slash), 16) &&
           Digits(id.substr(slash + 1), 10);
}

// ---- the SDK ------------------------------------------------------------------------------

void AdsService::SetiOSAppPauseOnBackground(bool pause) {
    Called(std::string("pause on background: ") + (pause ? "true" : "false"));
    pauseOnBackground_ = pause;
}

void AdsService::SetRequestConfiguration(RequestConfiguration config) {
    std::string line = "request configuration: child-directed ";
    line += config.tagForChildDirectedTreatment == TagForChildDirectedTreatment::Unspecified ? "unspecified"
            : config.tagForChildDirectedTreatment == TagForChildDirectedTreatment::True      ? "true"
                                                                                             : "false";
    line += ", test devices";
    for (const std::string& id : config.testDeviceIds)
        line += " " + id;
    Called(line);
    requestConfiguration_ = std::move(config);
}

void AdsService::Initialize(std::function<void()> onComplete) {
    Called("initialize");
    if (onComplete) Later(std::move(onComplete));
}

void AdsService::SubscribeAppStateChanged(std::function<void(AppState)> listener) {
    Called("subscribe app state");
    if (listener) appStateListeners_.push_back(std::move(listener));
}

void AdsService::RunOnMainThread(std::function<void()> action) {
    Called("run on main thread");
    if (action) Later(std::move(action));
}

void AdsService::Load(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                      AdLoadCallback done) {
    std::string line = std::string("load ") +
                       (format == AdFormat::Rewarded ? "rewarded " : "rewarded interstitial ") +
                       (adUnitId.empty() ? "(no unit id)" : adUnitId) + ", keywords:";
    for (const std::string& k : request.keywords)
        line += " " + k;
    Called(line);
    loads_.push_back({format, adUnitId, request});
    KeepRecent(loads_);
    PendingLoad load;
    load.format = format;
    load.mode = mode_;
    load.done = std::move(done);
    // A world without a Device counts as connected. The checks run from the request's own faults
    // to the network's, and the first that applies is the error reported.
    const Device* device = world_.GetSystem<Device>();
    if (adUnitId.empty()) {
        load.error = AdError{kNoUnitId};
    } else if (!IsAdUnitId(adUnitId)) {
        load.error = AdError{kBadUnitId};
    } else if (device && !device->NetworkReachable()) {
        load.error = AdError{kNoNetwork};
    } else if (mode_ == AdsMode::LoadError) {
        load.error = AdError{kServerError};
    }
    // Mode and latency are fixed here, at the request; changing the mode later leaves this load
    // and its ad as they are. Errors wait out the latency too.
    const float latency = mode_ == AdsMode::Slow ? timing_.slowLoadSeconds : timing_.loadSeconds;
    load.due = world_.time.unscaledTime + latency;
    pending_.push_back(std::move(load));
}

// Looks only at this ad's own state, so it is true even while another ad is on screen and Show
// would refuse.
bool AdsService::CanShowAd(AdHandle ad) const {
    const Ad* a = Find(ad);
    return a && a->state == AdState::Ready;
}

void AdsService::Show(AdHandle handle, std::function<void(const Reward&)> onReward) {
    Called("show " + std::to_string(handle.id));
    Ad* ad = Find(handle);
    if (!ad) return;  // nothing was ever loaded under that handle: no one to tell
    // The ad's own state is tested before the screen: showing the ad that is already playing
    // reports kAlreadyShown, while a different ready ad gets kAnotherShowing, stays Ready and can
    // be shown later.
    if (ad->state == AdState::Destroyed) return Fail(handle.id, kDestroyed);
    if (ad->state != AdState::Ready) return Fail(handle.id, kAlreadyShown);
    if (showing_) return Fail(handle.id, kAnotherShowing);
    if (ad->mode == AdsMode::ShowError) {
        // The failed attempt uses the ad up; a second Show reports kAlreadyShown.
        ad->state = AdState::Used;
        return Fail(handle.id, kCannotPlay);
    }
    ad->state = AdState::Showing;
    showing_ = Showing{handle.id, std::move(onReward), world_.time.frameCount};
    panel_ = AdPanel{ad->format, timing_.videoSeconds};
}

void AdsService::Destroy(AdHandle handle) {
    Called("destroy " + std::to_string(handle.id));
    // An ad on screen plays on; one destroyed before it shows can never show.
    if (Ad* ad = Find(handle); ad && ad->state == AdState::Ready) ad->state = AdState::Destroyed;
}

// The pointer leads into the ad's record and holds until Deliver forgets that ad. Null for a
// handle that names no kept ad.
AdEvents* AdsService::Events(AdHandle ad) {
    Ad* a = Find(ad);
    return a ? &a->events : nullptr;
}

void AdsService::OpenAdInspector(std::function<void(const AdError*)> onDone) {
    Called("open ad inspector");
    if (!onDone) return;
    Later([onDone = std::move(onDone)] {
        // The error lives only for the length of the callback, so a receiver must copy what it
        // wants to keep.
        const AdError error{kNoInspector};
        onDone(&error);
    });
}

void AdsService::SetUserConsent(int adapter, bool consent) {
    Called("consent " + std::to_string(adapter) + ": " + (consent ? "true" : "false"));
}

void AdsService::SetConsentString(int adapter, std::string consent) {
    Called("consent string " + std::to_string(adapter) + ": " + consent);
}

void AdsService::SetCcpaOptedIn(int adapter, bool optedIn) {
    Called("CCPA " + std::to_string(adapter) + ": " + (optedIn ? "opted in" : "opted out"));
}

void AdsService::SetAppState(AppState state) {
    if (state == appState_) return;
    // Takes effect at once for playback, while listeners hear of it on a later frame. Each change
    // queues its own state, so two changes in one frame are both reported, in order.
    appState_ = state;
    Later([this, state] {
        // A listener may subscribe another; those hear the next change.
        const auto listeners = appStateListeners_;
        for (const auto& listen : listeners)
            listen(state);
    });
}

// ---- one frame ----------------------------------------------------------------------------

void AdsService::Run(World& world) {
    if (!queue_.empty()) {
        std::vector<std::function<void()>> now;
        std::erase_if(queue_, [&](Queued& q) {
            // Actions wait for a later frame than the one that queued them: queued in frame 7, run
            // in frame 8.
            if (q.frame >= world.time.frameCount) return false;
            now.push_back(std::move(q.action));
            return true;
        });
        // Run from a separate list because an action may call Later, which appends to `queue_`.
        for (auto& action : now)
            action();
    }
    if (!pending_.empty()) {
        // In the order requested; a callback that loads again waits at least a frame.
        std::vector<PendingLoad> due;
        const double t = world.time.unscaledTime + kTimeEpsilon;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due <= t) {
                // Moved out before any callback runs: a callback that calls Load appends to
                // `pending_` and would invalidate the iterator.
                due.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        for (PendingLoad& load : due)
            Deliver(std::move(load));
    }
    if (!showing_ || (showing_->opening && showing_->shownIn >= world.time.frameCount)) return;
    // Read before Open clears it, so the frame that opens the ad adds no play time.
    const bool opening = showing_->opening;
    if (opening) Open();
    if (showing_) TakePointer(world);
    // Checked again because the pointer may just have closed the ad. In the background the video
    // stands still, though the pointer is still taken.
    if (showing_ && !opening && appState_ == AppState::Foreground) Play(world.time.unscaledDeltaTime);
}

void AdsService::Deliver(PendingLoad load) {
    if (load.error) {
        if (load.done) load.done(AdHandle{}, &*load.error);
        return;
    }
    if (load.mode == AdsMode::NoFill) {
        // No fill is not an error: the caller gets a default handle and a null error, and must
        // tell the two apart.
        if (load.done) load.done(AdHandle{}, nullptr);
        return;
    }
    // A long session loads an ad after every video: the oldest that are done with (shown or
    // destroyed) are forgotten, beyond the last few a late call may still name.
    while (ads_.size() > kAdsKept &&
           (ads_.front().state == AdState::Used || ads_.front().state == AdState::Destroyed) &&
           !(showing_ && showing_->ad == firstAd_)) {
        // Only the front is dropped, so ids stay consecutive; an ad never shown or destroyed at
        // the front also keeps those behind it.
        ads_.pop_front();
        ++firstAd_;
    }
    ads_.push_back(Ad{load.format, load.mode, AdState::Ready, {}});
    // Ids run on from `firstAd_`: with `firstAd_` 5 and three ads held after the push, the new one
    // is 5 + 3 - 1 = 7, which Find maps back to index 2.
    const AdHandle handle{firstAd_ + static_cast<uint32_t>(ads_.size()) - 1};
    if (load.done) load.done(handle, nullptr);
}

void AdsService::Open() {
    showing_->opening = false;
    const uint32_t id = showing_->ad;
    // Each handler may touch the service; the ad's record stays put (a deque), and is looked up again.
    if (auto& e = (*Find(AdHandle{id})).events; e.OnAdFullScreenContentOpened)
        e.OnAdFullScreenContentOpened();
    if (auto& e = (*Find(AdHandle{id})).events; e.OnAdImpressionRecorded) e.OnAdImpressionRecorded();
    if (auto& e = (*Find(AdHandle{id})).events; e.OnAdPaid) e.OnAdPaid(AdValue{kPaidCurrency, kPaidValue});
}

void AdsService::Play(float dt) {
    if (panel_.finished) {
        showing_->afterEnd += dt;
    } else {
        panel_.played = std::min(panel_.played + dt, panel_.videoSeconds);
    }
    // Once shown, the close button stays.
    panel_.closeShown = panel_.closeShown || panel_.played + kPlayEpsilon >= timing_.closeAfterSeconds;
    if (!panel_.finished && panel_.played + kPlayEpsilon >= panel_.videoSeconds) {
        panel_.finished = true;
        panel_.closeShown = true;
        // Granted when the video ends, not when the ad closes; an ad closed earlier gives none.
        const auto reward = showing_->onReward;  // the callback may show another ad
        if (reward) reward(kReward);
        return;
    }
    // Closes as soon as the button appears, before the reward. If the button is due no sooner than
    // the video's end, the finish above comes first and the reward is given.
    if (!panel_.finished && panel_.closeShown && (*Find(AdHandle{showing_->ad})).mode == AdsMode::CloseEarly)
        return Close();
    // Stands in for a viewer who dismisses the finished ad; without it the ad waits for the
    // pointer.
    if (panel_.finished && simulatedViewer_ &&
        showing_->afterEnd + kPlayEpsilon >= timing_.dismissAfterSeconds)
        Close();
}

void AdsService::TakePointer(World& world) {
    const Pointer p = world.input;
    // The game sees no press or release while an ad is up, including the release that closes it;
    // only the position passes through.
    world.input = Pointer{false, false, false, p.position};
    const bool onClose = panel_.closeShown && kCloseRect.Contains(p.position);
    if (p.pressed) {
        // Closing takes a press and a release both on the button. A press elsewhere counts as a
        // click on the ad, and sliding onto the button afterwards does not close it.
        showing_->pressOnClose = onClose;
        if (!onClose) {
            if (auto& e = (*Find(AdHandle{showing_->ad})).events; e.OnAdClicked) e.OnAdClicked();
        }
    }
    if (p.released && showing_ && showing_->pressOnClose && onClose) Close();
}

void AdsService::Close() {
    const uint32_t id = showing_->ad;
    // Cleared before the handler runs, so that the handler can show the next ad without being
    // refused by kAnotherShowing.
    showing_.reset();
    (*Find(AdHandle{id})).state = AdState::Used;
    if (auto& e = (*Find(AdHandle{id})).events; e.OnAdFullScreenContentClosed)
        e.OnAdFullScreenContentClosed();
}

void AdsService::Fail(uint32_t id, std::string message) {
    // Reported on the next frame, as a real SDK does from its own thread.
    Later([this, id, message = std::move(message)] {
        // Looked up when the report is due: handlers set after Show in the same frame still hear
        // it, and an ad forgotten meanwhile is passed over.
        Ad* ad = Find(AdHandle{id});
        if (auto* e = ad ? &ad->events : nullptr; e && e->OnAdFullScreenContentFailed)
            e->OnAdFullScreenContentFailed(AdError{message});
    });
}

void AdsService::Called(std::string line) {
    // Recorded before the line is moved into `calls_`.
    EventRecorder::Record(world_, "ad", {{"call", line}});
    calls_.push_back(std::move(line));
    KeepRecent(calls_);
}

void AdsService::Later(std::function<void()> action) {
    queue_.push_back({world_.time.frameCount, std::move(action)});
}

AdsService::Ad* AdsService::Find(AdHandle ad) {
    // Ids below `firstAd_` belong to forgotten ads and give null, as do ids not handed out yet.
    return ad.id >= firstAd_ && ad.id - firstAd_ < ads_.size() ? &ads_[ad.id - firstAd_] : nullptr;
}

const AdsService::Ad* AdsService::Find(AdHandle ad) const {
    return ad.id >= firstAd_ && ad.id - firstAd_ < ads_.size() ? &ads_[ad.id - firstAd_] : nullptr;
}

}  // namespace mobrix
