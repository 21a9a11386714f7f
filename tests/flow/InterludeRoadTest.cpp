// The roads through the interludes, played over the shipped content from the start screen (where
// the ad controller lives), each level won as a player wins it (content/tests/level_win.json
// standing in for the level): build index 5 leads to the special-character offer, whose video
// unlocks and selects its colour; build index 10 leads to the gift boxes, two of which pay before
// play goes on by itself.
#include <gtest/gtest.h>

#include <string>

#include "flow/UIManager.h"
#include "game/ContentRun.h"
#include "platform/Ads.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "words/BuildIndices.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

struct Road {
    explicit Road(int level) : run(0, level, "level_win") {
        EXPECT_EQ(run.error, std::nullopt);
        run.world().GetSystem<Device>()->ForceReachable(true);
        Ads(run.world()).SetMode(AdsMode::Fill);
        run.Frames(30);
        run.world().LoadScene(level);
        run.Frames(2);
        EXPECT_EQ(run.world().activeSceneBuildIndex(), level);
    }
    GameObject& At(const std::string& path) {
        GameObject* o = run.world().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool Shown(const std::string& path) {
        GameObject* o = run.world().Find(path);
        return o && o->activeInHierarchy();
    }
    // Plays the level to its win and taps the win panel's continue: the reward counts in and the
    // sequencer decides what follows.
    void Win() {
        run.StartRun();
        ASSERT_TRUE(run.RunUntil([&] { return Shown("Canvas/WinPanel/Card/Continue"); }, 120));
        run.Frames(30);
        run.Tap(At("Canvas/WinPanel/Card/Continue"));
    }
    PrefsStore& prefs() { return run.game.prefs(); }
    ContentRun run;
};

TEST(InterludeRoad, WinningBuildIndexFiveOffersTheSpecialCharacterAndItsVideoUnlocksIt) {
    Road r(5);
    ASSERT_NO_FATAL_FAILURE(r.Win());
    ASSERT_TRUE(r.run.RunUntil(
        [&] { return r.run.world().activeSceneBuildIndex() == BuildIndices::SpecialCharacterOffer; }, 10));
    const int offered = r.prefs().GetInt(SavedKeys::MatIndexNo);
    const int next = r.prefs().GetInt(SavedKeys::LevelNo);
    const Charcters* colour = CharacterCatalogue::Colour(r.run.world(), offered);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(r.prefs().GetInt(SavedKeys::ColourUnlocked(colour->id), 0), 0) << "offered while locked";
    r.run.Frames(2);
    r.run.Tap(r.At("Canvas/WatchVideo"));
    ASSERT_TRUE(r.run.RunUntil([&] { return r.run.world().activeSceneBuildIndex() == next; }, 20));
    EXPECT_EQ(r.run.CountLines("Rewarded ad granted a reward: SplChar"), 1);
    EXPECT_EQ(r.prefs().GetInt(SavedKeys::ColourUnlocked(colour->id), 0), 1);
    EXPECT_EQ(r.prefs().GetInt(SavedKeys::Index), offered);
}

TEST(InterludeRoad, WinningBuildIndexTenOpensTwoGiftBoxesThenPlayGoesOn) {
    Road r(10);
    ASSERT_NO_FATAL_FAILURE(r.Win());
    ASSERT_TRUE(r.run.RunUntil([&] { return r.Shown("Canvas/GiftPanel"); }, 10));
    const int won = r.prefs().GetInt(SavedKeys::CoinNo, 0);
    const int next = r.prefs().GetInt(SavedKeys::LevelNo);
    r.run.Frames(30);
    r.run.Tap(r.At("Canvas/GiftPanel/Box1"));
    ASSERT_TRUE(r.run.RunUntil([&] { return r.prefs().GetInt(SavedKeys::CoinNo, 0) == won + 500; }, 4));
    r.run.Tap(r.At("Canvas/GiftPanel/Box3"));
    ASSERT_TRUE(r.run.RunUntil([&] { return r.run.world().activeSceneBuildIndex() == next; }, 25));
    EXPECT_EQ(r.run.CountLines("Rewarded ad granted a reward: giftBox"), 1);
    EXPECT_EQ(r.prefs().GetInt(SavedKeys::CoinNo, 0), won + 1000);
}

}  // namespace
}  // namespace mobrix
