// The first sight of each piece of a course (FirstSight.h): what counts as a piece and what it is
// called, and a shipped level played through, each piece seen once, within sight distance, ahead of
// the squad, on screen, and a piece seen only through a gate's panel said to be so.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/FirstSight.h"
#include "app/GameSession.h"
#include "app/GameSound.h"
#include "gameplay/PlayerManager.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace mobrix {
namespace {

const std::filesystem::path kContent = MOBRIX_CONTENT_DIR;
// Level 12: a spike gate (leaves and a switch under one piece), cones, a slider, gates, a group.
constexpr int kLevelTwelve = 14;
constexpr int kWidth = 390, kHeight = 844;

struct Started {
    explicit Started(std::optional<AutopilotMode> mode = std::nullopt) {
        game.log().Quiet();
        SessionConfig config;
        config.contentDir = kContent;
        config.startScene = kLevelTwelve;
        config.autopilot = mode;
        config.prepareWorld = [](World& w) { DefineGameSound(w); };
        error = game.Start(config);
    }
    const GameObject* Course() const { return game.world().Find("Road/Course"); }
    GameSession game;
    std::optional<std::string> error;
};

TEST(FirstSightTest, NamesEachPieceByWhatItIs) {
    Started s;
    ASSERT_EQ(s.error, std::nullopt);
    const struct {
        const char* object;
        const char* kind;
    } cases[] = {
        {"SpikeGate", "spike_gate"},
        {"Cones1", "coneObstacle"},
        {"Slider", "sliderobs"},
        {"Gates1", "gate"},
        {"Enemies", "enemy group"},
        {"FinishLine", "finish line"},
        {"Boss", "boss"},
        // Scenery, the track and the markers are not pieces.
        {"Prop1", ""},
        {"Scenery1", ""},
        {"Track", ""},
        {"CameraSwitch", ""},
        {"FightPoint", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        const GameObject* o = s.Course()->Find(c.object);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(PieceKind(*o), c.kind);
    }
}

TEST(FirstSightTest, SeesEachPieceOnceBeforeTheSquadGetsThere) {
    Started s(AutopilotMode::Good);
    ASSERT_EQ(s.error, std::nullopt);
    World& world = s.game.world();
    std::map<std::string, int> pieces;  // name: times seen
    std::vector<const GameObject*> gates;
    for (const GameObject* child : s.Course()->children()) {
        if (!PieceKind(*child).empty()) pieces[child->name] = 0;
        if (PieceKind(*child) == "gate") gates.push_back(child);
    }
    int throughGate = 0;
    ASSERT_GE(pieces.size(), 10u);

    FirstSightWatch watch;
    // The loaded scene has not run a frame: its screen is not the level's yet.
    EXPECT_TRUE(watch.Look(world, kWidth, kHeight).empty());
    const float reach = SightDistance(*Camera::main(world));
    for (int frame = 0; frame < 60 * 50 && world.activeSceneBuildIndex() == kLevelTwelve; ++frame) {
        ASSERT_EQ(s.game.Step(), std::nullopt);
        if (world.activeSceneBuildIndex() != kLevelTwelve) break;
        const float squadZ = PlayerManager::PlayerManagerInstance->gameObject()->position().z;
        for (const Sighting& seen : watch.Look(world, kWidth, kHeight)) {
            SCOPED_TRACE(seen.name + " at frame " + std::to_string(frame));
            ASSERT_TRUE(pieces.count(seen.name));
            ++pieces[seen.name];
            EXPECT_EQ(seen.kind, PieceKind(*s.Course()->Find(seen.name)));
            EXPECT_LE(seen.distance, reach);
            EXPECT_GT(s.Course()->Find(seen.name)->position().z, squadZ);
            EXPECT_LT(seen.min.x, seen.max.x);
            EXPECT_LT(seen.min.y, seen.max.y);
            EXPECT_GE(seen.min.x, 0);
            EXPECT_LE(seen.max.y, kHeight);
            if (seen.throughGate) {
                ++throughGate;
                // Then a row of gates stands between the camera and the piece.
                const float cameraZ = Camera::main(world)->gameObject()->position().z;
                const float pieceZ = s.Course()->Find(seen.name)->position().z;
                EXPECT_TRUE(std::any_of(gates.begin(), gates.end(), [&](const GameObject* g) {
                    return g->position().z > cameraZ && g->position().z < pieceZ;
                }));
            }
        }
    }
    for (const auto& [name, times] : pieces)
        EXPECT_EQ(times, 1) << name;
    // The slider first shows through the third row of gates.
    EXPECT_GE(throughGate, 1);
}

}  // namespace
}  // namespace mobrix
