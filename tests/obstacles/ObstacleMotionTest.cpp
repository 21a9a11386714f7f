// The traps' endless motion, class by class: each one, placed under an offset holder, is followed
// frame by frame for two and a half seconds and compared with the motion its class is meant to
// have: spins that really turn the whole angle and restart, swings that reach their absolute
// angles and come back, slides that reach their coordinate (local or world) and come back, and
// traps that do not move at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/LevelFixture.h"
#include "obstacles/Hammer.h"
#include "obstacles/axe.h"
#include "platform/Collider.h"
#include "platform/Ease.h"

namespace mobrix {
namespace {

struct Slide {
    int axis;  // 0 x, 1 y, 2 z
    bool local;
    float to;
    float duration;
};

struct Motion {
    std::string name;  // the test's name for the row
    std::string cls;
    bool movesParent = false;
    std::optional<Vec3> spin;   // degrees per second, relative, restarting
    std::optional<Vec3> swing;  // absolute Euler degrees, 1 s a leg
    std::optional<Slide> slide;
    bool leftRight = false;  // axe, Hammer
};

Motion Still(const char* cls) {
    Motion row;
    row.name = cls;
    row.cls = cls;
    return row;
}

const Motion kMotions[] = {
    {"arrow", "arrow", true, Vec3(0, 360, 0), {}, Slide{0, true, 2.5f, 1.5f}},
    {"axe", "axe", false, {}, Vec3(0, 0, 90), {}},
    {"axe_LeftRight", "axe", false, {}, Vec3(0, 0, -90), {}, true},
    {"circle_spike", "circle_spike", false, Vec3(0, -360, 0), {}, {}},
    {"downObstacle", "downObstacle", false, {}, {}, Slide{1, true, -0.154f, 0.666f}},
    {"groundspin", "groundspin", false, Vec3(0, 0, 360), {}, Slide{0, true, -1.63f, 1.03f}},
    {"groundspinsta", "groundspinsta", false, Vec3(0, 0, 360), {}, {}},
    {"Hammer", "Hammer", false, {}, Vec3(0, 90, 0), {}},
    {"Hammer_LeftRight", "Hammer", false, {}, Vec3(0, -90, 0), {}, true},
    {"one_spine_spin_rim", "one_spine_spin_rim", false, Vec3(0, 360, 0), {}, {}},
    {"Rockflow", "Rockflow", false, {}, Vec3(0, 0, 180), {}},
    {"rocktransform", "rocktransform", false, Vec3(0, 0, 180), {}, Slide{0, true, -1.69f, 1.03f}},
    {"spike_Rotate", "spike_Rotate", false, {}, Vec3(0, 45, 90), {}},
    {"spinrotateground", "spinrotateground", true, Vec3(360, 0, 0), {}, {}},
    {"wall_obstacle", "wall_obstacle", false, {}, {}, Slide{0, true, 0.5f, 1.8f}},
    // No motion of their own.
    Still("coneObstacle"),
    Still("rock_kill"),
    Still("sliderobs"),
    Still("spikewing"),
    Still("obstacleRemote"),
    Still("spikewingRemote"),
    Still("spike_gate"),
    Still("rock_fall"),
};

// Degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return glm::degrees(2 * std::acos(d));
}

// Where a yo-yo leg of `duration` is at time t: 0 at the start value, 1 at the end value.
float YoyoProgress(double t, double duration) {
    const double legs = t / duration;
    const double leg = std::floor(legs);
    const auto f = static_cast<float>(legs - leg);
    const float e = Evaluate(Ease::InOutSine, f);
    return static_cast<int64_t>(leg) % 2 == 0 ? e : 1 - e;
}

// A trap under a holder placed off the origin, so that local and world values differ. Returns the
// object its class moves (the trap or its carrier).
struct Placed {
    Ref<GameObject> moved;
    Ref<GameObject> trap;
};

Placed Place(LevelFixture& level, const Motion& row) {
    World& w = *level.world;
    GameObject* holder = w.CreateObject("Holder");
    holder->SetPosition(Vec3(4, 3, -2));
    GameObject* carrier = row.movesParent ? w.CreateObject("Carrier", holder) : nullptr;
    GameObject* trap = w.CreateObject("Trap", carrier ? carrier : holder);
    GameObject* moved = carrier ? carrier : trap;
    moved->localPosition = Vec3(1, 0.7f, 0.5f);
    moved->SetLocalEulerAngles(Vec3(0, 20, 0));
    if (carrier) trap->localPosition = Vec3(0.8f, 0, 0);
    trap->AddComponent<BoxCollider>()->isTrigger = true;
    Component* c = trap->AddComponentRaw(level.registry.Find(row.cls)->create());
    if (auto* a = dynamic_cast<axe*>(c)) a->LeftRight = row.leftRight;
    if (auto* h = dynamic_cast<Hammer*>(c)) h->LeftRight = row.leftRight;
    return {moved, trap};
}

void PrintTo(const Motion& m, std::ostream* os) {
    *os << m.name;
}

class MotionTest : public testing::TestWithParam<Motion> {};

TEST_P(MotionTest, FollowsItsClassMotionFrameByFrame) {
    const Motion& row = GetParam();
    LevelFixture level;
    const Placed placed = Place(level, row);
    GameObject& moved = *placed.moved;
    const Quat startRotation = moved.rotation();
    const Vec3 startEuler = EulerDegrees(startRotation);
    const Vec3 startLocal = moved.localPosition;
    const Vec3 startWorld = moved.position();
    const Vec3 trapLocal = placed.trap->localPosition;
    const Quat trapLocalRotation = placed.trap->localRotation;

    // The frame that starts a tween does not advance it: after frame f it has run (f - 1) frames.
    const double dt = level.setup.frame;
    for (int frame = 1; frame <= 156; ++frame) {
        level.Step();
        const double t = (frame - 1) * dt;
        const std::string at = " at t=" + std::to_string(t);

        std::optional<Quat> rotation;
        if (row.spin) {
            const double turns = t - std::floor(t);
            // At the restart the two ends differ for a half turn; either is right there.
            if (turns > 1e-3 && turns < 1 - 1e-3)
                rotation = FromEulerDegrees(startEuler + *row.spin * static_cast<float>(turns));
        } else if (row.swing) {
            rotation = glm::slerp(startRotation, FromEulerDegrees(*row.swing), YoyoProgress(t, 1));
        } else {
            rotation = startRotation;
        }
        if (rotation) {
            EXPECT_LT(AngleBetween(moved.rotation(), *rotation), 0.2f) << at;
        }

        const Vec3 start = !row.slide || row.slide->local ? startLocal : startWorld;
        Vec3 expected = start;
        if (row.slide) {
            const int axis = row.slide->axis;
            expected[axis] =
                start[axis] + (row.slide->to - start[axis]) * YoyoProgress(t, row.slide->duration);
        }
        const Vec3 now = !row.slide || row.slide->local ? moved.localPosition : moved.position();
        EXPECT_LT(glm::length(now - expected), 1e-3f) << at;

        // The landmarks, said plainly.
        if (frame == 31 && row.spin) {
            EXPECT_NEAR(AngleBetween(moved.rotation(), startRotation), glm::length(*row.spin) / 2, 0.5f)
                << "half a period turns half the angle: a whole turn is not the short way round (none)";
        }
        if (frame == 61 && row.swing) {
            EXPECT_LT(AngleBetween(moved.rotation(), FromEulerDegrees(*row.swing)), 0.05f)
                << "there after 1 s";
        }
        if (frame == 121 && row.swing) {
            EXPECT_LT(AngleBetween(moved.rotation(), startRotation), 0.05f) << "back after 2 s";
        }
    }
    if (row.movesParent) {
        EXPECT_EQ(placed.trap->localPosition, trapLocal) << "the trap rides its carrier";
        EXPECT_EQ(placed.trap->localRotation, trapLocalRotation);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTrap, MotionTest, testing::ValuesIn(kMotions),
                         [](const testing::TestParamInfo<Motion>& p) { return p.param.name; });

TEST(BladeMotionTest, EachBladeBobsToWorldYMinus2WithALegTimeOfItsOwnBetween1And1_3) {
    LevelFixture level;
    const double dt = level.setup.frame;
    const Motion row = Still("blade");
    std::vector<Placed> blades;
    for (int i = 0; i < 8; ++i)
        blades.push_back(Place(level, row));
    const float startY = blades[0].moved->position().y;  // 3.7: the holder's 3 and its own 0.7

    std::vector<std::vector<float>> heights(blades.size());
    for (int frame = 1; frame <= 170; ++frame) {
        level.Step();
        for (size_t i = 0; i < blades.size(); ++i)
            heights[i].push_back(blades[i].moved->position().y);
    }
    std::vector<double> legs;
    for (size_t i = 0; i < blades.size(); ++i) {
        const auto& h = heights[i];
        const auto lowest = std::min_element(h.begin(), h.end());
        const double leg = static_cast<double>(lowest - h.begin()) * dt;  // tween time of that frame
        EXPECT_NEAR(*lowest, -2.0f, 2e-3f) << "blade " << i << ": world y, not local";
        EXPECT_GE(leg, 1 - dt) << "blade " << i;
        EXPECT_LE(leg, 1.3 + dt) << "blade " << i;
        // Up again after a second leg of the same length.
        const auto back = static_cast<size_t>(std::lround(2 * leg / dt));
        ASSERT_LT(back, h.size());
        EXPECT_NEAR(h[back], startY, 0.02f) << "blade " << i;
        legs.push_back(leg);
    }
    std::sort(legs.begin(), legs.end());
    EXPECT_GT(legs.back() - legs.front(), 0.1) << "each blade drew its own leg time";
}

}  // namespace
}  // namespace mobrix
