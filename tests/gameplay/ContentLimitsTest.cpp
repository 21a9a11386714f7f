// The counts and numbers content may ask of the game's components: each limit refused at load
// naming the file, object and field, and what the game makes at run time held to its limits
// whatever the arithmetic on them gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "characters/Reward5X.h"
#include "game/ContentRun.h"
#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/addingManager.h"
#include "gameplay/enemyManager.h"
#include "platform/World.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

TEST(ContentLimits, NumbersBeyondWhatTheGameTakesAreRefusedAtLoad) {
    struct Case {
        std::string component;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {R"({"type": "GateManager", "mSign": 3, "maxPlayers": 2147483647})",
         "field 'maxPlayers': 2147483647 is out of range (-1000 to 1000)"},
        {R"({"type": "GateManager", "mSign": 2, "minPlayers": -2147483648})",
         "field 'minPlayers': -2147483648 is out of range (-1000 to 1000)"},
        {R"({"type": "GateManager", "mSign": 1, "randomNumber": 1001})",
         "field 'randomNumber': 1001 is out of range (-1000 to 1000)"},
        // A group of 2^31 figures once ran for ever and took 14 GB in 20 s.
        {R"({"type": "enemyManager", "minEnemy": 2147483647, "maxEnemy": 2147483647})",
         "field 'maxEnemy': 2147483647 is out of range (0 to 1000)"},
        {R"({"type": "addingManager", "maxADD": 1001})", "field 'maxADD': 1001 is out of range (0 to 1000)"},
        {R"({"type": "PlayerManager", "totalCount": -1})",
         "field 'totalCount': -1 is out of range (0 to 1000000)"},
        {R"({"type": "Reward5X", "PointerStopedAt": 101})",
         "field 'PointerStopedAt': 101 is out of range (0 to 100)"},
        {R"({"type": "GateManager", "maxPlayers": 1e400})",
         "field 'maxPlayers': integer out of the 32-bit range (1e400)"},
    };
    TempFolder dir("mobrix-limits");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const auto file = dir / "level.json";
        WriteFile(file, R"({"objects": [{"name": "Asker", "components": [)" + c.component + "]}]}");
        ContentRun run(3, file);
        ASSERT_TRUE(run.error.has_value());
        EXPECT_NE(run.error->find(file.string() + ": object 'Asker': " + c.problem), std::string::npos)
            << *run.error;
    }
}

// Gates compound (GateManagerTest has a squad meeting x1000): the size asked for is worked out in
// 64 bits and held to the squad's limit.
TEST(ContentLimits, TheSquadSizeAskedForIsHeldToItsLimit) {
    for (const int64_t asked : {int64_t{INT32_MAX} * INT32_MAX, int64_t{INT32_MIN} - 5, int64_t{-1}})
        EXPECT_EQ(PlayerManager::SquadSize(asked), asked < 0 ? 0 : PlayerManager::kMaxMembers);
    EXPECT_EQ(PlayerManager::SquadSize(999), 999);
}

// What copies the game makes at run time stops at the world's limit, with one line, instead of
// running the machine out of memory.
TEST(ContentLimits, TheWorldMakesNoCopyPastItsLimit) {
    LevelFixture level;
    World& w = *level.world;
    GameObject* piece = w.CreateTemplateObject("Piece");
    for (int i = 0; i < 99; ++i)
        w.CreateTemplateObject("Part", piece);
    int made = 0;
    while (w.Instantiate(*piece) && made < 10000)
        ++made;
    EXPECT_LE(w.objectCount(), World::kMaxObjects);
    EXPECT_GT(w.objectCount() + 100, World::kMaxObjects);
    EXPECT_EQ(w.Instantiate(*piece), nullptr);
    EXPECT_EQ(level.CountLines("World: " + std::to_string(w.objectCount()) +
                               " objects; a copy of 'Piece' would pass " +
                               std::to_string(World::kMaxObjects) + " and is not made"),
              1);
}

}  // namespace
}  // namespace mobrix
