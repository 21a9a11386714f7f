// The analytics senders and the ad controller: they come with the first scene and outlive every
// load; what they hand to the analytics service, in order, with the exact names and parameters.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flow/UIManager.h"
#include "platform/Ads.h"
#include "platform/Analytics.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "services/Authentication.h"
#include "services/GoogleAdMobController.h"
#include "services/gameanalytics.h"
#include "support/TestWorld.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

constexpr float kDt = 1.0f / 60;
using Params = AnalyticsParams;

// Scene 0 holds the three services on one object; scenes 3..8 are levels with only a level screen.
struct ServicesWorld : TestWorld {
    // The scenes are built in code, so no scene files are needed. Components are registered and
    // the engine systems installed before the loader can create any object that relies on them.
    ServicesWorld() {
        RegisterGame(registry);
        InstallEngineSystems(world);
        std::vector<SceneInfo> list{{0, "Start", ""}};
        // A level's number is its build index less 2: index 3 is "Level1" and index 8 is "Level6".
        // Indices 1 and 2 are left out of the list.
        for (int b = 3; b <= 8; ++b)
            list.push_back({b, "Level" + std::to_string(b - 2), ""});
        world.SetSceneList(list);
        // The optional string is an error text, so an empty optional means the scene loaded. That
        // is why the tests wrap LoadSceneNow in EXPECT_FALSE or ASSERT_FALSE.
        world.SetSceneLoader([](World& w, const SceneInfo& s) -> std::optional<std::string> {
            if (s.buildIndex == 0) {
                // All three services share one object, which lets the survival test compare each
                // instance's gameObject() with a single pointer.
                GameObject* services = w.CreateObject("Services");
                services->AddComponent<GoogleAdMobController>();
                services->AddComponent<gameanalytics>();
                services->AddComponent<Authentication>();
            } else {
                w.CreateObject("Canvas")->AddComponent<UIManager>();
            }
            return std::nullopt;
        });
    }
    // The first scene, then the level saved under "LevelNo" (as the start button would).
    void PlayLevel(int buildIndex) {
        // Scene 0 must come first, with a frame of its own, because it is the only scene that
        // creates the services. Going straight to a level would leave their instances unset.
        EXPECT_FALSE(world.LoadSceneNow(0));
        Frame();
        // Saved before the load is requested, so the value is already there when the level screen
        // comes up.
        prefs.SetInt(SavedKeys::LevelNo, buildIndex);
        EXPECT_TRUE(world.LoadScene(buildIndex));
        Frame();  // the level loads at the end of this frame
        Frame();  // and starts here
    }
    void Frame() { world.Step(kDt); }
    // A reference to the growing record list, not a snapshot: a test that wants a difference has
    // to copy size() before it sends.
    const std::vector<AnalyticsRecord>& Sent() { return Analytics(world).sent(); }
};

TEST(Services, TheyOutliveSceneLoadsAndASecondCopyRemovesOnlyItsComponent) {
    ServicesWorld s;
    s.PlayLevel(3);
    ASSERT_TRUE(GoogleAdMobController::instance);
    ASSERT_TRUE(gameanalytics::Instance);
    ASSERT_TRUE(Authentication::instance);
    const Ref<GameObject> first(GoogleAdMobController::instance->gameObject());
    EXPECT_TRUE(first->survivesSceneLoad());
    EXPECT_EQ(gameanalytics::Instance->gameObject(), first.get());
    EXPECT_EQ(Authentication::instance->gameObject(), first.get());

    // Back to the first scene: its services object comes again.
    ASSERT_TRUE(s.world.LoadScene(0));
    s.Frame();
    s.Frame();
    // The search goes by name and keeps the last match. The survivesSceneLoad() check below makes
    // sure that the object found is the new copy and not the first one.
    GameObject* again = nullptr;
    for (GameObject* root : s.world.sceneRoots())
        if (root->name == "Services") again = root;
    ASSERT_NE(again, nullptr) << "the copy's object stays";
    EXPECT_TRUE(again->components().empty()) << "each duplicate removed its own component";
    EXPECT_FALSE(again->survivesSceneLoad());
    EXPECT_EQ(GoogleAdMobController::instance->gameObject(), first.get());
    EXPECT_EQ(gameanalytics::Instance->gameObject(), first.get());
    EXPECT_EQ(Authentication::instance->gameObject(), first.get());
    // Each comparison adds 0 or 1. The log is not cleared after the first load, so the total
    // covers both visits to scene 0.
    int readyLines = 0;
    for (const std::string& line : s.log.Lines())
        readyLines += line == "Enabling data collection.";
    EXPECT_EQ(readyLines, 1) << "only the first sender set the service up";
}

TEST(Services, TheEventSenderSetsUpOnItsFirstFrame) {
    ServicesWorld s;
    ASSERT_FALSE(s.world.LoadSceneNow(0));
    // Loading alone must log nothing; the set-up lines belong to the first frame. The whole log is
    // compared afterwards, so an extra line from another service would fail too.
    EXPECT_TRUE(s.log.Lines().empty());
    s.Frame();
    EXPECT_EQ(s.log.Lines(), (std::vector<std::string>{"Enabling data collection.", "Set user properties."}));
}

TEST(Services, ProgressionEventsNameTheLevelAndLogItsNumber) {
    struct Case {
        void (gameanalytics::*send)();
        const char* status;
        const char* name;
    };
    const Case cases[] = {
        {&gameanalytics::OnlevelStart, "Start", "Mobrix Start4"},
        {&gameanalytics::OnlevelComplete, "Complete", "Mobrix Complete4"},
        {&gameanalytics::OnlevelFail, "Fail", "Mobrix Fail4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A fresh world for each case, so that no records or log lines carry over from the
        // previous status.
        ServicesWorld s;
        s.PlayLevel(6);  // level 4
        // lno1 holds the build index, not the level number. The sender has to take 2 off: 6 gives
        // the 4 that ends the event name and is logged.
        ASSERT_EQ(UIManager::instance->lno1, 6);
        s.log.Clear();
        // Counted after the level has started, so only what the call itself sends makes up the
        // difference of one.
        const size_t before = s.Sent().size();
        (gameanalytics::Instance.get()->*c.send)();
        ASSERT_EQ(s.Sent().size(), before + 1);
        const AnalyticsRecord& r = s.Sent().back();
        EXPECT_EQ(r.kind, AnalyticsRecord::Kind::Progression);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.name, c.name);
        EXPECT_TRUE(r.params.empty());
        EXPECT_EQ(s.log.Lines(), (std::vector<std::string>{"4"}));
    }
}

TEST(Services, WithoutALevelScreenNoProgressionIsSent) {
    ServicesWorld s;
    // Only scene 0 is loaded, so no UIManager has been created and there is no level number to
    // report. The call must return without sending.
    ASSERT_FALSE(s.world.LoadSceneNow(0));
    s.Frame();
    const size_t before = s.Sent().size();
    gameanalytics::Instance->OnlevelStart();
    EXPECT_EQ(s.Sent().size(), before);
}

TEST(Services, NamedEventsCarryTheirExactNamesAndParametersInOrder) {
    struct Case {
        std::function<void(Authentication&)> send;
        const char* name;
        Params params;
    };
    // The hint flag travels as an integer, 1 for true and 0 for false. Attempts and seconds are
    // both 1 here, so only the fail case, with 2 and 40, would show them swapped.
    const Params level{{"level_name", "Mobrix Success3"},
                       {"number_of_attempts", int64_t{1}},
                       {"elapsed_time_sec", int64_t{1}},
                       {"hint_used", int64_t{1}}};
    const std::vector<Case> cases = {
        {[](Authentication& a) { a.LogLevelSuccess("Mobrix Success3", 1, 1, true); }, "Mobrix_success",
         level},
        {[](Authentication& a) { a.LogLevelFail("Mobrix Fail12", 2, 40, false); },
         "Mobrix_fail",
         {{"level_name", "Mobrix Fail12"},
          {"number_of_attempts", int64_t{2}},
          {"elapsed_time_sec", int64_t{40}},
          {"hint_used", int64_t{0}}}},
        {[](Authentication& a) { a.SplashPage(); }, "Mobrix_splash", {}},
        {[](Authentication& a) { a.CharacterSelectionPage(); }, "Mobrix_Char", {}},
        {[](Authentication& a) { a.SpecialCharSelectionPage(); }, "Mobrix_SpecialChar", {}},
        {[](Authentication& a) { a.FivexCoins(); }, "Mobrix_5x", {}},
        {[](Authentication& a) { a.SkipLevel(); }, "Mobrix_Skip", {}},
        {[](Authentication& a) { a.RewardCoins(); }, "Mobrix_RewardCoins", {}},
    };
    // One world serves all the cases, so the records pile up and each check looks at the newest.
    ServicesWorld s;
    ASSERT_FALSE(s.world.LoadSceneNow(0));
    s.Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(*Authentication::instance);
        const AnalyticsRecord& r = s.Sent().back();
        EXPECT_EQ(r.kind, AnalyticsRecord::Kind::Event);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.params, c.params);
    }
    // The total also proves that set-up sent nothing and that no call sent a second record: eight
    // cases, eight records.
    EXPECT_EQ(s.Sent().size(), cases.size());
}

TEST(Services, TheAdControllerContinuesTheWinAtOnce) {
    ServicesWorld s;
    s.PlayLevel(3);
    s.log.Clear();
    GoogleAdMobController::instance->ShowInterstitialAd();
    // No frame is stepped after the call, so the line has to be logged inside ShowInterstitialAd
    // itself. The log was cleared just before, which makes it the first line.
    EXPECT_EQ(s.log.Lines().front(), "INside1") << "the level screen's count-up began at once";
    EXPECT_TRUE(Ads(s.world).loads().empty()) << "no interstitial is ever asked for";
}

}  // namespace
}  // namespace mobrix
