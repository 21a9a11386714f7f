// The camera switch, in a level built in code with a run camera and a finish camera: the squad
// object entering it hands the view over, the finish camera looks at the squad, and its field of
// view follows the squad's size at the finish merge band by band, 20 and 30 falling in no band.
// Nothing but the squad object switches, and every entry switches again.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/LevelFixture.h"
#include "obstacles/CameraSwitcher.h"
#include "obstacles/TrapFixture.h"
#include "platform/VirtualCamera.h"

namespace mobrix {
namespace {

constexpr float kAuthoredFov = 33;  // the finish camera's own, kept outside every band
const std::string kLarge = CameraSwitcher::kLargeSquadLine;
const std::string kMiddle = CameraSwitcher::kMiddleSquadLine;

struct SwitchLevel {
    SwitchLevel() {
        run = MakeVcam("RunCam", 1, 60);
        finish = MakeVcam("FinishCam", 0, kAuthoredFov);
        finish->follow = level.squadObject().transform();
        finish->followOffset = Vec3(0, 30, -110);
        level.Step();
    }
    VirtualCamera* MakeVcam(const std::string& name, int priority, float fov) {
        GameObject* o = level.world->CreateObject(name);
        o->SetPosition(Vec3(0, 5.6f, -6.2f));
        auto* v = o->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->fieldOfView = fov;
        return v;
    }
    // The switch, where the squad object stands: it enters on the next frame.
    CameraSwitcher* PlaceSwitch() {
        auto* sw = static_cast<CameraSwitcher*>(
            AddTrap(level, "CameraSwitcher", level.squadObject().position(), Vec3(6, 2, 0.6f)));
        sw->vCam1 = run;
        sw->vCam2 = finish;
        return sw;
    }

    LevelFixture level;
    VirtualCamera* run = nullptr;
    VirtualCamera* finish = nullptr;
};

struct Band {
    int clildCount;
    float fov;
    std::string line;  // empty: none
};

void PrintTo(const Band& b, std::ostream* os) {
    *os << "clildCount " << b.clildCount;
}

class CameraBandTest : public testing::TestWithParam<Band> {};

TEST_P(CameraBandTest, TheSquadHandsTheViewToTheFinishCameraWithItsBand) {
    const Band& band = GetParam();
    SwitchLevel s;
    s.level.squad->clildCount = band.clildCount;
    s.PlaceSwitch();
    const size_t linesBefore = s.level.log.Lines().size();

    s.level.Step();

    EXPECT_EQ(s.run->priority, 0);
    EXPECT_EQ(s.finish->priority, 1);
    EXPECT_EQ(s.finish->lookAt.get(), &s.level.squadObject());
    EXPECT_FLOAT_EQ(s.finish->fieldOfView, band.fov);
    EXPECT_EQ(s.level.CountLines(kLarge), band.line == kLarge ? 1 : 0);
    EXPECT_EQ(s.level.CountLines(kMiddle), band.line == kMiddle ? 1 : 0);
    EXPECT_EQ(s.level.log.Lines().size() - linesBefore, band.line.empty() ? 0u : 1u) << "no other line";

    // The rig blends the main camera over to it and ends on its lens.
    s.level.Step(3 * 60);
    const CameraBrain& brain = *s.level.world->GetSystem<CameraBrain>();
    EXPECT_EQ(brain.live(), s.finish);
    EXPECT_FALSE(brain.blending());
    EXPECT_FLOAT_EQ(s.level.camera->fieldOfView, band.fov);
}

// 0 stands for a squad that meets the switch before its finish merge has begun.
INSTANTIATE_TEST_SUITE_P(Bands, CameraBandTest,
                         testing::Values(Band{61, 50, kLarge}, Band{31, 50, kLarge},
                                         Band{30, kAuthoredFov, ""}, Band{29, 25, kMiddle},
                                         Band{21, 25, kMiddle}, Band{20, kAuthoredFov, ""}, Band{19, 17, ""},
                                         Band{0, 17, ""}),
                         [](const testing::TestParamInfo<Band>& p) {
                             return "ChildCount" + std::to_string(p.param.clildCount);
                         });

TEST(CameraSwitcherTest, NothingButTheSquadObjectSwitches) {
    SwitchLevel s;
    s.level.squad->clildCount = 40;
    CameraSwitcher* sw = s.PlaceSwitch();
    // The squad's own trigger stays clear of it; its members, an enemy and a prop walk in.
    s.level.squadObject().SetPosition(Vec3(-30, 0.55f, 0));
    const Vec3 at = sw->transform()->position();
    for (int k = 1; k <= 2; ++k)
        PutMemberAt(s.level.Member(k), at);
    for (const char* tag : {"red", "Untagged", "Finish"})
        Probe(s.level, tag, at);

    s.level.Step(5);

    EXPECT_EQ(s.run->priority, 1);
    EXPECT_EQ(s.finish->priority, 0);
    EXPECT_FALSE(s.finish->lookAt);
    EXPECT_FLOAT_EQ(s.finish->fieldOfView, kAuthoredFov);
    EXPECT_EQ(s.level.CountLines(kLarge), 0);
    EXPECT_EQ(s.level.world->GetSystem<CameraBrain>()->live(), s.run);
}

TEST(CameraSwitcherTest, EveryEntrySwitchesAgain) {
    SwitchLevel s;
    s.level.squad->clildCount = 45;
    CameraSwitcher* sw = s.PlaceSwitch();
    s.level.Step();
    ASSERT_FLOAT_EQ(s.finish->fieldOfView, 50);

    // Out, then in again with another size: the look-at and the lens are set anew.
    s.level.squadObject().SetPosition(Vec3(-30, 0.55f, 0));
    s.level.Step();
    s.finish->lookAt = nullptr;
    s.run->priority = 5;
    s.level.squad->clildCount = 25;
    s.level.squadObject().SetPosition(sw->transform()->position());
    s.level.Step();

    EXPECT_EQ(s.run->priority, 0);
    EXPECT_EQ(s.finish->priority, 1);
    EXPECT_EQ(s.finish->lookAt.get(), &s.level.squadObject());
    EXPECT_FLOAT_EQ(s.finish->fieldOfView, 25);
    EXPECT_EQ(s.level.CountLines(kLarge), 1);
    EXPECT_EQ(s.level.CountLines(kMiddle), 1);
}

}  // namespace
}  // namespace mobrix
