// Eases, tweens and sequences, driven through World::Step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Ease.h"
#include "platform/EngineComponents.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

// Checks the easing curves as plain functions, then runs tweens and sequences on objects in a
// small world and reads transforms, component values and callbacks after a chosen number of
// frames. At 60 frames per second a duration becomes frames when multiplied by 60, so 0.5 s is 30
// frames, and the counts below come from that sum. A tween started between frames advances on the
// next one, while one started inside a frame waits for the frame after. End values are mostly
// compared exactly, because a finished tween must land on its target; values on the way get a
// tolerance for float error.
constexpr float kDt = 1.0f / 60;

::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    // The test is per axis and not by distance, so a point may be off by the full tolerance on x,
    // y and z at once. A NaN on any axis compares false and fails.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vec3(tolerance))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not near (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// The signed difference b - a of two angles, folded into (-180, 180].
float AngleStep(float a, float b) {
    // fmod keeps the sign of its first argument, so d lies strictly between -360 and 360 and a
    // single correction below is enough. From 350 to 10 it gives -340, which becomes 20; from 10
    // to 350 it gives 340, which becomes -20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    // The equals sign turns -180 into 180, so a half turn has one result whichever way it was
    // reached.
    if (d <= -180) d += 360;
    return d;
}

// ---- eases --------------------------------------------------------------------------------------

constexpr Ease kAllEases[] = {Ease::Linear,  Ease::InSine,  Ease::OutSine,   Ease::InOutSine,
                              Ease::InQuad,  Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic,
                              Ease::OutBack, Ease::Flash,   Ease::Default};

TEST(EaseTest, CurvesTakeTheirValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The values can be recomputed by hand. Default follows OutQuad: at 0.2 it is 1 - 0.8 * 0.8 =
    // 0.36. The Flash rows fit t + (1 - t) * sin(pi * t): at 0.75 that is 0.75 + 0.25 * 0.7071068
    // = 0.9267767.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},           {Ease::InSine, 0.5f, 0.2928932f},
        {Ease::OutSine, 0.5f, 0.7071068f},    {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},         {Ease::Default, 0.5f, 0.75f},
        {Ease::Default, 0.2f, 0.36f},         {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.5f, 0.5f},        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutCubic, 0.5f, 0.875f},       {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::Flash, 0.25f, 0.7803301f},     {Ease::Flash, 0.5f, 1.0f},
        {Ease::Flash, 0.75f, 0.9267767f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f)
            << "ease " << static_cast<int>(c.ease) << " at " << c.t;
    }
}

TEST(EaseTest, EveryCurveStartsExactlyAtZeroAndEndsExactlyAtOne) {
    for (Ease e : kAllEases) {
        // The second parameter, 3, shows that the end points do not depend on the overshoot or the
        // number of flashes.
        for (float param : {DefaultEaseParam(e), 3.0f}) {
            SCOPED_TRACE(testing::Message() << "ease " << static_cast<int>(e) << " param " << param);
            // Exact comparison is deliberate: a tween that ends on a curve value of 0.9999999
            // would stop just short of its target.
            EXPECT_EQ(Evaluate(e, 0, param), 0.0f);
            EXPECT_EQ(Evaluate(e, 1, param), 1.0f);
            // Times outside 0 to 1 are clamped to the ends, even for OutBack, which goes above 1
            // inside the range.
            EXPECT_EQ(Evaluate(e, -0.5f, param), 0.0f);
            EXPECT_EQ(Evaluate(e, 1.5f, param), 1.0f);
        }
    }
}

TEST(EaseTest, MonotonicCurvesNeverStepBack) {
    // OutBack and Flash are left out of this list because both come back down after their peak.
    for (Ease e : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad,
                   Ease::InOutQuad, Ease::OutCubic, Ease::Default}) {
        float previous = 0;
        for (int i = 1; i <= 1000; ++i) {
            const float v = Evaluate(e, static_cast<float>(i) / 1000);
            // Equal neighbours pass, so a curve may be flat for a step. Since previous starts at
            // 0, the first sample also proves that the curve does not dip below its start.
            ASSERT_GE(v, previous) << "ease " << static_cast<int>(e) << " at step " << i;
            previous = v;
        }
    }
}

TEST(EaseTest, OutBackOvershootsAndFlashJumpsUpAndBack) {
    // The peak starts at 0 and the low at 1 so that the first sample on the curve can replace
    // either of them.
    float backPeak = 0, flashLowAfterPeak = 1;
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000;
        backPeak = std::max(backPeak, Evaluate(Ease::OutBack, t));
        const float flash = Evaluate(Ease::Flash, t);
        EXPECT_LE(flash, 1.0f);
        EXPECT_GE(flash, t - 1e-6f);  // never behind the straight line
        // The first half is skipped because the curve climbs from 0 there, which would hide the
        // dip that follows the middle. At t = 0.8 the dip is about 0.8 + 0.2 * 0.588 = 0.918,
        // under the 0.92 limit below.
        if (t > 0.5f) flashLowAfterPeak = std::min(flashLowAfterPeak, flash);
    }
    EXPECT_NEAR(backPeak, 1.1f, 1e-3f);                            // the standard overshoot: about 10 %
    // With an overshoot of 3 the curve at 0.5 is 1 - 4 * 0.125 + 3 * 0.25 = 1.25.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.5f, 3), 1.2f);             // a bigger overshoot goes further
    EXPECT_LT(flashLowAfterPeak, 0.92f);                           // up to 1 at the middle, then back down
    EXPECT_NEAR(Evaluate(Ease::Flash, 1.0f / 6, 3), 1.0f, 1e-5f);  // three flashes: the first peaks at 1/6
}

// ---- tweens -------------------------------------------------------------------------------------

// A component with values to tween through getters and setters.
class Tint : public Component {
public:
    Color color{1, 1, 1, 1};
    Vec2 anchor{0, 0};
    // The colour tweens take the data member as their getter and this method as their setter, so
    // both kinds of member pointer are exercised. The anchor goes through lambdas instead.
    void SetColor(Color c) { color = c; }
};

// Runs a function once, from its Update.
class Once : public Component {
public:
    std::function<void()> run;
    void Update() override {
        // The exchange empties the member before the call, so later updates find nothing to run.
        // The function being run lives in a temporary until it returns, so it does not matter what
        // happens to the member meanwhile.
        if (run) std::exchange(run, nullptr)();
    }
};

// Gives each test a new world with a tween system in it. The world comes from a base class, so it
// is already constructed when the member reference below is bound to the system installed in it.
class TweenTest : public ::testing::Test, protected TestWorld {
protected:
    TweenTest() : tw(TweenSystem::Install(world)) {}

    // Runs `run` from an Update on the next frame.
    void DuringNextFrame(std::function<void()> run) {
        // The object stays in the world after its one call, with an empty function, so it costs
        // later frames nothing but an idle Update.
        world.CreateObject("Once")->AddComponent<Once>()->run = std::move(run);
    }

    TweenSystem& tw;
};

// Tweens(world) only finds the system: the world gets it with the other engine systems, and a
// world set up without it says so rather than growing one halfway through a frame.
TEST(TweensAccessTest, TheEngineSystemsBringItAndTheAccessorNeverAddsOne) {
    // The world is assembled by hand because the fixture installs the tween system in its
    // constructor, and this test needs a world that lacks it.
    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    log.Quiet();
    World bare(registry, prefs, log);
    EXPECT_THROW(Tweens(bare), std::logic_error);
    // The failed access must leave no system behind, so the lookup is repeated after the throw.
    EXPECT_EQ(bare.GetSystem<TweenSystem>(), nullptr);

    World world(registry, prefs, log);
    InstallEngineSystems(world);
    TweenSystem* installed = world.GetSystem<TweenSystem>();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(&Tweens(world), installed);
    EXPECT_EQ(&TweenSystem::Install(world), installed);  // a second install keeps the one there
}

TEST_F(TweenTest, LocalMoveReachesItsTargetAtItsDurationAndStays) {
    GameObject* parent = world.CreateObject("Squad");
    // An offset parent tells local from world space: the local target x of 1 has to show up as
    // world x 11.
    parent->SetPosition({10, 0, 0});
    GameObject* member = world.CreateObject("Member", parent);
    int completed = 0;
    tw.LocalMove(member, {1, 2, 3}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Frames(15);
    EXPECT_TRUE(Near(member->localPosition(), {0.5f, 1, 1.5f}));
    // Frame 29 of 30 is the last one on which the member must still be short of the target and the
    // callback unused.
    Frames(14);
    EXPECT_NE(member->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(completed, 0);
    Frames(1);  // 30 frames: 0.5 s
    EXPECT_EQ(member->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(member->position(), Vec3(11, 2, 3));
    EXPECT_EQ(completed, 1);
    // Half a second more shows that a finished tween neither writes the position nor completes a
    // second time.
    Frames(30);
    EXPECT_EQ(member->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tw.playingCount(), 0u);
}

TEST_F(TweenTest, ATweenFirstMovesOnTheFrameAfterTheOneThatMadeIt) {
    GameObject* o = world.CreateObject("O");
    // Declared outside the callbacks because it is assigned many frames later, when the first
    // tween completes, and is read after that.
    Tween second;
    DuringNextFrame([&] {
        tw.MoveX(o, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
            // Started from a completion callback, in the middle of the tween pass.
            second = tw.MoveY(o, 1, 0.5f).SetEase(Ease::Linear);
        });
    });
    Frames(1);
    EXPECT_EQ(o->position(), Vec3(0, 0, 0));
    Frames(1);
    // One frame of a 30-frame linear tween covers (1/60) / 0.5 = 0.0333 of the way. Frame 1
    // created the tween and frame 2 is its first step.
    EXPECT_NEAR(o->position().x, kDt / 0.5f, 1e-6f);
    // The first tween stepped on frame 2, so 29 more frames make its 30 and end it on frame 31.
    // The second is created in that same pass and must keep y at 0 until frame 32.
    Frames(29);  // the first one ends on this frame's pass; the second waits
    EXPECT_EQ(o->position(), Vec3(1, 0, 0));
    EXPECT_TRUE(second.IsPlaying());
    Frames(1);
    EXPECT_NEAR(o->position().y, kDt / 0.5f, 1e-6f);
}

TEST_F(TweenTest, LoopsRestartOrGoThereAndBackOneLegPerLoop) {
    struct Case {
        int loops;
        LoopType type;
        int frames;
        float expectedX;
        bool playing;
    };
    // A leg lasts 60 frames and runs between x = 0 and x = 2. With Yoyo an odd number of legs ends
    // at 2 and an even number at 0; with Restart the end is 2 whatever the count.
    const Case cases[] = {
        {3, LoopType::Yoyo, 60, 2, true},         // end of leg 1: there
        {3, LoopType::Yoyo, 90, 1, true},         // half way back
        {3, LoopType::Yoyo, 120, 0, true},        // end of leg 2: back
        {3, LoopType::Yoyo, 180, 2, false},       // end of leg 3: there, done
        {3, LoopType::Yoyo, 300, 2, false},       // and stays
        {4, LoopType::Yoyo, 300, 0, false},       // an even count ends at the start
        {2, LoopType::Restart, 30, 1, true},      // half of loop 1
        {2, LoopType::Restart, 90, 1, true},      // half of loop 2: from the start again
        {2, LoopType::Restart, 200, 2, false},    // ends at the end
        {-1, LoopType::Yoyo, 60 * 101, 2, true},  // endless: after 101 legs, there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loops << " loops, " << c.frames << " frames");
        GameObject* o = world.CreateObject("O");
        int completed = 0;
        Tween t = tw.MoveX(o, 2, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] {
            ++completed;
        });
        Frames(c.frames);
        // The tolerance is wide because the endless case adds up 6060 frame times before it is
        // read.
        EXPECT_NEAR(o->position().x, c.expectedX, 1e-3f);
        EXPECT_EQ(t.IsPlaying(), c.playing);
        EXPECT_EQ(completed, c.playing ? 0 : 1);
        // Rows that are still playing must be stopped before the iteration ends, because their
        // callback refers to the local counter, which goes out of scope. For the finished rows
        // this does nothing.
        t.Kill();
        world.Destroy(o);
    }
}

TEST_F(TweenTest, CompletionRunsOnceOnTheFrameTheLastLoopEndsAndNeverWhenEndless) {
    GameObject* o = world.CreateObject("O");
    std::vector<uint64_t> completedAt;
    int endlessCompleted = 0;
    tw.Scale(o, 2, 0.25f).SetLoops(3, LoopType::Yoyo).OnComplete([&] {
        completedAt.push_back(world.time.frameCount);
    });
    tw.MoveZ(o, 5, 0.25f).SetLoops(-1).OnComplete([&] { ++endlessCompleted; });
    Frames(600);
    // Three legs of 15 frames end on frame 45. Comparing the whole list checks the moment and
    // proves a single call at once.
    EXPECT_EQ(completedAt, std::vector<uint64_t>{45});
    EXPECT_EQ(endlessCompleted, 0);
    // The one left is the endless move; the scale has dropped out of the count.
    EXPECT_EQ(tw.playingCount(), 1u);
}

TEST_F(TweenTest, FullTurnRotationTurnsOnceEveryRestartLoop) {
    GameObject* o = world.CreateObject("O");
    o->SetEulerAngles({0, 30, 0});
    // A full turn in 4 s is 90 degrees per second, or 1.5 degrees per frame, which is why a step
    // of 2 degrees or more below counts as a jump.
    Tween spin = tw.Rotate(o, {0, 360, 0}, 4, RotateMode::FullTurnRelative)
                     .SetLoops(-1, LoopType::Restart)
                     .SetEase(Ease::Linear);
    float turned = 0;
    float previous = o->eulerAngles().y;
    std::vector<float> eachSecond;
    for (int frame = 1; frame <= 8 * 60; ++frame) {
        Frames(1);
        const float y = o->eulerAngles().y;
        EXPECT_LT(std::abs(AngleStep(previous, y)), 2.0f)
            << "frame " << frame;  // smooth, no jump at loop ends
        // Adding up signed steps keeps whole turns, which the angle itself loses each time it
        // wraps past 360.
        turned += AngleStep(previous, y);
        previous = y;
        if (frame % 60 == 0) eachSecond.push_back(y);
    }
    EXPECT_NEAR(turned, 720, 0.1f);  // two whole turns in two loops
    // Readings are a second apart and start from 30: 120, 210, 300, then 390, which reads as 30.
    // The second loop repeats the same four.
    const float expected[] = {120, 210, 300, 30, 120, 210, 300, 30};
    ASSERT_EQ(eachSecond.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(std::abs(AngleStep(expected[i], eachSecond[i])), 0, 0.05f) << i;
    EXPECT_TRUE(spin.IsPlaying());
}

TEST_F(TweenTest, ShortestRotationGoesAcrossZeroFrom350To10) {
    GameObject* o = world.CreateObject("O");
    o->SetEulerAngles({0, 350, 0});
    tw.Rotate(o, {0, 10, 0}, 1, RotateMode::Shortest).SetEase(Ease::Linear);
    for (int frame = 1; frame <= 60; ++frame) {
        Frames(1);
        const float y = o->eulerAngles().y;
        // The allowed range is the 20 degree arc through zero. A turn the long way round would
        // pass 180 and fail on an early frame.
        EXPECT_TRUE(y >= 349.99f || y <= 10.01f) << "frame " << frame << ": " << y;
        if (frame == 30) {
            // Half way is 360, which may read as a hair above 0 or a hair below 360, so the
            // distance to 0 is measured around the circle.
            EXPECT_NEAR(std::abs(AngleStep(0, y)), 0, 0.01f);
        }
    }
    EXPECT_NEAR(o->eulerAngles().y, 10, 1e-3f);
    EXPECT_NEAR(o->eulerAngles().x, 0, 1e-3f);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheDelayEnds) {
    GameObject* mover = world.CreateObject("Mover");
    GameObject* turner = world.CreateObject("Turner");
    // SetRelative makes the target an offset from the start, so where the mover ends depends on
    // when the start is read: from 5 it ends at 6, from 0 it would end at 1.
    Tween move = tw.Move(mover, {1, 0, 0}, 0.5f).SetRelative().SetDelay(0.5f).SetEase(Ease::Linear);
    tw.Rotate(turner, {0, 10, 0}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(10);
    // Other code moves both during the delay; the tweens must start from there.
    mover->SetPosition({5, 0, 0});
    turner->SetEulerAngles({0, 350, 0});
    Frames(19);
    EXPECT_EQ(mover->position(), Vec3(5, 0, 0));  // still waiting: nothing moved
    EXPECT_TRUE(move.IsPlaying());
    // This is frame 45, 15 frames into the 30-frame motion. The mover is at 5 + 0.5, and the
    // turner is half way from 350 to 10. Had its start been read at creation, it would be half way
    // from 0 to 10, at 5.
    Frames(16);
    EXPECT_TRUE(Near(mover->position(), {5.5f, 0, 0}));
    const float y = turner->eulerAngles().y;
    EXPECT_NEAR(std::abs(AngleStep(0, y)), 0, 0.01f);  // half way, across 0
    Frames(15);
    EXPECT_EQ(mover->position(), Vec3(6, 0, 0));
    EXPECT_NEAR(turner->eulerAngles().y, 10, 1e-3f);
}

TEST_F(TweenTest, DelayComesBeforeTheFirstLoopOnly) {
    GameObject* o = world.CreateObject("O");
    uint64_t completedAt = 0;
    tw.LocalMoveY(o, 1, 0.5f).SetDelay(0.5f).SetLoops(2).OnComplete([&] {
        completedAt = world.time.frameCount;
    });
    // The run is long enough for a delay repeated before the second loop to complete as well. That
    // would be on frame 120 instead of 90, so the mistake would show as a wrong number.
    Frames(120);
    EXPECT_EQ(completedAt, 90u);  // 0.5 s wait + 2 x 0.5 s
}

TEST_F(TweenTest, SingleAxisMovesLeaveTheOtherAxesToOtherCode) {
    GameObject* o = world.CreateObject("O");
    GameObject* child = world.CreateObject("C", o);
    tw.MoveX(o, -2, 1.2f).SetEase(Ease::Linear);
    tw.LocalMoveY(child, 3, 0.6f);
    Frames(10);
    // Another writer changes y and z in the middle of the move. The move lasts 1.2 s, or 72
    // frames, and the 62 below finish it; writing the whole vector back would undo 4 and 7.
    o->SetPosition({o->position().x, 4, 7});
    Frames(62);
    EXPECT_EQ(o->position(), Vec3(-2, 4, 7));
    EXPECT_EQ(child->localPosition(), Vec3(0, 3, 0));
}

TEST_F(TweenTest, JumpRisesItsHeightEachHopAndLandsExactly) {
    struct Case {
        Ease ease;
        int jumps;
        Vec3 start, end;
        float height;
    };
    const Case cases[] = {
        {Ease::Linear, 2, {0, 0, 0}, {4, 0, 2}, 1.5f},
        {Ease::Flash, 1, {1, 2, 3}, {1, 2, 3}, 1.0f},  // a hop on the spot, as a member cheers
        {Ease::Default, 3, {0, 1, 0}, {0, 1, 6}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ease " << static_cast<int>(c.ease) << ", " << c.jumps << " jumps");
        GameObject* o = world.CreateObject("O");
        o->SetPosition(c.start);
        tw.Jump(o, c.end, c.height, c.jumps, 1).SetEase(c.ease);
        // The peak is measured from the start height, so it starts far below any real value, and
        // rows that begin at another y can share the check.
        float peak = -1e9f;
        for (int frame = 1; frame <= 60; ++frame) {
            Frames(1);
            peak = std::max(peak, o->position().y - c.start.y);
        }
        // The lower side is looser than the upper one: the samples are a frame apart and may miss
        // the exact top of a hop, but none may rise above the height.
        EXPECT_NEAR(peak, c.height, 5e-3f);
        EXPECT_LE(peak, c.height + 1e-4f);
        EXPECT_EQ(o->position(), c.end);
        world.Destroy(o);
    }
}

TEST_F(TweenTest, LinearJumpIsOnTheGroundBetweenHopsAndHighAtTheirMiddles) {
    GameObject* o = world.CreateObject("O");
    tw.Jump(o, {4, 0, 0}, 1.5f, 2, 1).SetEase(Ease::Linear);
    // Two hops in one second take 30 frames each, so frames 15 and 45 are hop middles at x = 1 and
    // x = 3, and frame 30 is the landing between them at x = 2.
    Frames(15);
    EXPECT_TRUE(Near(o->position(), {1, 1.5f, 0}));
    Frames(15);
    // The height changes fastest near the ground, so a small timing error shows more here than at
    // the tops.
    EXPECT_TRUE(Near(o->position(), {2, 0, 0}, 1e-3f));
    Frames(15);
    EXPECT_TRUE(Near(o->position(), {3, 1.5f, 0}));
}

TEST_F(TweenTest, ATweenStopsSilentlyWhenItsTargetIsDestroyed) {
    GameObject* moving = world.CreateObject("Moving");
    GameObject* endingNow = world.CreateObject("EndingNow");
    auto* tint = world.CreateObject("Tinted")->AddComponent<Tint>();
    int completed = 0;
    Tween move = tw.Move(moving, {0, 0, 10}, 1).OnComplete([&] { ++completed; });
    tw.MoveX(endingNow, 1, 0.5f).OnComplete([&] { ++completed; });
    Tween fade =
        tw.ColorTo(Ref<Tint>(tint), &Tint::color, &Tint::SetColor, Color{0, 0, 0, 0}, 1).OnComplete([&] {
            ++completed;
        });
    Frames(29);
    // Destroyed on the very frame its tween would end, before the tween pass: it must not complete.
    DuringNextFrame([&] { world.Destroy(endingNow); });
    // This is frame 30, on which the 0.5 s tween would have finished. The object goes during the
    // updates, before the tween could complete.
    Frames(1);
    world.Destroy(moving);
    world.Destroy(tint);
    Frames(60);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(move.IsPlaying());
    EXPECT_FALSE(fade.IsPlaying());
    EXPECT_EQ(tw.playingCount(), 0u);
    move.Kill();  // a handle to a dropped tween does nothing
    move.SetLoops(3);
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweens) {
    GameObject* o = world.CreateObject("O");
    int completed = 0;
    Tween t = tw.MoveX(o, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tween menu = tw.MoveY(o, 1, 0.5f).SetIgnoreTimeScale();
    Frames(12);
    world.time.timeScale = 0;
    // Ten seconds of frames would finish the move many times over if any time leaked through the
    // zero scale.
    Frames(600);
    EXPECT_NEAR(o->position().x, 0.4f, 1e-5f);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(o->position().y, 1.0f);  // the unscaled one finished during the pause
    EXPECT_FALSE(menu.IsPlaying());
    world.time.timeScale = 1;
    // The 12 frames before the pause and these 18 make up the 30 of the duration, so the tween
    // resumes where it stopped.
    Frames(18);
    EXPECT_EQ(o->position().x, 1.0f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, ComponentValuesTweenThroughGettersAndSetters) {
    auto* tint = world.CreateObject("Panel")->AddComponent<Tint>();
    tint->anchor = {10, 20};
    tw.ColorTo(Ref<Tint>(tint), &Tint::color, &Tint::SetColor, Color{1, 0, 0.5f, 0}, 0.5f)
        .SetEase(Ease::Linear);
    // Relative to the starting anchor, the target is (10 + 188, 20 + 950) = (198, 970). The move
    // takes 0.6 s, or 36 frames, so it ends 6 frames after the colour.
    tw.AnchorPos(
          Ref<Tint>(tint), [](Tint& t) { return t.anchor; }, [](Tint& t, Vec2 v) { t.anchor = v; },
          Vec2(188, 950), 0.6f)
        .SetRelative()
        .SetEase(Ease::InOutQuad);
    Frames(15);
    EXPECT_NEAR(tint->color.g, 0.5f, 1e-5f);
    EXPECT_NEAR(tint->color.a, 0.5f, 1e-5f);
    Frames(21);
    EXPECT_EQ(tint->color, (Color{1, 0, 0.5f, 0}));
    EXPECT_EQ(tint->anchor, Vec2(198, 970));
}

TEST_F(TweenTest, KillAllStopsEveryTweenOnAnObjectAndItsComponents) {
    GameObject* o = world.CreateObject("O");
    auto* tint = o->AddComponent<Tint>();
    GameObject* other = world.CreateObject("Other");
    int completed = 0;
    tw.Move(o, {1, 1, 1}, 1).OnComplete([&] { ++completed; });
    tw.Scale(o, 3, 1).OnComplete([&] { ++completed; });
    tw.ColorTo(Ref<Tint>(tint), &Tint::color, &Tint::SetColor, Color{0, 0, 0, 0}, 1).OnComplete([&] {
        ++completed;
    });
    auto seq = tw.Sequence();
    seq.Append(tw.LocalRotate(o, {0, 90, 0}, 1)).OnComplete([&] { ++completed; });
    Tween elsewhere = tw.Move(other, {2, 0, 0}, 1);
    Frames(30);
    // Everything is half way when the snapshot is taken. A tween that survived KillAll would move
    // its value away from it during the next 60 frames.
    const Vec3 position = o->position(), scale = o->localScale();
    const Quat rotation = o->localRotation();
    const Color color = tint->color;
    tw.KillAll(o);
    Frames(60);
    EXPECT_EQ(o->position(), position);
    EXPECT_EQ(o->localScale(), scale);
    EXPECT_EQ(o->localRotation(), rotation);
    EXPECT_EQ(tint->color, color);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(seq.IsPlaying());  // its only tween is gone
    // The other object's tween reaches its target, which shows that KillAll was limited to the
    // object it was given.
    EXPECT_EQ(other->position(), Vec3(2, 0, 0));
    EXPECT_FALSE(elsewhere.IsPlaying());
}

TEST_F(TweenTest, AHandleToAFinishedTweenDoesNothingEvenOnceItsSlotIsReused) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    Tween old = tw.MoveX(a, 1, 0.1f);
    Frames(10);
    EXPECT_FALSE(old.IsPlaying());
    const size_t pool = tw.poolSize();
    Tween fresh = tw.MoveX(b, 1, 0.5f);
    EXPECT_EQ(tw.poolSize(), pool);  // the finished slot came back
    // Both handles may refer to the same slot, so the old one has to be recognised as stale.
    // Otherwise Kill would stop b, or the 10 s delay would still hold it at 0 after the 30 frames
    // below.
    old.Kill();
    old.SetDelay(10).OnComplete([] { FAIL() << "a stale handle set a callback"; });
    Frames(30);
    EXPECT_EQ(b->position().x, 1.0f);
    EXPECT_FALSE(fresh.IsPlaying());
}

TEST_F(TweenTest, FinishedTweensAndSequencesGiveTheirSlotsBack) {
    std::vector<GameObject*> objects;
    for (int i = 0; i < 100; ++i)
        objects.push_back(world.CreateObject("O" + std::to_string(i)));
    size_t firstWave = 0;
    for (int wave = 0; wave < 50; ++wave) {
        for (int i = 0; i < 100; i += 2) {
            tw.LocalMove(objects[static_cast<size_t>(i)], Vec3(static_cast<float>(wave)), 0.1f);
            tw.Sequence()
                .Append(tw.Scale(objects[static_cast<size_t>(i + 1)], 2, 0.05f))
                .Append(tw.Scale(objects[static_cast<size_t>(i + 1)], 1, 0.05f));
        }
        Frames(10);
        ASSERT_EQ(tw.playingCount(), 0u) << "wave " << wave;
        if (wave == 0) firstWave = tw.poolSize();
    }
    // One wave needs 50 moves, 50 sequences and 100 scales, which makes 200 slots. The later waves
    // must fit into the same 200.
    EXPECT_EQ(firstWave, 200u);
    EXPECT_EQ(tw.poolSize(), firstWave);
}

// ---- sequences ----------------------------------------------------------------------------------

TEST_F(TweenTest, SequencePlaysAppendsInTurnJoinsTogetherAndCallbacksInPlace) {
    GameObject* b = world.CreateObject("Button");
    std::vector<std::string> trail;
    auto at = [&](std::string what) {
        // The text is captured by value because the callback runs long after this helper has
        // returned; the trail is captured by reference so that all callbacks add to one list.
        return [&trail, this, what] { trail.push_back(what + "@" + std::to_string(world.time.frameCount)); };
    };
    auto seq = tw.Sequence();
    // The timeline is scale and move from 0 to 0.5 s, a pause until 0.75 s, the callback at 0.75
    // s, and the second scale until 1 s. Those times are frames 30, 45 and 60.
    seq.Append(tw.Scale(b, 1.1f, 0.5f).SetEase(Ease::Linear).OnComplete(at("up")))
        .Join(tw.MoveX(b, 3, 0.5f).SetEase(Ease::Linear).OnComplete(at("moved")))
        .AppendInterval(0.25f)
        .AppendCallback(at("call"))
        .Append(tw.Scale(b, 1, 0.25f).SetEase(Ease::Linear).OnComplete(at("down")))
        .OnComplete(at("done"));
    Frames(15);
    EXPECT_TRUE(Near(b->localScale(), Vec3(1.05f)));
    EXPECT_NEAR(b->position().x, 1.5f, 1e-4f);
    Frames(30);  // through the interval: nothing moves
    EXPECT_TRUE(Near(b->localScale(), Vec3(1.1f), 1e-6f));
    Frames(8);
    EXPECT_TRUE(Near(b->localScale(), Vec3(1.1f - 0.1f * 8 / 15)));  // the second scale starts from 1.1
    Frames(20);
    EXPECT_EQ(b->localScale(), Vec3(1));
    EXPECT_EQ(b->position().x, 3.0f);
    EXPECT_EQ(trail, (std::vector<std::string>{"up@30", "moved@30", "call@45", "down@60", "done@60"}));
    EXPECT_FALSE(seq.IsPlaying());
}

TEST_F(TweenTest, RestartSequenceReplaysFromItsStartEachLoop) {
    GameObject* o = world.CreateObject("O");
    std::vector<uint64_t> marks;
    int completed = 0;
    tw.Sequence()
        .AppendCallback([&] { marks.push_back(world.time.frameCount); })
        .Append(tw.MoveX(o, 1, 0.5f).SetEase(Ease::Linear))
        .SetLoops(3)
        .OnComplete([&] { ++completed; });
    // Frame 45 is 15 frames into the second loop. The move has to start from 0 again to be at 0.5;
    // continuing from 1 would leave it there.
    Frames(45);
    EXPECT_NEAR(o->position().x, 0.5f, 1e-4f);  // half of loop 2, from 0 again
    Frames(60);
    // The callback sits at time 0, so it first runs on the first frame. Later loops begin on the
    // frame that ends the one before, and no fourth mark appears at 90, where the last loop ends.
    EXPECT_EQ(marks, (std::vector<uint64_t>{1, 30, 60}));  // each loop's start
    EXPECT_EQ(o->position().x, 1.0f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, YoyoSequencePlaysBackwardsAndPassesEachCallbackOnce) {
    GameObject* o = world.CreateObject("O");
    int marks = 0, turns = 0, starts = 0;
    auto seq = tw.Sequence()
                   .AppendCallback([&] { ++starts; })
                   .Append(tw.MoveX(o, 1, 0.5f).SetEase(Ease::Linear))
                   .AppendCallback([&] { ++marks; })
                   .Append(tw.MoveY(o, 1, 0.5f).SetEase(Ease::Linear))
                   .AppendCallback([&] { ++turns; })
                   .SetLoops(3, LoopType::Yoyo);
    // One leg is 60 frames, x in the first half and y in the second. Frame 61 is one step into the
    // way back, so y has dropped by (1/60) / 0.5, which is two frame times.
    Frames(61);
    EXPECT_TRUE(Near(o->position(), {1, 1 - 2 * kDt, 0}, 1e-5f));
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(turns, 1);  // the turning point is passed once, not once per leg
    Frames(14);
    EXPECT_TRUE(Near(o->position(), {1, 0.5f, 0}));
    Frames(30);
    EXPECT_TRUE(Near(o->position(), {0.5f, 0, 0}));
    EXPECT_EQ(marks, 2);  // passed again on the way back
    Frames(16);
    EXPECT_TRUE(Near(o->position(), {2 * kDt, 0, 0}, 1e-5f));  // forward again from the start
    // The callback at time 0 ran at the beginning and once more at the turn on frame 120.
    EXPECT_EQ(starts, 2);
    Frames(60);
    EXPECT_EQ(o->position(), Vec3(1, 1, 0));  // three legs end at the far end
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(starts, 2);
    EXPECT_FALSE(seq.IsPlaying());
}

TEST_F(TweenTest, KillingASequenceKillsItsTweens) {
    GameObject* o = world.CreateObject("O");
    int completed = 0;
    // Built apart from the sequence so that its own handle can be asked whether it is still
    // playing.
    Tween first = tw.MoveX(o, 1, 0.5f).OnComplete([&] { ++completed; });
    auto seq = tw.Sequence().Append(first).Append(tw.MoveY(o, 1, 0.5f)).OnComplete([&] { ++completed; });
    Frames(10);
    const Vec3 where = o->position();
    seq.Kill();
    EXPECT_FALSE(first.IsPlaying());
    Frames(90);
    EXPECT_EQ(o->position(), where);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, SequenceDiesWhenAllItsTargetsAreGone) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    int calls = 0;
    auto seq = tw.Sequence()
                   .Append(tw.MoveX(a, 1, 0.5f))
                   .Append(tw.MoveX(b, 1, 0.5f))
                   .AppendCallback([&] { ++calls; })
                   .OnComplete([&] { ++calls; });
    Frames(10);
    world.Destroy(a);
    Frames(10);
    EXPECT_TRUE(seq.IsPlaying());  // b is still there
    world.Destroy(b);
    // The trailing callback has no target, and it does not keep the sequence alive once both
    // objects are gone; neither it nor the completion may run.
    Frames(60);
    EXPECT_FALSE(seq.IsPlaying());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tw.playingCount(), 0u);
}

TEST_F(TweenTest, SequenceStartsAfterItsDelayAndInsertsAtATime) {
    GameObject* o = world.CreateObject("O");
    uint64_t flashed = 0;
    tw.Sequence()
        .Append(tw.MoveX(o, 1, 1).SetEase(Ease::Linear))
        .Insert(0.5f, tw.MoveY(o, 1, 0.25f).SetEase(Ease::Linear))
        .InsertCallback(0.25f, [&] { flashed = world.time.frameCount; })
        .SetDelay(0.5f);
    Frames(29);
    EXPECT_EQ(o->position(), Vec3(0, 0, 0));
    Frames(46);  // 0.75 s in: y done, x three quarters
    EXPECT_TRUE(Near(o->position(), {0.75f, 1, 0}));
    // The 30 frames of delay and 0.25 s, or 15 frames, make frame 45.
    EXPECT_EQ(flashed, 45u);
}

}  // namespace
}  // namespace mobrix
