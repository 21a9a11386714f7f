// The frame, object lifetime, handles, routines and delayed calls of the World.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

// Records every hook it receives into a shared trail, as "name:Hook".
class Probe : public Component {
public:
    // Null until AddProbe sets it, and Note skips the push while it is null. A hook that runs
    // inside AddComponent therefore leaves no entry.
    std::vector<std::string>* trail = nullptr;
    std::string label;
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void Ping() { Note("Ping"); }
    static void Describe(TypeBuilder<Probe>& t) {
        t.Field("label", &Probe::label).Operation("Ping", &Probe::Ping);
    }

private:
    void Note(const char* hook) {
        if (trail) trail->push_back(label + ":" + hook);
    }
};

// A game-style singleton: the first live copy wins, a later one destroys its object.
class Boss : public Component {
public:
    // Static, so it outlives each test's world. Tests that read it set it to nullptr before a Boss
    // can wake, or a handle from an earlier test could still be held here.
    static inline Ref<Boss> instance;
    int strength = 0;
    Ref<GameObject> counter;
    void Awake() override {
        // A handle whose object is gone tests false, so a Boss in a newly loaded scene can take
        // the place of one that was unloaded.
        if (instance && instance.get() != this) {
            // Destroy only marks the object; it stays readable until the frame ends. The return
            // keeps instance on the first copy.
            world().Destroy(gameObject());
            return;
        }
        instance = this;
    }
    static void Describe(TypeBuilder<Boss>& t) {
        t.Field("strength", &Boss::strength).Field("counter", &Boss::counter);
    }
};

// Shared fixture: TestWorld supplies the world, the registry and Frames, and the constructor
// registers the component types by name. Objects a test creates directly, outside a scene builder,
// wake inside AddComponent when they are active.
class WorldTest : public ::testing::Test, protected TestWorld {
protected:
    WorldTest() {
        registry.Add<Probe>("Probe");
        registry.Add<Boss>("Boss");
    }
    // A loader that builds scenes in code: each build index runs its own builder.
    void UseScenes(std::vector<std::function<void(World&)>> builders) {
        // Each builder's position in the vector becomes its build index. The list is filled before
        // the vector is moved into the loader below, because its size is needed here.
        std::vector<SceneInfo> list;
        for (size_t i = 0; i < builders.size(); ++i)
            list.push_back(SceneInfo{static_cast<int>(i), "S" + std::to_string(i), ""});
        world.SetSceneList(list);
        world.SetSceneLoader(
            [b = std::move(builders)](World& w, const SceneInfo& s) -> std::optional<std::string> {
                // The index is in range because the scene list has exactly one entry for each
                // builder, numbered from 0.
                b[static_cast<size_t>(s.buildIndex)](w);
                // An empty optional means no error, which is why the tests check a load with
                // ASSERT_FALSE.
                return std::nullopt;
            });
    }
    // The trail and label are set after AddComponent returns. Awake is recorded only when it is
    // put off, by a scene still being built or by an inactive parent; otherwise it has already run
    // unseen.
    Probe* AddProbe(GameObject* o, const std::string& label) {
        auto* p = o->AddComponent<Probe>();
        p->trail = &trail;
        p->label = label;
        return p;
    }

    std::vector<std::string> trail;
};

// ---- lifecycle ----------------------------------------------------------------------------------

TEST_F(WorldTest, HooksRunAwakeThenStartThenUpdatesThenLateUpdates) {
    UseScenes({[&](World& w) {
        // Set up while the scene is being built: Awake must wait for the whole scene.
        AddProbe(w.CreateObject("A"), "a");
        AddProbe(w.CreateObject("B"), "b");
    }});
    // The trail pointer is set after AddComponent, so Awake during the build would be lost:
    // Awake only runs once the loader is done.
    ASSERT_FALSE(world.LoadSceneNow(0));
    EXPECT_EQ(trail, (std::vector<std::string>{"a:Awake", "b:Awake"}));
    trail.clear();
    // In the first frame both Starts run, then both Updates, then both LateUpdates. The second
    // frame repeats the last two groups without Start, so the hooks go phase by phase and not
    // object by object.
    Frames(2);
    EXPECT_EQ(trail, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                               "b:LateUpdate", "a:Update", "b:Update", "a:LateUpdate",
                                               "b:LateUpdate"}));
}

TEST_F(WorldTest, InactiveObjectsWaitForActivationBeforeAwakeAndStart) {
    GameObject* panel = world.CreateObject("Panel");
    // The parent must be inactive before the button is created, otherwise the button would wake
    // inside AddComponent.
    panel->SetActive(false);
    AddProbe(world.CreateObject("Button", panel), "btn");  // trail set after Awake would have run
    Frames(3);
    EXPECT_TRUE(trail.empty());
    // Awake runs inside this call, before any frame, while Start waits for the next frame.
    panel->SetActive(true);
    EXPECT_EQ(trail, (std::vector<std::string>{"btn:Awake"}));
    Frames(1);
    EXPECT_EQ(trail, (std::vector<std::string>{"btn:Awake", "btn:Start", "btn:Update", "btn:LateUpdate"}));
}

TEST_F(WorldTest, DisabledComponentStartsOnTheFrameItIsEnabled) {
    Probe* p = AddProbe(world.CreateObject("A"), "a");
    // Awake has already run by now with no trail set, so it is missing from the expected list.
    // Disabling holds back Start as well as the updates.
    p->enabled = false;
    Frames(2);
    EXPECT_TRUE(trail.empty());
    p->enabled = true;
    Frames(1);
    EXPECT_EQ(trail, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(WorldTest, ComponentCreatedDuringUpdateStartsNextFrame) {
    class Spawner : public Component {
    public:
        std::function<void()> onUpdate;
        void Update() override {
            // The exchange empties onUpdate before calling it, so the spawn happens once even
            // though Update runs again in the second frame.
            if (onUpdate) std::exchange(onUpdate, nullptr)();
        }
    };
    auto* s = world.CreateObject("S")->AddComponent<Spawner>();
    s->onUpdate = [&] {
        Probe* p = world.CreateObject("Late")->AddComponent<Probe>();
        p->trail = &trail;
        p->label = "late";
    };
    Frames(1);
    // Created mid-frame: no Update and no LateUpdate before its Start next frame.
    EXPECT_TRUE(trail.empty());
    Frames(1);
    EXPECT_EQ(trail, (std::vector<std::string>{"late:Start", "late:Update", "late:LateUpdate"}));
}

// ---- destruction and handles ---------------------------------------------------------------------

TEST_F(WorldTest, DestroyedChildLeavesAtTheEndOfTheFrame) {
    GameObject* squad = world.CreateObject("Squad");
    world.CreateObject("Label", squad);
    GameObject* m1 = world.CreateObject("M1", squad);
    GameObject* grand = world.CreateObject("Hat", m1);
    world.CreateObject("M2", squad);
    // Handles are taken before the destroy because m1 and grand dangle once the frame ends, while
    // a Ref can still be asked whether its object exists.
    Ref<GameObject> r1(m1), rg(grand);

    world.Destroy(m1);
    EXPECT_EQ(squad->childCount(), 3) << "counts in the same frame still include it";
    EXPECT_TRUE(r1) << "still readable until the frame ends";
    EXPECT_TRUE(m1->destroying());
    Frames(1);
    // Label and M2 remain in their old order, so M2 moves from index 2 to index 1.
    EXPECT_EQ(squad->childCount(), 2);
    EXPECT_EQ(squad->GetChild(1)->name, "M2");
    EXPECT_FALSE(r1);
    EXPECT_FALSE(rg) << "children go with their parent";
}

TEST_F(WorldTest, DestroyedObjectGetsNoMoreHooks) {
    Probe* p = AddProbe(world.CreateObject("A"), "a");
    Frames(1);
    trail.clear();
    // Destroyed between frames, the object still exists when the next frame begins, yet it gets
    // neither Update nor LateUpdate in it.
    world.Destroy(p->gameObject());
    Frames(1);
    EXPECT_TRUE(trail.empty());
}

TEST_F(WorldTest, HandleOfAReusedSlotReadsAbsent) {
    Ref<GameObject> old(world.CreateObject("Old"));
    world.Destroy(old.get());
    // The slot is freed when this frame ends. Without the frame, Fresh would be given a different
    // slot.
    Frames(1);
    // The freed slot is reused by the next object; the old handle must not see it.
    GameObject* fresh = world.CreateObject("Fresh");
    // Equal indices prove that the slot really was reused. The old handle must then read absent
    // for some reason other than its index.
    EXPECT_EQ(fresh->handle().index, old.handle().index);
    EXPECT_FALSE(old);
    EXPECT_EQ(Ref<GameObject>(fresh)->name, "Fresh");
}

TEST_F(WorldTest, ComponentRefDoesNotResolveToAnObjectInTheSameSlot) {
    Probe* p = AddProbe(world.CreateObject("A"), "a");
    Ref<Probe> rp(p);
    Ref<GameObject> asObject = Ref<GameObject>::FromHandle(rp.handle());
    EXPECT_FALSE(asObject) << "a component handle never reads as an object";
}

TEST_F(WorldTest, SingletonReadsAbsentAfterItsSceneUnloadsAndANewSceneRegistersAgain) {
    UseScenes({[](World& w) { w.CreateObject("Boss")->AddComponent<Boss>()->strength = 1; },
               [](World& w) { w.CreateObject("Boss")->AddComponent<Boss>()->strength = 2; }});
    Boss::instance = nullptr;
    ASSERT_FALSE(world.LoadSceneNow(0));
    ASSERT_TRUE(Boss::instance);
    EXPECT_EQ(Boss::instance->strength, 1);
    // LoadScene only queues the load, which happens at the end of the next frame; LoadSceneNow
    // above loads at once.
    ASSERT_TRUE(world.LoadScene(1));
    Frames(1);
    ASSERT_TRUE(Boss::instance) << "the new scene's copy registered itself";
    // A value of 2 shows that the first scene's Boss was gone before the new one woke. Had it
    // still been alive, the new Boss would have destroyed its own object in Awake.
    EXPECT_EQ(Boss::instance->strength, 2);
    world.LoadScene(0);
    // The load queued above has not run yet, so it uses this replacement loader and builds an
    // empty scene with no Boss to register.
    world.SetSceneLoader([](World&, const SceneInfo&) -> std::optional<std::string> { return std::nullopt; });
    Frames(1);
    EXPECT_FALSE(Boss::instance) << "its scene is gone";
}

TEST_F(WorldTest, SecondSingletonDestroysItself) {
    Boss::instance = nullptr;
    Boss* first = world.CreateObject("B1")->AddComponent<Boss>();
    GameObject* second = world.CreateObject("B2");
    // Awake runs inside this call and asks for B2 to be destroyed. The object lasts until the
    // frame ends, so taking a handle from the raw pointer on the next line is still valid.
    second->AddComponent<Boss>();
    Ref<GameObject> r2(second);
    Frames(1);
    EXPECT_EQ(Boss::instance.get(), first);
    EXPECT_FALSE(r2);
}

TEST_F(WorldTest, SurvivorsOutliveSceneLoads) {
    UseScenes({[](World& w) {
                   GameObject* keep = w.CreateObject("Ads");
                   w.DontDestroyOnLoad(keep);
                   w.CreateObject("Level0");
               },
               [](World& w) { w.CreateObject("Level1"); }});
    ASSERT_FALSE(world.LoadSceneNow(0));
    Ref<GameObject> ads(world.Find("Ads")), level(world.Find("Level0"));
    world.LoadScene(1);
    Frames(1);
    EXPECT_TRUE(ads);
    EXPECT_FALSE(level);
    EXPECT_EQ(world.activeSceneBuildIndex(), 1);
    // Surviving roots are kept in a list apart from the scene's roots, so each list holds one
    // object: Ads here and Level1 below.
    ASSERT_EQ(world.survivingRoots().size(), 1u);
    ASSERT_EQ(world.sceneRoots().size(), 1u);
    EXPECT_EQ(world.sceneRoots()[0]->name, "Level1");
}

// A front end draws nothing between a load and the new scene's first frame: its components have
// not started, so what it would show is the templates' state.
TEST_F(WorldTest, SceneIsUnplayedFromItsLoadUntilAFrameRunsIt) {
    UseScenes({[](World& w) { w.CreateObject("Level0"); }, [](World& w) { w.CreateObject("Level1"); }});
    ASSERT_FALSE(world.LoadSceneNow(0));
    EXPECT_TRUE(world.sceneUnplayed()) << "loaded before the first frame";
    Frames(1);
    EXPECT_FALSE(world.sceneUnplayed());
    world.LoadScene(1);
    Frames(1);
    EXPECT_TRUE(world.sceneUnplayed()) << "the load happened at the end of that frame";
    Frames(1);
    EXPECT_FALSE(world.sceneUnplayed());
}

// ---- templates ------------------------------------------------------------------------------------

TEST_F(WorldTest, InstantiateCopiesTheTreeAndPointsInnerReferencesAtTheCopy) {
    GameObject* t = world.CreateTemplateObject("BossT");
    // Counter is created before Extra, which makes it child 0 and Extra child 1. The GetChild
    // checks on the copy depend on this order.
    GameObject* label = world.CreateTemplateObject("Counter", t);
    label->SetLocalPosition({0, 2, 0});
    Boss* tb = t->AddComponent<Boss>();
    tb->strength = 7;
    tb->counter = label;
    GameObject* outside = world.CreateObject("Outside");
    Probe* tp = world.CreateTemplateObject("Extra", t)->AddComponent<Probe>();
    tp->label = "x";

    // Cleared so that the copy's Awake registers the copy instead of destroying it.
    Boss::instance = nullptr;
    GameObject* copy = world.Instantiate(*t, Vec3(1, 0, 5), Identity());
    auto* cb = copy->GetComponent<Boss>();
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(cb, tb);
    EXPECT_EQ(cb->strength, 7);
    // The template's counter pointed at its own child, so the copy's counter must point at the
    // matching child of the copy and not at the template's label.
    EXPECT_EQ(cb->counter.get(), copy->GetChild(0));
    // The root is placed at y 0 with no rotation, so the label's local y of 2 is also its world y.
    EXPECT_FLOAT_EQ(copy->GetChild(0)->position().y, 2);
    EXPECT_FLOAT_EQ(copy->position().z, 5);
    EXPECT_TRUE(cb->awake()) << "Awake ran during Instantiate";
    EXPECT_EQ(Boss::instance.get(), cb);
    EXPECT_FALSE(tb->awake()) << "templates never wake";
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_EQ(copy->GetChild(1)->GetComponent<Probe>()->label, "x");

    // A reference to something outside the template stays as it is.
    tb->counter = outside;
    // This copy finds the first copy registered as the singleton and asks to be destroyed in
    // Awake. No frame runs afterwards, so its component can still be read below.
    GameObject* copy2 = world.Instantiate(*t);
    EXPECT_EQ(copy2->GetComponent<Boss>()->counter.get(), outside);
}

// ---- routines and delayed calls -----------------------------------------------------------------

class Timer : public Component {
public:
    std::vector<std::string> events;
    Routine Scaled(float s) {
        co_await WaitForSeconds(s);
        // The frame number is stored with the event, so a test can check the exact frame on which
        // a wait ended.
        events.push_back("scaled@" + std::to_string(time().frameCount));
    }
    Routine Real(float s) {
        co_await WaitForSecondsRealtime(s);
        events.push_back("real@" + std::to_string(time().frameCount));
    }
    Routine Inner() {
        events.push_back("inner-start");
        co_await NextFrame();
        events.push_back("inner-end@" + std::to_string(time().frameCount));
    }
    Routine Outer() {
        events.push_back("outer-start");
        // Inner starts at once, inside this expression. Outer resumes in the same frame in which
        // Inner ends, with no extra frame between them.
        co_await Inner();
        events.push_back("outer-end@" + std::to_string(time().frameCount));
    }
    void Fire() { events.push_back("fire@" + std::to_string(time().frameCount)); }
    // Gives Fire the name that the tests pass to Invoke, IsInvoking and CancelInvoke.
    static void Describe(TypeBuilder<Timer>& t) { t.Operation("Fire", &Timer::Fire); }
};

class RoutineTest : public WorldTest {
protected:
    // The WorldTest constructor has already run, so the world is ready. Each test body begins at
    // frame 1, and a wait of n frames therefore ends on frame 1 + n.
    RoutineTest() {
        registry.Add<Timer>("Timer");
        timer = world.CreateObject("T")->AddComponent<Timer>();
        Frames(1);  // frame 1: the timer starts
    }
    Timer* timer;
};

TEST_F(RoutineTest, WaitsEndOnTheFrameTheirTimeIsReached) {
    timer->StartCoroutine(timer->Scaled(0.5f));  // started at frame 1: 30 frames of 1/60 s
    timer->Invoke("Fire", 0.2f);
    Frames(40);
    // 0.2 s is 12 frames of 1/60 s, so Fire comes on frame 1 + 12 = 13, and the routine ends on
    // frame 1 + 30 = 31.
    EXPECT_EQ(timer->events, (std::vector<std::string>{"fire@13", "scaled@31"}));
}

TEST_F(RoutineTest, TimeScaleZeroStopsGameTimeButNotRealTime) {
    world.time.timeScale = 0;
    timer->StartCoroutine(timer->Scaled(0.1f));
    timer->StartCoroutine(timer->Real(1.0f));
    timer->Invoke("Fire", 0.1f);
    Frames(120);
    // One real second is 60 frames, which gives frame 61. The two game-time waits make no progress
    // over all 120 frames.
    EXPECT_EQ(timer->events, (std::vector<std::string>{"real@61"}));
    world.time.timeScale = 1;
    Frames(7);
    // The clock resumes after frame 121, and 0.1 s is 6 frames, giving 127. The delayed call comes
    // before the routine in that frame although the routine was started first.
    EXPECT_EQ(timer->events, (std::vector<std::string>{"real@61", "fire@127", "scaled@127"}));
}

TEST_F(RoutineTest, NestedRoutineFinishesBeforeItsCallerGoesOn) {
    timer->StartCoroutine(timer->Outer());
    // StartCoroutine runs the body up to its first wait before it returns, going through the
    // nested call as well.
    EXPECT_EQ(timer->events, (std::vector<std::string>{"outer-start", "inner-start"})) << "runs at once";
    Frames(2);
    EXPECT_EQ(timer->events,
              (std::vector<std::string>{"outer-start", "inner-start", "inner-end@2", "outer-end@2"}));
}

TEST_F(RoutineTest, RoutinesAndDelayedCallsEndWithTheirComponent) {
    timer->StartCoroutine(timer->Scaled(0.1f));
    timer->Invoke("Fire", 0.1f);
    EXPECT_TRUE(timer->IsInvoking("Fire"));
    // The raw timer pointer dangles after the frame that removes the object, so the check further
    // down goes through a handle.
    Ref<Timer> alive(timer);
    world.Destroy(timer->gameObject());
    Frames(30);  // would have fired at frame 7; a dead owner must not be touched (ASan would see it)
    EXPECT_FALSE(alive);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheObjectEndsItsRoutinesButNotItsDelayedCalls) {
    timer->StartCoroutine(timer->Scaled(0.1f));
    timer->Invoke("Fire", 0.1f);
    timer->gameObject()->SetActive(false);
    Frames(10);
    timer->gameObject()->SetActive(true);
    Frames(10);
    // Fire still comes on frame 1 + 6 = 7, while the object is inactive. Activating it again does
    // not bring the routine back, since no scaled event follows.
    EXPECT_EQ(timer->events, (std::vector<std::string>{"fire@7"}));
}

TEST_F(RoutineTest, CancelInvokeAndStopAllCoroutines) {
    timer->Invoke("Fire", 0.1f);
    timer->StartCoroutine(timer->Scaled(0.1f));
    timer->CancelInvoke("Fire");
    timer->StopAllCoroutines();
    // Both waits would have ended on frame 7, so 20 frames leave ample time for a cancelled one to
    // show up.
    Frames(20);
    EXPECT_TRUE(timer->events.empty());
    EXPECT_FALSE(timer->IsInvoking("Fire"));
}

TEST_F(RoutineTest, ZeroDelayWaitsForTheNextFrame) {
    timer->Invoke("Fire", 0);
    timer->StartCoroutine(timer->Scaled(0));
    // Even a zero delay does not run inside the call that asks for it; both events arrive on frame
    // 2.
    EXPECT_TRUE(timer->events.empty());
    Frames(1);
    EXPECT_EQ(timer->events, (std::vector<std::string>{"fire@2", "scaled@2"}));
}

TEST_F(RoutineTest, SceneUnloadEndsRoutinesAtOnce) {
    UseScenes({[](World&) {}});
    timer->StartCoroutine(timer->Scaled(5));
    ASSERT_EQ(world.routineCount(), 1u);
    // The load ends the routine within this call, with no frame in between. The timer's object
    // goes too, so the timer pointer must not be used afterwards.
    ASSERT_FALSE(world.LoadSceneNow(0));
    EXPECT_EQ(world.routineCount(), 0u);
}

// ---- transforms -------------------------------------------------------------------------------------

TEST(TransformTest, EulerAnglesRoundTripInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // Each expected angle is the input brought into 0 to 360: -20 becomes 340, and 720 + 15
    // becomes 15. For 180 about y, the triple (180, 0, 180) is the same rotation, but the y form
    // is required.
    const Case cases[] = {
        {{0, 90, 0}, {0, 90, 0}},       {{0, -90, 0}, {0, 270, 0}}, {{30, 45, 60}, {30, 45, 60}},
        {{0, 180, 0}, {0, 180, 0}},     {{0, 0, -30}, {0, 0, 330}}, {{-20, 10, 0}, {340, 10, 0}},
        {{0, 720 + 15, 0}, {0, 15, 0}},
    };
    for (const Case& c : cases) {
        const Vec3 e = EulerDegrees(FromEulerDegrees(c.in));
        for (int i = 0; i < 3; ++i) {
            // 360 and 0 are the same angle.
            const float d = std::fmod(std::abs(e[i] - c.out[i]), 360.0f);
            // Measures the difference the short way round the circle. If 359.9999 is read where 0
            // is expected, d is 359.9999 and 360 - d is 0.0001, which passes.
            EXPECT_LT(std::min(d, 360 - d), 1e-3f) << "in " << c.in[0] << "," << c.in[1] << "," << c.in[2];
            EXPECT_GE(e[i], 0);
            EXPECT_LT(e[i], 360);
        }
    }
    // A quarter turn to the right turns forward into right.
    const Vec3 f = FromEulerDegrees({0, 90, 0}) * Vec3(0, 0, 1);
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
}

TEST_F(WorldTest, SetParentKeepsTheWorldPlacementOrTheLocalOne) {
    GameObject* a = world.CreateObject("A");
    a->SetLocalPosition({10, 0, 0});
    a->SetLocalEulerAngles({0, 90, 0});
    a->SetLocalScale({2, 2, 2});
    GameObject* b = world.CreateObject("B");
    b->SetLocalPosition({0, 0, 4});

    b->SetParent(a, true);
    EXPECT_NEAR(glm::length(b->position() - Vec3(0, 0, 4)), 0, 1e-4);
    // The parent's scale is 2, so keeping a world scale of 1 means that b's local scale has become
    // one half.
    EXPECT_NEAR(b->lossyScale().x, 1, 1e-5);
    EXPECT_EQ(a->GetChild(0), b);

    GameObject* c = world.CreateObject("C");
    c->SetLocalPosition({0, 0, 1});
    c->SetParent(a, false);
    // Local (0,0,1) under a parent turned right and scaled 2: world (10 + 2, 0, 0).
    EXPECT_NEAR(glm::length(c->position() - Vec3(12, 0, 0)), 0, 1e-4);
    EXPECT_EQ(a->childCount(), 2);

    // With no second argument the world placement is kept, as the unchanged position below shows.
    c->SetParent(nullptr);
    EXPECT_NEAR(glm::length(c->position() - Vec3(12, 0, 0)), 0, 1e-4);
    EXPECT_EQ(a->childCount(), 1);
}

// ---- the world-transform cache -------------------------------------------------------------------

// The world values as the plain formulas give them, from the local values alone, with no cache.
Mat4 PlainMatrix(const GameObject& o) {
    // Read from right to left: a point is scaled, then rotated, then moved. Another order would
    // give different matrices under rotation or uneven scale.
    const Mat4 local = glm::translate(Mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
                       glm::scale(Mat4(1), o.localScale());
    // Recurses up to the root, with the parent's matrix on the left so that it acts after the
    // local one.
    return o.parent() ? PlainMatrix(*o.parent()) * local : local;
}
// Position, rotation and scale each follow their own formula instead of being taken out of the
// matrix. The comparisons are exact, and another order of float operations could differ in the
// last bits.
Vec3 PlainPosition(const GameObject& o) {
    // The w of 1 makes the parent's translation count; with 0 only its rotation and scale would.
    return o.parent() ? Vec3(PlainMatrix(*o.parent()) * Vec4(o.localPosition(), 1)) : o.localPosition();
}
Quat PlainRotation(const GameObject& o) {
    return o.parent() ? PlainRotation(*o.parent()) * o.localRotation() : o.localRotation();
}
Vec3 PlainScale(const GameObject& o) {
    // A product axis by axis that ignores the rotations between levels, so under a turned,
    // unevenly scaled parent it is not the exact world scale.
    return o.parent() ? PlainScale(*o.parent()) * o.localScale() : o.localScale();
}

// Bit for bit: the cache must give what the plain formulas give, not merely something close.
void ExpectPlain(const GameObject& o, const std::string& when) {
    EXPECT_EQ(o.localToWorld(), PlainMatrix(o)) << o.name << " " << when;
    EXPECT_EQ(o.worldToLocal(), glm::inverse(PlainMatrix(o))) << o.name << " " << when;
    EXPECT_EQ(o.position(), PlainPosition(o)) << o.name << " " << when;
    EXPECT_EQ(o.rotation(), PlainRotation(o)) << o.name << " " << when;
    EXPECT_EQ(o.lossyScale(), PlainScale(o)) << o.name << " " << when;
}

TEST_F(WorldTest, MovingAnAncestorRefreshesEveryCachedValueBelowIt) {
    GameObject* road = world.CreateObject("Road");
    GameObject* course = world.CreateObject("Course", road);
    GameObject* gate = world.CreateObject("Gate", course);
    course->SetLocalEulerAngles({0, 30, 0});
    course->SetLocalScale({1, 2, 1});
    gate->SetLocalPosition({1, 0, 40});
    ExpectPlain(*gate, "at first");
    // Taken after ExpectPlain has read every value, so the cache is full when the road moves.
    const uint32_t before = gate->worldVersion();

    // Only the rotation of the middle is read before the top moves: what was not read must be
    // worked out afresh too, and what was read must not be kept.
    road->SetLocalPosition({0, 0, -3});
    EXPECT_NE(gate->worldVersion(), before) << "a moved ancestor makes the gate stale";
    (void)course->rotation();
    road->SetLocalEulerAngles({0, 0, 10});
    road->SetLocalScale({3, 3, 3});
    for (const GameObject* o : {road, course, gate})
        ExpectPlain(*o, "after the road moved");

    // A read does not make things stale; a write of the same bits changes nothing.
    const uint32_t steady = gate->worldVersion();
    (void)gate->position();
    // Writing back the identical position must leave the version alone, so setting an unchanged
    // value does not make the objects below stale.
    road->SetLocalPosition(road->localPosition());
    EXPECT_EQ(gate->worldVersion(), steady);
}

TEST_F(WorldTest, ReparentingMovesTheCacheToTheNewParent) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    a->SetLocalPosition({10, 0, 0});
    b->SetLocalPosition({0, 0, 5});
    b->SetLocalEulerAngles({0, 90, 0});
    GameObject* child = world.CreateObject("Child", a);
    GameObject* grandchild = world.CreateObject("Grandchild", child);
    child->SetLocalPosition({0, 1, 0});
    grandchild->SetLocalPosition({0, 0, 1});
    ExpectPlain(*grandchild, "under A");

    child->SetParent(b, false);  // the same local values, now on B
    ExpectPlain(*grandchild, "moved to B, local kept");
    // Child sits at (0,1,0) without rotation and grandchild at (0,0,1) within it, which is (0,1,1)
    // in b's space.
    EXPECT_EQ(grandchild->position(), Vec3(b->localToWorld() * Vec4(0, 1, 1, 1)));

    const uint32_t onB = grandchild->worldVersion();
    a->SetLocalPosition({-10, 0, 0});
    EXPECT_EQ(grandchild->worldVersion(), onB) << "the old parent no longer moves it";
    b->SetLocalPosition({0, 0, 6});
    EXPECT_NE(grandchild->worldVersion(), onB);
    ExpectPlain(*grandchild, "B moved");

    const Vec3 kept = grandchild->position();
    child->SetParent(a, true);  // the world placement kept
    // A tolerance is used because keeping the world placement means working out new local values,
    // which rounds. ExpectPlain below can still be exact, as it starts from those new local
    // values.
    EXPECT_LT(glm::length(grandchild->position() - kept), 1e-4f);
    ExpectPlain(*grandchild, "back to A, world kept");
}

// Writes, reads and reparenting in a random order over a small tree: after every operation each
// object's cached values equal the plain ones, and an unchanged version means unchanged values.
TEST_F(WorldTest, TheTransformCacheAgreesWithThePlainFormulasUnderAnyOrderOfChanges) {
    std::vector<GameObject*> objects;
    // Builds a binary tree in which object i hangs under (i - 1) / 2: 1 and 2 under 0, 3 and 4
    // under 1, 5 and 6 under 2, 7 under 3.
    for (int i = 0; i < 8; ++i)
        objects.push_back(
            world.CreateObject("O" + std::to_string(i), i == 0 ? nullptr : objects[(i - 1) / 2]));
    struct Seen {
        uint32_t version;
        Mat4 matrix;
    };
    std::vector<Seen> seen;
    for (const GameObject* o : objects)
        seen.push_back({o->worldVersion(), o->localToWorld()});
    // The fixed seed repeats the same sequence of changes on every run, so the step number in a
    // failure message can be reached again.
    Random rng(5);
    for (int step = 0; step < 600; ++step) {
        GameObject* o = objects[static_cast<size_t>(rng.Range(0, static_cast<int>(objects.size())))];
        const Vec3 v(rng.Range(-3.0f, 3.0f), rng.Range(-3.0f, 3.0f), rng.Range(-3.0f, 3.0f));
        // The upper bound is excluded, so this draws 0 to 5. Both 4 and 5 fall to the default
        // case, which makes about a third of the steps plain reads.
        switch (rng.Range(0, 6)) {
            case 0:
                o->SetLocalPosition(v);
                break;
            case 1:
                o->SetLocalEulerAngles(v * 60.0f);
                break;
            case 2:
                // Keeps each axis at 0.2 or more. A zero scale would leave the matrix without an
                // inverse, and ExpectPlain compares inverses.
                o->SetLocalScale(glm::abs(v) + Vec3(0.2f));
                break;
            case 3: {
                GameObject* to = objects[static_cast<size_t>(rng.Range(0, static_cast<int>(objects.size())))];
                // Parenting an object to itself or to one of its descendants would form a loop, so
                // those draws make it a root instead. The second draw picks keeping the world or
                // the local placement.
                o->SetParent(to == o || to->IsChildOf(o) ? nullptr : to, rng.Range(0, 2) == 0);
                break;
            }
            default:  // reads of one value, which cache it and what it needs above
                (void)(rng.Range(0, 2) == 0 ? o->rotation() : o->position());
                break;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            const GameObject& x = *objects[i];
            // The recorded version may be several steps old. If it still matches, nothing above or
            // at x may have changed since. PlainMatrix reads local values alone, so this check
            // does not fill the cache.
            if (x.worldVersion() == seen[i].version) {
                ASSERT_EQ(PlainMatrix(x), seen[i].matrix)
                    << x.name << " changed under an unchanged version, step " << step;
            }
            if (rng.Range(0, 3) == 0) {  // read now and then, so the cache is used half-filled
                ExpectPlain(x, "at step " + std::to_string(step));
                // Version and matrix are recorded together, straight after a full check, so the
                // pair describes one state.
                seen[i] = {x.worldVersion(), x.localToWorld()};
            }
        }
    }
}

TEST_F(WorldTest, ActiveInHierarchyFollowsAncestors) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B", a);
    GameObject* c = world.CreateObject("C", b);
    a->SetActive(false);
    // The object's own flag stays true; activeInHierarchy also needs every ancestor to be active.
    // Detaching c below therefore makes it active without touching its flag.
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(c->activeInHierarchy());
    c->SetParent(nullptr);
    EXPECT_TRUE(c->activeInHierarchy());
    // Find takes a path from the root and reaches b even though its parent is inactive.
    EXPECT_EQ(world.Find("A/B"), b);
    EXPECT_EQ(b->Path(), "A/B");
}

// ---- the random source ---------------------------------------------------------------------------

TEST(RandomTest, SameSeedSameDrawsAndRangesAreHalfOpen) {
    Random a(7), b(7), c(8);
    bool differs = false;
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        const int x = a.Range(0, 3);
        // Both sources must be drawn once per turn to stay in step; a skipped draw would shift
        // every later comparison.
        EXPECT_EQ(x, b.Range(0, 3));
        // Two seeds may agree on single draws out of three values, so it is enough that they
        // differ once in the 3000.
        differs |= x != c.Range(0, 3);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 3);
        ++seen[x];
    }
    EXPECT_TRUE(differs);
    // 3000 draws over three values average 1000 each, and the bound of 800 leaves room for chance.
    for (int n : seen)
        EXPECT_GT(n, 800) << "an even draw";
    // An empty range gives its lower bound. A range of width one, such as -3 to -2, can give only
    // -3.
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(-3, -2), -3);
    const float f = a.Range(1.0f, 2.0f);
    EXPECT_GE(f, 1.0f);
    EXPECT_LT(f, 2.0f);
}

}  // namespace
}  // namespace mobrix
