// The saved-value readers and the coin arithmetic: what a damaged save gives back, and money
// that cannot wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "game/SceneList.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestWorld.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// Each row is a balance, an amount and the sum clamped to 0 through INT32_MAX. Two INT32_MIN
// values add up to -4294967296, which fits in 64 bits and then clamps to 0. Two INT64_MAX values
// would overflow the 64-bit addition itself, so clamping only after a plain sum is not enough to
// pass that row.
TEST(SavedKeys, CoinsAddAndTakeSaturating) {
    struct Case {
        int64_t balance, amount;
        int32_t sum;
    };
    const Case cases[] = {
        {250, 50, 300},    {INT32_MAX - 10, 5000, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX},
        {10, -50, 0},      {INT32_MIN, INT32_MIN, 0},         {INT64_MAX, INT64_MAX, INT32_MAX},
        {0, INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " + " + std::to_string(c.amount));
        EXPECT_EQ(SavedKeys::AddCoins(c.balance, c.amount), c.sum);
    }
}

// The last argument is the size of the caller's table, so with 9 the valid choices are 0 to 8. An
// index outside it reads as -1 and the store is left alone, unlike ReadLook, which writes a mend
// back.
TEST(SavedKeys, AChoiceTheTableDoesNotHoldIsNoneAndStaysSaved) {
    TestWorld t;
    EXPECT_EQ(SavedKeys::ReadChoice(t.world, SavedKeys::Index, 9), 0) << "nothing saved: the first";
    // Both ends of the valid range: an off-by-one in either bound shows here or in the 9 and -1
    // below.
    for (const int32_t saved : {0, 8}) {
        t.prefs.SetInt(SavedKeys::Index, saved);
        EXPECT_EQ(SavedKeys::ReadChoice(t.world, SavedKeys::Index, 9), saved);
    }
    for (const int32_t saved : {9, -1, INT32_MIN}) {
        t.prefs.SetInt(SavedKeys::Index, saved);
        EXPECT_EQ(SavedKeys::ReadChoice(t.world, SavedKeys::Index, 9), -1);
        EXPECT_EQ(t.prefs.GetInt(SavedKeys::Index), saved) << "another scene's table may hold it";
    }
}

TEST(SavedKeys, ALookOutsideTheCatalogueIsTheFirstMendedAndNoted) {
    struct Case {
        const char* key;
        std::optional<int32_t> saved;  // nothing saved: the first, nothing written
        // Size of the caller's table. It sets the limit only in a row without a catalogue; with
        // one, saved 8 passes although this is 4.
        int ownTable;
        bool catalogue;  // the world holds a catalogue of 9 colours and 3 bodies
        int32_t read;
        // True where the read must write 0 over the saved value and log one line about it.
        bool mended;
    };
    const Case cases[] = {
        {SavedKeys::Index, std::nullopt, 9, true, 0, false},
        {SavedKeys::Index, 8, 9, true, 8, false},
        {SavedKeys::Index, 9, 9, true, 0, true},
        {SavedKeys::Index, 8, 4, true, 8, false},  // the catalogue rules; a shorter table checks itself
        {SavedKeys::Index, -1, 9, false, 0, true},
        {SavedKeys::Index, 5, 4, false, 0, true},  // no catalogue: the caller's own table
        {SavedKeys::MatIndexNo, INT32_MAX, 9, true, 0, true},
        {SavedKeys::MeshIndex, 2, 9, true, 2, false},
        {SavedKeys::MeshIndex, 3, 9, true, 0, true},  // bodies, not colours
        {SavedKeys::MeshIndex, INT32_MIN, 3, false, 0, true},
        {SavedKeys::MeshIndex, 7, 0, false, 0, false},  // nothing to choose from: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.saved ? std::to_string(*c.saved) : "unset") +
                     (c.catalogue ? ", catalogue" : ", own table ") + std::to_string(c.ownTable));
        // A new world for each row keeps the log count starting from nothing and stops a catalogue
        // built for one row from deciding the next.
        TestWorld t;
        if (c.catalogue) {
            // The catalogue reaches ReadLook only as a registered template, so the holder is
            // created and filled, then added under the same kTemplate name. Rows that skip this
            // block test the fallback to ownTable.
            GameObject* holder = t.world.CreateTemplateObject(std::string(CharacterCatalogue::kTemplate));
            auto* catalogue = holder->AddComponent<CharacterCatalogue>();
            for (int p = 0; p < 9; ++p)
                catalogue->charcters.push_back({p, 0, {}, false});
            // Different counts for the two lists show which one a key is checked against:
            // MeshIndex 3 would fit among nine colours but is past the last of three bodies.
            for (int b = 0; b < 3; ++b)
                catalogue->charcters_Mesh.push_back({b});
            t.world.AddTemplate(std::string(CharacterCatalogue::kTemplate), holder);
        }
        if (c.saved) t.prefs.SetInt(c.key, *c.saved);
        EXPECT_EQ(SavedKeys::ReadLook(t.world, c.key, c.ownTable), c.read);
        EXPECT_EQ(t.log.Lines().size(), c.mended ? 1u : 0u);
        if (c.mended) {
            EXPECT_EQ(t.prefs.GetInt(c.key), 0) << "the mend is saved";
            // The second read finds the stored 0, which is in range, so the line count after it
            // must still be 1.
            EXPECT_EQ(SavedKeys::ReadLook(t.world, c.key, c.ownTable), 0);
            EXPECT_EQ(t.log.Lines().size(), 1u) << "noted once";
        } else {
            // A read that mends nothing must not create the key either: the unset row stays unset,
            // and the saved rows keep theirs.
            EXPECT_EQ(t.prefs.HasKey(c.key), c.saved.has_value());
        }
    }
}

TEST(SavedKeys, ALevelIsOnlyALevelSceneOfTheList) {
    TestWorld t;
    // With 5 as the last level the valid saved values are 3 to 5. That makes 6 one past the end, 2
    // one before the start, and 0 a scene that is listed but is not a level.
    t.world.SetSceneList(GameSceneList(5, {{0, "Start", ""}}));
    EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 3);
    EXPECT_FALSE(t.prefs.HasKey(SavedKeys::LevelNo)) << "a fresh game writes nothing";
    t.prefs.SetInt(SavedKeys::LevelNo, 5);
    EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 5);
    for (const int32_t saved : {6, 0, 2}) {
        // The previous pass left the mended 3 in the store, so the bad value has to be set again
        // each time.
        t.prefs.SetInt(SavedKeys::LevelNo, saved);
        EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 3);
        EXPECT_EQ(t.prefs.GetInt(SavedKeys::LevelNo), 3);
    }
    // One line for each of the three refused values; the unset read and the valid 5 added none.
    EXPECT_EQ(t.log.Lines().size(), 3u);
}

// The screens listed past the levels (the cubes, the sample and demo scenes) are no levels: PLAY
// would otherwise open a menu and go round between menus.
TEST(SavedKeys, AScreenPastTheLevelsIsNoLevel) {
    TestWorld t;
    // Levels run from 3 to 28 here, and the three extra scenes sit at indices that do exist in the
    // list. A check that merely asks whether the scene exists would accept them.
    t.world.SetSceneList(
        GameSceneList(28, {{0, "Start", ""}, {40, "Cubes", ""}, {49, "Sample", ""}, {50, "Demo", ""}}));
    for (const int32_t saved : {40, 49, 50}) {
        SCOPED_TRACE(saved);
        t.prefs.SetInt(SavedKeys::LevelNo, saved);
        EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 3);
        EXPECT_EQ(t.prefs.GetInt(SavedKeys::LevelNo), 3) << "the mend is saved";
        // Stops the test on an empty log, because back() on an empty list is undefined.
        ASSERT_FALSE(t.log.Lines().empty());
        EXPECT_NE(t.log.Lines().back().find("names no level; resuming at the first level"),
                  std::string::npos);
    }
    t.prefs.SetInt(SavedKeys::LevelNo, 28);
    EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 28) << "the last level scene is a level";
}

}  // namespace
}  // namespace mobrix
