// The rate dialog as the level screen ships it: stars lit by taps, the rate button after a star,
// the store page for the top rating, the feedback panel for the others, the close button; each
// way out loads the next level. And the rate levels' wins that bring it up.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flow/RateUs.h"
#include "flow/UIManager.h"
#include "game/ContentRun.h"
#include "platform/Analytics.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/Settings.h"
#include "platform/UI.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// Level 1 with its rate dialog brought up by hand, as the sequencer shows it; the store page is
// recorded instead of opened.
struct Dialog {
    Dialog() : run(3, std::nullopt, [](PrefsStore& p) { p.SetInt(SavedKeys::LevelNo, 3); }) {
        EXPECT_EQ(run.error, std::nullopt);
        run.world().GetSystem<Device>()->SetOpenHandler([](const std::string&) { return true; });
        run.Frames(1);
        panel = UIManager::instance->RateUsPanel;
        panel->SetActive(true);
        run.Frames(1);
        rate = panel->GetComponent<RateUs>();
    }
    GameObject& Star(int k) { return *rate->Stars[static_cast<size_t>(k)]; }
    bool Lit(int k) { return Star(k).GetComponent<Image>()->sprite == rate->filledStar; }
    std::string LitStars() {
        std::string s;
        for (int k = 0; k < 5; ++k)
            s += Lit(k) ? '*' : '.';
        return s;
    }
    void TapStar(int k) { run.Tap(Star(k)); }
    // Taps rate once it shows: each star tap shows it 0.3 s later, so after the last one.
    void TapRate() {
        run.Frames(20);
        ASSERT_TRUE(rate->rtbutton->activeInHierarchy());
        run.Tap(*rate->rtbutton);
    }
    int Scene() { return run.world().activeSceneBuildIndex(); }
    const std::vector<std::string>& Opened() { return run.world().GetSystem<Device>()->openedUrls(); }

    ContentRun run;
    Ref<GameObject> panel;
    Ref<RateUs> rate;
};

TEST(RateUsTest, OpensWithTheStarsUnlitAndTheRateButtonAndFeedbackHidden) {
    Dialog d;
    EXPECT_EQ(d.LitStars(), ".....");
    EXPECT_FALSE(d.rate->rtbutton->activeSelf());
    EXPECT_FALSE(d.rate->feedback->activeSelf());
    EXPECT_TRUE(d.rate->combPanel->activeInHierarchy());
}

TEST(RateUsTest, EachWayOutEndsOnTheNextLevel) {
    struct Case {
        const char* what;
        std::vector<int> stars;  // tapped in order; then rate, or close when there are none
        int rating;
        const char* lit;
        bool store;
        float leavesAfter;  // seconds from the tap on rate or close to the next level
    };
    const Case cases[] = {
        {"the fifth star: the store page, at once", {4}, 4, "*****", true, 0},
        {"the fourth star: the feedback panel", {3}, 3, "****.", false, 2.08f},
        {"the fifth, then the second: two stars", {4, 1}, 1, "**...", false, 2.08f},
        {"the first star", {0}, 0, "*....", false, 2.08f},
        {"close without a rating", {}, 0, ".....", false, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog d;
        for (int k : c.stars)
            d.TapStar(k);
        EXPECT_EQ(d.LitStars(), c.lit);
        EXPECT_EQ(d.rate->ratedGame, c.rating);
        if (c.stars.empty()) {
            d.run.Tap(*d.rate->closeButtn);
        } else {
            d.TapRate();
            if (d.rate) {  // the top rating's dialog is gone with its level already
                EXPECT_FALSE(d.rate->rtbutton->activeSelf()) << "pressed once: hidden";
                EXPECT_FALSE(d.rate->rtbutton->GetComponent<Button>()->interactable);
            }
        }
        EXPECT_EQ(d.Scene(), c.store ? 4 : 3) << "the top rating loads the next level in the same frame";
        int frames = 0;
        while (d.Scene() == 3 && frames < 300) {
            if (!c.store && !c.stars.empty()) {
                // The feedback panel shows 0.05 s after rate, over the hidden dialog, for 2 s.
                const bool feedback = frames >= 3 && frames < 3 + 120;
                EXPECT_EQ(d.rate->feedback->activeSelf(), feedback) << "frame " << frames;
                EXPECT_FALSE(d.rate->combPanel->activeSelf());
            }
            d.run.Frames(1);
            ++frames;
        }
        EXPECT_NEAR(frames / 60.0f, c.leavesAfter, 1.5f / 60) << frames << " frames";
        EXPECT_EQ(d.run.game.prefs().GetInt(SavedKeys::LevelNo), 4);
        EXPECT_EQ(d.run.CountLines("rateGame  4"), c.store ? 1 : 0);
        EXPECT_EQ(d.run.CountLines("RATE"), c.store ? 1 : 0);
        EXPECT_EQ(d.Opened().size(), c.store ? 1u : 0u);
    }
}

TEST(RateUsTest, TheStorePageIsTheSettingsAddressAndOnlyAnHttpOneIsOpened) {
    struct Case {
        std::optional<std::string> address;  // as the settings hold it (checked files never hold a bad one)
        bool opened;
        const char* refusal;  // the device's log line, if it refuses
    };
    const Case cases[] = {
        {std::nullopt, false, nullptr},  // the setting was bad, so it is unset: nothing to open
        {"https://example.com/store/mobrix", true, nullptr},
        {"HTTP://example.com/store", true, nullptr},
        {"ftp://example.com/mobrix", false,
         "Device: refused to open 'ftp://example.com/mobrix': not an http:// or https:// address"},
        {"javascript:alert(1)", false,
         "Device: refused to open 'javascript:alert(1)': not an http:// or https:// address"},
        {"https://example.com/a b", false,
         "Device: refused to open 'https://example.com/a b': a space, control or non-ASCII character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.value_or("(unset)"));
        Dialog d;
        Settings settings = d.run.world().settings();
        settings.storePageAddress = c.address;
        d.run.world().SetSettings(settings);
        d.run.game.log().Clear();
        d.TapStar(4);
        d.TapRate();
        EXPECT_EQ(d.Opened(), c.opened ? std::vector<std::string>{*c.address} : std::vector<std::string>{});
        EXPECT_EQ(d.run.CountLines(c.refusal ? c.refusal : "Device: refused"), c.refusal ? 1 : 0);
        EXPECT_EQ(d.Scene(), 4) << "the level goes on either way";
    }
}

TEST(RateUsTest, TheRateButtonShowsAFifthOfASecondAfterAStarAndPunches) {
    Dialog d;
    d.TapStar(2);
    EXPECT_FALSE(d.rate->rtbutton->activeSelf());
    d.run.Frames(16);  // 0.3 s after the tap, less a frame
    EXPECT_FALSE(d.rate->rtbutton->activeSelf());
    ASSERT_TRUE(d.run.RunUntil([&] { return d.rate->rtbutton->activeSelf(); }, 0.1f));
    d.run.Frames(9);
    EXPECT_GT(d.rate->rtbutton->localScale().x, 1.0f) << "it grows first";
    d.run.Frames(40);
    EXPECT_FLOAT_EQ(d.rate->rtbutton->localScale().x, 1.0f) << "and settles back";
}

TEST(RateUsTest, CloseAnimatesTheHiddenRateButton) {
    Dialog d;
    d.run.Tap(*d.rate->closeButtn);
    d.run.Frames(3);
    EXPECT_FALSE(d.rate->rtbutton->activeSelf());
    EXPECT_NE(d.rate->rtbutton->localScale().x, 1.0f) << "the punch plays on the rate button, hidden or not";
}

TEST(RateUsTest, TheAttentionAnimationStopsAtTheFirstStarForGood) {
    Dialog d;
    GameObject* row = d.Star(0).parent();
    ASSERT_NE(row->GetComponent<Animator>(), nullptr);
    d.run.Frames(20);
    EXPECT_NE(row->localScale().x, 1.0f) << "the stars draw the eye until one is tapped";
    d.TapStar(1);
    EXPECT_EQ(row->GetComponent<Animator>(), nullptr);
    EXPECT_TRUE(d.rate->once);
    const Vec3 still = row->localScale();
    d.TapStar(3);
    d.run.Frames(30);
    EXPECT_EQ(row->GetComponent<Animator>(), nullptr);
    EXPECT_EQ(row->localScale(), still);
}

TEST(RateUsTest, StarTapsAreIgnoredWhileTheFlagIsSet) {
    Dialog d;
    d.rate->isclickOnStar = true;
    d.TapStar(4);
    EXPECT_EQ(d.LitStars(), ".....");
    d.run.Frames(30);
    EXPECT_FALSE(d.rate->rtbutton->activeSelf());
    // Close clears it.
    d.rate->OnClickClose();
    EXPECT_FALSE(d.rate->isclickOnStar);
}

TEST(RateUsTest, OnlyTheFirstFiveStarsAreLitOrCleared) {
    Dialog d;
    GameObject* extra = d.run.world().Instantiate(d.Star(4), d.Star(4).parent());
    d.rate->Stars.push_back(extra);
    d.TapStar(4);
    d.rate->OnClickStars(5);
    EXPECT_EQ(d.LitStars(), "*****");
    EXPECT_EQ(extra->GetComponent<Image>()->sprite, d.rate->emptyStar) << "the sixth is never lit";
    d.rate->CloseRatePopUp();
    EXPECT_EQ(d.LitStars(), ".....");
}

TEST(RateUsTest, TheButtonsWithoutEffectDoNothing) {
    Dialog d;
    d.run.game.log().Clear();
    d.rate->rate();
    d.rate->close();
    d.rate->finishlevel();
    d.run.Frames(30);
    EXPECT_EQ(d.run.game.log().Lines(), std::vector<std::string>{"hhhh"});
    EXPECT_EQ(d.Scene(), 3);
}

// A won rate level brings the dialog up (a scene list with build index 7 takes a stand-in level).
TEST(RateUsTest, WinningBuildIndexSevenShowsTheDialog) {
    ContentRun s(7, kContentDir / "tests" / "level_win.json",
                 [](PrefsStore& p) { p.SetInt(SavedKeys::LevelNo, 7); });
    ASSERT_EQ(s.error, std::nullopt);
    s.Frames(5);
    s.StartRun();
    ASSERT_TRUE(s.RunUntil([] { return UIManager::instance->winPanel->activeInHierarchy(); }, 40));
    s.Tap(*s.world().Find("Canvas/WinPanel/Card/Continue"));
    const Ref<GameObject> panel = UIManager::instance->RateUsPanel;
    ASSERT_TRUE(s.RunUntil([&] { return panel->activeInHierarchy(); }, 20));
    EXPECT_EQ(s.world().activeSceneBuildIndex(), 7) << "the dialog shows over the level";
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::LevelNo), 7) << "the rate row leaves the level to NextLevel";
    EXPECT_EQ(Analytics(s.world()).customDimension01(), "rate");
    s.Frames(1);
    EXPECT_FALSE(panel->GetComponent<RateUs>()->rtbutton->activeSelf());

    // Closing goes on to the next level.
    s.Tap(*s.world().Find("Canvas/RateUsPanel/Card/Close"));
    ASSERT_TRUE(s.RunUntil([&] { return s.world().activeSceneBuildIndex() == 8; }, 1));
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::LevelNo), 8);
}

}  // namespace
}  // namespace mobrix
