// The gift-box panel of the shipped level screen, after a won build index 10 (content/tests/
// level_win.json standing in for it, from the start screen where the ad controller lives): the
// free first box, the video boxes, a second box tapped while the first one's coins fly, no
// network, a balance at the top of the range, and moving on after the second payout.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "flow/UIManager.h"
#include "flow/giftBoxad.h"
#include "game/ContentRun.h"
#include "gameplay/AudioManager.h"
#include "platform/Ads.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "services/GoogleAdMobController.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// Used twice over: it is the build index the test scene stands in for, and the index OnPanel
// compares the active scene with.
constexpr int kGiftLevel = 10;
const std::string kPanel = "Canvas/GiftPanel/";

struct GiftPanel {
    // The game starts at build index 0 and loads the level from there, so the ad controller woken
    // on the start screen is there when a box asks for a video. The balance goes into the store
    // through the callback, before the first scene wakes.
    explicit GiftPanel(int coins, bool online = true)
        : run(0, kGiftLevel, "level_win", [coins](PrefsStore& p) { p.SetInt(SavedKeys::CoinNo, coins); }) {
        // EXPECT rather than ASSERT, because gtest's fatal macros cannot be used inside a
        // constructor.
        EXPECT_EQ(run.error, std::nullopt);
        // Network state and ad mode are set before the first frame, so the start screen already
        // runs under them.
        run.world().GetSystem<Device>()->ForceReachable(online);
        Ads(run.world()).SetMode(AdsMode::Fill);
        run.Frames(30);
        run.world().LoadScene(kGiftLevel);
        run.Frames(2);
        EXPECT_EQ(run.world().activeSceneBuildIndex(), kGiftLevel);
        // The count-up is over: the sequencer decides what follows the won level.
        UIManager::instance->NextLevelGap();
        run.Frames(1);
        EXPECT_TRUE(Shown("Canvas/GiftPanel"));
        // Read once the panel is up; the first test compares the scene reached at the end with it.
        next = run.game.prefs().GetInt(SavedKeys::LevelNo);
    }
    GameObject& At(const std::string& path) {
        GameObject* o = run.world().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool Shown(const std::string& path) { return At(path).activeInHierarchy(); }
    void TapBox(int i) { run.Tap(At(kPanel + "Box" + std::to_string(i))); }
    // Reads the store, while Label reads the screen, so a test can tell a payment from its
    // display. A missing key counts as 0.
    int Coins() { return run.game.prefs().GetInt(SavedKeys::CoinNo, 0); }
    std::string Label() { return At(kPanel + "Card/Balance/Amount").GetComponent<Text>()->text; }
    bool Marked(int box, const char* mark) {
        return Shown(kPanel + "Box" + std::to_string(box) + "/Marks/" + mark);
    }
    bool Tappable(int box) {
        return At(kPanel + "Box" + std::to_string(box)).GetComponent<Button>()->interactable;
    }
    // Counts rewards granted since the run began, not boxes paid: the grant comes before the coins
    // land.
    int Videos() { return run.CountLines("Rewarded ad granted a reward: giftBox"); }
    // Tells whether the gift level is still the active scene, whatever panels are showing in it.
    bool OnPanel() { return run.world().activeSceneBuildIndex() == kGiftLevel; }

    ContentRun run;
    int next = 0;  // "LevelNo" as the sequencer saved it
};

TEST(GiftBoxPanel, TheFirstBoxIsFreeTheSecondNeedsAVideoThenPlayMovesOn) {
    GiftPanel g(100);
    EXPECT_EQ(g.Label(), "100");
    EXPECT_FALSE(g.Shown("Canvas/WinPanel")) << "the gift panel takes the win panel's place";
    // Held by reference so the later caption check reads the same component; it must not be used
    // once the level scene has gone.
    const Text& way = *g.At(kPanel + "Card/Continue/Caption").GetComponent<Text>();
    EXPECT_EQ(way.text, "NO, THANKS");
    for (int box = 1; box <= 3; ++box) {
        EXPECT_FALSE(g.Marked(box, "Video"));
        EXPECT_FALSE(g.Marked(box, "Opened"));
        EXPECT_FALSE(g.Marked(box, "Tick"));
    }

    EXPECT_EQ(g.At(kPanel + "Box2").GetComponent<Animator>()->currentState(), AnimState::Idle);
    g.TapBox(2);
    g.run.Frames(1);
    EXPECT_EQ(g.At(kPanel + "Box2").GetComponent<Animator>()->currentState(), AnimState::Open);
    const AudioSource& audi = *AudioManager::instance->audi;
    EXPECT_EQ(audi.clip.name, "giftboxopen");
    EXPECT_TRUE(audi.isPlaying());
    // Coins fly, and only their landing pays.
    ASSERT_TRUE(g.run.RunUntil([&] { return g.Shown(kPanel + "Coins2"); }, 1));
    EXPECT_EQ(g.Coins(), 100);
    ASSERT_TRUE(g.run.RunUntil([&] { return g.Coins() == 600; }, 3));
    EXPECT_EQ(g.Label(), "600");
    EXPECT_FALSE(g.Shown(kPanel + "Coins2"));
    EXPECT_TRUE(g.Marked(2, "Opened"));
    EXPECT_TRUE(g.Marked(2, "Tick"));
    EXPECT_FALSE(g.Marked(2, "Video"));
    EXPECT_TRUE(g.Marked(1, "Video"));
    EXPECT_TRUE(g.Marked(3, "Video"));
    EXPECT_FALSE(g.Tappable(2));
    EXPECT_EQ(g.Videos(), 0) << "the first box needs no video";
    EXPECT_EQ(way.text, "CONTINUE") << "a box has paid: nothing is declined any more";

    g.TapBox(2);  // paid already: takes no more taps
    // Four seconds, longer than the three allowed for the first payout, so a second payment for
    // the same box would show in the balance.
    g.run.Frames(4 * 60);
    EXPECT_EQ(g.Coins(), 600);
    EXPECT_TRUE(g.OnPanel());

    g.TapBox(3);
    ASSERT_TRUE(g.run.RunUntil([&] { return g.Videos() == 1; }, 20));
    EXPECT_EQ(g.Coins(), 600) << "the video opens the box; its coins pay";
    ASSERT_TRUE(g.run.RunUntil(
        [&] { return g.At(kPanel + "Box3").GetComponent<Animator>()->currentState() == AnimState::Open; },
        3));
    EXPECT_FALSE(g.Marked(3, "Video")) << "watched: the box no longer asks for a video";
    EXPECT_EQ(g.Coins(), 600);
    // 600 + 500 = 1100, counted from the moment the box opens, not from the end of the video.
    ASSERT_TRUE(g.run.RunUntil([&] { return g.Coins() == 1100; }, 4));
    EXPECT_TRUE(g.Marked(3, "Tick"));
    EXPECT_TRUE(g.Marked(3, "Opened")) << "its +500";
    EXPECT_EQ(giftBoxad::instance->Count, 3);
    // One second in which the scene must not change; the next wait gives it one more second to
    // move on.
    g.run.Frames(60);
    EXPECT_TRUE(g.OnPanel()) << "the last payout stays in view a moment";
    EXPECT_TRUE(g.Marked(3, "Opened"));
    ASSERT_TRUE(g.run.RunUntil([&] { return !g.OnPanel(); }, 1));
    EXPECT_EQ(g.run.world().activeSceneBuildIndex(), g.next);
    EXPECT_EQ(g.run.game.prefs().GetInt(SavedKeys::LevelNo), g.next);
    EXPECT_EQ(g.Coins(), 1100) << "the third box is never opened";
}

TEST(GiftBoxPanel, ASecondBoxTappedWhileTheFirstCoinsFlyOpensFreeToo) {
    GiftPanel g(0);
    g.TapBox(1);
    g.run.Frames(20);
    g.TapBox(3);
    // Leaving the panel is the signal that both payouts are done. The balance is read from the
    // store, which outlasts the scene: 0 + 500 + 500 = 1000.
    ASSERT_TRUE(g.run.RunUntil([&] { return !g.OnPanel(); }, 6));
    EXPECT_EQ(g.Coins(), 1000);
    EXPECT_EQ(g.Videos(), 0);
}

TEST(GiftBoxPanel, WithoutANetworkTheVideoBoxStaysClosed) {
    GiftPanel g(0, false);
    g.TapBox(1);
    ASSERT_TRUE(g.run.RunUntil([&] { return g.Coins() == 500; }, 4));
    g.TapBox(2);
    ASSERT_TRUE(g.run.RunUntil([&] { return g.Shown("Canvas/NoNetPopUp"); }, 1));
    // No tap closes the pop-up; it has to go by itself within 1.2 seconds.
    ASSERT_TRUE(g.run.RunUntil([&] { return !g.Shown("Canvas/NoNetPopUp"); }, 1.2f));
    // Twenty seconds, as long as the first test waits for a video, so a late reward would still be
    // caught.
    g.run.Frames(20 * 60);
    EXPECT_EQ(g.Coins(), 500);
    EXPECT_TRUE(g.OnPanel());
    EXPECT_TRUE(g.Tappable(2)) << "the player may try again";
    EXPECT_FALSE(g.Shown("Canvas/LoadingCircle"));
}

TEST(GiftBoxPanel, ABalanceAtTheTopStaysThere) {
    // Leaves room for 100 more coins while a box pays 500: a plain sum would overflow int by 400,
    // so the expected balance is INT_MAX itself.
    GiftPanel g(INT_MAX - 100);
    g.TapBox(1);
    ASSERT_TRUE(g.run.RunUntil([&] { return g.Coins() == INT_MAX; }, 4));
    EXPECT_EQ(g.Label(), std::to_string(INT_MAX));
}

}  // namespace
}  // namespace mobrix
