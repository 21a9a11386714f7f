// The squad controller: steering under the finger, the ring, new members, the empty squad, the
// checkpoint, removal on demand and the one-off sound cues, in a level scene built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/LevelFixture.h"
#include "gameplay/GateManager.h"
#include "platform/Animator.h"
#include "platform/Geometry.h"

namespace mobrix {
namespace {

// Starts at 1 because child 0 is the label. Slots go by a member's present place among the
// children, so after a removal the later members are expected one slot further in. A squad without
// members counts as formed.
bool AtRingSlots(const LevelFixture& level, float tolerance = 1e-4f) {
    for (int k = 1; k < level.squadObject().childCount(); ++k) {
        const Vec3 d = level.Member(k)->localPosition() - level.squad->RingSlot(k);
        if (glm::length(d) > tolerance) return false;
    }
    return true;
}

// Puts the members on one point well away from the ring, so finding them in their slots later
// proves that they were moved there and had not simply stayed.
void ScatterMembers(const LevelFixture& level) {
    for (int k = 1; k < level.squadObject().childCount(); ++k)
        level.Member(k)->SetLocalPosition(Vec3(3, 0, 3));
}

// The ground point under a canvas point, pushed one unit further along the camera ray: the
// point steering compares, found here by plain ray-plane algebra.
Vec3 PastGround(const LevelFixture& level, Vec2 canvasPoint) {
    const Ray ray = level.camera->ScreenPointToRay(canvasPoint);
    // The distance along the ray at which its height reaches 0: from a height of 10 with a
    // direction.y of -0.5 it is 20. The ray must not run level with the ground, or this divides by
    // zero.
    const float d = -ray.origin.y / ray.direction.y;
    // The extra unit matters when two points are compared. Rays through different canvas points
    // lean differently, so their sideways distance here is a little larger than on the ground
    // itself.
    return ray.origin + ray.direction * (d + 1);
}

TEST(PlayerManagerSteeringTest, DragFollowsTheFingerInsideABandThatNarrowsAbove50Members) {
    struct Case {
        const char* what;
        int members;
        float startX;
        float dragBy;   // ground units the finger moves sideways
        float expectX;  // NaN: the finger's own offset, worked out below
    };
    // NaN is not equal to itself, so the marker has to be found with std::isnan below and not with
    // a comparison.
    const float kFollow = std::numeric_limits<float>::quiet_NaN();
    // 50 and 51 members enclose the limit at which the band narrows from 1 to 0.67. The drags of 4
    // units go far beyond either edge, while the last case stays inside the band, where the result
    // depends on the finger.
    const Case cases[] = {
        {"50 members reach the right edge", 50, 0, 4, 1},
        {"50 members reach the left edge", 50, 0, -4, -1},
        {"51 members stop short on the right", 51, 0, 4, 0.67f},
        {"51 members stop short on the left", 51, 0, -4, -0.67f},
        {"the squad keeps its offset from the finger", 10, 0.3f, 0.25f, kFollow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        LevelFixture level(setup);
        level.StartRun();
        ASSERT_TRUE(level.squad->gameState);
        EXPECT_FALSE(level.screen->SeletcharButton->activeSelf())
            << "the first press hides the character button";

        Vec3 start = level.squadObject().position();
        start.x = c.startX;
        level.squadObject().SetPosition(start);
        // The finger goes down 1.5 units to the left of the middle and not on the squad, so a
        // squad that jumped to the finger, instead of keeping its distance from it, would miss the
        // expected place.
        const Vec2 from = level.ScreenPointOver({-1.5f, 0, 3});
        const Vec2 to = level.ScreenPointOver({-1.5f + c.dragBy, 0, 3});
        level.pointer.Down(from);
        // The press needs a frame of its own, in which the squad notes where the drag began. If
        // the finger moved before that Step, the drag would start from the new point and have no
        // length.
        level.Step();
        level.pointer.Move(to);
        // The squad covers a share of the remaining gap each frame, so it needs many frames, here
        // 2.5 s, to come within the tolerance.
        level.Step(150);

        // The squad should move by as much as the finger's steering point does, starting from its
        // own x: 0.3 plus the distance between the two points past the ground.
        const float expect = std::isnan(c.expectX)
                                 ? c.startX + PastGround(level, to).x - PastGround(level, from).x
                                 : c.expectX;
        const Vec3 at = level.squadObject().position();
        EXPECT_NEAR(at.x, expect, 1e-4f);
        // Steering changes x alone. The forward motion of the run comes from the road, so the
        // squad's own z must stay put.
        EXPECT_FLOAT_EQ(at.y, start.y);
        EXPECT_FLOAT_EQ(at.z, start.z);
    }
}

TEST(PlayerManagerSteeringTest, TheSquadClosesAFixedShareOfTheGapEachFrame) {
    LevelSetup setup;
    // Set on the setup, since the fixture builds the squad from it.
    setup.playerSpeed = 10;  // 10 / 60 of the way per frame
    LevelFixture level(setup);
    level.StartRun();
    level.pointer.Down(level.ScreenPointOver({0, 0, 3}));
    level.Step();
    level.pointer.Move(level.ScreenPointOver({4, 0, 3}));
    level.Step();
    // The finger asks for 4 units, but the band ends at 1, so the gap is 1. The first frame covers
    // 1/6 of it, or 0.1667. That leaves 5/6, of which the next frame covers a sixth, for 0.3056 in
    // all.
    EXPECT_NEAR(level.squadObject().position().x, 1.0f / 6, 1e-4f);
    level.Step();
    EXPECT_NEAR(level.squadObject().position().x, 1.0f / 6 + (5.0f / 6) / 6, 1e-4f);
}

TEST(PlayerManagerSteeringTest, OnlyAPressDuringTheRunThatOutlivesItsFrameStartsADrag) {
    struct Case {
        const char* what;
        bool running;
        bool releaseAtOnce;
        bool drags;
    };
    const Case cases[] = {
        {"a press held down drags", true, false, true},
        {"a press and a release in the same frame leave no drag", true, true, false},
        {"a press before the run has begun does not drag", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture level;
        if (c.running) {
            level.StartRun();
        } else {
            // The squad still needs a first frame to set itself up, but without the tap that would
            // begin the run.
            level.Step();
        }
        const Vec2 at = level.ScreenPointOver({0, 0, 3});
        level.pointer.Down(at);
        // Down and Up are both queued before the Step, so the squad meets them in the same frame.
        if (c.releaseAtOnce) level.pointer.Up(at);
        level.Step();
        EXPECT_EQ(level.squad->moveByTouch, c.drags);
        // The finger (down or not) goes on moving to the right.
        level.pointer.Move(level.ScreenPointOver({3, 0, 3}));
        level.Step(30);
        // Half a unit is well on the way to the band's edge at 1, which a real drag passes within
        // these 30 frames, while a squad that is not dragged stays near 0.
        EXPECT_EQ(level.squadObject().position().x > 0.5f, c.drags) << level.squadObject().position().x;
        // The button goes away with the press that starts the run, so in the case without a run it
        // must still be there, even after a press.
        EXPECT_EQ(level.screen->SeletcharButton->activeSelf(), !c.running);
    }
}

TEST(PlayerManagerTest, TheRunScrollsTheRoadTowardTheSquadAndSetsMembersRunning) {
    LevelFixture level;
    // Some idle frames first, so that a road which scrolled without waiting for the tap would have
    // moved visibly.
    level.Step(10);
    const Vec3 before = level.road->position();
    EXPECT_FLOAT_EQ(before.z, 0) << "the road waits for the first tap";
    level.StartRun();
    level.Step(59);  // 60 frames of the run with the tap's own
    // 60 frames are one second, so the road has travelled exactly its speed, toward negative z.
    EXPECT_NEAR(level.road->position().z, -level.squad->roadSpeed * 1.0f, 1e-3f);
    EXPECT_NEAR(level.road->position().x, 0, 1e-4f);
    for (int k = 1; k < level.squadObject().childCount(); ++k) {
        EXPECT_TRUE(level.Member(k)->GetComponent<Animator>()->GetBool("run")) << k;
    }
}

TEST(PlayerManagerTest, SetUpCountsMembersAndGivesTheBadgeTheLeadMembersColour) {
    LevelSetup setup;
    setup.members = 7;
    // An unusual colour, so the badge cannot match it by keeping a default.
    setup.memberColour = Color{0.9f, 0.1f, 0.3f, 1};
    LevelFixture level(setup);
    level.Step();
    EXPECT_EQ(level.squad->numberOfStickmans, 7);
    EXPECT_EQ(level.squad->CounterTxt->text, "7");
    EXPECT_EQ(level.squad->camera.get(), level.camera.get());
    EXPECT_EQ(level.squad->player.get(), &level.squadObject());
    EXPECT_EQ(level.badge->color, setup.memberColour);
}

// Dresses the member it sits on in its own first frame, as members do once the squad has set up.
class LateDresser : public Component {
public:
    // To be set before the first Step, because Start reads it in the member's first frame.
    Ref<Material> material;
    void Start() override { SetMaterialInChildren(*gameObject(), material); }
};

TEST(PlayerManagerTest, TheBadgeTakesTheColourTheLeadPutsOnInItsFirstFrame) {
    LevelFixture level;
    GameObject* red = level.world->CreateTemplateObject("mat_red");
    auto* redMaterial = red->AddComponent<Material>();
    redMaterial->color = Color{1, 0, 0, 1};
    level.Member(1)->AddComponent<LateDresser>()->material = redMaterial;
    // A single frame has to be enough: the lead puts on red in its own Start, and the badge must
    // be coloured after that in the same frame. A badge filled in earlier would show the colour
    // the lead has just taken off.
    level.Step();
    EXPECT_EQ(level.badge->color, redMaterial->color);
}

TEST(PlayerManagerTest, TheEmptySquadLosesOnceDeathSoundAfterAFifthRestartAfterHalfASecond) {
    struct Case {
        const char* what;
        int members;
        bool emptiedDuringRun;
    };
    const Case cases[] = {
        {"a scene whose squad has no member", 0, false},
        {"a squad whose last members die during the run", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        LevelFixture level(setup);
        level.sounds->audi->pitch = 2;  // as an earlier cue may leave it
        if (c.emptiedDuringRun) {
            level.StartRun();
            level.Step(10);
            // Counting upward works because Destroy leaves the children in place until later. If
            // they went at once, the ones behind would move down an index and the loop would skip
            // some.
            for (int k = 1; k < level.squadObject().childCount(); ++k)
                level.world->Destroy(level.Member(k));
        }
        // The time of the first frame that finds the squad empty.
        double emptyAt = -1;
        GameObject& restart = *level.screen->RestartButton;
        double restartAt = -1;
        // Goes on to 3 s, long after the panel is due, so that a second loss routine would have
        // time to show itself.
        while (level.now() < 3) {
            // Looked at before the Step, so the frame about to run is the first that finds the
            // label alone. Its time is therefore one frame later than the clock shows.
            if (emptyAt < 0 && level.squadObject().childCount() == 1) emptyAt = level.now() + kFrame;
            level.Step();
            if (restartAt < 0 && restart.activeSelf()) {
                restartAt = level.now();
                restart.SetActive(false);  // shown once: a second routine would show it again
            }
        }
        ASSERT_GE(emptyAt, 0);
        EXPECT_FALSE(level.squad->gameState);
        EXPECT_FALSE(restart.activeSelf()) << "the restart routine ran more than once";
        // Measured from the frame that found the squad empty, not from the start of the scene, so
        // both cases share the same expectation.
        EXPECT_NEAR(restartAt - emptyAt, 0.5, 1e-4);

        const auto death = level.Heard(AudioEventKind::Play, "deathAudio");
        ASSERT_EQ(death.size(), 1u);
        EXPECT_NEAR(death[0].time - emptyAt, 0.2, 1e-4);
        EXPECT_EQ(death[0].source, "Sounds");
        EXPECT_FLOAT_EQ(death[0].volume, 2);
        // The source was left at pitch 2 above, so a pitch of 1 proves that the cue sets its own
        // and does not inherit the last one.
        EXPECT_FLOAT_EQ(death[0].pitch, 1);

        // The footsteps begin with the run. In the scene that never had a run there is nothing to
        // stop, so no Stop may be heard there.
        const auto runningStopped = level.Heard(AudioEventKind::Stop, "running");
        if (c.emptiedDuringRun) {
            ASSERT_EQ(runningStopped.size(), 1u);
            EXPECT_NEAR(runningStopped[0].time, emptyAt, 1e-6);
        } else {
            EXPECT_TRUE(runningStopped.empty());
        }
    }
}

TEST(PlayerManagerTest, MakeStickManFillsTheSquadUpToTheNumberAndReformsTheRing) {
    struct Case {
        const char* what;
        int number;
        int created;
    };
    // The number is the size to reach, not how many to add: from 5 members, 8 makes 3 new ones,
    // while 5 or 2 makes none.
    const Case cases[] = {
        {"above the count: new members up to the number", 8, 3},
        {"at the count: nothing new", 5, 0},
        {"below the count: nothing new, nothing removed", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = 5;
        LevelFixture level(setup);
        level.Step();
        // Without this the old members might already be in their slots, and the ring check at the
        // end would prove nothing for the cases that add no one.
        ScatterMembers(level);

        level.squad->MakeStickMan(c.number);
        GameObject& squad = level.squadObject();
        // The label, the 5 members from before and the new ones: 1 + 5 + 3 = 9 children in the
        // first case.
        ASSERT_EQ(squad.childCount(), 1 + 5 + c.created);
        for (int i = 0; i < c.created; ++i) {
            GameObject* member = level.Member(6 + i);
            // The name counts from the old squad size while the child index also counts the label,
            // so the member at index 6 is called number 5.
            EXPECT_EQ(member->name, "clone   " + std::to_string(5 + i));
            EXPECT_EQ(member->tag, "blue");
            // Made where the ring wants it: a squad made on one point would pile every new member
            // on the others until the tween spread them.
            EXPECT_EQ(member->localPosition(), level.squad->RingSlot(6 + i)) << "made at its own slot";
            EXPECT_EQ(member->rotation(), Identity());
        }
        EXPECT_EQ(level.squad->numberOfStickmans, 5) << "the counter follows on the next frame";
        EXPECT_EQ(level.squad->CounterTxt->text, "5");

        level.Step();
        EXPECT_EQ(level.squad->numberOfStickmans, 5 + c.created);
        EXPECT_EQ(level.squad->CounterTxt->text, std::to_string(5 + c.created));
        // The scattered members have only begun to move. That holds in the cases without new
        // members too, since the ring is re-formed whatever the number was.
        EXPECT_FALSE(AtRingSlots(level));
        level.Step(30);  // 0.5 s of tweening
        EXPECT_TRUE(AtRingSlots(level));
    }
}

TEST(PlayerManagerTest, TheRingFormsOverHalfASecondAndOverOneAfterAHitContact) {
    struct Case {
        const char* what;
        bool hitContact;
        int frames;  // the tween's length, from the frame after it was made
    };
    const Case cases[] = {
        {"FormatStickMan", false, 30},
        {"a \"hit\" contact", true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = 12;
        LevelFixture level(setup);
        level.Step();
        ScatterMembers(level);
        if (c.hitContact) {
            level.Touch("hit");
            // The tweens are made in the frame of the contact and start to count in the next one,
            // so this frame is not part of the 60.
            level.Step();  // the contact, which makes the tweens
        } else {
            level.squad->FormatStickMan();
        }
        // The out-back ease carries a member past its slot before it settles.
        const Vec3 from = Vec3(3, 0, 3);
        const Vec3 slot = level.squad->RingSlot(1);
        bool overshot = false;
        // Stops three frames short of the tween's end, so that the checks below can catch a ring
        // that forms too early.
        for (int f = 0; f < c.frames - 3; ++f) {
            level.Step();
            // Seen from the slot, the direction back to the start is positive, so a negative
            // product means that the member is on the far side and has gone past. The small margin
            // keeps rounding from counting as an overshoot.
            overshot = overshot || glm::dot(level.Member(1)->localPosition() - slot, from - slot) < -1e-3f;
        }
        EXPECT_TRUE(overshot);
        // Three frames before the end at least one member must still be off its slot. Together
        // with the check after the last three frames, this pins the tween to 30 or 60 frames.
        EXPECT_FALSE(AtRingSlots(level, 1e-3f));
        level.Step(3);
        EXPECT_TRUE(AtRingSlots(level));
        EXPECT_EQ(level.label->localPosition(), Vec3(0, 1.2f, 0)) << "the label is not a member";
    }
}

TEST(PlayerManagerTest, RingSlotsLieOnTheSpiral) {
    struct Case {
        int k;
        Vec3 slot;  // DistanceFactor 0.25, Radius 2.4 rad
    };
    // DistanceFactor times the root of k is the distance from the centre, and Radius times k is
    // the angle. For k = 4 that is 0.25 * 2 = 0.5 at 9.6 radians, which gives x = 0.5 * cos 9.6 =
    // -0.4923 and z = 0.5 * sin 9.6 = -0.0872.
    const Case cases[] = {
        {1, {-0.184348f, -0.55f, 0.168866f}},
        {4, {-0.492344f, -0.55f, -0.087163f}},
        {9, {-0.693354f, -0.55f, 0.285938f}},
    };
    LevelFixture level;
    level.squad->DistanceFactor = 0.25f;
    level.squad->Radius = 2.4f;
    for (const Case& c : cases) {
        const Vec3 slot = level.squad->RingSlot(c.k);
        EXPECT_NEAR(slot.x, c.slot.x, 1e-5f) << c.k;
        EXPECT_FLOAT_EQ(slot.y, c.slot.y) << c.k;
        EXPECT_NEAR(slot.z, c.slot.z, 1e-5f) << c.k;
    }
}

TEST(PlayerManagerTest, CheckpointLess5StopsASquadOfAtMostEightMembers) {
    struct Case {
        const char* what;
        int members;
        bool lost;
    };
    // 8 and 9 enclose the limit, so a change from "at most" to "less than" would show up here.
    const Case cases[] = {
        {"8 members lose at the checkpoint", 8, true},
        {"9 members pass it", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        LevelFixture level(setup);
        level.StartRun();
        level.Touch("less5");
        level.Step();
        // The contact happens in the frame just stepped, so the delay of the restart button is
        // measured from here.
        const double contactAt = level.now();
        EXPECT_EQ(level.squad->gameState, !c.lost);
        for (int k = 1; k < level.squadObject().childCount(); ++k) {
            // Compares the two truths, so it also checks that members who pass the checkpoint do
            // not take on the losing animation.
            EXPECT_EQ(level.Member(k)->GetComponent<Animator>()->currentState() == AnimState::Less5, c.lost)
                << k;
        }
        GameObject& restart = *level.screen->RestartButton;
        // StepUntil tells whether the button appeared before the time ran out. For the squad that
        // passes, the full 1.5 s must go by without it.
        const bool shown = level.StepUntil([&] { return restart.activeSelf(); }, 1.5f);
        EXPECT_EQ(shown, c.lost);
        if (c.lost) {
            EXPECT_NEAR(level.now() - contactAt, 0.5, 1e-4);
        }
    }
}

// A squad too small for a checkpoint ahead, with nothing before it that could make it bigger,
// has lost: the lose panel comes at once, not when the squad gets there.
TEST(PlayerManagerTest, ASquadThatCanNoLongerPassACheckpointLosesAtOnce) {
    struct Thing {
        const char* tag;
        float z;
        // 0 marks a thing that is not a gate, which then gets no GateManager below.
        int mSign = 0;  // a gate's: 3 add, 1 multiply, 2 subtract
    };
    struct Case {
        const char* what;
        int members;
        std::vector<Thing> road;
        int buildIndex;
        bool lostAtOnce;
    };
    // The cases turn on where the checkpoint lies and on what stands between it and the squad.
    // Something that adds members helps only if it is reached first: at 10 it comes before the
    // checkpoint at 20, but at 30 or at -3 it is no use. Joiners count as help just where the
    // build index lets them join.
    const Case cases[] = {
        {"one member, a checkpoint ahead", 1, {{"less5", 20}}, 3, true},
        {"eight members", 8, {{"less5", 20}}, 3, true},
        {"nine members pass it", 9, {{"less5", 20}}, 3, false},
        {"no checkpoint ahead", 1, {{"less5", -4}}, 3, false},
        {"an add gate before it", 1, {{"gate", 10, 3}, {"less5", 20}}, 3, false},
        {"a multiply gate before it", 1, {{"gate", 10, 1}, {"less5", 20}}, 3, false},
        {"an add gate past it", 1, {{"less5", 20}, {"gate", 30, 3}}, 3, true},
        {"an add gate behind the squad", 1, {{"gate", -3, 3}, {"less5", 20}}, 3, true},
        {"only a subtract gate before it", 1, {{"gate", 10, 2}, {"less5", 20}}, 3, true},
        {"joiners before it, where they join", 1, {{"adding", 10}, {"less5", 20}}, 23, false},
        {"joiners before it, where they stand by", 1, {{"adding", 10}, {"less5", 20}}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        setup.buildIndex = c.buildIndex;
        LevelFixture level(setup);
        for (const Thing& t : c.road) {
            // A child of the road, so it scrolls toward the squad with everything else on the
            // track.
            GameObject* o = level.world->CreateObject(t.tag, level.road.get());
            o->tag = t.tag;
            o->SetPosition({0, 0, t.z});
            if (t.mSign != 0) {
                auto* gate = o->AddComponent<GateManager>();
                gate->mSign = t.mSign;
                // A subtract gate holds a range below zero, from -4 to -2, and the others one from
                // 2 to 4, so the sign of the numbers agrees with mSign.
                gate->minPlayers = t.mSign == 2 ? -4 : 2;
                gate->maxPlayers = t.mSign == 2 ? -2 : 4;
            }
        }
        level.StartRun();
        // Two frames are a thirtieth of a second, so a loss seen now comes from looking ahead
        // along the road and not from touching the checkpoint.
        level.Step(2);
        EXPECT_EQ(level.squad->gameState, !c.lostAtOnce);
        GameObject& restart = *level.screen->RestartButton;
        // The button follows the loss by half a second, so 0.6 s is just enough to see it. A squad
        // that still has a chance must get through the same time without it.
        EXPECT_EQ(level.StepUntil([&] { return restart.activeSelf(); }, 0.6f), c.lostAtOnce);
        if (c.lostAtOnce) {
            for (int k = 1; k < level.squadObject().childCount(); ++k)
                EXPECT_EQ(level.Member(k)->GetComponent<Animator>()->currentState(), AnimState::Less5) << k;
            EXPECT_EQ(level.Heard(AudioEventKind::Play, "deathAudio").size(), 1u) << "the loss's one cue";
        }
    }
}

// Each way of losing sounds once, and only the loss's own cue: never the win's.
TEST(PlayerManagerTest, EveryLossSoundsItsCueOnce) {
    // The third way combines the first two: the squad has already lost at the checkpoint when its
    // last members go, and the second loss must not sound again.
    for (const char* how : {"checkpoint", "emptied", "checkpoint, then emptied"}) {
        SCOPED_TRACE(how);
        LevelSetup setup;
        setup.members = 5;
        LevelFixture level(setup);
        level.StartRun();
        level.Step();
        const std::string way = how;
        // The way is read from its own text: a leading "checkpoint" brings the contact, and
        // "emptied" anywhere brings the removal, so the combined text does both in that order.
        if (way.rfind("checkpoint", 0) == 0) {
            level.Touch("less5");
            level.Step();
        }
        if (way.find("emptied") != std::string::npos) {
            // Counts down from the last child, so a removal cannot shift the members still to
            // come, and stops at 1 to spare the label.
            for (int k = level.squadObject().childCount() - 1; k >= 1; --k)
                level.world->Destroy(level.Member(k));
        }
        // 1.5 s is well past both the sound at 0.2 s and the panel at 0.5 s, which leaves room for
        // a second cue to be heard if there were one.
        level.Step(90);
        EXPECT_EQ(level.Heard(AudioEventKind::Play, "deathAudio").size(), 1u);
        EXPECT_TRUE(level.Heard(AudioEventKind::Play, "winAudio").empty());
        EXPECT_TRUE(level.screen->RestartButton->activeSelf());
    }
}

TEST(PlayerManagerTest, RemovalOnDemandTakesOneMemberButNeverTheLabelOrTheLead) {
    struct Case {
        const char* what;
        int members;
        int left;
    };
    const Case cases[] = {
        {"a squad of 6 loses one", 6, 5},
        {"a squad of 2 loses its second member", 2, 1},
        {"a lone lead member stays", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        LevelFixture level(setup);
        level.Step();
        // Held from before the removal, so the checks below can tell that the same two objects
        // stay in front, and not just that something stands in their places.
        const Ref<GameObject> labelBefore = level.Member(0);
        const Ref<GameObject> leadBefore = level.Member(1);
        // The flag is a request that the squad takes up in a later frame and clears itself. It is
        // cleared even when the lead is alone and no one can be removed.
        level.squad->newBlue = true;
        // The second frame lets the counter catch up with a removal made in the first.
        level.Step(2);
        EXPECT_FALSE(level.squad->newBlue);
        EXPECT_EQ(level.squad->numberOfStickmans, c.left);
        EXPECT_EQ(level.Member(0), labelBefore.get());
        EXPECT_EQ(level.Member(1), leadBefore.get());
    }
}

TEST(PlayerManagerTest, JumpAndSpeedUpCuesSoundOncePerAttempt) {
    struct Case {
        const char* what;
        // A pointer to the flag's member, so one test body can drive either cue from the table.
        bool PlayerManager::*flag;
        const char* clip;
        float volume;
        float pitch;
        bool pausesRunning;
    };
    const Case cases[] = {
        {"jump pads", &PlayerManager::jump, "jump", 0.1f, 2, true},
        {"speed-up pads", &PlayerManager::speedups, "speedup", 1.2f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture level;
        level.StartRun();
        level.Step(5);
        // Drops what starting the run has recorded. The footsteps begin there, and that Play would
        // otherwise be counted as their return.
        level.audio->Clear();
        // Three pads, half a second apart: each sets the flag again.
        std::vector<double> padAt;
        for (int pad = 0; pad < 3; ++pad) {
            // The flag is looked up through a raw pointer because the built-in ->* operator needs
            // one. c.flag is read first, so no brackets are needed around it.
            level.squad.get()->*c.flag = true;
            // The flag is set between frames, so the earliest the squad can act on it is the frame
            // about to run.
            padAt.push_back(level.now() + kFrame);
            level.Step(30);
        }
        // The last pad comes 1 s after the first, so a resume wrongly tied to it would fall at 2
        // s. The pads take 1.5 s and this adds as much again, so such an extra sound would be
        // caught.
        level.Step(90);

        const auto cue = level.Heard(AudioEventKind::OneShot, c.clip);
        ASSERT_EQ(cue.size(), 1u);
        // The one cue has to belong to the first pad. Later pads set the flag again but must not
        // sound or delay anything.
        EXPECT_NEAR(cue[0].time, padAt[0], 1e-6);
        EXPECT_EQ(cue[0].source, "Sounds");
        EXPECT_FLOAT_EQ(cue[0].volume, c.volume);
        EXPECT_FLOAT_EQ(cue[0].pitch, c.pitch);

        const auto stopped = level.Heard(AudioEventKind::Stop, "running");
        const auto resumed = level.Heard(AudioEventKind::Play, "running");
        if (c.pausesRunning) {
            ASSERT_EQ(stopped.size(), 1u);
            EXPECT_NEAR(stopped[0].time, padAt[0], 1e-6);
            ASSERT_EQ(resumed.size(), 1u) << "the footsteps come back once, 1 s after the cue";
            // Timed from the first pad, so the second and third, at 0.5 s and 1 s, must not push
            // the footsteps back.
            EXPECT_NEAR(resumed[0].time - padAt[0], 1.0, 1e-4);
            // The footsteps play from the squad's own source, while the cue itself comes from the
            // shared one named "Sounds".
            EXPECT_EQ(resumed[0].source, "Squad");
        } else {
            EXPECT_TRUE(stopped.empty());
            EXPECT_TRUE(resumed.empty());
        }
    }
}

}  // namespace
}  // namespace mobrix
