// The monkey: random taps and drags (seeded) on every scene of the scene list, played through
// the session as a front end plays it, then the game left alone until it settles. It must end
// in a state the game can go on from: a level won (its win panel up), lost (its retry panel up)
// or waiting at its start panel (hold-to-play up), or a screen that is no level. A crash or a
// sanitizer report fails it as well (scripts/test.sh runs it on the asan build too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameSession.h"
#include "flow/UIManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/World.h"

namespace mobrix {
namespace {

constexpr int kBusyFrames = 20 * 60;    // 20 s of random fingers
constexpr int kQuietFrames = 100 * 60;  // then 100 s untouched: a level runs to its end in less

std::vector<SceneInfo> ShippedScenes() {
    Content content(MOBRIX_CONTENT_DIR);
    EXPECT_EQ(content.LoadSceneList(), std::nullopt);
    return content.scenes();
}

// What the game shows once it has settled; empty when it is in none of the states it can go on from.
std::string Settled() {
    if (!PlayerManager::PlayerManagerInstance) return "a screen that is no level";
    UIManager* ui = UIManager::instance.get();
    if (!ui) return "";
    const auto shown = [](const Ref<GameObject>& o) { return o && o->activeInHierarchy(); };
    if (shown(ui->winPanel)) return "won";
    if (shown(ui->RestartButton)) return "lost";
    if (shown(ui->initialPanel) && !ui->start) return "at its start panel";
    return "";
}

class MonkeyTest : public ::testing::TestWithParam<SceneInfo> {};

TEST_P(MonkeyTest, RandomFingersLeaveTheGameWonLostOrAtAStartPanel) {
    const SceneInfo& scene = GetParam();
    GameSession game;
    game.log().Quiet();
    game.log().KeepInMemory(false);
    SessionConfig config;
    config.contentDir = MOBRIX_CONTENT_DIR;
    config.startScene = scene.buildIndex;
    config.seed = 7;
    ASSERT_EQ(game.Start(config), std::nullopt);

    Random fingers(static_cast<uint64_t>(scene.buildIndex) + 1);
    PointerTracker& pointer = game.pointer();
    const auto anywhere = [&] { return Vec2(fingers.Range(0.0f, 720.0f), fingers.Range(0.0f, 1280.0f)); };
    int holdFor = 0;    // frames the finger stays down
    bool drag = false;  // it moves while it is down
    Vec2 at(0, 0);
    for (int frame = 0; frame < kBusyFrames; ++frame) {
        if (holdFor > 0) {
            if (drag) {
                at += Vec2(fingers.Range(-40.0f, 40.0f), fingers.Range(-40.0f, 40.0f));
                pointer.Move(at);
            }
            if (--holdFor == 0) pointer.Up(at);
        } else if (fingers.Range(0, 10) == 0) {
            at = anywhere();
            pointer.Down(at);
            // A tap lifts where it went down in the next frame; a drag or a hold lasts up to two seconds.
            const int kind = fingers.Range(0, 3);
            holdFor = kind == 0 ? 1 : fingers.Range(2, 120);
            drag = kind == 2;
        }
        ASSERT_EQ(game.Step(), std::nullopt) << "frame " << frame;
    }
    if (holdFor > 0) pointer.Up(at);
    for (int frame = 0; frame < kQuietFrames; ++frame)
        ASSERT_EQ(game.Step(), std::nullopt);

    const std::string state = Settled();
    EXPECT_NE(state, "") << "scene " << scene.name << " ended in build index "
                         << game.world().activeSceneBuildIndex() << " neither won, lost nor at a start panel";
    RecordProperty("settled", state);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, MonkeyTest, ::testing::ValuesIn(ShippedScenes()),
                         [](const ::testing::TestParamInfo<SceneInfo>& s) { return s.param.name; });

}  // namespace
}  // namespace mobrix
