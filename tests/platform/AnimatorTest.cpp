// Animation controllers: parameters, the state tables, and authored clips read from content.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AnimationClip.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/Near.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

// The state time checks count in these steps, so this has to match the game time one frame of
// Frames() adds at time scale 1. If the two differ, expectations such as 2 * kDt after three
// frames no longer hold.
constexpr float kDt = 1.0f / 60;

AnimationKey Key(float t, Vec3 v) {
    return AnimationKey{t, v};
}

class AnimatorTest : public ::testing::Test, protected TestWorld {
protected:
    // The clips are moved into the component, so a test that needs to change a clip afterwards has
    // to reach it through a->clips. A clip given no target animates the animator's own object.
    // With no defaultClip, a prop stays in Idle and moves nothing until a trigger names one of its
    // clips.
    Animator* Make(AnimatorController controller, std::vector<AnimationClip> clips = {},
                   std::string defaultClip = {}) {
        GameObject* o = world.CreateObject("Animated");
        // Fields are set before Awake, as content does.
        auto* a = o->AddComponent<Animator>();
        a->controller = controller;
        a->clips = std::move(clips);
        a->defaultClip = std::move(defaultClip);
        return a;
    }
    // The Animator field `name` read from JSON text, as the content loader does.
    void ReadField(Animator& a, const std::string& name, const std::string& json) {
        // Only the object lookup is filled in. "." gives the animator's own object and "./Spike"
        // is searched for as "Spike" below it. Other paths, and names that are not found, give
        // null, which the field reader reports as a dangling reference.
        RefResolver resolve;
        resolve.object = [&a](std::string_view path) -> GameObject* {
            if (path == ".") return a.gameObject();
            if (path.starts_with("./")) return a.gameObject()->Find(path.substr(2));
            return nullptr;
        };
        // `name` has to be a registered Animator field, because both lookups are dereferenced
        // directly. A value the reader rejects leaves here as a FieldError for the caller to
        // catch.
        registry.Find("Animator")->FindField(name)->read(a, Json::parse(json), resolve);
    }
};

// ---- parameters and states ------------------------------------------------------------------------

// Each step: parameter changes ("run=1", "run=0", "fight" sets a trigger, "!fight" resets it), one
// frame, then the state and the triggers still set.
struct StateStep {
    // Comma-separated with no spaces, and applied from left to right before the frame runs, so
    // "fight,!fight" reaches the frame with the trigger already reset.
    std::string changes;
    std::string state;
    // The complete set of triggers expected after the frame, in no particular order. A trigger
    // that is set but missing from this list fails the step.
    std::string stillSet = "";
};
// The steps of a case run on one animator, so state, bools and unused triggers carry over from
// step to step. That is why "less5" stays listed through the boss case once it has been set.
struct StateCase {
    const char* what;
    AnimatorController controller;
    std::vector<StateStep> steps;
};

// Empty parts are dropped, so a step with no changes yields an empty list and just runs its frame.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    for (std::string part; std::getline(ss, part, ',');) {
        if (!part.empty()) out.push_back(part);
    }
    return out;
}

TEST_F(AnimatorTest, StateTablesFollowBoolsAndConsumeTriggersOnce) {
    using C = AnimatorController;
    // The order in which triggers are tried shows when several are set together. With
    // "fight,dance" the first frame takes Dance and leaves "fight" set; the second frame takes
    // Fight and consumes it; the third finds nothing and stays. Death is likewise taken ahead of
    // dance. A trigger is used up by a transition or by the state it already belongs to, so one
    // that the current state has no use for stays set, like "less5" on the boss.
    const std::vector<StateCase> cases = {
        {"figure: run bool, then any-state triggers, death final",
         C::Figure,
         {{"", "Idle"},
          {"run=1", "Run"},
          {"run=0", "Idle"},
          {"fight", "Fight"},
          {"run=1", "Fight"},  // the bool only moves between Idle and Run
          {"fight", "Fight"},  // the running state's own trigger is consumed
          {"dance", "Dance"},
          {"death", "Death"},
          {"dance,fight,less5", "Death", "less5,dance,fight"},  // final: triggers stay set, unused
          {"run=0", "Death", "less5,dance,fight"}}},
        {"figure: less5 is final too",
         C::Figure,
         {{"run=1", "Run"}, {"less5", "Less5"}, {"death", "Less5", "death"}}},
        {"figure: one transition a frame; a leftover trigger fires next frame",
         C::Figure,
         {{"fight,dance", "Dance", "fight"}, {"", "Fight"}, {"", "Fight"}}},
        {"figure: death outranks what is set with it", C::Figure, {{"dance,death", "Death", "dance"}}},
        {"figure: a reset trigger never fires", C::Figure, {{"fight,!fight", "Idle"}, {"", "Idle"}}},
        {"boss: no run bool, no less5",
         C::Boss,
         {{"run=1", "Idle"},
          {"less5", "Idle", "less5"},
          {"fight", "Fight", "less5"},
          {"dance", "Dance", "less5"},
          {"death", "Death", "less5"},
          {"fight", "Death", "less5,fight"}}},
        {"giftbox: opens once", C::Giftbox, {{"", "Idle"}, {"open", "Open"}, {"open", "Open", "open"}}},
        {"prop: a trigger without a clip makes no transition",
         C::Prop,
         {{"rot", "Idle", "rot"}, {"", "Idle", "rot"}}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Animators from earlier cases stay in the world and go on stepping, but parameters belong
        // to one animator, so they do not affect this case.
        Animator* a = Make(c.controller);
        for (const StateStep& s : c.steps) {
            SCOPED_TRACE("after '" + s.changes + "'");
            for (const std::string& ch : Split(s.changes)) {
                // The bool suffix is two characters long: "run=1" becomes SetBool("run", true), as
                // its last character is '1'. The ch[0] test below needs a non-empty string, which
                // Split ensures.
                if (ch.ends_with("=1") || ch.ends_with("=0")) {
                    a->SetBool(ch.substr(0, ch.size() - 2), ch.back() == '1');
                } else if (ch[0] == '!') {
                    a->ResetTrigger(ch.substr(1));
                } else {
                    a->SetTrigger(ch);
                }
            }
            Frames(1);
            EXPECT_EQ(a->stateName(), s.state);
            const std::vector<std::string> stillSet = Split(s.stillSet);
            // Checks both ways, for triggers that should be set and for those that should be
            // consumed. These are the trigger names the table uses; a new one has to be added here
            // too, or its leftovers go unchecked.
            for (const char* t : {"fight", "dance", "death", "less5", "open", "rot"}) {
                const bool expected = std::find(stillSet.begin(), stillSet.end(), t) != stillSet.end();
                EXPECT_EQ(a->IsTriggerSet(t), expected) << t;
            }
        }
    }
}

TEST_F(AnimatorTest, StateTimeCountsScaledTimeRefiringDoesNotRestartAndCopiesStartAfresh) {
    Animator* a = Make(AnimatorController::Figure);
    EXPECT_EQ(a->currentState(), AnimState::Idle);  // before its first frame
    Frames(3);
    EXPECT_NEAR(a->stateTime(), 2 * kDt, 1e-6f);  // entered on the first frame at 0
    a->SetTrigger("fight");
    Frames(1);
    EXPECT_EQ(a->currentState(), AnimState::Fight);
    EXPECT_EQ(a->stateTime(), 0);   // a state entered this frame starts at 0
    // Were the state restarted by its own trigger, its time would be 0 after this loop. Instead it
    // runs on for ten frames, to 10/60 s.
    for (int i = 0; i < 10; ++i) {  // the squad fires "fight" every frame of the fight
        a->SetTrigger("fight");
        Frames(1);
    }
    EXPECT_NEAR(a->stateTime(), 10 * kDt, 1e-5f);
    // At half speed ten frames add the time of five, so the total goes from 10 to 15 steps, or
    // 0.25 s.
    world.time.timeScale = 0.5f;
    Frames(10);
    EXPECT_NEAR(a->stateTime(), 15 * kDt, 1e-5f);
    EXPECT_FALSE(a->IsTriggerSet("fight"));

    // A copy of a live figure starts afresh.
    a->SetBool("run", true);
    a->SetTrigger("dance");
    // No frame has run since the bool and trigger were set, so the source still holds both, along
    // with a running Fight state. The copy must take over none of these and keep just the authored
    // fields, such as the controller.
    Animator* copy = world.Instantiate(*a->gameObject())->GetComponent<Animator>();
    EXPECT_EQ(copy->currentState(), AnimState::Idle);
    EXPECT_EQ(copy->stateTime(), 0);
    EXPECT_FALSE(copy->GetBool("run"));
    EXPECT_FALSE(copy->IsTriggerSet("dance"));
    EXPECT_EQ(copy->controller, AnimatorController::Figure);
}

TEST_F(AnimatorTest, StartBoolsHoldFromTheFirstFrameAndInEveryCopy) {
    GameObject* t = world.CreateTemplateObject("Runner");
    auto* ta = t->AddComponent<Animator>();
    ta->controller = AnimatorController::Figure;
    // Unlike a bool set through SetBool, which a copy loses, this list is authored data that is
    // copied and then applied to the copy's parameters.
    ta->startBools = {"run"};
    Animator* a = world.Instantiate(*t)->GetComponent<Animator>();
    // Read before a frame has run: the bool must be in place by the first transition check, or the
    // figure would show Idle for a frame.
    EXPECT_TRUE(a->GetBool("run"));
    Frames(1);
    EXPECT_EQ(a->currentState(), AnimState::Run);
    a->SetBool("run", false);  // the game still turns it off
    Frames(1);
    EXPECT_EQ(a->currentState(), AnimState::Idle);
}

TEST_F(AnimatorTest, ADisabledAnimatorFreezesAndKeepsItsTriggerForLater) {
    Animator* a = Make(AnimatorController::Figure);
    a->SetBool("run", true);
    Frames(4);
    const float ran = a->stateTime();
    a->enabled = false;
    // Parameter changes are still recorded while disabled; only stepping stops. The state and its
    // time therefore stay exactly equal across the five frames.
    a->SetTrigger("dance");
    a->SetBool("run", false);
    Frames(5);
    EXPECT_EQ(a->currentState(), AnimState::Run);
    EXPECT_EQ(a->stateTime(), ran);
    EXPECT_TRUE(a->IsTriggerSet("dance"));
    EXPECT_FALSE(a->GetBool("run"));
    // Two changes are now waiting: "run" is off, which would lead from Run to Idle, and "dance" is
    // set. The trigger wins, so the figure goes straight to Dance in a single frame.
    a->enabled = true;
    Frames(1);
    EXPECT_EQ(a->currentState(), AnimState::Dance);
    EXPECT_FALSE(a->IsTriggerSet("dance"));
    EXPECT_FALSE(a->GetBool("never set"));
}

// ---- clips ------------------------------------------------------------------------------------------

TEST(AnimationClipTest, SamplesLinearlyBetweenKeysAndHoldsOutside) {
    // The two keys at time 2 make a jump: just before it the value nears (10, 20, -4), and from 2
    // on the segment starts at (0, 0, 0). So 2.5 is halfway from zero to (1, 1, 1). At 1.25, a
    // quarter into its segment, y is 20 / 4 = 5 and z is -4 / 4 = -1.
    const std::vector<AnimationKey> track = {Key(0.5f, {0, 0, 0}), Key(1, {10, 0, 0}), Key(2, {10, 20, -4}),
                                             Key(2, {0, 0, 0}),  // a step: two keys at one time
                                             Key(3, {1, 1, 1})};
    struct Case {
        float t;
        Vec3 expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},        // before the first key: held
        {0.5f, {0, 0, 0}},     // at a key
        {0.75f, {5, 0, 0}},    // between keys
        {1, {10, 0, 0}},       // at a key
        {1.25f, {10, 5, -1}},  // between keys, every axis
        {2, {0, 0, 0}},        // the later of two keys at one time
        {2.5f, {0.5f, 0.5f, 0.5f}},
        {3, {1, 1, 1}},
        {9, {1, 1, 1}},  // after the last: held
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(AnimationClip::Sample(track, c.t), c.expected)) << "t = " << c.t;
    }
}

TEST(AnimationClipTest, ClipTimeWrapsWhenLoopingAndClampsOtherwise) {
    AnimationClip clip;
    clip.duration = 2;
    struct Case {
        bool loop;
        float t, expected;
        bool finished;
    };
    // Played once, time is clamped to 0..2 and counts as finished from exactly 2 on. Looping, it
    // is the remainder: 7.25 less three loops of 2 is 1.25, and 4 lands on 0, the start of a loop
    // rather than the end of one. The looping times here are not finished, however late.
    const Case cases[] = {
        {false, 0.5f, 0.5f, false}, {false, 2, 2, true},         {false, 7, 2, true},
        {false, -1, 0, false},      {true, 0.5f, 0.5f, false},   {true, 2.5f, 0.5f, false},
        {true, 4, 0, false},        {true, 7.25f, 1.25f, false},
    };
    for (const Case& c : cases) {
        clip.loop = c.loop;
        EXPECT_NEAR(clip.ClipTime(c.t), c.expected, 1e-5f) << (c.loop ? "loop " : "once ") << c.t;
        EXPECT_EQ(clip.Finished(c.t), c.finished) << c.t;
    }
}

TEST_F(AnimatorTest, DefaultClipLoopsFromTheStartAndFreezesWhileDisabled) {
    // A pointer that swings and turns: euler keys are numbers, so 0 -> 360 is a whole turn.
    AnimationClip swing;
    swing.name = "swing";
    swing.duration = 1;
    swing.loop = true;
    swing.localPosition = {Key(0, {0, 0, 0}), Key(1, {6, 0, 0})};
    swing.localEuler = {Key(0, {0, 0, 0}), Key(1, {0, 360, 0})};
    Animator* a = Make(AnimatorController::Prop, {swing}, "swing");
    Transform* t = a->transform();

    Frames(1);
    EXPECT_TRUE(Near(t->localPosition(), {0, 0, 0}));  // the first frame shows the first key
    Frames(15);                                        // a quarter turn
    // 15 steps are 0.25 s, so x is 6 * 0.25 = 1.5, and a yaw of 90 degrees turns forward from +Z
    // to +X.
    EXPECT_TRUE(Near(t->localPosition(), {1.5f, 0, 0}, 1e-3f));
    EXPECT_TRUE(Near(t->forward(), {1, 0, 0}, 1e-3f));
    Frames(15);  // half a turn
    EXPECT_TRUE(Near(t->forward(), {0, 0, -1}, 1e-3f));
    Frames(40);  // 70 frames in: wrapped to 10 frames into the next loop
    // 70/60 s wraps to 1/6 s, and 6 / 6 = 1.
    EXPECT_TRUE(Near(t->localPosition(), {1, 0, 0}, 1e-3f));

    a->enabled = false;
    const Vec3 held = t->localPosition();
    const float heldTime = a->stateTime();
    Frames(20);
    EXPECT_EQ(t->localPosition(), held);
    EXPECT_EQ(a->stateTime(), heldTime);
    a->enabled = true;
    Frames(1);  // continues where it stopped
    // One frame adds 6 / 60 = 0.1. If the 20 disabled frames counted, x would jump by a further 2.
    EXPECT_TRUE(Near(t->localPosition(), held + Vec3(0.1f, 0, 0), 1e-3f));
}

TEST_F(AnimatorTest, PropTriggerPlaysItsClipOnceOnTheTargetAndHolds) {
    AnimationClip down;
    down.name = "obstcle_down";
    down.duration = 0.5f;
    down.localPosition = {Key(0, {0, 2, 0}), Key(0.5f, {0, -1, 0})};
    down.localScale = {Key(0, {1, 1, 1}), Key(0.5f, {2, 2, 2})};
    Animator* a = Make(AnimatorController::Prop, {down});
    GameObject* block = world.CreateObject("Block", a->gameObject());
    // The block is a child of the animator's object, so it can exist only after Make. The target
    // is set on the component's own copy of the clip, since `down` is no longer connected to it.
    a->clips[0].target = block;
    block->SetLocalPosition({0, 2, 0});

    Frames(10);
    EXPECT_TRUE(Near(block->localPosition(), {0, 2, 0}));  // Idle, no default clip: nothing moves
    a->SetTrigger("obstcle_down");
    Frames(1);
    EXPECT_EQ(a->stateName(), "obstcle_down");
    // currentClip points into the clips vector, so a pointer kept from it does not survive a
    // change that reallocates the vector.
    EXPECT_EQ(a->currentClip(), &a->clips[0]);
    EXPECT_TRUE(Near(a->transform()->localPosition(), {0, 0, 0}));  // the target moves, not the animator
    Frames(15);
    // 0.25 s of a 0.5 s clip is halfway: y goes from 2 to -1 and is at 0.5, and the scale is at
    // 1.5.
    EXPECT_TRUE(Near(block->localPosition(), {0, 0.5f, 0}, 1e-3f));
    EXPECT_TRUE(Near(block->localScale(), {1.5f, 1.5f, 1.5f}, 1e-3f));
    // 45 steps after the trigger frame make 0.75 s, past the end of the clip. The last key must
    // still be written in full, not left at the last sample before 0.5 s.
    Frames(30);
    EXPECT_TRUE(Near(block->localPosition(), {0, -1, 0}));  // ended exactly on its last key
    EXPECT_TRUE(Near(block->localScale(), {2, 2, 2}));

    // Ended: it holds and no longer writes; triggering again does not replay it.
    block->SetLocalPosition({5, 5, 5});
    // The block was moved by hand, so a single further write from the ended clip would show as a
    // changed position. The repeated trigger stays set because an ended prop clip has no
    // transition that takes it, whereas a figure consumes the trigger of the state it is in.
    a->SetTrigger("obstcle_down");
    Frames(30);
    EXPECT_EQ(block->localPosition(), Vec3(5, 5, 5));
    EXPECT_TRUE(a->IsTriggerSet("obstcle_down"));
}

// ---- clips from content -------------------------------------------------------------------------------

TEST_F(AnimatorTest, ClipsReadFromContentAndTemplateCopiesAnimateTheirOwnChild) {
    GameObject* door = world.CreateTemplateObject("Door");
    GameObject* spike = world.CreateTemplateObject("Spike", door);
    auto* a = door->AddComponent<Animator>();
    ReadField(*a, "controller", R"("prop")");
    ReadField(*a, "defaultClip", R"("idle")");
    // A target may be a plain path or a {"ref": ...} object, and both go through the resolver.
    // "idle" gives no duration and gets 1 from its last key. The lone localEuler key at 0.5 holds
    // for the whole clip, since sampling holds the first key before its time.
    ReadField(*a, "clips", R"([
        {"name": "spike_left", "target": "./Spike", "duration": 0.5,
         "keys": {"localPosition": [[0, 0, 0, 0], [0.5, -2, 0, 0]], "localEuler": [[0.5, 0, 0, 90]]}},
        {"name": "idle", "target": {"ref": "."}, "loop": true,
         "keys": {"localScale": [[0, 1, 1, 1], [1, 1, 3, 1]]}}])");
    ASSERT_EQ(a->clips.size(), 2u);
    EXPECT_EQ(a->clips[0].target, spike);
    EXPECT_FALSE(a->clips[0].loop);
    EXPECT_FLOAT_EQ(a->clips[1].duration, 1);  // from the last key
    EXPECT_EQ(a->clips[1].localEuler.size(), 0u);

    GameObject* copy = world.Instantiate(*door);
    auto* ca = copy->GetComponent<Animator>();
    GameObject* copySpike = copy->Find("Spike");
    ASSERT_NE(copySpike, spike);
    // Instantiate has to redirect targets that point inside the template to the matching objects
    // of the copy; otherwise triggering the copy would move the template's spike.
    EXPECT_EQ(ca->clips[0].target, copySpike);
    EXPECT_EQ(ca->clips[1].target, copy);

    Frames(31);  // the idle clip loops on the copy itself
    // The first frame shows time 0, so 31 frames reach 0.5 s, halfway from 1 to 3. The same count
    // below takes "spike_left" exactly to its end.
    EXPECT_NEAR(copy->localScale().y, 2, 1e-3f);
    ca->SetTrigger("spike_left");
    Frames(31);
    EXPECT_TRUE(Near(copySpike->localPosition(), {-2, 0, 0}));
    EXPECT_NEAR(copySpike->localEulerAngles().z, 90, 1e-3f);
    EXPECT_EQ(spike->localPosition(), Vec3(0, 0, 0));  // the template is untouched
}

TEST_F(AnimatorTest, BadClipsGiveAClearFieldError) {
    struct Case {
        const char* field;
        const char* json;
        const char* message;
    };
    // The messages narrow down step by step: the element's index, the clip's name once it is
    // known, then the track and key index, counting from 0. Key times may repeat but not go back,
    // must not pass a given duration, and have to yield a length above 0 when no duration is
    // given.
    const Case cases[] = {
        {"clips", R"([3])", "element 0: expected a clip {\"name\": ..., \"keys\": {...}}, got an integer"},
        {"clips", R"([{"keys": {"localPosition": [[0, 1, 2, 3]]}}])",
         "element 0: a clip needs a \"name\" (a non-empty string)"},
        {"clips", R"([{"name": "a", "durration": 1, "keys": {}}])",
         "element 0: clip 'a': unknown key 'durration'"},
        {"clips", R"([{"name": "a", "keys": {"localRotation": [[0, 1, 2, 3]]}}])",
         "element 0: clip 'a': unknown track 'localRotation' (localPosition, localEuler or localScale)"},
        {"clips", R"([{"name": "a", "keys": {"localPosition": [[0, 1, 2]]}}])",
         "element 0: clip 'a': localPosition key 0: expected [t, x, y, z], got an array of 3"},
        {"clips", R"([{"name": "a", "keys": {"localScale": [[0, 1, 1, 1], [1, "2", 1, 1]]}}])",
         "element 0: clip 'a': localScale key 1: expected a number, got a string"},
        {"clips", R"([{"name": "a", "keys": {"localEuler": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}}])",
         "element 0: clip 'a': localEuler key 1: time 0.2 comes before the previous key's"},
        {"clips",
         R"([{"name": "a", "duration": 1, "keys": {"localPosition": [[0, 0, 0, 0], [2, 0, 0, 0]]}}])",
         "element 0: clip 'a': localPosition key 1: time 2 is after the duration 1"},
        {"clips", R"([{"name": "a", "duration": 0, "keys": {"localPosition": [[0, 0, 0, 0]]}}])",
         "element 0: clip 'a': duration: must be above 0"},
        {"clips", R"([{"name": "a", "keys": {"localPosition": [[0, 0, 0, 0]]}}])",
         "element 0: clip 'a': give a \"duration\" or a key after time 0"},
        {"clips", R"([{"name": "a", "keys": {}}])", "element 0: clip 'a': the clip has no keys"},
        {"clips", R"([{"name": "ok", "keys": {"localPosition": [[1, 0, 0, 0]]}},
                      {"name": "b", "target": "./Nope", "keys": {"localPosition": [[1, 0, 0, 0]]}}])",
         "element 1: clip 'b': target: dangling reference './Nope': no such object"},
        {"clips", R"({"name": "a"})", "expected an array, got an object"},
        {"controller", R"("figrue")",
         "expected a controller (\"figure\", \"boss\", \"prop\", \"giftbox\"), got \"figrue\""},
        {"controller", R"(2)",
         "expected a controller (\"figure\", \"boss\", \"prop\", \"giftbox\"), got an integer"},
    };
    // One animator serves all the rows, so the check after the loop covers each failed "clips"
    // read, including the row whose first clip is valid and whose second is not: nothing of a
    // partly good list may be stored.
    Animator* a = Make(AnimatorController::Prop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ReadField(*a, c.field, c.json);
            ADD_FAILURE() << "no error";
        } catch (const FieldError& e) {
            // The whole text is compared, so rewording a message in the reader means changing it
            // here as well.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_TRUE(a->clips.empty());  // a failed read leaves the field as it was
}

// The whole path: a scene file in a content folder, loaded and played.
class AnimatorContentTest : public AnimatorTest {
protected:
    // Runs after root and content are constructed, so the scene list is on disk before a test
    // calls LoadSceneList. The scene files it names are left for the test to write before loading
    // them.
    AnimatorContentTest() {
        Write("scenes.json", R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"},
                                             {"index": 1, "name": "Bad", "file": "scenes/bad.json"}]})");
    }
    void Write(const std::string& file, const std::string& text) { WriteFile(root / file, text); }

    // Has to be declared before content, which is built from its path: members are initialised in
    // declaration order.
    TempFolder root{"mobrix-animator"};
    Content content{root.path()};
};

TEST_F(AnimatorContentTest, SceneAnimatorPlaysItsClipAndABadClipNamesFileObjectAndField) {
    Write("scenes/s.json", R"({"objects": [
        {"name": "Gate", "children": [{"name": "Wing", "position": [0, 0, 0],
          "children": [{"name": "Spike", "position": [1, 0, 0]}],
          "components": [{"type": "Animator", "controller": "prop", "clips": [
            {"name": "spike_gate_left", "target": "./Spike", "duration": 0.5,
             "keys": {"localPosition": [[0, 1, 0, 0], [0.5, 1, 0, 3]]}}]}]}]}]})");
    Write("scenes/bad.json", R"({"objects": [
        {"name": "Gate", "components": [{"type": "Animator", "clips": [
            {"name": "spike_gate_left", "keys": {"localPosition": [[0, 1, 0]]}}]}]}]})");
    // A false result means no error. The list is read first, then the content is attached to the
    // world, and only then can the world load a scene by its index.
    ASSERT_FALSE(content.LoadSceneList());
    content.Attach(world);
    ASSERT_EQ(world.LoadSceneNow(0), std::nullopt);
    GameObject* spike = world.Find("Gate/Wing/Spike");
    auto* anim = world.Find("Gate/Wing")->GetComponent<Animator>();
    ASSERT_TRUE(spike && anim);
    EXPECT_EQ(anim->controller, AnimatorController::Prop);
    anim->SetTrigger("spike_gate_left");
    // The trigger frame shows time 0 and the 30 after it make up the clip's 0.5 s, so the spike
    // stands on its last key.
    Frames(31);
    EXPECT_TRUE(Near(spike->localPosition(), {1, 0, 3}));

    // The field error comes back as the returned text instead of an exception, with the file, the
    // object and the field put in front of the reader's own message.
    EXPECT_EQ(world.LoadSceneNow(1),
              "scenes/bad.json: object 'Gate': field 'clips': element 0: clip 'spike_gate_left': "
              "localPosition key 0: "
              "expected [t, x, y, z], got an array of 3");
}

}  // namespace
}  // namespace mobrix
