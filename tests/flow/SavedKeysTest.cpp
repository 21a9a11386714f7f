// The saved-value readers and the coin arithmetic: what a damaged save gives back, and money
// that cannot wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "flow/SavedKeys.h"
#include "game/SceneList.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

TEST(SavedKeys, CoinsAddAndTakeSaturating) {
    struct Case {
        int64_t balance, amount;
        int32_t sum;
    };
    const Case cases[] = {
        {250, 50, 300},
        {INT32_MAX - 10, 5000, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {10, -50, 0},
        {INT32_MIN, INT32_MIN, 0},
        {INT64_MAX, INT64_MAX, INT32_MAX},
        {0, INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " + " + std::to_string(c.amount));
        EXPECT_EQ(SavedKeys::AddCoins(c.balance, c.amount), c.sum);
    }
}

TEST(SavedKeys, AChoiceTheTableDoesNotHoldIsNoneAndStaysSaved) {
    TestWorld t;
    EXPECT_EQ(SavedKeys::ReadChoice(t.world, SavedKeys::Index, 9), 0) << "nothing saved: the first";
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

TEST(SavedKeys, ALevelIsOnlyALevelSceneOfTheList) {
    TestWorld t;
    t.world.SetSceneList(GameSceneList(5, {{0, "Start", ""}}));
    EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 3);
    EXPECT_FALSE(t.prefs.HasKey(SavedKeys::LevelNo)) << "a fresh game writes nothing";
    t.prefs.SetInt(SavedKeys::LevelNo, 5);
    EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 5);
    for (const int32_t saved : {6, 0, 2}) {
        t.prefs.SetInt(SavedKeys::LevelNo, saved);
        EXPECT_EQ(SavedKeys::ReadLevelNo(t.world), 3);
        EXPECT_EQ(t.prefs.GetInt(SavedKeys::LevelNo), 3);
    }
    EXPECT_EQ(t.log.Lines().size(), 3u);
}

}  // namespace
}  // namespace mobrix
