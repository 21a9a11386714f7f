// The special-character offer over the shipped content: the offered colour on the player's own
// body, the decline control that fades in, the video that unlocks and selects the colour (and the
// next level wearing it), no network, and saves whose positions the tables do not hold.
#include <gtest/gtest.h>

#include <string>

#include "characters/char_reward.h"
#include "game/ContentRun.h"
#include "platform/Ads.h"
#include "platform/Device.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "words/BuildIndices.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// The tests wait for this number as the active scene's build index, both after declining and after
// the video, so the saved level number is also the scene the offer leads to.
constexpr int kNextLevel = 4;  // "LevelNo" as the sequencer leaves it before the offer

// The closure holds both numbers by value because it runs after this function has returned. It
// writes them unchecked, which lets a case save a position the tables do not hold.
ContentRun::Saved Offering(int colour, int body) {
    return [colour, body](PrefsStore& p) {
        p.SetInt(SavedKeys::MatIndexNo, colour);
        p.SetInt(SavedKeys::MeshIndex, body);
        p.SetInt(SavedKeys::LevelNo, kNextLevel);
    };
}

// The display model on show (one at a time) and the material it wears.
struct Shown {
    int body = -1;
    const Material* worn = nullptr;
};
// Gives body -1 and a null material when no model is active; a missing model is skipped like an
// inactive one. If two are active the expectation fails and the higher position is reported.
Shown OnShow(World& world) {
    Shown shown;
    for (int i = 0; i < 3; ++i) {
        GameObject* model = world.Find("Display/Body" + std::to_string(i));
        if (!model || !model->activeSelf()) continue;
        EXPECT_EQ(shown.body, -1) << "one display model at a time";
        shown.body = i;
        // Child 1 of a display model carries the renderer. The raw pointer serves only to compare
        // identity.
        shown.worn = model->GetChild(1)->GetComponent<RendererBase>()->material.get();
    }
    return shown;
}

// Compared by address with what a model wears, so a material that merely looks the same would not
// match.
const Material* Colour(World& world, int position) {
    return CharacterCatalogue::Colour(world, position)->material.get();
}

TEST(SpecialOffer, ShowsTheOfferedColourOnThePlayersBody) {
    struct Case {
        int colour, body;
        int shownColour, shownBody;
        const char* mended;  // the log's line for a repaired save, or nullptr
    };
    // Each repaired row breaks one position and keeps the other valid, which shows that the two
    // are mended separately: {9, 1} becomes colour 0 on body 1, and {4, 3} becomes colour 4 on
    // body 0. The lowest int is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {3, 0, 3, 0, nullptr},
        {5, 2, 5, 2, nullptr},
        {8, 1, 8, 1, nullptr},
        {-1, 2, 0, 2, "Saved \"MatIndexNo\" -1 is out of range (0 to 8); using 0"},
        {9, 1, 0, 1, "Saved \"MatIndexNo\" 9 is out of range (0 to 8); using 0"},
        {4, 3, 4, 0, "Saved \"Mesh_index\" 3 is out of range (0 to 2); using 0"},
        {4, -2147483647 - 1, 4, 0, "Saved \"Mesh_index\" -2147483648 is out of range (0 to 2); using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + " on body " + std::to_string(c.body));
        ContentRun run(BuildIndices::SpecialCharacterOffer, std::nullopt, Offering(c.colour, c.body));
        ASSERT_EQ(run.error, std::nullopt);
        run.Frames(2);
        const Shown shown = OnShow(run.world());
        EXPECT_EQ(shown.body, c.shownBody);
        EXPECT_EQ(shown.worn, Colour(run.world(), c.shownColour));
        EXPECT_EQ(char_reward::instance->index, c.shownColour);
        if (c.mended) {
            EXPECT_EQ(run.CountLines(c.mended), 1);
            // The repaired key follows from the row: for {9, 1} the shown colour 0 differs from 9,
            // so it is the colour's key; for {4, 3} the colour stays 4, so it is the body's. This
            // holds only while a row repairs one key.
            const char* key = c.shownColour != c.colour ? SavedKeys::MatIndexNo : SavedKeys::MeshIndex;
            EXPECT_EQ(run.game.prefs().GetInt(key), 0) << "the mend is saved";
        }
    }
}

TEST(SpecialOffer, TheDeclineFadesInAndLeavesWithNothingSaved) {
    ContentRun run(BuildIndices::SpecialCharacterOffer, std::nullopt, Offering(6, 1));
    ASSERT_EQ(run.error, std::nullopt);
    GameObject* decline = run.world().Find("Canvas/NoThanks");
    ASSERT_NE(decline, nullptr);
    const auto alpha = [&] { return decline->GetComponent<Image>()->color.a; };
    run.Frames(1);
    EXPECT_FALSE(decline->activeSelf());
    ASSERT_TRUE(run.RunUntil([&] { return decline->activeSelf(); }, 1.1f));
    EXPECT_EQ(alpha(), 0) << "present but invisible at first";
    run.Frames(60);  // 2 s in: the fade has not begun
    EXPECT_LT(alpha(), 0.02f);
    run.Frames(60);  // 3 s in: at its faint look
    EXPECT_NEAR(alpha(), 0.3f, 0.01f);

    // The snapshot is taken just before the tap, so whatever the scene saved while starting is not
    // held against the decline.
    const std::string before = run.game.prefs().ToJson();
    run.Tap(*decline);
    ASSERT_TRUE(run.RunUntil([&] { return run.world().activeSceneBuildIndex() == kNextLevel; }, 1));
    EXPECT_EQ(run.game.prefs().ToJson(), before) << "declining saves nothing";
}

// From the start screen, where the ad controller lives, to the offer.
struct VideoOffer {
    // Colour 4 on body 2 is what the later checks rely on. Network and ad mode are set before the
    // first frames, so the start screen already runs under them.
    explicit VideoOffer(bool online, AdsMode mode = AdsMode::Fill) : run(0, std::nullopt, Offering(4, 2)) {
        EXPECT_EQ(run.error, std::nullopt);
        run.world().GetSystem<Device>()->ForceReachable(online);
        Ads(run.world()).SetMode(mode);
        run.Frames(30);
        run.world().LoadScene(BuildIndices::SpecialCharacterOffer);
        run.Frames(2);
        EXPECT_EQ(run.world().activeSceneBuildIndex(), BuildIndices::SpecialCharacterOffer);
    }
    void TapVideo() { run.Tap(*run.world().Find("Canvas/WatchVideo")); }
    // The key is built from the colour's id, not from its position 4. An absent key reads as 0,
    // which is locked.
    int Flag() {
        return run.game.prefs().GetInt(
            SavedKeys::ColourUnlocked(CharacterCatalogue::Colour(run.world(), 4)->id), 0);
    }
    ContentRun run;
};

TEST(SpecialOffer, TheWatchedVideoUnlocksAndSelectsTheColourForTheNextLevel) {
    VideoOffer v(true);
    v.TapVideo();
    ASSERT_TRUE(v.run.RunUntil([&] { return v.run.world().activeSceneBuildIndex() == kNextLevel; }, 20));
    EXPECT_EQ(v.run.CountLines("Rewarded ad granted a reward: SplChar"), 1);
    EXPECT_EQ(v.run.game.prefs().GetInt(SavedKeys::Index), 4);
    EXPECT_EQ(v.Flag(), 1);
    EXPECT_TRUE(CharacterCatalogue::Colour(v.run.world(), 4)->notLocked);
    v.run.Frames(2);
    GameObject& squad = *v.run.squad().gameObject();
    // Without a member the loop below would check nothing and still pass.
    ASSERT_GT(squad.childCount(), 1);
    // Members start at child 1; child 0 of the squad is not a figure.
    for (int k = 1; k < squad.childCount(); ++k) {
        EXPECT_EQ(squad.GetChild(k)->GetChild(1)->GetComponent<RendererBase>()->material.get(),
                  Colour(v.run.world(), 4))
            << "member " << k << " wears the won colour at once";
    }
}

TEST(SpecialOffer, NoColourWithoutANetworkOrAWatchedVideo) {
    {
        // The block ends the offline run before the loop starts its own runs.
        VideoOffer v(false);
        v.TapVideo();
        GameObject* popUp = v.run.world().Find("Canvas/NoNetPopUp");
        ASSERT_TRUE(v.run.RunUntil([&] { return popUp->activeSelf(); }, 1));
        ASSERT_TRUE(v.run.RunUntil([&] { return !popUp->activeSelf(); }, 1.2f));
        // Twenty seconds at 60 frames a second, as long as the watched video is given to reach the
        // next level.
        v.run.Frames(20 * 60);
        EXPECT_EQ(v.run.world().activeSceneBuildIndex(), BuildIndices::SpecialCharacterOffer)
            << "the player stays to choose";
        EXPECT_EQ(v.Flag(), 0);
        // Asks for the key itself, since a default value could hide a saved selection. The
        // prepared save never writes this key, so its presence would mean the offer did.
        EXPECT_FALSE(v.run.game.prefs().HasKey(SavedKeys::Index));
    }
    // In both modes the network is reachable but no reward comes, so the offer must stay open and
    // the loading circle must be gone at the end.
    for (AdsMode mode : {AdsMode::NoFill, AdsMode::CloseEarly}) {
        SCOPED_TRACE(AdsModeName(mode));
        VideoOffer v(true, mode);
        v.TapVideo();
        v.run.Frames(30 * 60);
        EXPECT_EQ(v.run.world().activeSceneBuildIndex(), BuildIndices::SpecialCharacterOffer);
        EXPECT_EQ(v.Flag(), 0);
        EXPECT_FALSE(v.run.game.prefs().HasKey(SavedKeys::Index));
        EXPECT_FALSE(v.run.world().Find("Canvas/LoadingCircle")->activeSelf());
    }
}

}  // namespace
}  // namespace mobrix
