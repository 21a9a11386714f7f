// What a player reads in the shipped levels, laid out with the real font: every screen text stays
// in its box, at any value the game can write into it (the balance clear of its coin icon); the
// 3D sign of the "less5" checkpoint never covers the squad's counter as the checkpoint comes by;
// and no number in the world (gates, groups, the squad, the boss) goes behind the top bar while a
// level is played to its verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "flow/UIManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/UI.h"
#include "registry/GameComponents.h"
#include "render/Font.h"
#include "render/Frame.h"
#include "support/TestWorld.h"

namespace mobrix::render {
namespace {

struct Level : TestWorld {
    explicit Level(int buildIndex) : content(MOBRIX_CONTENT_DIR) {
        RegisterGame(registry);
        InstallEngineSystems(world);
        error = content.LoadSceneList();
        if (error) return;
        content.Attach(world);
        world.LoadSceneNow(buildIndex);
        Frames(1);
        std::string why;
        if (!atlas.Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", why)) error = why;
    }
    Content content;
    FontAtlas atlas;
    std::optional<std::string> error;
};

// Where the glyphs' ink is: their quads less the distance field's margin around each glyph.
CanvasRect Ink(const std::vector<PlacedGlyph>& glyphs, float margin) {
    CanvasRect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const PlacedGlyph& g : glyphs) {
        r.min = glm::min(r.min, g.min + Vec2(margin));
        r.max = glm::max(r.max, g.max - Vec2(margin));
    }
    return r;
}

bool Overlap(const CanvasRect& a, const CanvasRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST(LevelTextTest, EveryScreenTextFitsItsBoxAtAnyValueTheGameCanWrite) {
    for (int buildIndex : {3, 4}) {
        SCOPED_TRACE("build index " + std::to_string(buildIndex));
        Level level(buildIndex);
        ASSERT_EQ(level.error, std::nullopt);
        UIManager* screen = UIManager::instance.get();
        ASSERT_NE(screen, nullptr);
        // The numbers the game writes: a balance and a reward are whole numbers of 32 bits
        // (the payout saturates), the level number too; every other text keeps what it has.
        const std::vector<std::string> extremes = {"0", "999999", "2147483647", "-2147483648"};
        const std::map<const Text*, const char*> numbers = {{screen->CoinAmt.get(), "the balance"},
                                                            {screen->levelNo.get(), "the level number"},
                                                            {screen->levelAmoutText.get(), "the reward"}};
        int checked = 0;
        for (GameObject* root : level.world.sceneRoots()) {
            for (Text* text : root->GetComponentsInChildren<Text>(true)) {
                const GameObject& object = *text->gameObject();
                const auto* rect = object.GetComponent<RectTransform>();
                ASSERT_NE(rect, nullptr) << object.Path();
                const CanvasRect box = rect->ScreenRect();
                std::vector<std::string> values = {text->text};
                if (numbers.count(text)) values = extremes;
                if (text == screen->failReason.get()) {
                    values.clear();
                    for (auto why : {PlayerManager::LoseReason::SquadEmptied,
                                     PlayerManager::LoseReason::CheckpointTooSmall,
                                     PlayerManager::LoseReason::BossStronger})
                        values.push_back(level.world.strings().Plural(PlayerManager::LoseKey(why),
                                                                      PlayerManager::kCheckpointPass));
                }
                for (const std::string& value : values) {
                    SCOPED_TRACE(object.Path() + " showing \"" + value + "\"");
                    Text shown = *text;
                    shown.text = value;
                    std::vector<PlacedGlyph> glyphs;
                    const float size = LayoutScreenText(object, shown, level.atlas.metrics(), glyphs);
                    if (glyphs.empty()) continue;
                    const CanvasRect ink =
                        Ink(glyphs, FontAtlas::kPadding * size / level.atlas.metrics().bakeLineHeight);
                    const float slack = 0.5f;  // half a pixel
                    EXPECT_GE(ink.min.x, box.min.x - slack);
                    EXPECT_LE(ink.max.x, box.max.x + slack);
                    EXPECT_GE(ink.min.y, box.min.y - slack);
                    EXPECT_LE(ink.max.y, box.max.y + slack);
                    // The balance's digits stay clear of the coin icon beside them.
                    if (text == screen->CoinAmt.get()) {
                        const GameObject* icon = object.parent()->Find("CoinIcon");
                        ASSERT_NE(icon, nullptr);
                        EXPECT_FALSE(Overlap(ink, icon->GetComponent<RectTransform>()->ScreenRect()));
                    }
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 20);
    }
}

// The canvas rectangle a 3D label covers in a frame: its glyph quads, laid in the camera's plane
// about its anchor, through the frame's camera.
CanvasRect LabelOnScreen(const FrameBuilder& frame, Vec3 anchor) {
    const FrameCamera& cam = frame.camera();
    const Mat4 clip = cam.projection * cam.view;
    CanvasRect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const QuadInstance& q : frame.labels()) {
        if (glm::length(Vec3(q.a) - anchor) > 1e-4f) continue;
        for (int corner = 0; corner < 4; ++corner) {
            const float x = corner & 1 ? q.b.z : q.b.x, y = corner & 2 ? q.b.w : q.b.y;
            const Vec4 p = clip * Vec4(anchor + cam.right * x + cam.up * y, 1);
            const Vec2 canvas((p.x / p.w + 1) / 2 * kCanvasWidth, (1 - p.y / p.w) / 2 * kCanvasHeight);
            r.min = glm::min(r.min, canvas);
            r.max = glm::max(r.max, canvas);
        }
    }
    return r;
}

TEST(LevelTextTest, TheCheckpointSignNeverCoversTheSquadCounter) {
    Level level(9);  // level 7 has the "less5" checkpoint
    ASSERT_EQ(level.error, std::nullopt);
    GameObject* checkpoint = level.world.Find("Road/Course/Checkpoint");
    GameObject* counter = level.world.Find("Player/Label");
    GameObject* squad = level.world.Find("Player");
    ASSERT_TRUE(checkpoint && counter && squad);
    std::vector<GameObject*> signs;
    for (GameObject* o : checkpoint->children()) {
        if (o->GetComponent<TextMesh>()) signs.push_back(o);
    }
    ASSERT_FALSE(signs.empty());
    FrameBuilder frame;
    for (float x : {-1.0f, 0.0f, 1.0f}) {
        squad->SetPosition({x, squad->position().y, 0});
        bool seen = false;
        // From well ahead until the line is behind the squad's back rows.
        for (float z = 30; z >= -2; z -= 0.1f) {
            SCOPED_TRACE("squad at x " + std::to_string(x) + ", checkpoint " + std::to_string(z) + " ahead");
            checkpoint->SetPosition({checkpoint->position().x, 0, z});
            frame.Build(level.world, level.atlas.metrics());
            const CanvasRect number = LabelOnScreen(frame, counter->position());
            ASSERT_LT(number.min.x, number.max.x) << "the counter is drawn";
            for (GameObject* sign : signs) {
                const CanvasRect r = LabelOnScreen(frame, sign->position());
                ASSERT_FALSE(Overlap(r, number)) << sign->Path();
                seen = seen || Overlap(r, Canvas::FullRect());
            }
        }
        EXPECT_TRUE(seen) << "the sign is on screen as the checkpoint comes";
    }
}

// Every 3D number through a played level, frame by frame, from the first tap to the verdict: none
// of them is drawn over the top bar (SKIP, the level, the balance, the progress bar) or the sound
// button under it, where a player cannot read it (what the squad has left behind aside). The boss waits down
// the track for most of the run, and its counter sits above its head: framed too high, the boss stands behind
// the bar.
TEST(LevelTextTest, NoNumberInTheWorldGoesBehindTheTopBarDuringAPlayedLevel) {
    FontAtlas atlas;
    std::string why;
    ASSERT_TRUE(atlas.Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", why)) << why;
    for (int buildIndex : {3, 4}) {
        SCOPED_TRACE("build index " + std::to_string(buildIndex));
        GameSession game;
        game.log().Quiet();
        SessionConfig config;
        config.contentDir = MOBRIX_CONTENT_DIR;
        config.startScene = buildIndex;
        config.autopilot = AutopilotMode::Good;
        ASSERT_EQ(game.Start(config), std::nullopt);
        World& world = game.world();
        std::vector<std::pair<std::string, CanvasRect>> bar;
        for (const char* path : {"Canvas/TopBar/SkipButton", "Canvas/TopBar/LevelPill",
                                 "Canvas/TopBar/CoinPill", "Canvas/Progress", "Canvas/SoundButton"}) {
            const GameObject* part = world.Find(path);
            ASSERT_NE(part, nullptr) << path;
            bar.emplace_back(path, part->GetComponent<RectTransform>()->ScreenRect());
        }
        FrameBuilder frame;
        bool started = false, verdict = false, bossSeen = false;
        for (int step = 0; step < 90 * 60 && !verdict; ++step) {
            ASSERT_EQ(game.Step(), std::nullopt);
            const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
            ASSERT_NE(squad, nullptr);
            started = started || squad->gameState;
            verdict = UIManager::instance && (UIManager::instance->winPanel->activeSelf() ||
                                              UIManager::instance->RestartButton->activeSelf());
            if (!started || step % 2) continue;
            frame.Build(world, atlas.metrics());
            for (GameObject* root : world.sceneRoots()) {
                for (TextMesh* text : root->GetComponentsInChildren<TextMesh>()) {
                    const Vec3 at = text->gameObject()->position();
                    // A gate the squad has gone through rises past the camera: nobody reads it now.
                    if (at.z < squad->gameObject()->position().z - 1) continue;
                    const CanvasRect r = LabelOnScreen(frame, at);
                    if (r.min.x >= r.max.x) continue;  // not drawn
                    const bool boss =
                        BiggbossManger::instance && text == BiggbossManger::instance->BossCounterTxt.get();
                    bossSeen = bossSeen || (boss && squad->gameState && Overlap(r, Canvas::FullRect()));
                    for (const auto& [name, part] : bar)
                        ASSERT_FALSE(Overlap(r, part))
                            << text->gameObject()->Path() << " \"" << text->text << "\" at canvas y "
                            << r.min.y << ".." << r.max.y << " under " << name << " after " << step / 60.0
                            << " s";
                }
            }
        }
        EXPECT_TRUE(verdict) << "the level is played to its verdict";
        EXPECT_TRUE(bossSeen) << "the boss's counter is on screen";
    }
}

}  // namespace
}  // namespace mobrix::render
