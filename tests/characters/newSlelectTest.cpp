// The character screen over the shipped content: what a fresh screen shows, trying on and buying
// colours (the price against the balance, at both ends of the range), bodies, the coin video and
// its count-up, and saves that hold positions the tables do not have.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "characters/newSlelect.h"
#include "game/ContentRun.h"
#include "platform/Ads.h"
#include "platform/Device.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "services/GoogleAdMobController.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// A position is appended to get one button, as in "Colour4"; its Tick, Lock and Price are children
// of that path.
const std::string kColours = "Canvas/Tabs/ColourTab/Page/Colour";
const std::string kBodies = "Canvas/Tabs/BodyTab/Page/Body";

// Opens the character screen on a prepared save and reads it as a player would, through taps,
// labels and visible objects. The screen is reached through a static instance, so only one fixture
// should be alive at a time.
struct Screen {
    explicit Screen(const ContentRun::Saved& before = {}) : run(1, std::nullopt, before) {
        EXPECT_EQ(run.error, std::nullopt);
        run.Frames(1);
    }
    newSlelect& select() { return *newSlelect::instance; }
    PrefsStore& prefs() { return run.game.prefs(); }
    GameObject& At(const std::string& path) {
        GameObject* o = run.world().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void Tap(const std::string& path) { run.Tap(At(path)); }
    // An object under an inactive parent counts as hidden even if it is active itself, so the
    // tests open the bodies tab before they look at ticks and locks there.
    bool Shown(const std::string& path) { return At(path).activeInHierarchy(); }
    std::string Balance() { return At("Canvas/TopBar/CoinPill/Coins").GetComponent<Text>()->text; }
    // The body on show and the material it wears.
    int ShownBody() {
        // Stays -1 when no model is active, which callers must check before using it as a
        // position.
        int shown = -1;
        for (int i = 0; i < static_cast<int>(select().stickman.size()); ++i) {
            if (select().stickman[static_cast<size_t>(i)]->activeSelf()) {
                EXPECT_EQ(shown, -1) << "one preview model at a time";
                shown = i;
            }
        }
        return shown;
    }
    // Null when no body is shown, so a comparison with a catalogue material fails instead of
    // indexing the list with -1.
    const Material* Worn() {
        const int body = ShownBody();
        if (body < 0) return nullptr;
        return select()
            .stickman[static_cast<size_t>(body)]
            ->GetChild(1)
            ->GetComponent<RendererBase>()
            ->material.get();
    }
    // The catalogue's own material, compared by address with the one worn.
    const Material* Colour(int position) {
        return CharacterCatalogue::Colour(run.world(), position)->material.get();
    }
    int Price(int position) { return CharacterCatalogue::Colour(run.world(), position)->amount; }

    ContentRun run;
};

TEST(SelectionScreen, AFreshScreenOffersTheFreeColourAndLocksTheRest) {
    Screen s;
    const auto& catalogue = *CharacterCatalogue::Shared(s.run.world());
    // Stops here if the tables are too short, because the checks below index them directly. Other
    // tests also rely on nine colours, where 9 is the first position outside.
    ASSERT_GE(catalogue.charcters.size(), 9u);
    ASSERT_GE(s.select().stickman.size(), 3u);
    EXPECT_EQ(s.select().charcters.size(), catalogue.charcters.size()) << "one button per colour";
    for (int i = 0; i < static_cast<int>(catalogue.charcters.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.Shown(kColours + std::to_string(i) + "/Tick"), i == 0);
        EXPECT_EQ(s.Shown(kColours + std::to_string(i) + "/Lock"), i != 0);
        EXPECT_EQ(s.At(kColours + std::to_string(i) + "/Price").GetComponent<Text>()->text,
                  i == 0 ? "FREE" : std::to_string(s.Price(i)));
    }
    // The free colour is saved as owned merely by opening the screen, without a purchase.
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::ColourUnlocked(catalogue.charcters[0].id), 0), 1);
    EXPECT_EQ(s.Balance(), "0");
    EXPECT_EQ(s.ShownBody(), 0);
    EXPECT_EQ(s.Worn(), s.Colour(0));
    s.Tap("Canvas/Tabs/BodyTab");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.Shown(kBodies + std::to_string(i) + "/Tick"), i == 0);
        EXPECT_FALSE(s.Shown(kBodies + std::to_string(i) + "/Lock")) << "every body is free";
    }
    EXPECT_FALSE(s.Shown("Canvas/Coin"));
}

TEST(SelectionScreen, ALockedColourIsTriedOnButNotSavedAndABodyTapShowsTheSavedColour) {
    Screen s;
    s.Tap(kColours + "4");
    EXPECT_EQ(s.Worn(), s.Colour(4)) << "previewed though locked";
    // The default of -1 tells a key that was never written from a saved selection of 0.
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::Index, -1), -1) << "the saved selection stays";
    EXPECT_TRUE(s.Shown(kColours + "0/Tick"));
    EXPECT_FALSE(s.Shown(kColours + "4/Tick"));

    s.Tap("Canvas/Tabs/BodyTab");
    s.Tap(kBodies + "2");
    EXPECT_EQ(s.ShownBody(), 2);
    EXPECT_EQ(s.Worn(), s.Colour(0)) << "the new body wears the saved colour, not the tried one";
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::MeshIndex, -1), 2);
    EXPECT_TRUE(s.Shown(kBodies + "2/Tick"));
    EXPECT_FALSE(s.Shown(kBodies + "0/Tick"));

    // Colour 5 is tried on and left unbought. Going to the bodies and back drops it for the saved
    // colour 0, while body 2 remains because its tap was saved.
    s.Tap("Canvas/Tabs/ColourTab");
    s.Tap(kColours + "5");
    s.Tap("Canvas/Tabs/BodyTab");
    s.Tap("Canvas/Tabs/ColourTab");
    EXPECT_EQ(s.Worn(), s.Colour(0)) << "opening the colours tab goes back to the saved look";
    EXPECT_EQ(s.ShownBody(), 2);
}

TEST(SelectionScreen, BuyingTakesThePriceOnlyWhenTheBalanceCoversIt) {
    struct Case {
        const char* what;
        int balance;
        int owned;  // the colour's saved flag: 0 (locked) or any other value (owned)
        int colour;
        int balanceAfter;
        bool unlockedAfter;
    };
    // The table below needs the price for its balances, and the id must be known before a case's
    // screen exists, since the save is written first.
    int price = 0, id = 0;
    {
        Screen probe;  // gone before the cases: one screen at a time, as in the game
        price = probe.Price(2);
        id = CharacterCatalogue::Colour(probe.run.world(), 2)->id;
    }
    // The rows sit on both sides of the price: with exactly the price the purchase leaves 0, with
    // one coin less nothing is taken. The row at INT_MAX checks that a huge balance is compared
    // and reduced without overflow. Rows for owned colours hold more than enough coins, so a
    // charge would show in the balance.
    const Case cases[] = {
        {"exactly the price", price, 0, 2, 0, true},
        {"one coin less", price - 1, 0, 2, price - 1, false},
        {"an owned colour costs nothing", price * 3, 1, 2, price * 3, true},
        {"a flag saved as 2 is owned too, as the levels read it", price * 3, 2, 2, price * 3, true},
        {"the free colour is owned", 70, 0, 0, 70, true},
        {"a balance near the top of the range", INT_MAX, 0, 2, INT_MAX - price, true},
        // The store repairs a negative balance to 0 when it is read, and 0 buys nothing.
        {"a negative balance (an edited save)", INT_MIN + 1, 0, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s([&](PrefsStore& p) {
            p.SetInt(SavedKeys::CoinNo, c.balance);
            if (c.owned != 0) p.SetInt(SavedKeys::ColourUnlocked(id), c.owned);
        });
        // The id of this row's colour, which is not always the id found by the probe: the free
        // colour's row uses position 0.
        const int flag = CharacterCatalogue::Colour(s.run.world(), c.colour)->id;
        s.Tap(kColours + std::to_string(c.colour));
        s.Tap("Canvas/Buy");
        EXPECT_EQ(s.prefs().GetInt(SavedKeys::CoinNo, 0), c.balanceAfter);
        EXPECT_EQ(s.Balance(), std::to_string(c.balanceAfter));
        // Any value but 0 counts as owned, so the row that saves 2 passes whether or not the flag
        // is rewritten as 1.
        EXPECT_EQ(s.prefs().GetInt(SavedKeys::ColourUnlocked(flag), 0) != 0, c.unlockedAfter);
        EXPECT_EQ(s.Shown("Canvas/NotEnough"), !c.unlockedAfter)
            << "a price out of reach is said, not met with silence";
        EXPECT_EQ(s.Shown(kColours + std::to_string(c.colour) + "/Lock"), !c.unlockedAfter);
        EXPECT_EQ(s.Shown(kColours + std::to_string(c.colour) + "/Tick"), c.unlockedAfter);
        // A purchase, or BUY on an owned colour, also selects the colour. After a refusal the
        // selection still reads 0, although the preview wears colour 2.
        EXPECT_EQ(s.prefs().GetInt(SavedKeys::Index, 0), c.unlockedAfter ? c.colour : 0);
    }
}

// BUY buys what the preview wears: a colour tried on and then taken off again (by a body tap or
// by opening the colours tab) is not charged for.
TEST(SelectionScreen, BuyActsOnTheColourThePreviewWears) {
    struct Case {
        const char* what;
        std::vector<std::string> taps;  // after trying colour 2 on
        bool bought;
    };
    // Opening the bodies tab alone leaves the tried colour on, so it can still be bought there.
    // Tapping a body or returning to the colours tab puts colour 0 back on, and BUY then acts on a
    // colour that is already owned.
    const Case cases[] = {
        {"still worn, on the colours tab", {}, true},
        {"still worn, on the bodies tab", {"Canvas/Tabs/BodyTab"}, true},
        {"a body tapped: the saved colour is worn", {"Canvas/Tabs/BodyTab", kBodies + "1"}, false},
        {"the colours tab opened again", {"Canvas/Tabs/BodyTab", "Canvas/Tabs/ColourTab"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The balance covers colour 2, as the bought rows prove, so a row that buys nothing cannot
        // be explained by a lack of coins.
        Screen s([](PrefsStore& p) { p.SetInt(SavedKeys::CoinNo, 5000); });
        const int id = CharacterCatalogue::Colour(s.run.world(), 2)->id;
        s.Tap(kColours + "2");
        for (const std::string& tap : c.taps)
            s.Tap(tap);
        s.Tap("Canvas/Buy");
        EXPECT_EQ(s.prefs().GetInt(SavedKeys::CoinNo, 0), c.bought ? 5000 - s.Price(2) : 5000);
        EXPECT_EQ(s.prefs().GetInt(SavedKeys::ColourUnlocked(id), 0) != 0, c.bought);
        EXPECT_EQ(s.Worn(), s.Colour(c.bought ? 2 : 0));
    }
}

TEST(SelectionScreen, TheNotEnoughNoticeGoesAfterAMoment) {
    Screen s;
    s.Tap(kColours + "2");
    s.Tap("Canvas/Buy");
    EXPECT_TRUE(s.Shown("Canvas/NotEnough"));
    // Leaving aside frames the taps take, the notice is still up 120 frames after the first press,
    // only 60 after the second, and gone 100 after the second. The second press must therefore
    // restart the time: a single period is over within those 100 frames and would not have reached
    // 120.
    s.run.Frames(60);
    s.Tap("Canvas/Buy");  // a second press keeps it up its own full time
    s.run.Frames(60);
    EXPECT_TRUE(s.Shown("Canvas/NotEnough"));
    s.run.Frames(40);
    EXPECT_FALSE(s.Shown("Canvas/NotEnough"));
}

TEST(SelectionScreen, AButtonOutsideTheListKeepsThePreviewedColour) {
    Screen s;
    s.Tap(kColours + "3");
    // Nine is the first position past the last colour, and all four values lie outside the body
    // table too.
    for (int outside : {-1, 9, 99, INT_MIN}) {
        SCOPED_TRACE(outside);
        // Called directly, because the screen has no button that would send such a position.
        s.select().SelectIndex(outside);
        EXPECT_EQ(s.select().index, 3);
        EXPECT_EQ(s.Worn(), s.Colour(3));
        s.select().select_Mesh_index(outside);
        EXPECT_EQ(s.ShownBody(), 0);
    }
    // Neither the colour that was only tried on nor the rejected positions have been saved.
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::Index, -1), -1);
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::MeshIndex, -1), -1);
}

TEST(SelectionScreen, SavedPositionsOutsideTheTablesReadAsTheFirst) {
    // The pair {9, 3} is just past the end of both tables, which hold colours 0 to 8 and bodies 0
    // to 2; the others lie further out or below zero.
    for (const auto& saved :
         std::vector<std::pair<int, int>>{{-3, -1}, {9, 3}, {99, 7}, {INT_MAX, INT_MIN}}) {
        // Plain names, not a structured binding: clang 14 cannot capture one in the lambda below.
        const int colour = saved.first;
        const int body = saved.second;
        SCOPED_TRACE(std::to_string(colour) + " " + std::to_string(body));
        Screen s([&](PrefsStore& p) {
            p.SetInt(SavedKeys::Index, colour);
            p.SetInt(SavedKeys::MeshIndex, body);
        });
        EXPECT_EQ(s.ShownBody(), 0);
        EXPECT_EQ(s.Worn(), s.Colour(0));
        EXPECT_TRUE(s.Shown(kColours + "0/Tick"));
        s.Tap("Canvas/Tabs/BodyTab");
        EXPECT_TRUE(s.Shown(kBodies + "0/Tick"));
        // A valid body tap after the repair must dress the new body from the repaired colour, not
        // from the number that was saved.
        s.Tap(kBodies + "1");
        EXPECT_EQ(s.Worn(), s.Colour(0));
    }
}

// From the start screen (the ad controller lives there) to the character screen, online.
struct VideoScreen {
    // The 40 coins are saved before the character screen loads, so its label starts from them. The
    // run begins in scene 0 and must pass through it, as loading scene 1 directly would leave no
    // ad controller to play the video.
    explicit VideoScreen(bool online, AdsMode mode = AdsMode::Fill) : run(0) {
        EXPECT_EQ(run.error, std::nullopt);
        run.world().GetSystem<Device>()->ForceReachable(online);
        Ads(run.world()).SetMode(mode);
        run.game.prefs().SetInt(SavedKeys::CoinNo, 40);
        run.Frames(30);
        run.world().LoadScene(1);
        run.Frames(2);
        EXPECT_EQ(run.world().activeSceneBuildIndex(), 1);
    }
    std::string Balance() {
        return run.world().Find("Canvas/TopBar/CoinPill/Coins")->GetComponent<Text>()->text;
    }
    ContentRun run;
};

TEST(SelectionScreen, TheCoinVideoCountsUpInFiveFlightsAndPaysAtTheEnd) {
    VideoScreen v(true);
    v.run.Tap(*v.run.world().Find("Canvas/FreeCoins"));
    // Waits for the grant first, so the labels gathered below begin with the balance before any
    // coin has landed.
    ASSERT_TRUE(
        v.run.RunUntil([&] { return v.run.CountLines("Rewarded ad granted a reward: XtraCoins") == 1; }, 40));
    std::vector<std::string> labels;
    // Samples every frame but keeps a label only when it changes, so a skipped or repeated step
    // would show in the list. It ends at six labels, the starting 40 and five steps of 100 up to
    // 540, or after 20 seconds.
    for (int k = 0; k < 20 * 60 && labels.size() < 6; ++k) {
        v.run.Frames(1);
        if (labels.empty() || labels.back() != v.Balance()) labels.push_back(v.Balance());
        // The saved balance is checked only while the label is short of 540, since at the last
        // step the payment may already be in the store.
        if (v.Balance() != "540") {
            EXPECT_EQ(v.run.game.prefs().GetInt(SavedKeys::CoinNo, 0), 40) << "nothing saved mid-way";
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"40", "140", "240", "340", "440", "540"}));
    EXPECT_EQ(v.run.game.prefs().GetInt(SavedKeys::CoinNo, 0), 540);
    // The pending reward is cleared once it has been paid.
    EXPECT_EQ(GoogleAdMobController::instance->rewardType, "none");
}

TEST(SelectionScreen, LeavingDuringTheCoinFlightsForfeitsTheCoins) {
    VideoScreen v(true);
    v.run.Tap(*v.run.world().Find("Canvas/FreeCoins"));
    // A label of 240 means two of the five flights have been counted: 40 + 2 * 100.
    ASSERT_TRUE(v.run.RunUntil([&] { return v.Balance() == "240"; }, 60));
    v.run.Tap(*v.run.world().Find("Canvas/TopBar/Back"));
    v.run.Frames(20 * 60);
    EXPECT_EQ(v.run.world().activeSceneBuildIndex(), 3);
    // The 200 coins already shown were only on the label. The payment comes with the last flight,
    // so leaving earlier keeps the saved 40.
    EXPECT_EQ(v.run.game.prefs().GetInt(SavedKeys::CoinNo, 0), 40);
}

TEST(SelectionScreen, NoVideoWithoutANetworkOrAFill) {
    {
        VideoScreen v(false);
        v.run.Tap(*v.run.world().Find("Canvas/FreeCoins"));
        ASSERT_TRUE(v.run.RunUntil([&] { return v.run.world().Find("Canvas/NoNetPopUp")->activeSelf(); }, 2));
        ASSERT_TRUE(
            v.run.RunUntil([&] { return !v.run.world().Find("Canvas/NoNetPopUp")->activeSelf(); }, 1.2f));
        // Half a minute more, to catch a payment that arrives late, after the pop-up has closed.
        v.run.Frames(30 * 60);
        EXPECT_EQ(v.run.game.prefs().GetInt(SavedKeys::CoinNo, 0), 40);
    }
    // The network is reachable here, but the video is either not available or ends without a
    // reward.
    for (AdsMode mode : {AdsMode::NoFill, AdsMode::CloseEarly}) {
        SCOPED_TRACE(AdsModeName(mode));
        VideoScreen v(true, mode);
        v.run.Tap(*v.run.world().Find("Canvas/FreeCoins"));
        // As long as the successful run is given to reach its grant, so a reward would have had
        // time to arrive.
        v.run.Frames(40 * 60);
        EXPECT_EQ(v.run.game.prefs().GetInt(SavedKeys::CoinNo, 0), 40);
        EXPECT_EQ(v.Balance(), "40");
        // The loading circle must be taken down after a failed video too.
        EXPECT_FALSE(v.run.world().Find("Canvas/LoadingCircle")->activeSelf());
    }
}

}  // namespace
}  // namespace mobrix
