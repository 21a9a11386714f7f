// The multiplier wheel: the bands by the pointer's angle (boundaries and wrapping included), what
// a frozen pointer keeps reporting, and the shipped win panel's wheel claimed through the ad
// network's video, paying once however the player goes on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "characters/Reward5X.h"
#include "flow/UIManager.h"
#include "game/ContentRun.h"
#include "platform/Ads.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/EngineComponents.h"
#include "platform/UI.h"
#include "registry/GameComponents.h"
#include "support/TestWorld.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

TEST(Reward5X, TheBandsByThePointersAngle) {
    struct Case {
        float euler;  // the pointer's Euler z
        std::optional<int> band;
    };
    const Case cases[] = {
        {60, 2},
        {30, 3},
        {0, 5},
        {-30, 3},
        {-60, 2},  // inside
        {53, {}},
        {18, {}},
        {-18, {}},
        {-47, {}},
        {78, {}},
        {-78, {}},  // exactly on a boundary
        {53.01f, 2},
        {52.99f, 3},
        {77.9f, 2},
        {-77.9f, 2},
        {-47.01f, 2},
        {-46.99f, 3},
        // Euler angles come in [0, 360); a remainder keeps its sign, so -350 stays out of range.
        {350, 5},
        {190, {}},
        {300, 2},
        {330, 3},
        {720 + 10, 5},
        {-350, {}},  // wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.euler);
        EXPECT_EQ(Reward5X::Band(Reward5X::WrapAngle(c.euler)), c.band);
    }
    EXPECT_FLOAT_EQ(Reward5X::WrapAngle(350), -10);
    EXPECT_FLOAT_EQ(Reward5X::WrapAngle(190), -170);
    EXPECT_FLOAT_EQ(Reward5X::WrapAngle(180), 180);
}

// A wheel without the win panel or any ads, for tests that set the pointer's angle themselves.
struct Wheel : TestWorld {
    Wheel() {
        InstallEngineSystems(world);
        RegisterGame(registry);
        GameObject* root = world.CreateObject("Wheel");
        // Made before the pointer so that it is the root's child 0, where the wheel looks for its
        // Animator.
        world.CreateObject("Swing", root)->AddComponent<Animator>();
        pointer = world.CreateObject("Pointer", root);
        wheel = root->AddComponent<Reward5X>();
        wheel->pointer = pointer;
    }
    // Clears the log before the single frame, so the lines left are those for this angle alone.
    void Point(float z) {
        pointer->SetEulerAngles({0, 0, z});
        log.Clear();
        Frames(1);
    }
    GameObject* pointer;
    Reward5X* wheel;
};

TEST(Reward5X, AFrozenPointerKeepsTheLastBandItWasIn) {
    Wheel w;
    // 85 lies beyond the outermost boundary at 78, so PointerStopedAt keeps its starting 0.
    w.Point(85);
    EXPECT_EQ(w.wheel->PointerStopedAt, 0) << "never in a band: a claim would pay nothing";
    EXPECT_TRUE(w.log.Lines().empty());
    w.Point(30);
    EXPECT_EQ(w.wheel->PointerStopedAt, 3);
    EXPECT_EQ(w.log.Lines(), (std::vector<std::string>{"3"}));
    // (Exact boundaries do not survive the rotation's round trip; the table above has them.)
    for (float outside : {80.0f, -80.0f, 120.0f, 190.0f, 270.0f}) {
        SCOPED_TRACE(outside);
        // None of these angles falls in a band, even wrapped (190 becomes -170 and 270 becomes
        // -90), so the 3 from the earlier angle has to stay and nothing is logged.
        w.Point(outside);
        EXPECT_EQ(w.wheel->PointerStopedAt, 3);
        EXPECT_TRUE(w.log.Lines().empty());
    }
    w.Point(350);
    EXPECT_EQ(w.wheel->PointerStopedAt, 5);
    w.Frames(3);
    // One line from the frame inside Point and three from the frames after it.
    EXPECT_EQ(w.log.Lines().size(), 4u) << "every frame in a band logs it";

    EXPECT_TRUE(w.wheel->rewardAnimation) << "the clip's Animator is child 0's";
    w.wheel->Claim();
    EXPECT_FALSE(w.wheel->rewardAnimation->enabled) << "the claim freezes the pointer";
    w.log.Clear();
    // Called directly in place of a finished video, so this part needs no ad network.
    w.wheel->ClaimAfterAd();
    EXPECT_TRUE(w.wheel->multi);
    // Read back from the pointer because the rotation may not return exactly -10, and the log line
    // must match the angle's text to the last digit.
    const float angle = Reward5X::WrapAngle(w.pointer->eulerAngles().z);
    EXPECT_NEAR(angle, -10, 0.01);
    EXPECT_EQ(w.log.Lines(), (std::vector<std::string>{"PointerStopedAt   5   angle   " + FloatText(angle)}));
}

// From the start screen to the winning test level, with the ad network answering as told.
struct WinPanel {
    explicit WinPanel(bool online, AdsMode mode = AdsMode::Fill)
        : run(0, 3, "level_win", [](PrefsStore& p) { p.SetInt(SavedKeys::CoinNo, 100); }) {
        EXPECT_EQ(run.error, std::nullopt);
        run.world().GetSystem<Device>()->ForceReachable(online);
        Ads(run.world()).SetMode(mode);
        run.Frames(30);
        run.Tap(*run.world().Find("Canvas/StartButton"));
        run.Frames(30);
        run.StartRun();
        EXPECT_TRUE(run.RunUntil(
            [&] { return UIManager::instance && UIManager::instance->winPanel->activeSelf(); }, 90));
        members = run.squad().numberOfStickmans;
        atWin = Coins();  // the level's own pay for the win is in already
    }
    int Coins() { return run.game.prefs().GetInt(SavedKeys::CoinNo, 0); }
    ContentRun run;
    int members = 0;
    int atWin = 0;
};

TEST(Reward5X, AWatchedClaimPaysTheMultiplierOnceEvenWithContinuePressedToo) {
    WinPanel p(true);
    ASSERT_GT(p.members, 0);
    ASSERT_TRUE(p.run.RunUntil([&] { return Reward5X::instance->PointerStopedAt != 0; }, 3))
        << "the pointer swings";
    p.run.Tap(*p.run.world().Find("Canvas/WinPanel/Card/Claim"));
    const float frozen = p.run.world().Find("Canvas/WinPanel/Card/Wheel/Pointer")->eulerAngles().z;
    ASSERT_TRUE(p.run.RunUntil([&] { return Reward5X::instance->multi; }, 30));
    const int multiplier = Reward5X::instance->PointerStopedAt;
    EXPECT_EQ(multiplier, Reward5X::Band(Reward5X::WrapAngle(frozen)).value_or(-1))
        << "the frozen pointer's band";
    EXPECT_EQ(p.run.CountLines("PointerStopedAt   " + std::to_string(multiplier) + "   angle   " +
                               FloatText(Reward5X::WrapAngle(frozen))),
              1);
    EXPECT_EQ(p.run.CountLines("Rewarded ad granted a reward: Claim5xreward"), 1);
    p.run.Frames(2);
    p.run.Tap(*p.run.world().Find("Canvas/WinPanel/Card/Continue"));
    ASSERT_TRUE(p.run.RunUntil([&] { return p.run.world().activeSceneBuildIndex() != 3; }, 30));
    EXPECT_EQ(p.Coins(), p.atWin + multiplier * p.members * 5) << "counted in once";
}

TEST(Reward5X, AClaimWithoutANetworkOrAVideoPaysThePlainReward) {
    for (const auto& [online, mode] : {std::pair{false, AdsMode::Fill}, std::pair{true, AdsMode::NoFill},
                                       std::pair{true, AdsMode::CloseEarly}}) {
        SCOPED_TRACE(std::string(online ? "online, " : "offline, ") + std::string(AdsModeName(mode)));
        WinPanel p(online, mode);
        p.run.Tap(*p.run.world().Find("Canvas/WinPanel/Card/Claim"));
        if (!online) {
            ASSERT_TRUE(
                p.run.RunUntil([&] { return p.run.world().Find("Canvas/NoNetPopUp")->activeSelf(); }, 1));
            ASSERT_TRUE(
                p.run.RunUntil([&] { return !p.run.world().Find("Canvas/NoNetPopUp")->activeSelf(); }, 1.2f));
        }
        p.run.Frames(20 * 60);
        EXPECT_FALSE(Reward5X::instance->multi);
        EXPECT_EQ(p.Coins(), p.atWin) << "nothing until the player goes on";
        p.run.Tap(*p.run.world().Find("Canvas/WinPanel/Card/Continue"));
        ASSERT_TRUE(p.run.RunUntil([&] { return p.run.world().activeSceneBuildIndex() != 3; }, 30));
        EXPECT_EQ(p.Coins(), p.atWin + p.members * 5);
    }
}

// A claim is spent once its video has paid or the reward has been counted in: a press then plays
// no video (it would play over the next level and pay nothing), and the button says so.
TEST(Reward5X, ASpentClaimTakesNoMorePresses) {
    const auto shows = [](ContentRun& run) {
        int n = 0;
        for (const std::string& call : Ads(run.world()).calls())
            n += call.rfind("show ", 0) == 0;
        return n;
    };
    for (const bool claimFirst : {true, false}) {
        SCOPED_TRACE(claimFirst ? "pressed again after its video paid" : "pressed after CONTINUE");
        WinPanel p(true);
        GameObject& claim = *p.run.world().Find("Canvas/WinPanel/Card/Claim");
        if (claimFirst) {
            p.run.Tap(claim);
            p.run.Tap(claim);  // a quick second press joins the first claim
            ASSERT_TRUE(p.run.RunUntil([&] { return Reward5X::instance->multi; }, 30));
            EXPECT_EQ(shows(p.run), 1);
        } else {
            p.run.Tap(*p.run.world().Find("Canvas/WinPanel/Card/Continue"));
            // Past the interstitial the level screen shows before it counts the reward in.
            ASSERT_TRUE(p.run.RunUntil([&] { return UIManager::instance->rewardCounted; }, 30));
        }
        const int before = shows(p.run);
        const int coinsBefore = p.Coins();
        p.run.Frames(2);
        EXPECT_FALSE(claim.GetComponent<Button>()->interactable);
        p.run.Tap(claim);
        p.run.Frames(3 * 60);
        EXPECT_EQ(shows(p.run), before) << "no second video";
        EXPECT_EQ(p.run.CountLines("Rewarded ad granted a reward: Claim5xreward"), claimFirst ? 1 : 0);
        EXPECT_GE(p.Coins(), coinsBefore);
    }
}

}  // namespace
}  // namespace mobrix
