// Number gates: the draw and the label, add and multiply from the gate's side, the 1.5 s lock that
// the gate's and the member's sides share, and the shipped gate templates in front of a squad.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "flow/UIManager.h"
#include "game/ContentRun.h"
#include "game/LevelFixture.h"
#include "gameplay/GateManager.h"
#include "gameplay/stickManManager.h"
#include "platform/Collider.h"
#include "platform/Look.h"
#include "registry/GameComponents.h"

namespace mobrix {
namespace {

// The values a gate's mSign takes for the three kinds of number gate. The tests also use 0, which
// is none of them and stands for a gate that draws nothing.
constexpr int kMultiply = 1;
constexpr int kSubtract = 2;
constexpr int kAdd = 3;

// Counts gate firings of every kind from the log. An add or multiply gate writes its mSign from
// the gate's side, while a subtract gate is reported by the member's "collied" line, so both
// sources have to be summed. The searched texts must match the log's own wording, double spaces
// included, or the count silently stays at 0.
int Fired(const Log& log) {
    return CountLines(log, "msign  1") + CountLines(log, "msign  3") + CountLines(log, "collied");
}

// A gate standing far down the track as child 1 of its pair object; child 0 is the stopper whose
// box an add gate switches off. The bounds are set so the draw gives `number`.
struct TestGate {
    Ref<GameObject> pair;
    Ref<GateManager> gate;
    Ref<BoxCollider> stopper;
};

// Builds the pair so that its draw has one possible result. The upper bound is left out of the
// draw, so bounds n and n + 1 give n; a subtract gate draws a negative number, so a number of 2
// becomes bounds -2 and -1. An add gate still rounds an odd draw up, so asking for 3 gives a gate
// of 4. The draw itself happens on the next step, so callers step once before touching the gate.
TestGate AddGate(LevelFixture& level, int mSign, int number, float z = 60) {
    World& w = *level.world;
    GameObject* pair = w.CreateObject("Pair " + std::to_string(z));
    pair->SetPosition({0, 0, z});
    // The stopper has to be created before the gate, since creation order makes it child 0. It
    // stands at x 3, clear of the gate's box, which ends at x 2.
    GameObject* stopperObject = w.CreateObject("Stopper", pair);
    auto* stopper = stopperObject->AddComponent<BoxCollider>();
    stopper->size = Vec3(0.2f);
    stopperObject->SetLocalPosition(Vec3(3, 0, 0));
    GameObject* gateObject = w.CreateObject("Gate", pair);
    gateObject->tag = "gate";
    auto* box = gateObject->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->center = Vec3(0, 1, 0);
    box->size = Vec3(4, 2, 3);  // every member of a small squad is inside it in the same frame
    auto* gate = gateObject->AddComponent<GateManager>();
    gate->mSign = mSign;
    // Subtract gates take negative bounds and show the number without its sign.
    const int draw = mSign == kSubtract ? -number : number;
    gate->minPlayers = draw;
    gate->maxPlayers = draw + 1;
    gate->GateNo = w.CreateObject("Label", gateObject)->AddComponent<TextMesh>();
    return {pair, gate, stopper};
}

// The gate's pair onto the squad (the next physics step reports it), or back down the track.
void MoveOnto(LevelFixture& level, const TestGate& g) {
    // The squad's object stands 0.55 above the ground, so the same height is taken off to put the
    // pair on the ground. The gate's box then reaches from the ground to 2 units up.
    g.pair->SetPosition(level.squadObject().position() - Vec3(0, 0.55f, 0));
}
void MoveAway(const TestGate& g) {
    // 80 is beyond the 60 and 70 where the tests place their gates, so a gate moved away does not
    // land on one that is still waiting.
    g.pair->SetPosition({0, 0, 80});
}

// Child 0 of the squad is not a member, so members are children 1 and up.
int Members(const LevelFixture& level) {
    return level.squadObject().childCount() - 1;
}

// Runs each range through 300 seeded worlds and compares the drawn numbers with the allowed set in
// both directions: nothing outside it, and nothing in it missing. The seeds are fixed, so a result
// repeats from run to run.
TEST(GateManagerTest, TheDrawCoversItsRangeAndAnAddGateIsAlwaysEven) {
    struct Case {
        const char* what;
        int mSign;
        int minPlayers;
        int maxPlayers;
        std::set<int> allowed;
        std::string prefix;
    };
    // The upper bound is left out, except that equal bounds still yield that number: add 3..3
    // draws 3 and becomes 4. For add 1..10 the draw is 1 to 9, so 2 comes from 1 or 2, and 10 only
    // from 9, which makes 10 the rarest result at one draw in nine.
    const Case cases[] = {
        {"add 1..10: an odd draw goes one up, so 10 comes from 9", kAdd, 1, 10, {2, 4, 6, 8, 10}, "+"},
        {"add with equal bounds, made even", kAdd, 3, 3, {4}, "+"},
        {"multiply 2..4", kMultiply, 2, 4, {2, 3}, "\u00D7"},
        {"subtract -10..-4 removes 5 to 10", kSubtract, -10, -4, {5, 6, 7, 8, 9, 10}, "-"},
        {"subtract with equal bounds, negated", kSubtract, -4, -4, {4}, "-"},
        // Bounds set in code past what content may ask for: held to the gate's limit, never wrapped.
        {"add at the largest integer", kAdd, INT32_MAX, INT32_MAX, {1000}, "+"},
        {"subtract at the smallest integer", kSubtract, INT32_MIN, INT32_MIN, {1000}, "-"},
        {"multiply at the largest integer", kMultiply, INT32_MAX, INT32_MAX, {1000}, "\u00D7"},
    };
    ComponentRegistry registry;
    RegisterGame(registry);
    PrefsStore prefs;
    Log log;
    log.Quiet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<int, int> seen;
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            // A new world for each seed, because a gate draws once and keeps its number; one world
            // could not give a second sample from the same gate.
            World world(registry, prefs, log, seed);
            auto* gate = world.CreateObject("Gate")->AddComponent<GateManager>();
            gate->mSign = c.mSign;
            gate->minPlayers = c.minPlayers;
            gate->maxPlayers = c.maxPlayers;
            gate->GateNo = world.CreateObject("Label")->AddComponent<TextMesh>();
            // The gate draws and writes its label in its first frame, so the number can be read
            // only after this step.
            world.Step(kFrame);
            ++seen[gate->randomNumber];
            ASSERT_EQ(gate->GateNo->text, c.prefix + std::to_string(gate->randomNumber)) << "seed " << seed;
            // The number stays as drawn: the label never changes afterwards.
            world.Step(kFrame);
            ASSERT_EQ(gate->GateNo->text, c.prefix + std::to_string(gate->randomNumber));
        }
        for (const auto& [value, count] : seen)
            EXPECT_TRUE(c.allowed.count(value)) << value << " drawn";
        // Looking up a value that was not drawn adds it to the map with a count of 0, which is
        // what makes the check fail with a clear message.
        for (int value : c.allowed)
            EXPECT_GT(seen[value], 0) << value << " never drawn";
    }
}

// The bounds would give 5, so a number still at 7 after the first frame shows that no draw took
// place. Standing on the squad must then change neither the member count, which is the fixture's
// default of 5, nor the squad's first-gate flag.
TEST(GateManagerTest, AGateOfAnotherKindHasNoNumberAndKeepsItsLabel) {
    LevelFixture level;
    TestGate g = AddGate(level, 0, 5);
    g.gate->randomNumber = 7;
    g.gate->GateNo->SetText("?");
    level.Step();
    EXPECT_EQ(g.gate->randomNumber, 7);
    EXPECT_EQ(g.gate->GateNo->text, "?");
    MoveOnto(level, g);
    level.Step(2);
    EXPECT_EQ(Members(level), 5);
    EXPECT_FALSE(level.squad->firstStickmanGate);
}

// Every member is inside the gate's box in the same physics step, so a gate that answered each
// contact would log, play its sound and grow the squad many times over. The log line, the sound
// and the member count are each checked for exactly one firing.
TEST(GateManagerTest, AddAndMultiplyGatesGrowTheSquadOnceForAllItsMembers) {
    struct Case {
        const char* what;
        int members;
        int mSign;
        int number;
        int expect;
        bool stopperOff;
    };
    // A multiply gate makes the total equal to members times number, so x2 on 12 adds 12 rather
    // than 24. For x1 and x0 the gate still fires, with its log line and sound, but adds nobody,
    // and x0 removes nobody either. The last case asks for 12000 and is held at kMaxMembers.
    const Case cases[] = {
        {"x2 met by 12 members makes 24", 12, kMultiply, 2, 24, false},
        {"x3 met by 1 member makes 3", 1, kMultiply, 3, 3, false},
        {"x1 adds no one", 6, kMultiply, 1, 6, false},
        {"x0 adds no one", 6, kMultiply, 0, 6, false},
        {"+4 met by 10 members makes 14", 10, kAdd, 4, 14, true},
        {"x1000 met by 12 members stops at the squad's limit", 12, kMultiply, 1000,
         PlayerManager::kMaxMembers, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        LevelFixture level(setup);
        level.GiveMembersContacts();
        TestGate g = AddGate(level, c.mSign, c.number);
        level.Step();
        // Guards the table: an odd add number would be rounded up by the gate, and the expected
        // count would then be wrong for a reason unrelated to the firing.
        ASSERT_EQ(g.gate->randomNumber, c.number);

        MoveOnto(level, g);
        level.Step();
        EXPECT_EQ(Members(level), c.expect);
        EXPECT_EQ(level.CountLines("msign  " + std::to_string(c.mSign)), 1) << "every member was inside";
        EXPECT_TRUE(level.squad->firstStickmanGate);
        EXPECT_EQ(g.stopper->enabled, !c.stopperOff);
        // The boss counts the squad's children, child 0 included, hence one more than the members:
        // 24 members give a size of 25.
        EXPECT_EQ(level.boss->size, c.expect + 1) << "the boss takes the new size at once";
        // Checks only the new members. A clone is named after its child index less one, so with 12
        // members at the start the first new one is child 13, named "clone   12". When nobody was
        // added the loop does not run.
        for (int k = c.members + 1; k <= c.expect; ++k) {
            EXPECT_EQ(level.Member(k)->name, "clone   " + std::to_string(k - 1));
            EXPECT_EQ(level.Member(k)->tag, "blue");
        }
        const auto& events = level.audio->events();
        const auto gateSounds = std::count_if(events.begin(), events.end(), [](const AudioEvent& e) {
            return e.kind == AudioEventKind::OneShot && e.clip == "gatesAudio" && e.volume == 0.5f &&
                   e.pitch == 0.8f;
        });
        EXPECT_EQ(gateSounds, 1);
        // The counter is checked after one more frame, so the test does not require it to change
        // in the frame the gate fires.
        level.Step();
        EXPECT_EQ(level.squad->CounterTxt->text, std::to_string(c.expect));
    }
}

// The members are inside the box but carry another tag. The stopper's box staying on shows that
// the add gate took none of its steps, not merely that nobody was added.
TEST(GateManagerTest, OnlyMembersTaggedBlueFireAGate) {
    LevelFixture level;
    for (int k = 1; k < level.squadObject().childCount(); ++k)
        level.Member(k)->tag = "Untagged";
    TestGate g = AddGate(level, kAdd, 4);
    level.Step();
    MoveOnto(level, g);
    level.Step(2);
    EXPECT_EQ(Members(level), 5);
    EXPECT_EQ(Fired(level.log), 0);
    EXPECT_TRUE(g.stopper->enabled);
}

// The lock is shared by every gate and by both sides of the contact: add and multiply gates fire
// from the gate's side, subtract gates from the member's.
TEST(GateManagerTest, AfterAnyGateFiresNoGateReactsForOneAndAHalfSeconds) {
    struct Case {
        const char* what;
        int first;
        int second;
        float gap;  // seconds from the first gate to the second
        bool secondFires;
    };
    const Case cases[] = {
        {"add, then subtract a second later", kAdd, kSubtract, 1.0f, false},
        {"subtract, then add a second later", kSubtract, kAdd, 1.0f, false},
        {"multiply, then add a second later", kMultiply, kAdd, 1.0f, false},
        {"subtract, then subtract a second later", kSubtract, kSubtract, 1.0f, false},
        {"add, then add just before the lock is off", kAdd, kAdd, 1.45f, false},
        {"add, then add once the lock is off", kAdd, kAdd, 1.6f, true},
        {"subtract, then multiply once the lock is off", kSubtract, kMultiply, 1.6f, true},
        {"subtract, then subtract once lock and latch are off", kSubtract, kSubtract, 1.6f, true},
    };
    // What each kind does to a count when its number is 2, as both gates here have: 10 members
    // become 12, 20 or 8. The second gate's effect is applied to the count the first one left, so
    // add followed by multiply would go 10, 12, 24.
    const std::map<int, std::function<int(int)>> effect = {
        {kAdd, [](int n) { return n + 2; }},
        {kMultiply, [](int n) { return n * 2; }},
        {kSubtract, [](int n) { return n - 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = 10;
        LevelFixture level(setup);
        level.GiveMembersContacts();
        TestGate first = AddGate(level, c.first, 2, 60);
        TestGate second = AddGate(level, c.second, 2, 70);
        level.Step();

        MoveOnto(level, first);
        level.Step();
        ASSERT_EQ(Fired(level.log), 1);
        // The first gate leaves at once, so that later firings can come only from the second.
        MoveAway(first);
        level.Step();
        const int afterFirst = effect.at(c.first)(10);
        ASSERT_EQ(Members(level), afterFirst);

        // Places the second contact the full gap after the first. One frame has passed since the
        // firing, these steps add the gap less two, and the next step is the one that meets the
        // second gate. With frames of 1/60 s, a gap of 1.0 s is 60 frames: 1, then 58, then
        // contact on the 60th.
        level.Step(static_cast<int>(c.gap / kFrame) - 2);
        MoveOnto(level, second);
        level.Step(2);
        EXPECT_EQ(Fired(level.log), c.secondFires ? 2 : 1);
        EXPECT_EQ(Members(level), c.secondFires ? effect.at(c.second)(afterFirst) : afterFirst);
    }
}

// Tries all nine ordered pairs of kinds, so each kind is also met as the gate created first and as
// the one created second, and against its own kind.
TEST(GateManagerTest, TwoGatesTouchedInOneFrameFireOnlyOne) {
    const int kinds[] = {kAdd, kMultiply, kSubtract};
    for (int a : kinds) {
        for (int b : kinds) {
            SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
            LevelSetup setup;
            setup.members = 10;
            LevelFixture level(setup);
            level.GiveMembersContacts();
            TestGate left = AddGate(level, a, 2, 60);
            TestGate right = AddGate(level, b, 3, 70);
            level.Step();
            MoveOnto(level, left);
            MoveOnto(level, right);
            // The second frame gives the gate that lost out a chance to fire while the squad is
            // still inside it.
            level.Step(2);
            EXPECT_EQ(Fired(level.log), 1);
            // The left gate has number 2 and the right 3, which an add gate rounds up to 4, hence
            // 10 + 4. The set covers every kind on either side; that only one gate acted is shown
            // by the firing count above.
            const std::set<int> oneOfThem = {10 + 2, 10 * 2, 10 - 2, 10 + 4, 10 * 3, 10 - 3};
            EXPECT_TRUE(oneOfThem.count(Members(level))) << Members(level);
        }
    }
}

// A row of two real-size gates (thin triggers, as the shipped pair has them) with a stopper as
// child 0, standing on the road `z` ahead of the squad, so the scrolling track carries it across.
struct GateRow {
    Ref<GameObject> row;
    Ref<GateManager> left;
    Ref<GateManager> right;
};

// What a row's gate does and by how much, with the number given as a positive value for subtract
// gates too.
struct GateKind {
    int mSign;
    int number;
};

// Builds the row as a child of the road, so that it moves with the track. An add number should be
// even here, as the gate would round an odd one up.
GateRow AddRowOnRoad(LevelFixture& level, GateKind leftKind, GateKind rightKind, float z) {
    World& w = *level.world;
    // The road is turned a quarter about Y; the row is turned back, as the shipped course is.
    GameObject* row = w.CreateObject("Row", level.road.get());
    // With the quarter turn undone, the row's x axis lies across the track, so the gates' offsets
    // of -1.5 and 1.5 put them side by side instead of one behind the other. The position set next
    // is in world space, which keeps z as the distance ahead.
    row->SetLocalEulerAngles(Vec3(0, -90, 0));
    row->SetPosition({0, 0, z});
    w.CreateObject("Stopper", row)->AddComponent<BoxCollider>()->size = Vec3(0.2f);
    // At 2.9 wide and centred 1.5 to either side, the boxes cover x -2.95 to -0.05 and 0.05 to
    // 2.95. A squad centred on x 0 therefore touches both, while one centred on -1.5 has its
    // middle in the left gate.
    const auto gate = [&](const char* name, GateKind kind, float x) {
        GameObject* o = w.CreateObject(name, row);
        o->tag = "gate";
        o->SetLocalPosition(Vec3(x, 0, 0));
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->center = Vec3(0, 1, 0);
        box->size = Vec3(2.9f, 2, 0.3f);
        auto* g = o->AddComponent<GateManager>();
        g->mSign = kind.mSign;
        g->minPlayers = kind.mSign == kSubtract ? -kind.number : kind.number;
        g->maxPlayers = g->minPlayers + 1;
        g->GateNo = w.CreateObject("Label", o)->AddComponent<TextMesh>();
        return g;
    };
    GateManager* left = gate("Left", leftKind, -1.5f);
    GateManager* right = gate("Right", rightKind, 1.5f);
    return {row, left, right};
}

// A deep squad on a crawling track is inside a gate far longer than the 1.5 s lock: members that
// come into it after the lock is off must not fire it again, nor the gate beside it.
TEST(GateManagerTest, ADeepSquadOnASlowTrackChangesOncePerGateCrossing) {
    constexpr GateKind kAdd6{kAdd, 6}, kTimes2{kMultiply, 2}, kLess6{kSubtract, 6};
    struct Case {
        const char* what;
        GateKind left;
        GateKind right;
        float squadX;
        std::set<int> outcomes;  // member counts after the crossing
    };
    const Case cases[] = {
        {"an add gate of 6", kAdd6, kTimes2, -1.5f, {46}},
        {"a multiply gate of 2", kTimes2, kAdd6, -1.5f, {80}},
        {"a subtract gate of 6", kLess6, kAdd6, -1.5f, {34}},
        {"straddling an add and a multiply gate: one of the two, once", kAdd6, kTimes2, 0, {46, 80}},
        {"straddling a subtract and an add gate: one of the two, once", kLess6, kAdd6, 0, {34, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = 40;
        LevelFixture level(setup);
        level.GiveMembersContacts();
        GateRow g = AddRowOnRoad(level, c.left, c.right, 3);
        level.squadObject().SetPosition({c.squadX, 0.55f, 0});
        level.StartRun();
        level.squad->roadSpeed = 0.5f;  // a clash's crawl: the ring takes about 8 s to pass
        // From z 3 to -4 is 7 units, about 14 s at this speed, so the limit of 20 s leaves room.
        // At -4 the row is behind the whole squad.
        ASSERT_TRUE(level.StepUntil([&] { return g.row->position().z < -4; }, 20));
        level.Step();
        EXPECT_EQ(Fired(level.log), 1);
        EXPECT_TRUE(c.outcomes.count(Members(level))) << Members(level);
        EXPECT_FALSE(g.left->RowCrossing()) << "the crossing is over once the squad is past";
    }
}

// ---- the shipped templates, in content/tests/gates_*.json -------------------------------------

TEST(GateContentTest, EachGateKindInFrontOfTheSquad) {
    struct Case {
        const char* what;
        const char* scene;
        const char* gatePath;
        int subtractBounds;  // 0: the template's own bounds
        std::function<int(int)> expect;
        bool stopperOff;
    };
    const Case cases[] = {
        {"add", "gates_add", "Road/Course/AddGate", 0, [](int n) { return 10 + n; }, true},
        {"multiply", "gates_multiply", "Road/Course/MultiplyGate", 0, [](int n) { return 10 * n; }, false},
        {"subtract 4", "gates_subtract", "Road/Course/SubtractGate", -4, [](int n) { return 10 - n; }, false},
        {"subtract 9 leaves one", "gates_subtract", "Road/Course/SubtractGate", -9,
         [](int n) { return 10 - n; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentRun run(c.scene);
        ASSERT_FALSE(run.error) << *run.error;
        // The bounds have to be changed before any frame runs, because the gate draws in its first
        // one. A value of -9 gives bounds -9 and -8, so the gate takes exactly 9 and leaves one
        // member.
        if (c.subtractBounds != 0) {
            auto* gate = run.world().Find(std::string(c.gatePath) + "/Gate")->GetComponent<GateManager>();
            gate->minPlayers = c.subtractBounds;
            gate->maxPlayers = c.subtractBounds + 1;
        }
        run.StartRun();
        GameObject* pair = run.world().Find(c.gatePath);
        auto* gate = pair->Find("Gate")->GetComponent<GateManager>();
        ASSERT_TRUE(run.RunUntil([&] { return Fired(run.game.log()) > 0; }, 3))
            << "the squad reaches the gate";
        run.Frames(2);
        const int n = gate->randomNumber;
        EXPECT_EQ(run.Members(), c.expect(n)) << "number " << n;
        EXPECT_EQ(Fired(run.game.log()), 1);
        // Only an add gate switches off the box of the pair's child 0; the other kinds must leave
        // it on.
        EXPECT_EQ(pair->GetChild(0)->GetComponent<BoxCollider>()->enabled, !c.stopperOff);
        EXPECT_EQ(gate->GateNo->text, (gate->mSign == kMultiply   ? "\u00D7"
                                       : gate->mSign == kSubtract ? "-"
                                                                  : "+") +
                                          std::to_string(n));
        EXPECT_TRUE(run.squad().gameState) << "the run goes on";
    }
}

// The gate that fires shows it, whichever side fires it: its number pops and its see-through
// panel flashes, and both are back as they were a quarter of a second later.
TEST(GateContentTest, TheGateThatFiresPopsItsNumberFlashesItsPanelAndThenLooksSpent) {
    struct Case {
        const char* scene;
        const char* gatePath;
    };
    const Case cases[] = {{"gates_add", "Road/Course/AddGate/Gate"},
                          {"gates_multiply", "Road/Course/MultiplyGate/Gate"},
                          {"gates_subtract", "Road/Course/SubtractGate/Gate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        ContentRun run(c.scene);
        ASSERT_FALSE(run.error) << *run.error;
        GameObject* gate = run.world().Find(c.gatePath);
        ASSERT_NE(gate, nullptr);
        GameObject* label = gate->GetComponent<GateManager>()->GateNo->gameObject();
        auto* panel = gate->Find("Panel")->GetComponent<MeshRenderer>();
        const Vec3 size = label->localScale();
        const std::optional<Color> colour = panel->color;
        run.StartRun();
        ASSERT_TRUE(run.RunUntil([&] { return Fired(run.game.log()) > 0; }, 3));
        float biggest = 0, brightest = 0;
        // Peaks are kept over the whole window, so the test does not depend on which frame the pop
        // or the flash is strongest in. The flash is read from the effective colour, while the
        // lasting spent look is read further down from the panel's own colour.
        for (int frame = 0; frame < 15; ++frame) {
            run.Frames(1);
            biggest = std::max(biggest, label->localScale().x / size.x);
            const Color now = panel->EffectiveColor();
            brightest = std::max(brightest, now.r + now.g + now.b);
        }
        EXPECT_GT(biggest, 1.25f) << "the number pops";
        EXPECT_GT(brightest, colour->r + colour->g + colour->b + 0.5f) << "the panel flashes";
        run.Frames(10);
        EXPECT_EQ(label->localScale(), size);
        // Spent: fainter and greyer than it stood before it was crossed, yet still there.
        ASSERT_TRUE(panel->color.has_value());
        const Color was = *colour, now = *panel->color;
        // The gap between the strongest and weakest channel measures how colourful a colour is,
        // and is 0 for any grey. A panel of 0.2, 0.6, 1.0 has a spread of 0.8 and must end below
        // 0.4.
        const auto spread = [](Color k) { return std::max({k.r, k.g, k.b}) - std::min({k.r, k.g, k.b}); };
        EXPECT_LT(now.a, was.a * 0.7f);
        EXPECT_GT(now.a, 0.1f);
        EXPECT_LT(spread(now), spread(was) * 0.5f) << "its hue mostly gone";
    }
}

// Bounds -10 and -9 draw exactly -10 against 10 members, so the squad is emptied by a gate instead
// of a clash. The run must stop and the squad's label go at once, while the restart button is
// still hidden and appears half a second later.
TEST(GateContentTest, ASubtractGateAsBigAsTheSquadWipesItOut) {
    ContentRun run("gates_subtract");
    ASSERT_FALSE(run.error) << *run.error;
    auto* gate = run.world().Find("Road/Course/SubtractGate/Gate")->GetComponent<GateManager>();
    gate->minPlayers = -10;
    gate->maxPlayers = -9;
    run.StartRun();
    ASSERT_TRUE(run.RunUntil([&] { return Fired(run.game.log()) > 0; }, 3));
    // Taken in the frame of the firing, before the extra frame below, so the half second is
    // measured from the gate itself; two frames of tolerance cover the stepping.
    const double wipedAt = run.world().time.time;
    run.Frames(1);
    EXPECT_EQ(run.Members(), 0);
    EXPECT_FALSE(run.squad().gameState);
    EXPECT_FALSE(run.world().Find("Player/Label")->activeSelf());
    GameObject* restart = UIManager::instance->RestartButton.get();
    EXPECT_FALSE(restart->activeSelf());
    ASSERT_TRUE(run.RunUntil([&] { return restart->activeSelf(); }, 1));
    EXPECT_NEAR(run.world().time.time - wipedAt, 0.5, 2 * kFrame);
}

// The second pair arrives while the lock from the first is still on, so one firing is expected
// over both pairs, and the member count must match a single gate of the first pair.
TEST(GateContentTest, APairOfGatesAndTheNextPairSoonAfterFireOnlyOnce) {
    ContentRun run("gates_pair");
    ASSERT_FALSE(run.error) << *run.error;
    run.StartRun();
    GameObject* again = run.world().Find("Road/Course/GatesAgain");
    // Until the squad is past the second pair.
    ASSERT_TRUE(run.RunUntil([&] { return again->position().z < -2; }, 4));
    EXPECT_EQ(Fired(run.game.log()), 1);
    auto* left = run.world().Find("Road/Course/Gates/GateLeft")->GetComponent<GateManager>();
    auto* right = run.world().Find("Road/Course/Gates/GateRight")->GetComponent<GateManager>();
    // Either gate of the first pair may win. The left one adds and the right one multiplies, so
    // the add gate's log line tells which number to expect and whether the divider's box should be
    // off.
    const bool addFired = run.CountLines("msign  3") == 1;
    EXPECT_EQ(run.Members(), addFired ? 10 + left->randomNumber : 10 * right->randomNumber);
    EXPECT_EQ(run.world().Find("Road/Course/Gates/Divider")->GetComponent<BoxCollider>()->enabled, !addFired);
}

}  // namespace
}  // namespace mobrix
