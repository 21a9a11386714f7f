// The rewarded-ad controller against the simulated ad network: what it sets up on its first
// frame, what each ad mode leads to (the log, line by line and frame by frame, the reward, the
// busy indicator), where each reward type goes, two quick requests, a load that arrives after
// the late show, the frame-rate readout, the calls that show no ad, and the shipped level's skip
// offer played through the whole game.
//
// The scenes are built in code: scene 0 holds the controller (as the start screen does), 3..6 are
// levels with a level screen, its busy indicator, a multiplier wheel and a stand-in receiver for
// the screens that come later (special character, selection coins, gift box).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "characters/Reward5X.h"
#include "flow/UIManager.h"
#include "game/ContentRun.h"
#include "game/LevelFixture.h"
#include "platform/Ads.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/EngineComponents.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "services/GoogleAdMobController.h"
#include "services/RewardedVideo.h"
#include "support/TestWorld.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// One step is a sixtieth of a second, so the frame numbers expected below are seconds times 60: a
// load that takes 1 s answers in frame 60, and a 10 s video lasts 600 frames.
constexpr float kDt = 1.0f / 60;
constexpr const char* kDeviceId = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kPaid = "Rewarded ad received a paid event. (currency: USD, value: 12000";
using Strings = std::vector<std::string>;
using Timeline = std::vector<std::pair<int, std::string>>;  // frames after the request, line

// Stands in for the special-character offer, the selection screen and the gift-box panel.
class Receiver : public Component {
public:
    // Calls in the order they arrived. Tests compare the whole list, so a reward delivered twice
    // fails just as a missing one does.
    Strings calls;
    void CharRewardAfterAd() { calls.push_back("CharRewardAfterAd"); }
    void CoinAnim() { calls.push_back("CoinAnim"); }
    void GotCoinReward() { calls.push_back("GotCoinReward"); }
    // Registers the methods under their names, because a scene notification names its listener by
    // text, as the open-and-close test does with "Receiver" and "CharRewardAfterAd".
    static void Describe(TypeBuilder<Receiver>& t) {
        t.Operation("CharRewardAfterAd", &Receiver::CharRewardAfterAd)
            .Operation("CoinAnim", &Receiver::CoinAnim)
            .Operation("GotCoinReward", &Receiver::GotCoinReward);
    }
};

// The two ad unit ids differ on purpose: the recorded loads then show which of the two settings a
// request used. Tests that need a missing setting copy this and reset one field.
Settings TestSettings() {
    Settings s;
    s.rewardedAdUnitId = "ca-app-pub-1234567890123456/1111111111";
    s.rewardedInterstitialAdUnitId = "ca-app-pub-1234567890123456/2222222222";
    s.testDeviceId = kDeviceId;
    s.requestKeyword = "runner game";
    return s;
}

// A game world whose scenes are built by the loader below. The loader and its scenes refer back to
// this object through the captured `this`, so an AdWorld has to stay where it was constructed.
struct AdWorld : TestWorld {
    explicit AdWorld(AdsMode mode = AdsMode::Fill, Settings settings = TestSettings()) {
        RegisterGame(registry);
        registry.Add<Receiver>("Receiver");
        // The engine systems go in before anything asks for one: the next line dereferences the
        // Device system, and ads() is used a few lines further on.
        InstallEngineSystems(world);
        world.GetSystem<Device>()->ForceReachable(true);
        world.SetSettings(std::move(settings));
        ads().SetMode(mode);
        // Build indices 3 to 6 become "Level1" to "Level4". Skipping from level 3 therefore has a
        // scene to land on, and the tests that skip twice can reach index 5.
        std::vector<SceneInfo> list{{0, "Start", ""}};
        for (int b = 3; b <= 6; ++b)
            list.push_back({b, "Level" + std::to_string(b - 2), ""});
        world.SetSceneList(list);
        // Returning nullopt means the scene was built without an error. Index 0 gets the
        // controller alone; the level indices get the same set of objects, whatever their number.
        world.SetSceneLoader([this](World& w, const SceneInfo& s) -> std::optional<std::string> {
            if (s.buildIndex == 0) {
                // The controller exists only once scene 0 has been loaded, and later levels do not
                // create one. The frame-rate meter is off because this scene has no readout to
                // write to.
                w.CreateObject("Services")->AddComponent<GoogleAdMobController>()->showFpsMeter = false;
                return std::nullopt;
            }
            GameObject* canvas = w.CreateObject("Canvas");
            canvas->AddComponent<Canvas>();
            auto* ui = canvas->AddComponent<UIManager>();
            // The indicator starts hidden, as Busy() reads its active flag: left on, it would look
            // like a request in progress before one was made.
            ui->loadingCircle = w.CreateObject("Busy", canvas);
            ui->loadingCircle->SetActive(false);
            w.CreateObject("Wheel")->AddComponent<Reward5X>();
            // Each level load points `receiver` at that level's own object. After a level is left
            // for the start screen nothing replaces it, which is why the routing checks test the
            // reference before using it.
            receiver = w.CreateObject("Offers")->AddComponent<Receiver>();
            return std::nullopt;
        });
    }

    AdsService& ads() { return Ads(world); }
    // Dereferences the shared instance, so scene 0 must have been loaded first; PlayLevel does
    // that.
    GoogleAdMobController& controller() { return *GoogleAdMobController::instance; }
    // False also when there is no level screen at all, as after a return to the start scene.
    bool Busy() {
        UIManager* ui = UIManager::instance.get();
        return ui && ui->loadingCircle && ui->loadingCircle->activeSelf();
    }

    // The first scene, then level `buildIndex` saved and loaded, up to its first frame.
    void PlayLevel(int buildIndex = 3) {
        // The two load calls report success in opposite ways: LoadSceneNow returns an optional
        // error, so false is good, while LoadScene returns true when it worked.
        EXPECT_FALSE(world.LoadSceneNow(0));
        Frame();
        // The level is saved as well as loaded, since parts of the game go by the saved number:
        // the interstitial test relies on it to come back to level 5.
        prefs.SetInt(SavedKeys::LevelNo, buildIndex);
        EXPECT_TRUE(world.LoadScene(buildIndex));
        Frame();
        Frame();
    }
    // Asks for a video as a screen does: the reward type first, then the request.
    void Ask(const std::string& rewardType) {
        controller().rewardType = rewardType;
        controller().ShowRewardedAd();
    }
    void Frame() { world.Step(kDt); }
    // Runs `frames` frames; every line logged in them, with the frame (counted from 1) it came in.
    Timeline Run(int frames) {
        // Frame numbers restart at 1 in each call, so a test that runs in several pieces has to
        // add the earlier ones itself. Lines logged by the request, before the first step, are not
        // in the result; the mode test puts them in as frame 0.
        Timeline out;
        for (int k = 1; k <= frames; ++k) {
            // The log's length before the step marks where this frame's lines begin. Several lines
            // from one frame keep their order and share its number.
            const size_t before = log.Lines().size();
            Frame();
            for (size_t i = before; i < log.Lines().size(); ++i)
                out.emplace_back(k, log.Lines()[i]);
        }
        return out;
    }
    int Count(const std::string& line) const { return CountLines(log, line); }

    Ref<Receiver> receiver;
};

// ---- the first frame ----------------------------------------------------------------------------

TEST(AdController, FirstFrameSetsUpTheServiceInOrderAndLoadsNothing) {
    // `devices` is the end of the expected configuration call: the simulator comes first in the
    // list, and the configured id follows only when the setting holds one.
    struct Case {
        const char* name;
        std::optional<std::string> deviceId;
        std::string devices;
    };
    for (const Case& c : {Case{"with the test device", kDeviceId, std::string("SIMULATOR ") + kDeviceId},
                          Case{"without one (a bad setting)", std::nullopt, "SIMULATOR"}}) {
        SCOPED_TRACE(c.name);
        Settings settings = TestSettings();
        settings.testDeviceId = c.deviceId;
        AdWorld s(AdsMode::Fill, settings);
        ASSERT_FALSE(s.world.LoadSceneNow(0));
        EXPECT_EQ(s.controller().rewardType, "") << "unset until a screen asks: it matches no reward type";
        s.Frame();
        // The whole call list is compared, so an additional call or a changed order fails too. The
        // test devices have to be configured before "initialize", and consent is passed on after
        // it.
        EXPECT_EQ(s.ads().calls(),
                  (Strings{"pause on background: true",
                           "request configuration: child-directed unspecified, test devices " + c.devices,
                           "initialize", "subscribe app state", "consent 1: true", "consent 2: true",
                           "consent string 3: knEuypUujpdoz", "CCPA 4: opted in"}));
        // Initialization answers later than the frame that starts it: the log is still empty here,
        // and the completion line has come by the end of the next 120 frames.
        EXPECT_TRUE(s.log.Lines().empty());
        s.Frames(120);
        EXPECT_EQ(s.log.Lines(), Strings{"Initialization complete."});
        EXPECT_TRUE(s.ads().loads().empty()) << "nothing is preloaded";

        // The front end reports the window or page going away and coming back.
        s.log.Clear();
        // The state change reaches the log by way of the main-thread queue, hence a frame after
        // each change and the "run on main thread" entry at the end of the calls.
        s.ads().SetAppState(AppState::Background);
        s.Frame();
        s.ads().SetAppState(AppState::Foreground);
        s.Frame();
        EXPECT_EQ(s.log.Lines(), (Strings{"App State is Background", "App State is Foreground"}));
        EXPECT_EQ(s.ads().calls().back(), "run on main thread");
    }
}

// ---- what each ad mode leads to -----------------------------------------------------------------

TEST(AdController, EveryModeEndsWithTheIndicatorHiddenAndOnlyAWatchedVideoRewards) {
    // A video opened at frame f ends 600 frames later; its reward is routed 30 frames after that,
    // the next level starts one frame later, and the viewer closes the video 60 frames after its end.
    const Timeline watched{{0, "Requesting Rewarded ad."},
                           {60, "Rewarded ad loaded."},
                           {72, "firstload rewad"},
                           {73, "Rewarded ad opening."},
                           {73, "Rewarded ad recorded an impression."},
                           {73, kPaid},
                           {673, "Rewarded ad granted a reward: SkipReward"},
                           {704, "Level is4"},
                           {704, "Level is....2"},
                           {733, "Rewarded ad closed."}};
    // The same story with a later load. The request stays at frame 0, so the loop starts at entry
    // 1; the load moves from 60 to 1200, the opening from 73 to 1213 and the closing from 733 to
    // 1873. The late show, due at frame 888, has no ad by then and leaves no line.
    Timeline slow = watched;
    for (size_t i = 1; i < slow.size(); ++i)
        slow[i].first += 19 * 60;  // loaded after 20 s instead of 1 s
    // Only the unit id is missing. The request is still made and logged, and the error comes back
    // at frame 60 like the other load failures.
    Settings noUnit = TestSettings();
    noUnit.rewardedAdUnitId.reset();

    struct Case {
        const char* name;
        AdsMode mode;
        Settings settings;
        Timeline log;
        bool skipped;
    };
    // The cases stop at different stages: a failed load ends at frame 60, a failed show at 73, and
    // a video closed early at 373, which is 300 frames after it opened and has no reward line. The
    // two modes with a reward are the ones that move to the next level.
    const Case cases[] = {
        {"fill", AdsMode::Fill, TestSettings(), watched, true},
        {"slow", AdsMode::Slow, TestSettings(), slow, true},
        {"nofill",
         AdsMode::NoFill,
         TestSettings(),
         {{0, "Requesting Rewarded ad."}, {60, "Rewarded ad failed to load."}},
         false},
        {"load-error",
         AdsMode::LoadError,
         TestSettings(),
         {{0, "Requesting Rewarded ad."},
          {60,
           "Rewarded ad failed to load with error: Internal error: the ad server answered with an error."}},
         false},
        {"no unit id in the settings",
         AdsMode::Fill,
         noUnit,
         {{0, "Requesting Rewarded ad."},
          {60, "Rewarded ad failed to load with error: Invalid request: no ad unit id."}},
         false},
        {"show-error",
         AdsMode::ShowError,
         TestSettings(),
         {{0, "Requesting Rewarded ad."},
          {60, "Rewarded ad loaded."},
          {72, "firstload rewad"},
          {73, "Rewarded ad failed to show with error: The video could not be played."}},
         false},
        {"close-early",
         AdsMode::CloseEarly,
         TestSettings(),
         {{0, "Requesting Rewarded ad."},
          {60, "Rewarded ad loaded."},
          {72, "firstload rewad"},
          {73, "Rewarded ad opening."},
          {73, "Rewarded ad recorded an impression."},
          {73, kPaid},
          {373, "Rewarded ad closed."}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdWorld s(c.mode, c.settings);
        s.PlayLevel(3);
        s.log.Clear();
        s.Ask("SkipReward");
        EXPECT_TRUE(s.Busy()) << "the request shows the busy indicator";
        // Asking logs its line at once, before a frame has run, so it is added by hand as frame 0.
        Timeline got{{0, s.log.Lines().at(0)}};
        // 2400 frames cover the longest case, which closes at 1873, and leave over 500 more in
        // which an unexpected late line would show up in the comparison.
        const Timeline rest = s.Run(40 * 60);
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, c.log);
        EXPECT_FALSE(s.Busy()) << "never left spinning";
        EXPECT_EQ(s.world.activeSceneBuildIndex(), c.skipped ? 4 : 3);
        EXPECT_EQ(s.controller().rewardType, c.skipped ? "none" : "SkipReward") << "reset only when routed";
        // A request without a unit id is recorded among the loads as well, so value_or stands in
        // for the absent setting.
        EXPECT_EQ(s.ads().loads().at(0).adUnitId, c.settings.rewardedAdUnitId.value_or(""));
        EXPECT_EQ(s.ads().loads().at(0).request.keywords, Strings{"runner game"});
    }
}

TEST(AdController, TheScenesNotificationsHearEachVideoOpenAndClose) {
    AdWorld s;
    s.PlayLevel(3);
    GameObject* offers = s.receiver->gameObject();
    // Listeners are given as object, component name and method name, the way a scene stores them.
    // Two different methods are used so that the calls tell opening from closing.
    s.controller().OnAdOpeningEvent.listeners.push_back({offers, "Receiver", "CharRewardAfterAd"});
    s.controller().OnAdClosedEvent.listeners.push_back({offers, "Receiver", "GotCoinReward"});
    s.Ask("");  // a reward type that routes nowhere, so the level stays
    // The video opens in frame 73 and closes in frame 733. Ninety frames take in the first and not
    // the second; the 720 after that reach frame 810.
    s.Run(90);
    EXPECT_EQ(s.receiver->calls, Strings{"CharRewardAfterAd"});
    s.Run(12 * 60);
    EXPECT_EQ(s.receiver->calls, (Strings{"CharRewardAfterAd", "GotCoinReward"}));
}

// ---- routing ------------------------------------------------------------------------------------

TEST(AdController, EachRewardTypeReachesItsReceiverOrIsDroppedWhenTheScreenIsGone) {
    // `register_` sets up the receiver when the level has none of its own for that reward, and
    // `granted` looks for the effect in the game. The first two types need no registration here:
    // the level's own objects already handle them.
    struct Case {
        const char* rewardType;
        std::function<void(AdWorld&)> register_;  // a later screen's receiver takes its slot
        std::function<bool(AdWorld&)> granted;
    };
    // Builds a check that passes only if the named method was called exactly once and no other
    // method was.
    const auto receiverGot = [](const char* call) {
        return [call](AdWorld& s) { return s.receiver && s.receiver->calls == Strings{call}; };
    };
    const Case cases[] = {
        {"SkipReward", [](AdWorld&) {}, [](AdWorld& s) { return s.world.activeSceneBuildIndex() == 4; }},
        {"Claim5xreward", [](AdWorld&) {},
         [](AdWorld&) { return Reward5X::instance && Reward5X::instance->multi; }},
        {"SplChar",
         [](AdWorld& s) {
             RewardedVideo::Receive<&Receiver::CharRewardAfterAd>(RewardType::SplChar, *s.receiver);
         },
         receiverGot("CharRewardAfterAd")},
        {"XtraCoins",
         [](AdWorld& s) { RewardedVideo::Receive<&Receiver::CoinAnim>(RewardType::XtraCoins, *s.receiver); },
         receiverGot("CoinAnim")},
        {"giftBox",
         [](AdWorld& s) {
             RewardedVideo::Receive<&Receiver::GotCoinReward>(RewardType::giftBox, *s.receiver);
         },
         receiverGot("GotCoinReward")},
    };
    for (const Case& c : cases) {
        for (const bool screenLeft : {false, true}) {
            SCOPED_TRACE(std::string(c.rewardType) + (screenLeft ? ", screen left during the video" : ""));
            AdWorld s;
            s.PlayLevel(3);
            c.register_(s);
            s.Ask(c.rewardType);
            // The scene changes right after the request, long before the reward at frame 673, so
            // the level's receivers are gone when it arrives. Scene 0 builds another controller,
            // yet the one that was asked has to remain the shared instance: the check below finds
            // its reward type still set.
            if (screenLeft) s.world.LoadScene(0);  // the start screen: no level screen, no offers
            s.Run(12 * 60);
            // The video itself is watched to the end in both variants, so the grant is logged
            // either way. Leaving the screen affects only where the reward goes.
            EXPECT_EQ(s.Count(std::string("Rewarded ad granted a reward: ") + c.rewardType), 1);
            if (screenLeft) {
                EXPECT_EQ(s.world.activeSceneBuildIndex(), 0);
                EXPECT_EQ(s.controller().rewardType, c.rewardType) << "dropped: left as it was";
            } else {
                EXPECT_TRUE(c.granted(s));
                EXPECT_EQ(s.controller().rewardType, "none");
            }
        }
    }

    // A type that names no reward grants nothing, and time runs again after any video.
    AdWorld s;
    s.PlayLevel(3);
    // A time scale other than 1 is set beforehand, as otherwise the check could not tell a reset
    // from a value that was never touched. The routing method is called directly, without a video.
    s.world.time.timeScale = 0.5f;
    s.controller().rewardType = "Coins";
    s.controller().RewardAfterWatchAd();
    EXPECT_EQ(s.controller().rewardType, "Coins");
    EXPECT_EQ(s.world.time.timeScale, 1);
    // Gives a level change, had one been asked for, the chance to happen before the scene is
    // checked.
    s.Frame();
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 3);
}

// ---- requests that overlap ----------------------------------------------------------------------

TEST(AdController, TwoQuickRequestsLoadTwiceAndShowTheNewestAdOnce) {
    AdWorld s;
    s.PlayLevel(3);
    s.Ask("SkipReward");
    // The loads arrive at frames 60 and 66, both ahead of the first early show at 72. That show
    // therefore takes the second ad, and the one at 78 finds the same ad already used.
    s.Run(6);  // 0.1 s later
    s.Ask("SkipReward");
    // Counted from the first request this ends at frame 906, past both late shows (888 and 894),
    // so neither of them may open a video or skip a level.
    s.Run(15 * 60);
    EXPECT_EQ(s.ads().loads().size(), 2u);
    EXPECT_EQ(s.Count("Rewarded ad loaded."), 2);
    EXPECT_EQ(s.Count("firstload rewad"), 2) << "each load starts its own early show";
    EXPECT_EQ(s.Count("Rewarded ad opening."), 1);
    // Both early shows took the newest ad: the second finds it already shown.
    EXPECT_EQ(s.Count("Rewarded ad failed to show with error: The ad has already been shown."), 1);
    EXPECT_EQ(s.Count("Rewarded ad granted a reward: SkipReward"), 1);
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 4) << "one level skipped, not two";
    EXPECT_FALSE(s.Busy());
}

// Leaves a loaded ad nobody has seen: asked for while another video was on screen, its early show
// failed. Short videos keep the timeline short; the first one skips level 1.
void LeaveAnAdOver(AdWorld& s) {
    // The timing is a reference into the simulated network and is changed before the first
    // request, so it holds for the videos in the calling test too: 4 s is 240 frames.
    AdsTiming& t = s.ads().timing();
    t.videoSeconds = 4;
    t.closeAfterSeconds = 2;
    s.PlayLevel(3);
    s.Ask("SkipReward");
    // The first video runs from frame 73 to 313. The second request, at 90, loads at 150 and tries
    // its early show at 162, while the first is still playing; the first one's reward then moves
    // the game to level 4.
    s.Run(90);  // the first video is on screen
    s.Ask("SkipReward");
    s.Run(6 * 60);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller would
    // carry on with its own checks.
    ASSERT_EQ(s.Count("Rewarded ad failed to show with error: Another full-screen ad is already showing."),
              1);
    ASSERT_EQ(s.world.activeSceneBuildIndex(), 4);
    ASSERT_TRUE(s.ads().CanShowAd(s.controller().rewardedAd)) << "the left-over ad is still to be seen";
    s.log.Clear();
}

// `nth` counts from 1 and goes down only on a matching line, because the text is compared first.
// With fewer matches than asked for the result is -1, which tests use to show that a line never
// came.
int FrameOf(const Timeline& t, const std::string& line, int nth = 1) {
    for (const auto& [frame, l] : t)
        if (l == line && --nth == 0) return frame;
    return -1;
}

TEST(AdController, WhenTheFreshLoadIsSlowTheEarlierAdShowsLateAndTheFreshOneGrantsNothing) {
    AdWorld s;
    LeaveAnAdOver(s);
    // Switched only now, so that the left-over ad loaded at normal speed and just the next request
    // takes 20 s.
    s.ads().SetMode(AdsMode::Slow);
    s.Ask("SkipReward");
    const Timeline got = s.Run(30 * 60);
    // FrameOf returns the first match, so this also shows that the late shows of the two earlier
    // requests, which would fall in frames 438 and 528 of this run, log nothing.
    EXPECT_EQ(FrameOf(got, "secondload rewad"), 888) << "14.8 s after the request";
    EXPECT_EQ(FrameOf(got, "Rewarded ad opening."), 889);
    EXPECT_EQ(FrameOf(got, "Rewarded ad granted a reward: SkipReward"), 889 + 240);
    // Level 5 begins in frame 1160, 40 frames before the fresh ad arrives. The reward type is
    // already "none" by the time that ad's own video ends in frame 1453, so no second level is
    // skipped.
    EXPECT_EQ(FrameOf(got, "Level is5"), 889 + 240 + 31) << "the earlier ad's reward skips the level";
    EXPECT_EQ(FrameOf(got, "Rewarded ad loaded."), 1200);
    EXPECT_EQ(FrameOf(got, "firstload rewad"), 1212);
    EXPECT_EQ(FrameOf(got, "Rewarded ad opening.", 2), 1213) << "the late load is shown too";
    EXPECT_EQ(FrameOf(got, "Rewarded ad granted a reward: none"), 1213 + 240)
        << "its reward finds nothing to grant";
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 5);
    EXPECT_EQ(s.controller().rewardType, "none");
    EXPECT_FALSE(s.Busy());
}

TEST(AdController, WhenTheFreshAdShowedFirstTheLateShowHidesTheIndicatorAndDestroysIt) {
    AdWorld s;
    LeaveAnAdOver(s);
    s.Ask("SkipReward");
    // Read straight after the request, before the new load can answer, so the controller still
    // holds the earlier ad's handle.
    const AdHandle leftOver = s.controller().rewardedAd;
    // 900 frames run just past the late show at 888, which makes its "destroy" the last recorded
    // call. The controller keeps the handle afterwards, so its id can be compared.
    const Timeline got = s.Run(15 * 60);
    EXPECT_EQ(FrameOf(got, "firstload rewad"), 72) << "the fresh ad, in good time";
    EXPECT_EQ(FrameOf(got, "secondload rewad"), -1);
    EXPECT_EQ(s.ads().calls().back(), "destroy " + std::to_string(s.controller().rewardedAd.id));
    EXPECT_NE(s.controller().rewardedAd, leftOver);
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 5);
    EXPECT_FALSE(s.Busy());
}

// ---- the frame-rate readout ---------------------------------------------------------------------

TEST(AdController, TheFrameRateReadoutConvergesOnTheSteadyRateAndIsOffInTheShippedScenes) {
    // FpsText takes seconds per frame and rounds to the nearest whole rate: 59.6 becomes 60 and
    // 59.4 becomes 59. A time of zero reads as 0 rather than being divided by.
    for (const auto& [seconds, text] : {std::pair{1.0f / 60, "60 fps"},
                                        {1.0f / 30, "30 fps"},
                                        {1.0f / 59.6f, "60 fps"},
                                        {1.0f / 59.4f, "59 fps"},
                                        {0.0f, "0 fps"}})
        EXPECT_EQ(GoogleAdMobController::FpsText(seconds), text) << seconds;

    {
        ContentRun run("fps_meter");  // a readout in its own corner, on
        ASSERT_EQ(run.error, std::nullopt);
        GameObject* readout = run.world().Find("FpsCanvas/Fps");
        ASSERT_NE(readout, nullptr);
        EXPECT_FALSE(readout->activeSelf());
        run.Frames(1);
        EXPECT_TRUE(readout->activeSelf()) << "the readout shows itself";
        const Text& text = *readout->GetComponent<Text>();
        EXPECT_EQ(text.text, "600 fps") << "a tenth of the first frame's time";
        EXPECT_TRUE(run.RunUntil([&] { return text.text == "60 fps"; }, 10));
        // The averaged time closes a tenth of the gap each frame, so after n frames the readout is
        // 60 / (1 - 0.9^n). At 45 that is about 60.53, shown as 61; at 46 it is about 60.47, the
        // first to show as 60.
        EXPECT_EQ(run.world().time.frameCount, 46u);
        run.Frames(300);
        EXPECT_EQ(text.text, "60 fps") << "and stays there";
    }  // one game at a time: the controller is the process's one shared instance

    ContentRun shipped(0);
    ASSERT_EQ(shipped.error, std::nullopt);
    shipped.Frames(1);
    ASSERT_TRUE(GoogleAdMobController::instance);
    EXPECT_FALSE(GoogleAdMobController::instance->showFpsMeter);
    // Still zero after a frame: with the meter off the average is not kept at all.
    EXPECT_EQ(GoogleAdMobController::instance->deltaTime, 0);
}

// ---- the calls that show no ad, the interstitial, the inspector ---------------------------------

TEST(AdController, InterstitialAndSplashGoStraightOnAndTheOtherControlsDoWhatTheySay) {
    AdWorld s;
    // Level 5 is also the saved level, and both calls below end up loading it.
    s.PlayLevel(5);
    s.log.Clear();
    s.controller().ShowInterstitialAd();
    EXPECT_EQ(s.log.Lines().front(), "INside1") << "the count-up began at once";
    s.controller().ShowSplashAd();
    s.Frame();
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 5) << "the saved level, loaded again";
    s.controller().LoadUmpScene();  // the consent scene is not part of this game
    s.Frame();
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 5);
    EXPECT_TRUE(s.ads().loads().empty()) << "none of these asked for an ad";

    s.log.Clear();
    // Nothing is loaded yet, so this only reports that. Unlike the rewarded ad, a rewarded
    // interstitial does not show itself after loading, which is why the show is called again after
    // 61 frames, one past the load.
    s.controller().ShowRewardedInterstitialAd();
    s.controller().RequestAndLoadRewardedInterstitialAd();
    s.controller().OpenAdInspector();
    s.Run(61);
    s.controller().ShowRewardedInterstitialAd();
    s.Run(13 * 60);
    // The texts are compared letter for letter, spelling included, so a change to a message in the
    // controller has to be made here as well.
    EXPECT_EQ(
        s.log.Lines(),
        (Strings{"Rewarded Interstitial ad is not ready yet.", "Requesting Rewarded Interstitial ad.",
                 "Opening Ad inspector.",
                 "Ad inspector failed to open with error: The ad inspector is unavailable: there is no ad "
                 "network to inspect.",
                 "Rewarded interstitial ad loaded.", "Rewarded intersitial ad opening.",
                 "Rewarded intersitial ad recorded an impression.",
                 "Rewarded intersitial ad received a paid event. (currency: USD, value: 12000",
                 "Rewarded interstitial granded a reward: 10", "Rewarded intersitial ad closed."}));
    EXPECT_EQ(s.ads().loads().at(0).adUnitId, "ca-app-pub-1234567890123456/2222222222");
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 5) << "an interstitial grants nothing in the game";
}

TEST(AdController, ARewardedInterstitialThatDoesNotLoadSaysSo) {
    AdWorld failing(AdsMode::NoFill);
    failing.PlayLevel(3);
    failing.log.Clear();
    failing.controller().RequestAndLoadRewardedInterstitialAd();
    // The refusal comes in the 60th frame, so this is the shortest run that sees it.
    failing.Run(60);
    EXPECT_EQ(failing.log.Lines(),
              (Strings{"Requesting Rewarded Interstitial ad.", "Rewarded intersitial ad failed to load."}));
}

// ---- the shipped game: the level screen's skip offer --------------------------------------------

TEST(AdController, TheShippedSkipOfferMovesPastTheLevelOnlyForAWatchedVideo) {
    struct Case {
        AdsMode mode;
        int level;  // the saved level at the end
    };
    for (const Case& c : {Case{AdsMode::Fill, 4}, Case{AdsMode::NoFill, 3}, Case{AdsMode::LoadError, 3},
                          Case{AdsMode::CloseEarly, 3}, Case{AdsMode::ShowError, 3}}) {
        SCOPED_TRACE(AdsModeName(c.mode));
        // A new game for each mode, gone before the next begins, because the controller is one
        // shared instance for the whole process.
        ContentRun run(0);
        ASSERT_EQ(run.error, std::nullopt);
        run.world().GetSystem<Device>()->ForceReachable(true);
        Ads(run.world()).SetMode(c.mode);
        run.Frames(30);
        run.Tap(*run.world().Find("Canvas/StartButton"));
        run.Frames(60);
        ASSERT_EQ(run.world().activeSceneBuildIndex(), 3);
        run.Tap(*run.world().Find("Canvas/TopBar/SkipButton"));
        bool busySeen = false;
        // The indicator is hidden again by the end, so it has to be looked for while the frames
        // pass. It is found anew each time since a skipped level replaces the screen and its
        // objects. 1200 frames reach beyond the reward at about 704 and the late show at 888.
        for (int k = 0; k < 20 * 60; ++k) {
            run.Frames(1);
            GameObject* busy = run.world().Find("Canvas/LoadingCircle");
            busySeen = busySeen || (busy && busy->activeSelf());
        }
        EXPECT_TRUE(busySeen);
        // The first level's index is the fallback for a game that has saved no level yet, so the
        // modes without a reward are expected at 3 either way.
        EXPECT_EQ(run.game.prefs().GetInt(SavedKeys::LevelNo, SavedKeys::kFirstLevelBuildIndex), c.level);
        EXPECT_EQ(run.world().activeSceneBuildIndex(), c.level);
        EXPECT_FALSE(run.world().Find("Canvas/LoadingCircle")->activeSelf());
        EXPECT_EQ(run.CountLines("Rewarded ad granted a reward: SkipReward"),
                  c.mode == AdsMode::Fill ? 1 : 0);
        EXPECT_EQ(GoogleAdMobController::instance->rewardType,
                  c.mode == AdsMode::Fill ? "none" : "SkipReward");
    }
}

}  // namespace
}  // namespace mobrix
