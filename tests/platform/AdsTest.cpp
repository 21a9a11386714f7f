// The simulated ad network: when and how a load answers in each mode, the order of a shown ad's
// events, who closes the video and what a tap on it does, the app going to the background, and
// the calls it records for the game's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/Device.h"
#include "platform/EngineComponents.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

// Steps a simulated ad service at 60 frames a second and checks what it answers and on which
// frame. A case builds an AdsWorld, picks a mode, lets LoadOne step until the load answers,
// attaches Listen, calls Show, then moves on with RunUntil and Tap. Callbacks append strings of
// frame number and event to one list, and At builds the expected strings, so order and timing are
// checked together. Answers come on a later frame than the call, so the world must be stepped
// before looking for them. Listen has to run before the frame after Show, or the opening events
// are missed.
constexpr float kDt = 1.0f / 60;
constexpr const char* kUnit = "ca-app-pub-1234567890123456/1234567890";
// Taken from the service's own rectangle, so the taps follow the close control if it is moved.
const Vec2 kOnClose = AdsService::kCloseRect.center();
const Vec2 kOnVideo{360, 640};

using Strings = std::vector<std::string>;

struct AdsWorld : TestWorld {
    AdsWorld() {
        InstallEngineSystems(world);
        // An unreachable device turns a load into a network error, so each world starts reachable;
        // the load test overrides this for its own cases.
        world.GetSystem<Device>()->ForceReachable(true);
    }
    // Rounding to the nearest frame lets the expected times be written with two decimals: 1.02 s
    // is 61.2 frames and gives frame 61, while 7.03 s is 421.8 and gives frame 422.
    AdsService& ads() { return Ads(world); }
    // Frame k ends at k / 60 s; `at` maps a moment in seconds to the frame it falls in.
    static int FrameAt(double seconds) { return static_cast<int>(std::lround(seconds * 60)); }
    int frame() const { return static_cast<int>(world.time.frameCount); }
    // Replaces the whole pointer on every frame, so a press lasts one frame unless it is passed
    // again. The flags are read after Step, so sawPointer records only input that the step left in
    // place; a tap taken by the video must be gone by then.
    void Frame(std::optional<Pointer> pointer = std::nullopt) {
        world.input = pointer.value_or(Pointer{});
        world.Step(kDt);
        sawPointer = sawPointer || world.input.pressed || world.input.released || world.input.held;
    }
    // Takes two frames, a press and then a release. After RunUntil(7) the world is at frame 420,
    // so the press falls in frame 421 and the release in frame 422.
    void Tap(Vec2 at) {
        Frame(Pointer{true, false, true, at});
        Frame(Pointer{false, true, false, at});
    }
    // Stops once the frame has been completed, and does nothing if that moment has already passed.
    void RunUntil(double seconds) {
        while (frame() < FrameAt(seconds))
            Frame();
    }

    // Loads one ad in the current mode and runs until it has answered.
    AdHandle LoadOne(const std::string& unit = kUnit) {
        // Optional because an answer may carry an empty handle: in the no-fill mode that still
        // sets got and ends the loop, whereas a plain handle could not tell it from no answer yet.
        std::optional<AdHandle> got;
        ads().Load(AdFormat::Rewarded, unit, AdRequest{{"runner"}}, [&](AdHandle ad, const AdError* e) {
            got = ad;
            if (e) error = e->GetMessage();
        });
        // The limit of 2000 frames is about 33 s, enough for the slow mode's 1200. Keep it above
        // the longest latency, because the callback writes to locals of this call.
        for (int i = 0; i < 2000 && !got; ++i)
            Frame();
        answeredAt = frame();
        return got.value_or(AdHandle{});
    }

    // Every event of `ad` as "<frame> <event>".
    void Listen(AdHandle ad) {
        // Events is dereferenced at once, so the handle must be one that loaded; the destroyed
        // case therefore listens before it calls Destroy.
        AdEvents& e = *ads().Events(ad);
        const auto note = [this](std::string what) {
            events.push_back(std::to_string(frame()) + " " + what);
        };
        // Copying note into each handler keeps it valid after Listen returns. The copies still
        // point at this AdsWorld, which has to outlive the handlers.
        e.OnAdFullScreenContentOpened = [=] { note("opened"); };
        e.OnAdImpressionRecorded = [=] { note("impression"); };
        e.OnAdPaid = [=](const AdValue& v) {
            note("paid " + v.currencyCode + " " + std::to_string(v.value));
        };
        e.OnAdClicked = [=] { note("click"); };
        e.OnAdFullScreenContentFailed = [=](const AdError& err) { note("failed: " + err.GetMessage()); };
        e.OnAdFullScreenContentClosed = [=] { note("closed"); };
    }
    void Show(AdHandle ad) {
        // The reward comes through the callback given to Show, not through the ad's events, yet
        // lands in the same list so its place among them can be checked.
        ads().Show(ad, [this](const Reward& r) {
            events.push_back(std::to_string(frame()) + " reward " + r.type + " " +
                             std::to_string(static_cast<int>(r.amount)));
        });
    }

    std::string error;
    int answeredAt = 0;
    Strings events;
    bool sawPointer = false;
};

// Builds the same text that the handlers record, so At(1.02, "opened") gives "61 opened".
std::string At(double seconds, const std::string& what) {
    return std::to_string(AdsWorld::FrameAt(seconds)) + " " + what;
}

// Each refusal waits out the same second as a filled load, so a caller never gets its answer
// inside Load. The show-error and close-early modes load normally and differ only once the ad is
// shown.
TEST(AdsTest, ALoadAnswersAfterItsLatencyAsTheModeAndTheRequestSay) {
    struct Case {
        const char* name;
        AdsMode mode;
        std::string unit;
        bool reachable;
        bool ad;
        std::string error;
        double seconds;
    };
    const Case cases[] = {
        {"fill", AdsMode::Fill, kUnit, true, true, "", 1},
        {"nofill: no ad and no error", AdsMode::NoFill, kUnit, true, false, "", 1},
        {"load-error", AdsMode::LoadError, kUnit, true, false,
         "Internal error: the ad server answered with an error.", 1},
        {"show-error loads", AdsMode::ShowError, kUnit, true, true, "", 1},
        {"close-early loads", AdsMode::CloseEarly, kUnit, true, true, "", 1},
        {"slow", AdsMode::Slow, kUnit, true, true, "", 20},
        {"no network", AdsMode::Fill, kUnit, false, false, "Network error: no connection to the ad server.",
         1},
        {"no unit id", AdsMode::Fill, "", true, false, "Invalid request: no ad unit id.", 1},
        {"malformed unit id", AdsMode::Fill, "ca-app-pub-123/456", true, false,
         "Invalid request: malformed ad unit id.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld s;
        s.ads().SetMode(c.mode);
        s.world.GetSystem<Device>()->ForceReachable(c.reachable);
        const AdHandle ad = s.LoadOne(c.unit);
        EXPECT_EQ(static_cast<bool>(ad), c.ad);
        EXPECT_EQ(s.error, c.error);
        // One second means exactly frame 60, and the slow mode exactly frame 1200; a frame either
        // way fails.
        EXPECT_EQ(s.answeredAt, AdsWorld::FrameAt(c.seconds));
        EXPECT_EQ(s.ads().CanShowAd(ad), c.ad);
    }
}

// The ad opens on frame 61, the first after Show. A full video runs 600 frames, so the reward
// falls on frame 661, and the simulated viewer closes it 60 frames later on frame 721. Close-early
// ends it after 300 frames, on frame 361, with no reward.
TEST(AdsTest, AVideoOpensPlaysAndEndsAsItsModeAndItsViewerSay) {
    struct Tap {
        double at;
        Vec2 where;
    };
    struct Case {
        const char* name;
        AdsMode mode;
        bool simulatedViewer;
        std::vector<Tap> taps;
        Strings after;  // the events after opened, impression and paid
    };
    const Strings watched{At(11.02, "reward coins 10"), At(12.02, "closed")};
    // The expected frames show that a click counts on the press and a close on the release: a tap
    // after 3 s clicks on frame 181, one after 13 s closes on frame 782. A click neither pauses
    // the video nor delays the reward.
    const Case cases[] = {
        {"watched to the end, the viewer closes it", AdsMode::Fill, true, {}, watched},
        {"close-early: closed when the close control shows",
         AdsMode::CloseEarly,
         true,
         {},
         {At(6.02, "closed")}},
        {"the player closes it at 7 s: no reward",
         AdsMode::Fill,
         false,
         {{7, kOnClose}},
         {At(7.03, "closed")}},
        {"before the close control shows, its corner is video; the player closes it after the end",
         AdsMode::Fill,
         false,
         {{3, kOnClose}, {13, kOnClose}},
         {At(3.02, "click"), At(11.02, "reward coins 10"), At(13.03, "closed")}},
        {"a tap on the video is a click",
         AdsMode::Fill,
         true,
         {{2, kOnVideo}},
         {At(2.02, "click"), watched[0], watched[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld s;
        s.ads().SetMode(c.mode);
        s.ads().SetSimulatedViewer(c.simulatedViewer);
        const AdHandle ad = s.LoadOne();  // at 1 s
        s.Listen(ad);
        s.Show(ad);
        EXPECT_FALSE(s.ads().CanShowAd(ad)) << "an ad shows once";
        EXPECT_EQ(s.ads().panel(), nullptr) << "it opens on the next frame";
        s.Frame();
        ASSERT_NE(s.ads().panel(), nullptr);
        EXPECT_EQ(s.ads().panel()->SecondsLeft(), 10);
        for (const Tap& tap : c.taps) {
            s.RunUntil(tap.at);
            s.Tap(tap.where);
        }
        // Runs well past the last expected event at 13.03 s, so an extra or repeated event would
        // show up in the comparison of the whole list.
        s.RunUntil(20);
        Strings expected{At(1.02, "opened"), At(1.02, "impression"), At(1.02, "paid USD 12000")};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(s.events, expected);
        EXPECT_EQ(s.ads().panel(), nullptr) << "closed";
        EXPECT_FALSE(s.sawPointer) << "the game never sees a tap meant for the video";
    }
}

// With the simulated viewer off and no taps, nothing closes the panel, so it can still be sampled
// 30 s after opening.
TEST(AdsTest, ThePanelCountsDownAndShowsTheCloseControlAfterFiveSeconds) {
    AdsWorld s;
    s.ads().SetSimulatedViewer(false);
    const AdHandle ad = s.LoadOne();
    s.Show(ad);
    s.Frame();  // opened at 1 s + one frame
    // Read after the opening frame, so the samples count from the moment the video starts, not
    // from the Show call one frame earlier.
    const double opened = s.world.time.unscaledTime;
    struct Sample {
        double after;
        int secondsLeft;
        bool closeShown;
        bool finished;
    };
    // Seconds left are rounded up: after 4.9 s there are 5.1 left and the panel says 6, after 9.5
    // s it still says 1. The close control is already there at exactly 5.0 s, and progress stays
    // at 1 past the end.
    for (const Sample& at :
         {Sample{0.5, 10, false, false}, Sample{4.9, 6, false, false}, Sample{5.0, 5, true, false},
          Sample{9.5, 1, true, false}, Sample{10.0, 0, true, true}, Sample{30, 0, true, true}}) {
        s.RunUntil(opened + at.after);
        SCOPED_TRACE(at.after);
        const AdPanel* p = s.ads().panel();
        ASSERT_NE(p, nullptr) << "the player has not closed it";
        EXPECT_EQ(p->SecondsLeft(), at.secondsLeft);
        EXPECT_EQ(p->closeShown, at.closeShown);
        EXPECT_EQ(p->finished, at.finished);
        EXPECT_NEAR(p->Progress(), std::min(at.after / 10, 1.0), 1e-3);
    }
}

TEST(AdsTest, AnAdThatCannotBeShownSaysWhyOnTheNextFrame) {
    struct Case {
        const char* name;
        AdsMode mode;
        bool destroyFirst;
        bool showTwice;
        std::string failure;
    };
    const Case cases[] = {
        {"show-error", AdsMode::ShowError, false, false, "The video could not be played."},
        {"destroyed", AdsMode::Fill, true, false, "The ad has been destroyed."},
        {"shown twice", AdsMode::Fill, false, true, "The ad has already been shown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld s;
        s.ads().SetMode(c.mode);
        const AdHandle ad = s.LoadOne();
        s.Listen(ad);
        if (c.destroyFirst) s.ads().Destroy(ad);
        // In the show-error mode the ad still claims it can be shown; the failure is known only
        // after Show.
        EXPECT_EQ(s.ads().CanShowAd(ad), !c.destroyFirst);
        s.Show(ad);
        if (c.showTwice) s.Show(ad);
        // Goes past the reward at 11.02 s, so the count below can tell that a refused second Show
        // leaves the first one playing to its reward.
        s.RunUntil(15);
        const std::string failed = At(1.02, "failed: " + c.failure);
        // For the ad shown twice, frame 61 holds both the failure and the opening, and the failure
        // must be reported first.
        EXPECT_EQ(s.events.front(), failed);
        EXPECT_EQ(std::count_if(s.events.begin(), s.events.end(),
                                [](const std::string& e) { return e.find("reward") != std::string::npos; }),
                  c.showTwice ? 1 : 0);
    }

    // One ad on screen keeps every other off it.
    AdsWorld s;
    const AdHandle first = s.LoadOne();
    // Starts only after the first load has answered, so this part runs later than the others and
    // takes its expected frame from frame() instead of a fixed time.
    const AdHandle second = s.LoadOne();
    s.Listen(second);
    s.Show(first);
    s.Show(second);
    s.Frame();
    EXPECT_EQ(s.events,
              Strings{std::to_string(s.frame()) + " failed: Another full-screen ad is already showing."});
    EXPECT_TRUE(s.ads().CanShowAd(second)) << "it was never shown, so it still can be";
}

// Both directions are checked to the frame: no background frame adds to the played time, and all
// 60 frames after the return do. One frame is about 0.017 s, far more than the tolerances allow.
TEST(AdsTest, TheBackgroundHoldsTheVideoAndEachChangeIsHeardOnce) {
    AdsWorld s;
    Strings heard;
    s.ads().SubscribeAppStateChanged(
        [&](AppState state) { heard.push_back(std::string(AppStateName(state))); });
    const AdHandle ad = s.LoadOne();
    s.Show(ad);
    s.Frame();
    s.RunUntil(3);
    // Kept as a number, because the panel's own value moves on with the video.
    const float played = s.ads().panel()->played;
    s.ads().SetAppState(AppState::Background);
    s.ads().SetAppState(AppState::Background);  // no change, nothing to tell
    EXPECT_TRUE(heard.empty()) << "told on the next frame";
    s.RunUntil(8);
    EXPECT_EQ(heard, Strings{"Background"});
    EXPECT_NEAR(s.ads().panel()->played, played, 1e-4) << "the video waits while the game is away";
    s.ads().SetAppState(AppState::Foreground);
    s.RunUntil(9);
    EXPECT_EQ(heard, (Strings{"Background", "Foreground"}));
    EXPECT_NEAR(s.ads().panel()->played, played + 1, 1e-3);
}

// Callbacks must run in the order of their calls, and calls without a callback must appear in the
// log at their place too. The inspector callback gets an error pointer, with null standing for
// success.
TEST(AdsTest, SetUpCallsAreRecordedAndAnsweredOnTheNextFrame) {
    AdsWorld s;
    Strings answers;
    s.ads().SetiOSAppPauseOnBackground(true);
    s.ads().SetRequestConfiguration({TagForChildDirectedTreatment::Unspecified, {"SIMULATOR", "ABC"}});
    s.ads().Initialize([&] { answers.push_back("initialized"); });
    s.ads().SetConsentString(3, "xyz");
    s.ads().SetCcpaOptedIn(4, true);
    s.ads().OpenAdInspector([&](const AdError* e) { answers.push_back(e ? e->GetMessage() : "opened"); });
    s.ads().RunOnMainThread([&] { answers.push_back("ran"); });
    EXPECT_TRUE(answers.empty());
    s.Frame();
    EXPECT_EQ(answers,
              (Strings{"initialized", "The ad inspector is unavailable: there is no ad network to inspect.",
                       "ran"}));
    EXPECT_EQ(s.ads().calls(),
              (Strings{"pause on background: true",
                       "request configuration: child-directed unspecified, test devices SIMULATOR ABC",
                       "initialize", "consent string 3: xyz", "CCPA 4: opted in", "open ad inspector",
                       "run on main thread"}));
    EXPECT_EQ(s.ads().pauseOnBackground(), true);
}

// The accepted form is the lower-case prefix, 16 digits, a slash and 10 digits, matched over the
// whole string. The bad ids each break one part, such as 15 or 17 digits, a tilde for the slash,
// or a leading space.
TEST(AdsTest, AdUnitIdsHaveTheSdkForm) {
    for (const char* good :
         {"ca-app-pub-1234567890123456/1234567890", "ca-app-pub-0000000000000000/0000000000"})
        EXPECT_TRUE(AdsService::IsAdUnitId(good)) << good;
    for (const char* bad :
         {"", "ca-app-pub-1234567890123456", "ca-app-pub-123456789012345/1234567890",
          "ca-app-pub-1234567890123456/123456789", "ca-app-pub-12345678901234567/1234567890",
          "ca-app-pub-1234567890123456~1234567890", "ca-app-pub-123456789012345a/1234567890",
          "CA-APP-PUB-1234567890123456/1234567890", " ca-app-pub-1234567890123456/1234567890"})
        EXPECT_FALSE(AdsService::IsAdUnitId(bad)) << bad;
}

}  // namespace
}  // namespace mobrix
