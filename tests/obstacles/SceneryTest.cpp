// The moving scenery, in a level built in code: the slow spin turns a whole turn in 4 s from
// wherever it starts; the step turn is 5 deg a frame about the piece's own Z, so its speed follows
// the frame rate and a pause does not stop it; the texture scroll follows game time and stops with
// it; a camera-facing label takes the camera's orientation after every update of the frame; a
// self-hiding object goes after one second of real time, whatever the time scale.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "game/LevelFixture.h"
#include "obstacles/Circle_Roatate.h"
#include "obstacles/Texture_offset.h"
#include "obstacles/UILoockAt.h"
#include "obstacles/destroy.h"
#include "obstacles/spinesinternal.h"
#include "platform/Camera.h"
#include "platform/Look.h"

namespace mobrix {
namespace {

// Two orientations agree when they turn the forward and up axes the same way.
void ExpectSameTurn(const Quat& a, const Quat& b, const char* what) {
    for (const Vec3 axis : {Vec3(0, 0, 1), Vec3(0, 1, 0)}) {
        const Vec3 d = a * axis - b * axis;
        EXPECT_LT(glm::dot(d, d), 1e-9f) << what;
    }
}

TEST(SlowSpinTest, AWholeTurnAboutYEveryFourSecondsFromItsStart) {
    LevelFixture level;
    GameObject* stand = level.world->CreateObject("Stand");
    stand->SetLocalEulerAngles(Vec3(0, 45, 0));
    GameObject* piece = level.world->CreateObject("Piece", stand);
    piece->SetLocalEulerAngles(Vec3(0, 10, 0));
    piece->AddComponent<Circle_Roatate>();
    const Quat start = piece->rotation();

    // The tween is made on the first frame and moves from the next one on.
    level.Step();
    for (int quarter = 1; quarter <= 5; ++quarter) {
        level.Step(60);
        const float turned = 90.0f * static_cast<float>(quarter % 4);
        ExpectSameTurn(piece->rotation(), glm::angleAxis(glm::radians(turned), Vec3(0, 1, 0)) * start,
                       (std::to_string(quarter) + " s").c_str());
    }
}

struct StepCase {
    float frame;  // seconds per frame
    float timeScale;
    float perSecond;  // degrees of turn in a second of real time
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << 1 / c.frame << " fps, time scale " << c.timeScale;
}

class StepTurnTest : public testing::TestWithParam<StepCase> {};

TEST_P(StepTurnTest, FiveDegreesAFrameAboutItsOwnZ) {
    const StepCase& c = GetParam();
    LevelSetup setup;
    setup.frame = c.frame;
    LevelFixture level(setup);
    level.world->time.timeScale = c.timeScale;
    GameObject* piece = level.world->CreateObject("Spines");
    piece->SetLocalEulerAngles(Vec3(30, 40, 0));
    piece->AddComponent<spinesinternal>();
    const Quat start = piece->localRotation();
    const Vec3 axis = piece->forward();

    const int frames = static_cast<int>(std::lround(0.2f / c.frame));  // a fifth of a second
    level.Step(frames);

    ExpectSameTurn(piece->localRotation(),
                   start * glm::angleAxis(glm::radians(c.perSecond / 5), Vec3(0, 0, 1)), "after 0.2 s");
    const Vec3 d = piece->forward() - axis;
    EXPECT_LT(glm::dot(d, d), 1e-9f) << "it turns about its own Z, which stays put";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, StepTurnTest,
                         testing::Values(StepCase{1.0f / 60, 1, 300}, StepCase{1.0f / 30, 1, 150},
                                         StepCase{1.0f / 60, 0, 300}),
                         [](const testing::TestParamInfo<StepCase>& p) {
                             return std::to_string(static_cast<int>(std::lround(1 / p.param.frame))) + "Fps" +
                                    (p.param.timeScale == 0 ? "Paused" : "");
                         });

TEST(TextureScrollTest, TheOffsetFollowsGameTimeAndStopsWithIt) {
    LevelFixture level;
    GameObject* material = level.world->CreateTemplateObject("mat_water");
    auto* mat = material->AddComponent<Material>();
    mat->mainTextureOffset = Vec2(0.25f, 0.5f);
    auto* scroll = level.world->CreateObject("Water")->AddComponent<Texture_offset>();
    EXPECT_FLOAT_EQ(scroll->scrollSpeed, 3) << "unless the scene says otherwise";
    scroll->scrollSpeed = 0.5f;
    scroll->mat = mat;

    level.Step(90);
    const float t = static_cast<float>(level.now());
    EXPECT_EQ(mat->mainTextureOffset, Vec2(0, -(t * 0.5f))) << "x is set back to 0";

    level.world->time.timeScale = 0;
    level.Step(30);
    EXPECT_EQ(mat->mainTextureOffset, Vec2(0, -(t * 0.5f))) << "paused";
    level.world->time.timeScale = 1;
    level.Step(30);
    EXPECT_NEAR(mat->mainTextureOffset.y, -(t + 0.5f) * 0.5f, 1e-5f) << "and on from where it stood";
}

// Turns the camera in its Update, so a label reading the camera earlier in the frame would lag.
class CameraTurner : public Component {
public:
    Ref<Camera> camera;
    void Update() override {
        camera->transform()->SetRotation(glm::angleAxis(glm::radians(7.0f), Vec3(0, 1, 0)) *
                                         camera->transform()->rotation());
    }
};

TEST(FacingTheCameraTest, TheLabelTakesTheCamerasTurnAfterEveryUpdate) {
    LevelFixture level;
    Transform& cam = *level.camera->transform();
    cam.SetEulerAngles(Vec3(25, -30, 5));
    GameObject* sign = level.world->CreateObject("Sign");
    sign->SetLocalEulerAngles(Vec3(0, 80, 0));
    GameObject* label = level.world->CreateObject("Label", sign);
    label->SetLocalPosition(Vec3(2, 1, 0));
    label->AddComponent<UILoockAt>();
    level.world->CreateObject("Turner")->AddComponent<CameraTurner>()->camera = level.camera;

    for (int frame = 1; frame <= 3; ++frame) {
        level.Step();
        ExpectSameTurn(label->rotation(), cam.rotation(), ("frame " + std::to_string(frame)).c_str());
    }
    EXPECT_EQ(label->localPosition(), Vec3(2, 1, 0)) << "it turns in place";

    // Without a main camera it stays as it is.
    level.camera->gameObject()->SetActive(false);
    const Quat kept = label->rotation();
    level.Step();
    EXPECT_EQ(label->rotation(), kept);
}

class SelfHidingTest : public testing::TestWithParam<float> {};

TEST_P(SelfHidingTest, GoneAfterOneSecondOfRealTimeHiddenNotDestroyed) {
    LevelFixture level;
    level.world->time.timeScale = GetParam();
    Ref<GameObject> hint = level.world->CreateObject("Hint");
    hint->AddComponent<destroy>();

    // Its first frame is frame 1; one real second later is frame 61.
    level.Step(60);
    EXPECT_TRUE(hint->activeSelf()) << "a frame before the second is up";
    level.Step();
    ASSERT_TRUE(hint) << "hidden, not destroyed";
    EXPECT_FALSE(hint->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(TimeScales, SelfHidingTest, testing::Values(1.0f, 0.0f, 2.0f),
                         [](const testing::TestParamInfo<float>& p) {
                             return p.param == 0 ? std::string("Paused")
                                                 : "Scale" + std::to_string(int(p.param));
                         });

}  // namespace
}  // namespace mobrix
