// Rays and planes, the Camera's screen mapping and GL matrices, and the camera brain that drives
// the main camera from virtual cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/Geometry.h"
#include "platform/Prefs.h"
#include "platform/VirtualCamera.h"
#include "platform/World.h"
#include "support/Near.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

float AngleDegrees(Vec3 a, Vec3 b) {
    return glm::degrees(std::acos(glm::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

// ---- rays and planes ------------------------------------------------------------------------------

TEST(GeometryTest, PlaneRaycastHitsInFrontOnlyAndGivesTheDistance) {
    struct Case {
        const char* what;
        Vec3 origin, direction;
        bool hit;
        float enter;
    };
    const Case cases[] = {
        {"straight down", {0, 5, 0}, {0, -1, 0}, true, 5},
        {"slanted, direction not unit", {0, 5, 0}, {0, -2, 2}, true, 5 * std::sqrt(2.0f)},
        {"from below (two-sided)", {3, -2, 1}, {0, 1, 0}, true, 2},
        {"parallel", {0, 5, 0}, {1, 0, 0}, false, 0},
        {"pointing away: behind", {0, 5, 0}, {0, 1, 0}, false, -5},
        {"origin on the plane", {1, 0, 1}, {0, -1, 0}, false, 0},
    };
    const Plane ground(Vec3(0, 1, 0), Vec3(0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ray ray(c.origin, c.direction);
        float enter = 99;
        EXPECT_EQ(ground.Raycast(ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-4f);
        if (c.hit) {
            EXPECT_NEAR(ray.GetPoint(enter).y, 0, 1e-4f);
        }
    }
}

TEST(GeometryTest, PlaneThroughAPointUsesTheSignedDistance) {
    const Plane raised(Vec3(0, 3, 0), Vec3(7, 2, -4));  // the normal is normalized
    EXPECT_TRUE(Near(raised.normal, {0, 1, 0}));
    EXPECT_FLOAT_EQ(raised.distance, -2);
    EXPECT_FLOAT_EQ(raised.GetDistanceToPoint({0, 5, 0}), 3);
    float enter = 0;
    ASSERT_TRUE(raised.Raycast(Ray({0, 5, 0}, {0, -1, 0}), enter));
    EXPECT_FLOAT_EQ(enter, 3);
    EXPECT_TRUE(Near(Ray({0, 0, 0}, {0, 0, 4}).direction, {0, 0, 1}));
}

TEST(GeometryTest, LookRotationPointsForwardAndKeepsTheHorizonLevel) {
    const Vec3 forwards[] = {{0, 0, 1},   {1, 0, 0},  {0, 0, -1}, {1, -1, 2},
                             {-3, 2, -1}, {0, -1, 0}, {0, 1, 0}};
    for (Vec3 f : forwards) {
        SCOPED_TRACE(testing::Message() << f.x << "," << f.y << "," << f.z);
        const Quat q = LookRotation(f);
        EXPECT_TRUE(Near(q * Vec3(0, 0, 1), glm::normalize(f)));
        EXPECT_NEAR((q * Vec3(1, 0, 0)).y, 0, 1e-5f);  // no roll
        EXPECT_GE((q * Vec3(0, 1, 0)).y, -1e-6f);      // upright, never upside down
    }
    // Straight down and straight up read as the pitched rotations an editor would give.
    EXPECT_TRUE(Near(LookRotation({0, -1, 0}) * Vec3(0, 1, 0), FromEulerDegrees({90, 0, 0}) * Vec3(0, 1, 0)));
    EXPECT_TRUE(Near(LookRotation({0, 1, 0}) * Vec3(0, 1, 0), FromEulerDegrees({-90, 0, 0}) * Vec3(0, 1, 0)));
    // The editor's convention: a quarter turn right looks along +X.
    EXPECT_TRUE(Near(LookRotation({1, 0, 0}) * Vec3(1, 0, 0), FromEulerDegrees({0, 90, 0}) * Vec3(1, 0, 0)));
}

// ---- Camera ---------------------------------------------------------------------------------------

class CameraTest : public ::testing::Test, protected TestWorld {
protected:
    CameraTest() { InstallEngineSystems(world); }
    Camera* MakeCamera(const std::string& name, Vec3 position, Vec3 euler,
                       const std::string& tag = "MainCamera") {
        GameObject* o = world.CreateObject(name);
        o->tag = tag;
        o->SetPosition(position);
        o->SetEulerAngles(euler);
        return o->AddComponent<Camera>();
    }
    // What the squad does with a press: ray through the pointer, ground plane, the point at d + 1.
    static std::optional<Vec3> TouchPoint(const Camera& cam, Vec2 pointer) {
        const Ray ray = cam.ScreenPointToRay(pointer);
        const Plane ground(Vec3(0, 1, 0), Vec3(0, 0, 0));
        float d = 0;
        if (!ground.Raycast(ray, d)) return std::nullopt;
        return ray.GetPoint(d + 1);
    }
};

TEST_F(CameraTest, PointerRayFromARunnerCameraMeetsTheGroundAheadAndFollowsThePointer) {
    // Behind and above the squad, pitched down 35 degrees, like the running view.
    const Camera* cam = MakeCamera("Main Camera", {0, 9, -9}, {35, 0, 0});
    const Vec2 centre(kCanvasWidth / 2, kCanvasHeight / 2);

    const Ray centreRay = cam->ScreenPointToRay(centre);
    EXPECT_TRUE(Near(centreRay.origin, {0, 9, -9}));
    EXPECT_TRUE(Near(centreRay.direction, cam->transform()->forward()));
    const std::optional<Vec3> mid = TouchPoint(*cam, centre);
    ASSERT_TRUE(mid);
    // The ground point at d is 9 / tan(35) ahead of the camera; d + 1 goes one unit further along the ray.
    const Vec3 onGround = Vec3(0, 0, -9 + 9 / std::tan(glm::radians(35.0f)));
    EXPECT_TRUE(Near(*mid, onGround + centreRay.direction, 1e-3f));

    const std::optional<Vec3> right = TouchPoint(*cam, {600, centre.y});
    const std::optional<Vec3> left = TouchPoint(*cam, {120, centre.y});
    const std::optional<Vec3> higher = TouchPoint(*cam, {centre.x, 300});
    ASSERT_TRUE(right && left && higher);
    EXPECT_GT(right->x, 0.5f);
    EXPECT_NEAR(left->x, -right->x, 1e-3f);  // the canvas centre is the view's centre
    EXPECT_NEAR(right->z, left->z, 1e-3f);
    EXPECT_GT(higher->z, mid->z + 1);  // up the screen is further down the track
}

TEST_F(CameraTest, PointerRayAboveTheHorizonMissesTheGround) {
    struct Case {
        float pitch;
        Vec2 pointer;
        bool hits;
    };
    // Half the vertical field of view is 30 degrees: the top edge looks (pitch - 30) below the horizon.
    const Case cases[] = {
        {35, {360, 0}, true},      // 5 degrees below: a far hit
        {20, {360, 0}, false},     // 10 degrees above
        {20, {360, 400}, true},    // lower on the screen, below the horizon again
        {-10, {360, 640}, false},  // a camera looking up 10 degrees...
        {-10, {360, 1280}, true},  // ...still sees the ground at the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at y " << c.pointer.y);
        Camera* cam = MakeCamera("Cam", {0, 9, -9}, {c.pitch, 0, 0});
        EXPECT_EQ(TouchPoint(*cam, c.pointer).has_value(), c.hits);
        world.Destroy(cam->gameObject());
        Frames(1);
    }
}

TEST_F(CameraTest, ScreenPointAndRayAreInverseAndMatchTheGlMatrices) {
    // Yawed and pitched, with a wide aspect, so that a swapped axis or a missing transpose shows.
    Camera* cam = MakeCamera("Cam", {2, 7, -5}, {25, 30, 0});
    cam->fieldOfView = 50;
    cam->aspect = 1.5f;
    cam->nearClip = 0.5f;
    cam->farClip = 200;
    const Mat4 clipFromWorld = cam->ProjectionMatrix() * cam->ViewMatrix();
    const Vec2 points[] = {{360, 640}, {0, 0}, {720, 1280}, {100, 900}, {650, 80}};
    for (Vec2 p : points) {
        for (float depth : {1.0f, 12.0f, 80.0f}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " at " << depth);
            const Ray ray = cam->ScreenPointToRay(p);
            // A point on the ray at this depth along forward().
            const Vec3 point = ray.GetPoint(depth / glm::dot(ray.direction, cam->transform()->forward()));
            const Vec3 screen = cam->WorldToScreenPoint(point);
            EXPECT_NEAR(screen.x, p.x, 1e-2f);
            EXPECT_NEAR(screen.y, p.y, 1e-2f);
            EXPECT_NEAR(screen.z, depth, 1e-3f);

            const Vec4 clip = clipFromWorld * Vec4(point, 1);
            ASSERT_GT(clip.w, 0);  // in front of a GL camera
            EXPECT_NEAR(clip.x / clip.w, 2 * p.x / kCanvasWidth - 1, 1e-4f);
            EXPECT_NEAR(clip.y / clip.w, 1 - 2 * p.y / kCanvasHeight, 1e-4f);  // GL y up, canvas y down
        }
    }
    // GL depth runs from -1 at the near plane to +1 at the far plane.
    const Vec3 f = cam->transform()->forward();
    const Vec3 origin = cam->transform()->position();
    const Vec4 atNear = clipFromWorld * Vec4(origin + f * 0.5f, 1);
    const Vec4 atFar = clipFromWorld * Vec4(origin + f * 200.0f, 1);
    EXPECT_NEAR(atNear.z / atNear.w, -1, 1e-4f);
    EXPECT_NEAR(atFar.z / atFar.w, 1, 1e-3f);
    // The camera's right is screen right, its up is screen up; behind it is negative depth.
    EXPECT_GT(cam->WorldToScreenPoint(origin + f * 10.0f + cam->transform()->right()).x, 360);
    EXPECT_LT(cam->WorldToScreenPoint(origin + f * 10.0f + cam->transform()->up()).y, 640);
    EXPECT_LT(cam->WorldToScreenPoint(origin - f * 10.0f).z, 0);
}

TEST_F(CameraTest, DefaultsFollowThePortraitCanvas) {
    const Camera* cam = MakeCamera("Cam", {0, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
    EXPECT_FLOAT_EQ(cam->nearClip, 0.1f);
    EXPECT_FLOAT_EQ(cam->farClip, 500);
    EXPECT_FLOAT_EQ(cam->Aspect(), 720.0f / 1280.0f);
    // The canvas corner sits at the vertical half-angle up and the narrower horizontal one right.
    const Vec3 corner = cam->ScreenPointToRay({720, 0}).direction;
    EXPECT_NEAR(corner.y / corner.z, std::tan(glm::radians(30.0f)), 1e-5f);
    EXPECT_NEAR(corner.x / corner.z, std::tan(glm::radians(30.0f)) * 720 / 1280, 1e-5f);
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledTaggedCameraElseTheFirstActiveOne) {
    Camera* plain = MakeCamera("Plain", {}, {}, "Untagged");
    Camera* off = MakeCamera("Off", {}, {});
    off->enabled = false;
    GameObject* rig = world.CreateObject("Rig");
    Camera* nested = world.CreateObject("Main", rig)->AddComponent<Camera>();
    nested->gameObject()->tag = "MainCamera";
    Camera* second = MakeCamera("Second", {}, {});

    EXPECT_EQ(Camera::main(world), nested);  // depth first, skipping the disabled one
    rig->SetActive(false);                   // mid-frame: the kept answer must not outlive this
    EXPECT_EQ(Camera::main(world), second);
    second->enabled = false;
    EXPECT_EQ(Camera::main(world), plain);  // no tagged camera left: the first active one
    plain->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(world), nullptr);

    // The same answers without the brain's memo.
    World bare(registry, prefs, log);
    GameObject* a = bare.CreateObject("A");
    Camera* untagged = a->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(bare), untagged);
    GameObject* b = bare.CreateObject("B");
    b->tag = "MainCamera";
    Camera* tagged = b->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(bare), tagged);
}

TEST_F(CameraTest, CameraFieldsComeFromContent) {
    const ComponentType* type = registry.Find("Camera");
    ASSERT_NE(type, nullptr);
    Camera* cam = MakeCamera("Cam", {}, {});
    const Json fields = Json::parse(
        R"({"fieldOfView": 40, "nearClip": 0.3, "farClip": 90, "aspect": 2, "fogNear": 50, "fogFar": 200})");
    for (const auto& [key, value] : fields.items())
        type->FindField(key)->read(*cam, value, RefResolver{});
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    EXPECT_FLOAT_EQ(cam->nearClip, 0.3f);
    EXPECT_FLOAT_EQ(cam->farClip, 90);
    EXPECT_FLOAT_EQ(cam->Aspect(), 2);
    EXPECT_FLOAT_EQ(cam->fogNear, 50);
    EXPECT_FLOAT_EQ(cam->fogFar, 200);
}

// ---- virtual cameras and the brain -------------------------------------------------------------------

class VirtualCameraTest : public CameraTest {
protected:
    VirtualCameraTest() {
        cam = MakeCamera("Main Camera", {0, 1, -30}, {0, 0, 0});
        cam->fieldOfView = 45;
    }
    VirtualCamera* MakeVcam(const std::string& name, int priority, Vec3 position, Vec3 euler = {30, 0, 0},
                            float fov = 60) {
        GameObject* o = world.CreateObject(name);
        o->SetPosition(position);
        o->SetEulerAngles(euler);
        auto* v = o->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->fieldOfView = fov;
        return v;
    }
    Vec3 camPos() const { return cam->transform()->position(); }

    Camera* cam = nullptr;
};

TEST_F(VirtualCameraTest, HighestPriorityIsLiveAndTiesGoToTheLatestActivatedOrRaised) {
    VirtualCamera* a = MakeVcam("A", 10, {1, 0, 0});
    VirtualCamera* b = MakeVcam("B", 5, {2, 0, 0});
    CameraBrain& brain = *world.GetSystem<CameraBrain>();
    brain.blendTime = 0;  // cuts, to read the choice frame by frame
    struct Step {
        const char* what;
        std::function<void()> change;
        VirtualCamera* live;
    };
    const std::vector<Step> steps = {
        {"higher priority", [] {}, a},
        {"raised to a tie: the raised one", [&] { b->priority = 10; }, b},
        {"a tie stays put without a change", [] {}, b},
        {"re-activated: the latest activated", [&] { a->gameObject()->SetActive(false); }, b},
        {"", [&] { a->gameObject()->SetActive(true); }, a},
        {"lowered below the other", [&] { b->priority = 9; }, a},
        {"raised back to a tie beats the later activated one", [&] { b->priority = 10; }, b},
        {"re-enabled counts as activated", [&] { b->enabled = false; }, a},
        {"", [&] { b->enabled = true; }, b},
        {"destroyed", [&] { world.Destroy(a->gameObject()); }, b},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        Frames(1);
        EXPECT_EQ(brain.live(), s.live);
        EXPECT_TRUE(Near(camPos(), s.live->transform()->position()));
    }
}

TEST_F(VirtualCameraTest, SwitchingBlendsWithEaseInOutAndEndsExactlyOnTheNewCamera) {
    VirtualCamera* run = MakeVcam("Run", 10, {0, 9, -9}, {35, 0, 0}, 60);
    VirtualCamera* finish = MakeVcam("Finish", 0, {12, 15, -3}, {50, -40, 0}, 20);
    // Set far back, it pushes the fog out with it.
    finish->fogNear = 115;
    finish->fogFar = 310;
    cam->fogNear = 1;
    Frames(1);  // the first live camera is a cut
    EXPECT_TRUE(Near(camPos(), {0, 9, -9}));
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
    EXPECT_FLOAT_EQ(cam->fogNear, 35) << "the live camera's, the default";
    EXPECT_FLOAT_EQ(cam->fogFar, 110);

    // The finish line: the first camera drops, the second is raised (2 s default blend).
    run->priority = 0;
    finish->priority = 1;
    Frames(15);  // an eighth of the time: the ease-in keeps it well short of an eighth of the way
    const float eighth = camPos().x / 12;
    EXPECT_GT(eighth, 0.02f);
    EXPECT_LT(eighth, 0.1f);  // linear would be 0.125
    Frames(45);               // halfway in time is halfway in space for a symmetric ease
    EXPECT_TRUE(Near(camPos(), Vec3(6, 12, -6), 1e-3f));
    EXPECT_NEAR(cam->fieldOfView, 40, 1e-3f);
    EXPECT_NEAR(cam->fogNear, 75, 1e-3f);
    EXPECT_NEAR(cam->fogFar, 210, 1e-3f);
    const Vec3 fwd = cam->transform()->forward();
    EXPECT_NEAR(AngleDegrees(fwd, run->transform()->forward()),
                AngleDegrees(fwd, finish->transform()->forward()), 0.05f);
    EXPECT_TRUE(world.GetSystem<CameraBrain>()->blending());

    world.time.timeScale = 0;  // a paused game holds the blend
    Frames(30);
    EXPECT_TRUE(Near(camPos(), Vec3(6, 12, -6), 1e-3f));
    world.time.timeScale = 1;

    Frames(61);
    EXPECT_FALSE(world.GetSystem<CameraBrain>()->blending());
    EXPECT_EQ(camPos(), finish->transform()->position());
    EXPECT_EQ(cam->fieldOfView, 20);
    EXPECT_EQ(cam->fogNear, 115);
    EXPECT_EQ(cam->fogFar, 310);
    EXPECT_TRUE(Near(cam->transform()->forward(), finish->transform()->forward(), 1e-5f));
}

TEST_F(VirtualCameraTest, SwitchingAgainMidBlendContinuesFromWhereTheCameraIs) {
    VirtualCamera* a = MakeVcam("A", 10, {0, 0, 0});
    VirtualCamera* b = MakeVcam("B", 0, {10, 0, 0});
    VirtualCamera* c = MakeVcam("C", 0, {0, 10, 0});
    b->blendTime = 1;  // its own blend time beats the brain's
    Frames(1);
    b->priority = 20;
    Frames(30);
    EXPECT_NEAR(camPos().x, 5, 1e-3f);  // half of B's 1 s
    const Vec3 before = camPos();
    c->priority = 30;
    Frames(1);
    EXPECT_LT(glm::length(camPos() - before), 0.05f);  // no jump back to A or ahead to B
    Frames(120);
    EXPECT_EQ(camPos(), c->transform()->position());
    (void)a;
}

TEST_F(VirtualCameraTest, LookAtFacesTheTargetAndFollowKeepsTheOffset) {
    GameObject* squad = world.CreateObject("Squad");
    squad->SetPosition({2, 0, 10});
    VirtualCamera* v = MakeVcam("Follow", 10, {50, 50, 50});
    v->follow = squad;
    v->followOffset = {0, 8, -10};
    v->lookAt = squad;
    for (Vec3 at : {Vec3(2, 0, 10), Vec3(-3, 0, 40), Vec3(0, 2, 41)}) {
        squad->SetPosition(at);
        Frames(1);
        EXPECT_TRUE(Near(camPos(), at + Vec3(0, 8, -10)));
        EXPECT_TRUE(Near(cam->transform()->forward(), glm::normalize(at - camPos()), 1e-5f));
        EXPECT_NEAR(cam->transform()->right().y, 0, 1e-5f);
    }
    // Looking at a target without following: the camera stays where the virtual camera stands.
    v->follow = nullptr;
    Frames(1);
    EXPECT_TRUE(Near(camPos(), {50, 50, 50}));
    EXPECT_TRUE(
        Near(cam->transform()->forward(), glm::normalize(squad->position() - Vec3(50, 50, 50)), 1e-5f));
}

TEST_F(VirtualCameraTest, WithoutALiveVirtualCameraTheCameraIsLeftAlone) {
    const Vec3 start = camPos();
    const Quat startRot = cam->transform()->rotation();
    Frames(5);
    EXPECT_EQ(camPos(), start);
    EXPECT_EQ(cam->transform()->rotation(), startRot);
    EXPECT_EQ(cam->fieldOfView, 45);

    VirtualCamera* v = MakeVcam("Only", 10, {4, 4, 4});
    v->gameObject()->SetActive(false);
    Frames(3);  // inactive: not live
    EXPECT_EQ(camPos(), start);
    v->gameObject()->SetActive(true);
    Frames(1);  // the first live camera cuts
    EXPECT_EQ(camPos(), Vec3(4, 4, 4));
    v->gameObject()->SetActive(false);
    cam->transform()->SetPosition({-1, -1, -1});  // game code may move it again
    Frames(3);
    EXPECT_EQ(camPos(), Vec3(-1, -1, -1));
}

TEST_F(CameraTest, ANewScenesFirstCameraCutsEvenWhenItsClockStandsStill) {
    // Each scene brings its own main camera and run camera, as the levels do; the second one's
    // clock is held still from its first frame, as a level's start panel holds it.
    const auto build = [this](Vec3 at, float fov) {
        MakeCamera("Main Camera", {0, 1, -30}, {0, 0, 0})->fieldOfView = 45;
        GameObject* o = world.CreateObject("Run");
        o->SetPosition(at);
        o->SetEulerAngles({35, 0, 0});
        auto* v = o->AddComponent<VirtualCamera>();
        v->priority = 10;
        v->fieldOfView = fov;
    };
    world.SetSceneList({SceneInfo{0, "First", ""}, SceneInfo{1, "Second", ""}});
    world.SetSceneLoader([&](World&, const SceneInfo& s) -> std::optional<std::string> {
        if (s.buildIndex == 0)
            build({0, 9, -9}, 60);
        else
            build({3, 14, -12}, 50);
        return std::nullopt;
    });
    ASSERT_FALSE(world.LoadSceneNow(0));
    Frames(30);
    ASSERT_TRUE(world.LoadScene(1));
    Frames(1);  // the load happens at the end of this frame
    world.time.timeScale = 0;
    Frames(1);
    Camera* main = world.GetSystem<CameraBrain>()->MainCamera(world);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->transform()->position(), Vec3(3, 14, -12));
    EXPECT_EQ(main->fieldOfView, 50);
    EXPECT_FALSE(world.GetSystem<CameraBrain>()->blending());
}

}  // namespace
}  // namespace mobrix
