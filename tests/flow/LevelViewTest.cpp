// What the player sees of the shipped levels through the run camera: figures are checked by
// projecting the corners of their bounds through the scene's main camera onto the 720x1280 canvas.
// A squad of any size, steered to the edge of its band, stays on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "game/ContentRun.h"
#include "gameplay/PlayerManager.h"
#include "platform/Camera.h"
#include "platform/UI.h"

namespace mobrix {
namespace {

// The figure meshes' extents in their own space (render/Mesh.cpp): a member's stick figure and the
// boss, feet on the ground, about one unit tall before the figure's scale.
constexpr std::array<Vec3, 2> kStickman{Vec3(-0.2f, 0, -0.12f), Vec3(0.2f, 1, 0.12f)};

// The canvas rectangle that holds the projected corners of a box in `object`'s space.
CanvasRect OnScreen(const Camera& camera, const GameObject& object, const std::array<Vec3, 2>& box) {
    CanvasRect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    const Mat4 m = object.localToWorld();
    for (int i = 0; i < 8; ++i) {
        const Vec3 local((i & 1 ? box[1] : box[0]).x, (i & 2 ? box[1] : box[0]).y,
                         (i & 4 ? box[1] : box[0]).z);
        Vec3 p = camera.WorldToScreenPoint(Vec3(m * Vec4(local, 1)));
        if (p.z <= 0) p = Vec3(-1e9f, -1e9f, 0);  // behind the camera: nowhere on screen
        r.min = glm::min(r.min, Vec2(p));
        r.max = glm::max(r.max, Vec2(p));
    }
    return r;
}

bool Inside(const CanvasRect& r, const CanvasRect& in) {
    return r.min.x >= in.min.x && r.min.y >= in.min.y && r.max.x <= in.max.x && r.max.y <= in.max.y;
}

// A member's body (child 1) carries the figure.
const GameObject& Body(const GameObject& figure) {
    return figure.childCount() > 1 ? *figure.GetChild(1) : figure;
}

TEST(LevelViewTest, ASquadOfAnySizeSteeredToTheEdgeOfItsBandStaysOnScreen) {
    struct Level {
        int buildIndex;
    };
    for (const Level level : {Level{3}, Level{4}}) {
        for (int members : {15, 27, 36, 50, 51, 80, 150, 400}) {
            for (float side : {-1.0f, 1.0f}) {
                SCOPED_TRACE("build index " + std::to_string(level.buildIndex) + ", " +
                             std::to_string(members) + " members, " + (side < 0 ? "left" : "right"));
                ContentRun run(level.buildIndex);
                ASSERT_EQ(run.error, std::nullopt);
                run.StartRun();
                PlayerManager& squad = run.squad();
                squad.roadSpeed = 0;  // the track holds still: nothing else comes near
                squad.MakeStickMan(members);
                const float band = PlayerManager::SteeringBand(members);
                squad.gameObject()->SetPosition({side * band, 0.55f, 0});
                run.Frames(40);  // the ring's 0.5 s
                ASSERT_EQ(run.Members(), members);
                const Camera* camera = Camera::main(run.world());
                ASSERT_NE(camera, nullptr);
                int off = 0;
                for (int k = 1; k <= members; ++k) {
                    if (!Inside(OnScreen(*camera, Body(*squad.gameObject()->GetChild(k)), kStickman),
                                Canvas::FullRect()))
                        ++off;
                }
                EXPECT_EQ(off, 0) << "members past the screen's edge";
            }
        }
    }
}

}  // namespace
}  // namespace mobrix
