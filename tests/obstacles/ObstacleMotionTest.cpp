// The traps' endless motion: each shape a row can hold (spin, swing, slide, a spin with a slide,
// none), placed under an offset holder and followed frame by frame for two and a half seconds
// against the motion the shape is meant to have: spins that really turn the whole angle and
// restart, swings that reach their absolute angles and come back (the opposite ones when
// mirrored), slides that reach their coordinate (local or world) and come back, carriers that
// move while the trap rides, legs of a time drawn per trap. Then every class of the family, set
// against a stand-in running its row: each class moves exactly as its row says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/LevelFixture.h"
#include "obstacles/TrapFixture.h"
#include "obstacles/TrapTable.h"
#include "platform/Ease.h"
#include "registry/GameComponents.h"

namespace mobrix {
namespace {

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

// A trap under a holder placed off the origin, so that local and world values differ, with a
// carrier between them when its row moves the carrier.
struct Placed {
    Ref<GameObject> moved;  // what the row moves: the trap or its carrier
    Ref<GameObject> trap;
};

template <typename AddComponent>
Placed Place(LevelFixture& level, const TrapRow& row, AddComponent add) {
    World& w = *level.world;
    GameObject* holder = w.CreateObject("Holder");
    holder->SetPosition(Vec3(4, 3, -2));
    GameObject* carrier = row.mover == TrapMover::Parent ? w.CreateObject("Carrier", holder) : nullptr;
    GameObject* trap = AddTrapObject(level, "Trap", Vec3(0), Vec3(1), carrier ? carrier : holder);
    GameObject* moved = carrier ? carrier : trap;
    moved->SetLocalPosition(Vec3(1, 0.7f, 0.5f));
    moved->SetLocalEulerAngles(Vec3(0, 20, 0));
    if (carrier) trap->SetLocalPosition(Vec3(0.8f, 0, 0));
    add(*trap);
    return {moved, trap};
}

Placed PlaceRow(LevelFixture& level, const TrapRow& row, bool mirrored = false) {
    return Place(level, row, [&](GameObject& trap) {
        auto* stand = trap.AddComponent<RowTrap>();
        stand->row = row;
        stand->mirrored = mirrored;
    });
}

// ---- the shapes -------------------------------------------------------------------------------

struct Shape {
    std::string name;
    TrapRow row;
    bool mirrored = false;
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

const Shape kShapes[] = {
    {"SpinWholeTurn", {.spin = Vec3(0, -360, 0)}},
    {"SpinHalfTurnJumpsBack", {.spin = Vec3(0, 0, 180)}},
    {"SpinOfTheCarrier", {.mover = TrapMover::Parent, .spin = Vec3(360, 0, 0)}},
    {"Swing", {.swing = Vec3(0, 45, 90)}},
    {"SwingMirrored", {.swing = Vec3(0, 90, 0)}, true},
    {"SlideLocal", {.slide = TrapSlide{1, true, -0.154f, 0.666f}}},
    {"SlideWorld", {.slide = TrapSlide{1, false, -2, 1.2f}}},
    {"SpinAndSlide", {.spin = Vec3(0, 0, 360), .slide = TrapSlide{0, true, -1.63f, 1.03f}}},
    {"SpinAndSlideOfTheCarrier",
     {.mover = TrapMover::Parent, .spin = Vec3(0, 360, 0), .slide = TrapSlide{0, true, 2.5f, 1.5f}}},
    {"Still", {}},
};

class MotionShapeTest : public testing::TestWithParam<Shape> {};

TEST_P(MotionShapeTest, FollowsItsShapeFrameByFrame) {
    const TrapRow& row = GetParam().row;
    const bool mirrored = GetParam().mirrored;
    std::optional<Vec3> swing = row.swing;
    if (swing && mirrored) swing = -*swing;
    LevelFixture level;
    const Placed placed = PlaceRow(level, row, mirrored);
    GameObject& moved = *placed.moved;
    const Quat startRotation = moved.rotation();
    const Vec3 startEuler = EulerDegrees(startRotation);
    const Vec3 startLocal = moved.localPosition();
    const Vec3 startWorld = moved.position();
    const Vec3 trapLocal = placed.trap->localPosition();
    const Quat trapLocalRotation = placed.trap->localRotation();
    const std::optional<TrapSlide> slide = row.slide;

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
        } else if (swing) {
            rotation = glm::slerp(startRotation, FromEulerDegrees(*swing), YoyoProgress(t, 1));
        } else {
            rotation = startRotation;
        }
        if (rotation) {
            EXPECT_LT(AngleBetween(moved.rotation(), *rotation), 0.2f) << at;
        }

        const Vec3 start = !slide || slide->local ? startLocal : startWorld;
        Vec3 expected = start;
        if (slide) {
            const int axis = slide->axis;
            expected[axis] = start[axis] + (slide->to - start[axis]) * YoyoProgress(t, slide->duration);
        }
        const Vec3 now = !slide || slide->local ? moved.localPosition() : moved.position();
        EXPECT_LT(glm::length(now - expected), 1e-3f) << at;

        // The landmarks, said plainly.
        if (frame == 31 && row.spin) {
            EXPECT_NEAR(AngleBetween(moved.rotation(), startRotation), glm::length(*row.spin) / 2, 0.5f)
                << "half a period turns half the angle: a whole turn is not the short way round (none)";
        }
        if (frame == 61 && swing) {
            EXPECT_LT(AngleBetween(moved.rotation(), FromEulerDegrees(*swing)), 0.05f) << "there after 1 s";
        }
        if (frame == 121 && swing) {
            EXPECT_LT(AngleBetween(moved.rotation(), startRotation), 0.05f) << "back after 2 s";
        }
    }
    if (row.mover == TrapMover::Parent) {
        EXPECT_EQ(placed.trap->localPosition(), trapLocal) << "the trap rides its carrier";
        EXPECT_EQ(placed.trap->localRotation(), trapLocalRotation);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, MotionShapeTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& p) { return p.param.name; });

TEST(MotionShapeTest, ACarrierRowWithoutACarrierMovesNothing) {
    LevelFixture level;
    const Vec3 at(3, 1, 4);
    RowTrap* trap = AddRowTrap(
        level, {.mover = TrapMover::Parent, .spin = Vec3(0, 360, 0), .slide = TrapSlide{0, true, 2.5f, 1.5f}},
        at);
    level.Step(40);
    EXPECT_EQ(trap->transform()->position(), at);
    EXPECT_EQ(trap->transform()->rotation(), Identity());
}

TEST(MotionShapeTest, EachTrapDrawsItsOwnLegTimeOnceWithinTheSpread) {
    LevelFixture level;
    const double dt = level.setup.frame;
    const TrapRow row{.slide = TrapSlide{1, false, -2, 1, 0.3f}};  // world y -2, 1 to 1.3 s a leg
    std::vector<Placed> traps;
    for (int i = 0; i < 8; ++i)
        traps.push_back(PlaceRow(level, row));
    const float startY = traps[0].moved->position().y;  // 3.7: the holder's 3 and its own 0.7

    std::vector<std::vector<float>> heights(traps.size());
    for (int frame = 1; frame <= 170; ++frame) {
        level.Step();
        for (size_t i = 0; i < traps.size(); ++i)
            heights[i].push_back(traps[i].moved->position().y);
    }
    std::vector<double> legs;
    for (size_t i = 0; i < traps.size(); ++i) {
        const auto& h = heights[i];
        const auto lowest = std::min_element(h.begin(), h.end());
        const double leg = static_cast<double>(lowest - h.begin()) * dt;  // tween time of that frame
        EXPECT_NEAR(*lowest, -2.0f, 2e-3f) << "trap " << i << ": world y, not local";
        EXPECT_GE(leg, 1 - dt) << "trap " << i;
        EXPECT_LE(leg, 1.3 + dt) << "trap " << i;
        // Up again after a second leg of the same length.
        const auto back = static_cast<size_t>(std::lround(2 * leg / dt));
        ASSERT_LT(back, h.size());
        EXPECT_NEAR(h[back], startY, 0.02f) << "trap " << i;
        legs.push_back(leg);
    }
    std::sort(legs.begin(), legs.end());
    EXPECT_GT(legs.back() - legs.front(), 0.1) << "each trap drew its own leg time";
}

// ---- every class runs its row -----------------------------------------------------------------

struct ClassCase {
    const TrapRow* row;
    bool leftRight;
};

void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << c.row->cls << (c.leftRight ? " LeftRight" : "");
}

// Every row, and again mirrored for the classes with a LeftRight field.
std::vector<ClassCase> EveryClass() {
    ComponentRegistry registry;
    RegisterGame(registry);
    std::vector<ClassCase> cases;
    for (const TrapRow& row : TrapTable()) {
        cases.push_back({&row, false});
        const ComponentType* type = registry.Find(row.cls);
        if (type && type->FindField("LeftRight")) cases.push_back({&row, true});
    }
    return cases;
}

class ClassMotionTest : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassMotionTest, MovesExactlyAsAStandInRunningItsRow) {
    const TrapRow& row = *GetParam().row;
    const bool leftRight = GetParam().leftRight;
    // Two worlds built alike and seeded alike, so that a leg time drawn in one is drawn in the other.
    LevelFixture real;
    LevelFixture standIn;
    const ComponentType* type = real.registry.Find(row.cls);
    ASSERT_NE(type, nullptr) << row.cls << " is not registered";
    const Placed a = Place(real, row, [&](GameObject& trap) {
        Component* c = trap.AddComponentRaw(type->create());
        if (leftRight) SetField(*c, "LeftRight", true, {});
    });
    const Placed b = PlaceRow(standIn, row, leftRight);
    for (int frame = 1; frame <= 150; ++frame) {
        real.Step();
        standIn.Step();
        ASSERT_EQ(a.moved->localPosition(), b.moved->localPosition()) << "frame " << frame;
        ASSERT_EQ(a.moved->localRotation(), b.moved->localRotation()) << "frame " << frame;
        ASSERT_EQ(a.trap->localPosition(), b.trap->localPosition()) << "frame " << frame;
        ASSERT_EQ(a.trap->localRotation(), b.trap->localRotation()) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ClassMotionTest, testing::ValuesIn(EveryClass()),
                         [](const testing::TestParamInfo<ClassCase>& p) {
                             return std::string(p.param.row->cls) + (p.param.leftRight ? "_LeftRight" : "");
                         });

}  // namespace
}  // namespace mobrix
