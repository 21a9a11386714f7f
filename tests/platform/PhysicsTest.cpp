// Shape overlaps, trigger-enter reports and rigid-body motion of the PhysicsSystem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

// Checks the physics step by what it reports: which colliders have newly come to touch, in which
// order both sides are told, and how bodies move. Scene builds a world with physics installed and
// gives objects a Hits component, which adds a line to one shared trail for each call it gets.
// Tests arrange objects, run frames and compare the trail, often line for line with frame numbers,
// so call order matters as much as content. Exact shape tests are checked against sampled
// distances, and the step's pair search against direct tests of each pair.
constexpr float kDt = 1.0f / 60;

// Notes every trigger-enter as "Self<Other:OtherColliderType@frame", then runs `react`.
class Hits : public Component {
public:
    // Left null, the component records nothing; a copy made from a template needs this set before
    // it is heard.
    std::vector<std::string>* trail = nullptr;
    std::function<void(Hits&, Collider&)> react;
    void OnTriggerEnter(Collider& other) override {
        if (trail) {
            // For example "Gate<Member:SphereCollider@1": Gate was told, in frame 1, that Member's
            // sphere had entered.
            trail->push_back(gameObject()->name + "<" + other.gameObject()->name + ":" +
                             std::string(other.typeName()) + "@" + std::to_string(world().time.frameCount));
        }
        // Runs after the line is noted, so a hook that destroys or disables something still leaves
        // a trace of the call that set it off.
        if (react) react(*this, other);
    }
};

// A world with physics, and helpers to place colliders in it.
struct Scene : TestWorld {
    // Physics goes in before any object is made, so colliders are met as they are added.
    // PhysicsInstallTest covers the other order.
    Scene() { physics = &PhysicsSystem::Install(world); }
    GameObject* Object(const std::string& name, Vec3 position, GameObject* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        o->SetPosition(position);
        return o;
    }
    Hits* Listen(GameObject* o) {
        auto* h = o->AddComponent<Hits>();
        // Points into this Scene, so the components must not be called after it is gone.
        h->trail = &trail;
        return h;
    }
    // A listening object with a box trigger (a gate) or a sphere (a member).
    BoxCollider* Gate(const std::string& name, Vec3 position, Vec3 size = {2, 2, 2}) {
        // With the default size the box reaches 1 from its centre on each axis, the number the
        // distances in the trigger tests are built on.
        GameObject* o = Object(name, position);
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        Listen(o);
        return box;
    }
    SphereCollider* Member(const std::string& name, Vec3 position, bool trigger = false,
                           float radius = 0.5f) {
        GameObject* o = Object(name, position);
        auto* s = o->AddComponent<SphereCollider>();
        s->isTrigger = trigger;
        s->radius = radius;
        Listen(o);
        return s;
    }
    // Hands the lines over and leaves the trail empty, so each call returns just what was heard
    // since the one before.
    std::vector<std::string> Take() { return std::exchange(trail, {}); }

    PhysicsSystem* physics = nullptr;
    std::vector<std::string> trail;
};

using Trail = std::vector<std::string>;

// ---- shape overlaps -------------------------------------------------------------------------------

enum class Kind { Sphere, Box, Capsule };

struct ShapeDesc {
    Kind kind = Kind::Sphere;
    Vec3 position{0, 0, 0};
    Vec3 dims{1, 1, 1};  // sphere: radius in x; box: size; capsule: radius in x, height in y
    // 0, 1 and 2 stand for the X, Y and Z axis.
    int direction = 1;
    Vec3 euler{0, 0, 0};
    Vec3 scale{1, 1, 1};
    Vec3 center{0, 0, 0};

    // Returns a changed copy, as the two after it do. Each sets a different field, so a chain of
    // them gives the same shape in whatever order it is written.
    ShapeDesc Rot(Vec3 degrees) const {
        ShapeDesc s = *this;
        s.euler = degrees;
        return s;
    }
    ShapeDesc Scaled(Vec3 k) const {
        ShapeDesc s = *this;
        s.scale = k;
        return s;
    }
    ShapeDesc Centered(Vec3 c) const {
        ShapeDesc s = *this;
        s.center = c;
        return s;
    }
};

ShapeDesc Sphere(Vec3 p, float r) {
    return {Kind::Sphere, p, {r, 0, 0}};
}
ShapeDesc Box(Vec3 p, Vec3 size) {
    return {Kind::Box, p, size};
}
ShapeDesc Capsule(Vec3 p, float r, float height, int direction) {
    return {Kind::Capsule, p, {r, height, 0}, direction};
}

// Turns a description into a live collider. The object gets no parent, so its local placement is
// also its place in the world until a test parents it.
Collider* Make(World& world, const ShapeDesc& s) {
    GameObject* o = world.CreateObject("shape");
    o->SetLocalPosition(s.position);
    o->SetLocalRotation(FromEulerDegrees(s.euler));
    o->SetLocalScale(s.scale);
    // The concrete type is needed to set the sizes, the common one for the centre; c carries the
    // collider from one to the other.
    Collider* c = nullptr;
    switch (s.kind) {
        case Kind::Sphere: {
            auto* sphere = o->AddComponent<SphereCollider>();
            sphere->radius = s.dims.x;
            c = sphere;
            break;
        }
        case Kind::Box: {
            auto* box = o->AddComponent<BoxCollider>();
            box->size = s.dims;
            c = box;
            break;
        }
        case Kind::Capsule: {
            auto* cap = o->AddComponent<CapsuleCollider>();
            cap->radius = s.dims.x;
            cap->height = s.dims.y;
            cap->direction = s.direction;
            c = cap;
            break;
        }
    }
    c->center = s.center;
    return c;
}

// Cases come in pairs on either side of a boundary, so a wrong radius, axis or scale flips at
// least one of them. Touching exactly counts as overlapping: spheres of radius 0.5 with centres 1
// apart meet.
TEST(ShapeOverlapTest, EachPairOfKinds) {
    struct Case {
        const char* name;
        ShapeDesc a, b;
        bool overlap;
    };
    const Vec3 o{0, 0, 0};
    // Half size 1. A sphere at (1.3, 1.3) is then 0.3 past the edge on two axes, 0.424 away:
    // radius 0.4 misses and 0.45 reaches.
    const Vec3 cube{2, 2, 2};
    // The placed centre, worked out: (1, 0, 0) doubled is 2, and turned 90 degrees about Y it
    // points along -Z, to (5, 0, -2). The radius doubles to 1. A sphere of 0.6 at z -3.5 is 1.5
    // away, within 1.6; at -3.7 it is 1.7 away. For capsules, height counts the caps: height 3
    // with radius 0.5 ends 1.5 from the centre.
    const Case cases[] = {
        {"spheres overlap", Sphere(o, 0.5f), Sphere({0.9f, 0, 0}, 0.5f), true},
        {"spheres touch", Sphere(o, 0.5f), Sphere({1, 0, 0}, 0.5f), true},
        {"spheres apart", Sphere(o, 0.5f), Sphere({1.01f, 0, 0}, 0.5f), false},
        {"sphere radius takes the largest |scale|", Sphere(o, 0.5f).Scaled({1, -2, 1}),
         Sphere({1.05f, 0, 0}, 0.1f), true},
        {"centre is placed by scale and rotation",
         Sphere({5, 0, 0}, 0.5f).Centered({1, 0, 0}).Rot({0, 90, 0}).Scaled({2, 2, 2}),
         Sphere({5, 0, -3.5f}, 0.6f), true},
        {"centre is placed by scale and rotation, just apart",
         Sphere({5, 0, 0}, 0.5f).Centered({1, 0, 0}).Rot({0, 90, 0}).Scaled({2, 2, 2}),
         Sphere({5, 0, -3.7f}, 0.6f), false},

        {"sphere on a box face", Box(o, cube), Sphere({1.4f, 0, 0}, 0.5f), true},
        {"sphere off a box face", Box(o, cube), Sphere({1.6f, 0, 0}, 0.5f), false},
        {"sphere by a box corner, bounds overlap", Box(o, cube), Sphere({1.3f, 1.3f, 0}, 0.4f), false},
        {"sphere reaches a box corner", Box(o, cube), Sphere({1.3f, 1.3f, 0}, 0.45f), true},
        {"box turned 45: a face, not a corner, faces the sphere", Box(o, cube).Rot({0, 45, 0}),
         Sphere({1.1f, 0, 1.1f}, 0.3f), false},
        {"box turned 45: its corner reaches the sphere", Box(o, cube).Rot({0, 45, 0}),
         Sphere({1.6f, 0, 0}, 0.25f), true},
        {"box size follows scale", Box(o, {1, 1, 1}).Scaled({3, 1, 1}), Sphere({1.9f, 0, 0}, 0.5f), true},

        {"boxes overlap", Box(o, cube), Box({1.5f, 0, 0}, cube), true},
        {"boxes touch face to face", Box(o, cube), Box({2, 0, 0}, cube), true},
        {"boxes apart", Box(o, cube), Box({2.01f, 0, 0}, cube), false},
        {"turned box apart though the bounds overlap", Box(o, cube),
         Box({2.3f, 0, 2.3f}, cube).Rot({0, 45, 0}), false},
        {"turned box reaches in", Box(o, cube), Box({1.5f, 0, 1.5f}, cube).Rot({0, 45, 0}), true},

        {"sphere past a capsule cap", Capsule(o, 0.5f, 3, 1), Sphere({0, 1.9f, 0}, 0.5f), true},
        {"sphere beyond a capsule cap", Capsule(o, 0.5f, 3, 1), Sphere({0, 2.1f, 0}, 0.5f), false},
        {"sphere beside a capsule", Capsule(o, 0.5f, 3, 1), Sphere({0.9f, 0.5f, 0}, 0.5f), true},
        {"sphere apart from a capsule", Capsule(o, 0.5f, 3, 1), Sphere({1.1f, 0.5f, 0}, 0.5f), false},
        {"capsule along X", Capsule(o, 0.5f, 3, 0), Sphere({1.9f, 0, 0}, 0.5f), true},
        {"capsule along Y misses the same sphere", Capsule(o, 0.5f, 3, 1), Sphere({1.9f, 0, 0}, 0.5f), false},
        {"capsule along Y turned onto X", Capsule(o, 0.5f, 3, 1).Rot({0, 0, 90}), Sphere({1.9f, 0, 0}, 0.5f),
         true},
        {"capsule height follows its axis' scale", Capsule(o, 0.5f, 2, 1).Scaled({1, 2, 1}),
         Sphere({0, 2.4f, 0}, 0.5f), true},
        {"capsule radius follows the other axes; too short is a sphere",
         Capsule(o, 0.5f, 2, 1).Scaled({3, 1, 1}), Sphere({1.9f, 0, 0}, 0.5f), true},

        {"capsule lying on a box", Box(o, cube), Capsule({0, 1.4f, 0}, 0.5f, 4, 0), true},
        {"capsule above a box", Box(o, cube), Capsule({0, 1.6f, 0}, 0.5f, 4, 0), false},
        {"capsule along a box edge, bounds overlap", Box(o, cube), Capsule({1.3f, 1.3f, 0}, 0.4f, 4, 2),
         false},
        {"capsule reaches a box edge", Box(o, cube), Capsule({1.3f, 1.3f, 0}, 0.45f, 4, 2), true},
        {"capsule end dips into a box", Box(o, cube), Capsule({0, 2.4f, 0}, 0.5f, 3, 1), true},
        {"capsule end above a box", Box(o, cube), Capsule({0, 2.6f, 0}, 0.5f, 3, 1), false},

        {"parallel capsules overlap", Capsule(o, 0.5f, 3, 1), Capsule({0.99f, 0, 0}, 0.5f, 3, 1), true},
        {"parallel capsules apart", Capsule(o, 0.5f, 3, 1), Capsule({1.01f, 0, 0}, 0.5f, 3, 1), false},
        {"crossing capsules overlap", Capsule(o, 0.5f, 4, 0), Capsule({0, 0.99f, 0}, 0.5f, 4, 2), true},
        {"crossing capsules apart", Capsule(o, 0.5f, 4, 0), Capsule({0, 1.01f, 0}, 0.5f, 4, 2), false},
        {"capsules end to end, overlapping", Capsule(o, 0.5f, 3, 1), Capsule({0, 2.9f, 0}, 0.5f, 3, 1), true},
        {"capsules end to end, apart", Capsule(o, 0.5f, 3, 1), Capsule({0, 3.1f, 0}, 0.5f, 3, 1), false},
    };
    // One scene serves all cases though the shapes pile up at the origin: no frame is run, and
    // Overlaps looks at just the two it is given.
    Scene s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collider* a = Make(s.world, c.a);
        Collider* b = Make(s.world, c.b);
        EXPECT_EQ(Overlaps(*a, *b), c.overlap);
        EXPECT_EQ(Overlaps(*b, *a), c.overlap) << "the order of the two does not matter";
    }
}

// Distance from a point to a turned box, 0 inside it. Along each box axis it takes how far the
// point lies beyond the half size, never less than 0, and joins the three. With half sizes of 1
// and a point at (1.3, 1.3, 0) these are 0.3, 0.3 and 0, giving 0.424. The axes must be unit
// length and at right angles.
float PointBoxDistance(const ColliderShape& box, Vec3 p) {
    const Vec3 d = p - box.center;
    Vec3 out{0, 0, 0};
    for (int i = 0; i < 3; ++i)
        out[i] = std::max(std::abs(glm::dot(d, box.axes[i])) - box.halfSize[i], 0.0f);
    return glm::length(out);
}

// Distance from a point to a segment: the point is projected onto the line and the result held
// between the two ends.
float PointSegmentDistance(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A capsule too short for its radius is a sphere, and its two ends then coincide. The test on
    // the length avoids dividing by zero and measures to that one point.
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

struct RandomShapes {
    // A fixed seed, so a failing "case 812" is the same pair of shapes on the next run.
    Random rng{7};
    Scene scene;
    float R(float lo, float hi) { return rng.Range(lo, hi); }
    // Values in a braced list are worked out left to right, so x, y and z take their draws in a
    // fixed order.
    Vec3 V(float lo, float hi) { return {R(lo, hi), R(lo, hi), R(lo, hi)}; }
    ColliderShape Box() {
        // The qualified name is needed: inside this struct plain Box is the member function
        // itself. The shape is read straight from the collider, with no physics step.
        return Make(scene.world, ::mobrix::Box(V(-1.5f, 1.5f), V(0.2f, 2.5f)).Rot(V(0, 360)))->WorldShape();
    }
    ColliderShape Capsule() {
        return Make(scene.world,
                    ::mobrix::Capsule(V(-1.5f, 1.5f), R(0.05f, 0.8f), R(0.5f, 4), rng.Range(0, 3))
                        .Rot(V(0, 360)))
            ->WorldShape();
    }
};

// Two boxes overlap exactly when an edge of one meets the other (or lies inside it): an
// independent check of the separating-axis test, over turned boxes where edge axes matter.
TEST(ShapeOverlapTest, BoxBoxAgreesWithEdgesAgainstTheOtherBox) {
    RandomShapes r;
    // Counts the cases really compared, so the test cannot pass by skipping nearly all of them.
    int checked = 0;
    for (int i = 0; i < 1500; ++i) {
        const ColliderShape a = r.Box();
        const ColliderShape b = r.Box();
        float nearest = 1e9f;
        // Both ways round are needed: when a small box lies wholly inside a large one, no edge of
        // the large one comes near it, but the small one's edges are all inside.
        for (const auto& [box, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            for (int axis = 0; axis < 3; ++axis) {
                // The other two axes. Their four sign combinations give the four edges parallel to
                // this axis, 12 edges for the box in all.
                const int u = (axis + 1) % 3;
                const int v = (axis + 2) % 3;
                for (const float su : {-1.0f, 1.0f}) {
                    for (const float sv : {-1.0f, 1.0f}) {
                        // The middle of the edge; adding and subtracting the half edge below
                        // reaches its two ends.
                        const Vec3 mid = box->center + box->axes[u] * (su * box->halfSize[u]) +
                                         box->axes[v] * (sv * box->halfSize[v]);
                        const Vec3 half = box->axes[axis] * box->halfSize[axis];
                        // Sample the edge finely; the exact segment test is the thing under test.
                        for (int k = 0; k <= 200; ++k) {
                            // The factor runs from -1 at k = 0 to 1 at k = 200, so both corners
                            // are sampled too.
                            const Vec3 p = mid + half * (-1 + 2 * static_cast<float>(k) / 200);
                            nearest = std::min(nearest, PointBoxDistance(*other, p));
                        }
                    }
                }
            }
        }
        // Samples 1/100 of an edge apart can miss an overlap that shallow: skip the narrow band.
        if (nearest > 0 && nearest < 0.02f) continue;
        ++checked;
        // Comparing with exactly 0 is sound, as PointBoxDistance clamps to 0 for a point inside
        // the box.
        EXPECT_EQ(ShapesOverlap(a, b), nearest == 0) << "case " << i << " nearest edge " << nearest;
    }
    EXPECT_GT(checked, 1000);
}

// The exact segment-to-box and segment-to-segment distances against fine sampling.
TEST(ShapeOverlapTest, CapsulesAgreeWithSampledDistances) {
    RandomShapes r;
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        const ColliderShape cap = r.Capsule();
        // Even cases go against a box and odd ones against another capsule, a thousand of each.
        const bool againstBox = i % 2 == 0;
        const ColliderShape other = againstBox ? r.Box() : r.Capsule();
        constexpr int kSteps = 2000;
        float sampled = 1e9f;
        for (int k = 0; k <= kSteps; ++k) {
            // Walks the capsule's inner segment, not its surface; the radius comes in with the
            // reach.
            const Vec3 p = glm::mix(cap.segmentA, cap.segmentB, static_cast<float>(k) / kSteps);
            sampled = std::min(sampled, againstBox ? PointBoxDistance(other, p)
                                                   : PointSegmentDistance(p, other.segmentA, other.segmentB));
        }
        // How near the inner segment may come before the surfaces touch. A capsule adds its own
        // radius on the other side, a box nothing.
        const float reach = cap.radius + (againstBox ? 0 : other.radius);
        // The spacing of the samples. The true nearest point lies between two of them, so the
        // sampled minimum is too large by less than this.
        const float step = glm::length(cap.segmentB - cap.segmentA) / kSteps;
        // The true distance lies in [sampled - step, sampled].
        if (sampled - step <= reach && sampled > reach) continue;
        // Cases where the spacing could change the answer were left out just above; for the rest
        // the sampled distance decides.
        ++checked;
        EXPECT_EQ(ShapesOverlap(cap, other), sampled <= reach)
            << "case " << i << (againstBox ? " box" : " capsule");
        EXPECT_EQ(ShapesOverlap(other, cap), sampled <= reach);
    }
    EXPECT_GT(checked, 1800);
}

// ---- trigger reports ------------------------------------------------------------------------------

class TriggerTest : public ::testing::Test, public Scene {};

// The member is solid and the gate is the trigger, and both are told. The frame number 1 shows
// that a pair already touching at the start counts as entering.
TEST_F(TriggerTest, EnterReportsOnceOnBothSidesWithTheOtherCollider) {
    Gate("Gate", {0, 0, 0});
    Member("Member", {0, 0, 0.5f});
    Frames(10);
    EXPECT_EQ(Take(), (Trail{"Gate<Member:SphereCollider@1", "Member<Gate:BoxCollider@1"}))
        << "the trigger hears first, then the other side; once, though they overlap for 10 frames";
}

TEST_F(TriggerTest, ChildCollidersAreTheirOwnObjects) {
    // A squad with its own trigger, and a member child with a trigger sphere, both entering a gate.
    GameObject* squad = Object("Squad", {0, 0, -10});
    auto* volume = squad->AddComponent<BoxCollider>();
    volume->isTrigger = true;
    volume->size = {1, 1, 1};
    Listen(squad);
    GameObject* member = Object("Blue", {0, 0, -10}, squad);
    // Replaces the place given at creation; from here on the member rides 3 ahead of the squad.
    member->SetLocalPosition({0, 0, 3});  // 3 ahead of the squad
    auto* sphere = member->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.25f;
    Listen(member);
    // The centres are 3 apart while the sphere's 0.25 and the volume's half size 0.5 reach only
    // 0.75.
    Frames(1);
    EXPECT_EQ(Take(), (Trail{})) << "member (z -7) and squad volume (z -10) do not touch";
    // Added after Blue, which is why Blue hears first in the next report.
    Gate("Gate", {0, 0, 0}, {4, 2, 1});
    // The squad's own volume now spans z -3.5 to -2.5 and the gate starts at -0.5, so only the
    // child may report.
    squad->SetPosition({0, 0, -3});  // the member, carried along, is at z 0
    Frames(1);
    EXPECT_EQ(Take(), (Trail{"Blue<Gate:BoxCollider@2", "Gate<Blue:SphereCollider@2"}))
        << "between two triggers the earlier registered hears first";
    // Blue leaves in the same step as the squad enters, and its leaving adds no line.
    squad->SetPosition({0, 0, 0});  // member at z 3, out; squad's volume in
    Frames(1);
    EXPECT_EQ(Take(), (Trail{"Squad<Gate:BoxCollider@3", "Gate<Squad:BoxCollider@3"}));
}

// Frames 1 and 2 touch, 3 and 4 are apart, and 5 touches again, hence the reports at 1 and 5.
// Nothing comes at 6: a pair is judged by where the colliders stand at a step, not by moves in
// between.
TEST_F(TriggerTest, LeavingAndComingBackReportsAgain) {
    Gate("Gate", {0, 0, 0});
    SphereCollider* m = Member("Member", {0, 0, 0});
    Frames(2);
    m->transform()->SetPosition({0, 0, 5});
    Frames(2);
    m->transform()->SetPosition({0, 0, 0});
    Frames(1);
    // Out and back in between two steps: the steps never saw it leave.
    m->transform()->SetPosition({0, 0, 5});
    m->transform()->SetPosition({0, 0, 0});
    Frames(1);
    EXPECT_EQ(Take(), (Trail{"Gate<Member:SphereCollider@1", "Member<Gate:BoxCollider@1",
                             "Gate<Member:SphereCollider@5", "Member<Gate:BoxCollider@5"}));
}

// Without the case's change the gate and the member overlap from the start and would report in
// frame 1, so an empty trail is the work of that one change.
TEST_F(TriggerTest, CollidersThatReportNothing) {
    struct Case {
        const char* name;
        std::function<void(Scene&, BoxCollider& gate, SphereCollider& member)> setUp;
    };
    const Case cases[] = {
        {"disabled collider", [](Scene&, BoxCollider&, SphereCollider& m) { m.enabled = false; }},
        {"inactive object",
         [](Scene&, BoxCollider&, SphereCollider& m) { m.gameObject()->SetActive(false); }},
        {"inactive parent",
         [](Scene& s, BoxCollider&, SphereCollider& m) {
             GameObject* p = s.world.CreateObject("Parent");
             m.transform()->SetParent(p);
             p->SetActive(false);
         }},
        {"object destroyed this frame",
         [](Scene& s, BoxCollider&, SphereCollider& m) { s.world.Destroy(m.gameObject()); }},
        {"collider destroyed this frame",
         [](Scene& s, BoxCollider&, SphereCollider& m) { s.world.Destroy(&m); }},
        {"two solid colliders", [](Scene&, BoxCollider& g, SphereCollider&) { g.isTrigger = false; }},
        {"colliders on one object",
         [](Scene&, BoxCollider& g, SphereCollider& m) {
             // The gate goes far away, so the only contact left is between the two colliders on
             // the member's own object.
             g.transform()->SetPosition({50, 0, 0});
             m.gameObject()->AddComponent<BoxCollider>()->isTrigger = true;
         }},
        {"template object",
         [](Scene& s, BoxCollider&, SphereCollider& m) {
             // The member is moved off so that the template's trigger is the only thing left that
             // could meet the gate.
             m.transform()->SetPosition({50, 0, 0});
             GameObject* t = s.world.CreateTemplateObject("T");
             t->AddComponent<SphereCollider>()->isTrigger = true;
             // With a listener on it, a report to the template would show in the trail.
             s.Listen(t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        BoxCollider* gate = s.Gate("Gate", {0, 0, 0});
        SphereCollider* member = s.Member("Member", {0, 0, 0});
        // Done before the first step, so no earlier contact can have been noted.
        c.setUp(s, *gate, *member);
        s.Frames(3);
        EXPECT_EQ(s.Take(), (Trail{}));
    }
}

// The collider is off in frame 2 and its object in frame 4. One step without it is enough to drop
// the pair, so frames 3 and 5 count as new entries although nothing moved.
TEST_F(TriggerTest, DisabledOrDeactivatedColliderIsForgottenAndReportsWhenBack) {
    Gate("Gate", {0, 0, 0});
    SphereCollider* m = Member("Member", {0, 0, 0});
    Frames(1);
    m->enabled = false;
    Frames(1);
    m->enabled = true;
    Frames(1);
    m->gameObject()->SetActive(false);
    Frames(1);
    m->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(Take(), (Trail{"Gate<Member:SphereCollider@1", "Member<Gate:BoxCollider@1",
                             "Gate<Member:SphereCollider@3", "Member<Gate:BoxCollider@3",
                             "Gate<Member:SphereCollider@5", "Member<Gate:BoxCollider@5"}));
}

// The step looks again only at colliders that may have changed: each way game code changes a
// collider, its object or an ancestor, done alone between two steps, must be seen by the next one.
TEST(TriggerChangeTest, EachChangeDoneAloneIsSeenByTheNextStep) {
    // What a case may reach. Each case gets a new set, so its functions can rearrange the parts
    // freely.
    struct Parts {
        Scene& s;
        BoxCollider* gate;       // a trigger box at the origin, 2 x 2 x 2
        GameObject* carrier;     // the member's parent
        SphereCollider* sphere;  // the member: radius 0.5 at the carrier's origin
        CapsuleCollider* capsule = nullptr;
        // Places the carrier and returns it, so a case can switch it off in the same expression.
        GameObject* Carry(Vec3 at) {
            carrier->SetPosition(at);
            return carrier;
        }
        // A capsule of its own at z 3, radius 0.25, in place of the sphere.
        CapsuleCollider* Capsule(float height, int direction) {
            // Otherwise the sphere could touch the gate and hide what the capsule does.
            sphere->gameObject()->SetActive(false);
            GameObject* o = s.Object("Capsule", {0, 0, 3});
            capsule = o->AddComponent<CapsuleCollider>();
            // The gate ends at z 1. Along Z, a height of 1 reaches from 3 down to 2.5 and misses,
            // while a height of 6 reaches down to 0. Lying along X, even the long capsule comes no
            // nearer than 2.75.
            capsule->radius = 0.25f;
            capsule->height = height;
            capsule->direction = direction;
            return capsule;
        }
    };
    struct Case {
        const char* name;
        std::function<void(Parts&)> arrange;  // then two steps
        std::function<void(Parts&)> change;   // then one step
        // Also fixes the state before the change, which must be the opposite.
        bool touchingAfter;
    };
    const Vec3 apart{0, 0, 5};
    const Vec3 touching{0, 0, 0};
    const Case cases[] = {
        // Coming together: the pair enters at the next step.
        {"the member moves", [&](Parts& p) { p.Carry(apart); },
         [](Parts& p) {
             // Cancels the carrier's 5, which puts the member at the origin.
             p.sphere->transform()->SetLocalPosition({0, 0, -5});
         },
         true},
        {"its carrier moves", [&](Parts& p) { p.Carry(apart); }, [&](Parts& p) { p.Carry(touching); }, true},
        {"its carrier turns",
         [&](Parts& p) {
             p.Carry(apart);
             // The member starts at z 10, 5 beyond its carrier; half a turn of the carrier swings
             // it round to z 0.
             p.sphere->transform()->SetLocalPosition({0, 0, 5});
         },
         [](Parts& p) {
             p.carrier->SetLocalEulerAngles({0, 180, 0});
         },
         true},
        {"its carrier grows",
         [](Parts& p) {
             // At z 3 the radius 0.5 ends at 2.5, short of the gate. Scaled by 5 it is 2.5 and
             // reaches in to z 0.5.
             p.Carry({0, 0, 3});
         },
         [](Parts& p) { p.carrier->SetLocalScale(Vec3(5)); }, true},
        {"it is switched on",
         [&](Parts& p) {
             p.Carry(touching);
             p.sphere->gameObject()->SetActive(false);
         },
         [](Parts& p) { p.sphere->gameObject()->SetActive(true); }, true},
        {"its carrier is switched on", [&](Parts& p) { p.Carry(touching)->SetActive(false); },
         [](Parts& p) { p.carrier->SetActive(true); }, true},
        {"its collider is enabled",
         [&](Parts& p) {
             p.Carry(touching);
             p.sphere->enabled = false;
         },
         [](Parts& p) { p.sphere->enabled = true; }, true},
        {"it becomes a trigger",
         [&](Parts& p) {
             p.Carry(touching);
             // Two solids do not pair. The change then makes the member the trigger while the gate
             // stays solid: one trigger is enough, on either side.
             p.gate->isTrigger = false;
         },
         [](Parts& p) { p.sphere->isTrigger = true; }, true},
        {"its centre moves into the gate", [&](Parts& p) { p.Carry(apart); },
         [](Parts& p) { p.sphere->center = Vec3(0, 0, -5); }, true},
        {"its radius grows", [&](Parts& p) { p.Carry(apart); }, [](Parts& p) { p.sphere->radius = 5; }, true},
        {"the gate grows", [&](Parts& p) { p.Carry(apart); }, [](Parts& p) { p.gate->size = Vec3(2, 2, 12); },
         true},
        {"a capsule grows long", [](Parts& p) { p.Capsule(1, 2); }, [](Parts& p) { p.capsule->height = 6; },
         true},
        {"a capsule turns its long axis", [](Parts& p) { p.Capsule(6, 0); },
         [](Parts& p) { p.capsule->direction = 2; }, true},
        {"it joins a layer that pairs",
         [&](Parts& p) {
             // Layers 3 and 0 are parted first, so the member on layer 3 ignores the gate it
             // stands in until it moves to layer 0.
             p.s.physics->SetLayersCollide(3, 0, false);
             p.Carry(touching);
             p.sphere->gameObject()->layer = 3;
         },
         [](Parts& p) { p.sphere->gameObject()->layer = 0; }, true},
        {"it is put on a carrier at the gate", [&](Parts& p) { p.Carry(apart); },
         [](Parts& p) {
             // With false the member keeps its local place, zero, and so jumps to the dock at the
             // gate instead of staying at z 5.
             p.sphere->transform()->SetParent(p.s.Object("Dock", {0, 0, 0}), false);
         },
         true},
        {"a collider is added", [&](Parts& p) { p.Carry(apart); },
         [](Parts& p) {
             // Left solid; the gate is the trigger of this new pair.
             p.s.Object("New", {0, 0, 0})->AddComponent<SphereCollider>();
         },
         true},
        // Parting: the pair leaves the set at the next step.
        {"the member moves away", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) {
             p.sphere->transform()->SetLocalPosition({0, 0, 5});
         },
         false},
        {"its carrier moves away", [&](Parts& p) { p.Carry(touching); }, [&](Parts& p) { p.Carry(apart); },
         false},
        {"it is switched off", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) { p.sphere->gameObject()->SetActive(false); }, false},
        {"its carrier is switched off", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) { p.carrier->SetActive(false); }, false},
        {"its collider is disabled", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) { p.sphere->enabled = false; }, false},
        {"the gate stops being a trigger", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) { p.gate->isTrigger = false; }, false},
        {"it joins a layer that ignores the gate's",
         [&](Parts& p) {
             p.s.physics->SetLayersCollide(3, 0, false);
             // The layers are already parted here but the member is still on 0, so the pair does
             // touch until the member changes layer.
             p.Carry(touching);
         },
         [](Parts& p) { p.sphere->gameObject()->layer = 3; }, false},
        {"it is destroyed", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) { p.s.world.Destroy(p.sphere->gameObject()); }, false},
        {"its carrier is destroyed", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) { p.s.world.Destroy(p.carrier); }, false},
        {"its collider is destroyed", [&](Parts& p) { p.Carry(touching); },
         [](Parts& p) { p.s.world.Destroy(p.sphere); }, false},
    };
    // Bystanders far off: while they stand still the step goes by what was noted; while they all
    // move at every step it goes through everything.
    for (const bool crowdMoves : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (crowdMoves ? ", the crowd moving" : ""));
            Scene s;
            BoxCollider* gate = s.Gate("Gate", {0, 0, 0});
            GameObject* carrier = s.Object("Carrier", {0, 0, 0});
            SphereCollider* sphere = s.Member("Member", {0, 0, 0});
            // Keeps the local place, so the member sits at its carrier's origin wherever a case
            // puts the carrier.
            sphere->transform()->SetParent(carrier, false);
            std::vector<GameObject*> crowd;
            // Spheres of radius 0.5 every 3 units from x 100 on: they touch neither each other nor
            // the gate, so the expected counts stay 0 or 1.
            for (int i = 0; i < 30; ++i)
                crowd.push_back(
                    s.Member("Bystander", {100.0f + 3 * static_cast<float>(i), 0, 0})->gameObject());
            auto frame = [&] {
                for (GameObject* o : crowd) {
                    if (crowdMoves) o->SetPosition(o->position() + Vec3(0, 0, 0.1f));
                }
                s.Frames(1);
            };
            Parts parts{s, gate, carrier, sphere};
            c.arrange(parts);
            frame();
            // A second step with the parts at rest, so the change that follows is the only news
            // the last step has about them.
            frame();
            EXPECT_EQ(s.physics->lastStep().overlaps, c.touchingAfter ? 0u : 1u) << "before the change";
            c.change(parts);
            frame();
            EXPECT_EQ(s.physics->lastStep().overlaps, c.touchingAfter ? 1u : 0u);
            // A parting must count no entry, and a meeting exactly one.
            EXPECT_EQ(s.physics->lastStep().entered, c.touchingAfter ? 1u : 0u);
        }
    }
}

TEST_F(TriggerTest, AHookCutsShortTheCallsItMakesStale) {
    // Trap A (first) and trap B both touch the member; A's hook acts on the first call.
    struct Case {
        const char* name;
        std::function<void(Scene&, Collider& a, Collider& member)> act;
        Trail expected;
    };
    // A member that is gone or switched off ends the calls still owed about it, its own answer to
    // A as well as both with B. When A takes itself out, only the member's call about A is
    // dropped, and the pair with B goes on.
    const Case cases[] = {
        {"destroys the member",
         [](Scene& s, Collider&, Collider& m) { s.world.Destroy(m.gameObject()); },
         {"A<M:SphereCollider@1"}},
        {"deactivates the member",
         [](Scene&, Collider&, Collider& m) { m.gameObject()->SetActive(false); },
         {"A<M:SphereCollider@1"}},
        {"disables the member's collider",
         [](Scene&, Collider&, Collider& m) { m.enabled = false; },
         {"A<M:SphereCollider@1"}},
        {"disables its own collider",
         [](Scene&, Collider& a, Collider&) { a.enabled = false; },
         {"A<M:SphereCollider@1", "B<M:SphereCollider@1", "M<B:BoxCollider@1"}},
        {"destroys its own object",
         [](Scene& s, Collider& a, Collider&) { s.world.Destroy(a.gameObject()); },
         {"A<M:SphereCollider@1", "B<M:SphereCollider@1", "M<B:BoxCollider@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // A spans x -1.6 to -0.4 and B 0.4 to 1.6, while the member reaches 0.6 each way: it
        // touches both, and they do not touch each other.
        BoxCollider* a = s.Gate("A", {-1, 0, 0}, {1.2f, 1.2f, 1.2f});
        s.Gate("B", {1, 0, 0}, {1.2f, 1.2f, 1.2f});
        s.Member("M", {0, 0, 0}, false, 0.6f);
        Ref<Collider> ra(a);
        // The hook holds a Ref and tests it, as the case may destroy the very collider it points
        // to.
        a->gameObject()->GetComponent<Hits>()->react = [&s, act = c.act, ra](Hits&, Collider& other) {
            if (ra) act(s, *ra, other);
        };
        // The two extra frames would show a dropped call that came late.
        s.Frames(3);
        EXPECT_EQ(s.Take(), c.expected);
    }
}

TEST_F(TriggerTest, MembersEnteringOneGateTogetherReportInCreationOrder) {
    // The gate looks the members up cell by cell, left to right: it meets them as M3, M2, M1.
    physics->cellSize = 0.5f;
    Gate("Gate", {0, 0, 0}, {4, 1, 0.5f});
    GameObject* squad = Object("Squad", {0, 0, -5});
    for (int i = 0; i < 3; ++i) {
        // Places them at x 1.5, 0 and -1.5, so creation order runs against the left-to-right order
        // of the cells.
        SphereCollider* m =
            Member("M" + std::to_string(i + 1), {1.5f - 1.5f * static_cast<float>(i), 0, -5}, true, 0.3f);
        // Keeps the member where it stands in the world, at z -5; moving the squad to 0 then
        // carries all three into the gate within one step.
        m->transform()->SetParent(squad);
    }
    // Lets the step take the members in while they are still apart, so the next report is about
    // entering alone.
    Frames(1);
    squad->SetPosition({0, 0, 0});
    Frames(1);
    EXPECT_EQ(Take(), (Trail{"Gate<M1:SphereCollider@2", "M1<Gate:BoxCollider@2", "Gate<M2:SphereCollider@2",
                             "M2<Gate:BoxCollider@2", "Gate<M3:SphereCollider@2", "M3<Gate:BoxCollider@2"}));
}

// One contact is all the gate hears, because its hook switches it off in the middle of the step.
// The answer M1 would have had and the pairs of M2 and M3 are dropped with it.
TEST_F(TriggerTest, GateSwitchingItselfOffFiresOnceForTheSquadAndAgainWhenSwitchedBackOn) {
    BoxCollider* gate = Gate("Gate", {0, 0, 0}, {6, 2, 1});
    gate->gameObject()->GetComponent<Hits>()->react = [](Hits& self, Collider&) {
        self.gameObject()->GetComponent<BoxCollider>()->enabled = false;
    };
    for (int i = 0; i < 3; ++i)
        Member("M" + std::to_string(i + 1), {static_cast<float>(i) - 1, 0, 0}, true, 0.3f);
    Frames(1);
    EXPECT_EQ(Take(), (Trail{"Gate<M1:SphereCollider@1"}));
    // Back on before the next step: the cut-short pairs were not kept as "inside", so all report.
    gate->enabled = true;
    // Without the hook the gate stays on, and all three pairs get through in one step.
    gate->gameObject()->GetComponent<Hits>()->react = nullptr;
    Frames(2);
    EXPECT_EQ(Take(), (Trail{"Gate<M1:SphereCollider@2", "M1<Gate:BoxCollider@2", "Gate<M2:SphereCollider@2",
                             "M2<Gate:BoxCollider@2", "Gate<M3:SphereCollider@2", "M3<Gate:BoxCollider@2"}));
}

TEST_F(TriggerTest, CollidersMadeByAHookJoinAtTheNextStep) {
    BoxCollider* gate = Gate("Gate", {0, 0, 0});
    GameObject* templ = world.CreateTemplateObject("member");
    // Colliders on a template do not take part; this one counts only once it has been copied.
    templ->AddComponent<SphereCollider>()->isTrigger = true;
    templ->AddComponent<Hits>();
    int made = 0;
    gate->gameObject()->GetComponent<Hits>()->react = [&](Hits&, Collider&) {
        // The copy is itself a contact for the gate, so this hook runs again in frame 2. Without
        // the guard it would make another copy each time.
        if (made++ > 0) return;
        GameObject* copy = world.Instantiate(*templ, Vec3(0.5f, 0, 0), Identity());
        copy->name = "Copy";
        // The template's component has no trail, so the copy would stay unheard without this.
        copy->GetComponent<Hits>()->trail = &trail;
    };
    Member("M", {0, 0, 0});
    Frames(3);
    EXPECT_EQ(Take(),
              (Trail{"Gate<M:SphereCollider@1", "M<Gate:BoxCollider@1", "Gate<Copy:SphereCollider@2",
                     "Copy<Gate:BoxCollider@2", "Copy<M:SphereCollider@2", "M<Copy:SphereCollider@2"}))
        << "the copy is a trigger too, so it also meets the solid member";
}

TEST_F(TriggerTest, MovingBodyEntersOnTheFrameItReachesTheTrigger) {
    // After 90 frames the front is at 9.5 and after 91 at 9.6. The odd 0.05 keeps the face clear
    // of both, so rounding in the sum of the moves cannot shift the frame.
    Gate("Gate", {0, 0, 10.05f}, {2, 2, 1});  // near face at z 9.55
    SphereCollider* m = Member("Member", {0, 0, 0});
    auto* body = m->gameObject()->AddComponent<Rigidbody>();
    body->useGravity = false;
    body->velocity = {0, 0, 6};  // 0.1 per frame: the sphere's front (z + 0.5) passes 9.55 on frame 91
    // The report carries frame 91 itself, so a body has to be moved before the contacts of the
    // same step are looked for.
    Frames(100);
    EXPECT_EQ(Take(), (Trail{"Gate<Member:SphereCollider@91", "Member<Gate:BoxCollider@91"}));
}

TEST_F(TriggerTest, DestroyedCollidersLeaveTheRegistry) {
    Gate("Gate", {0, 0, 0});
    SphereCollider* m = Member("Member", {0, 0, 0});
    Ref<Collider> ref(m);
    Frames(1);
    EXPECT_EQ(physics->registeredColliders(), 2u);
    world.Destroy(m->gameObject());
    // Ref turns false once the collider is gone, and the registry and the pair count must have let
    // go of it too.
    Frames(2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(physics->registeredColliders(), 1u);
    EXPECT_EQ(physics->lastStep().overlaps, 0u);
}

// ---- layers and kept shapes ------------------------------------------------------------------------

// A crowd packed on one point, as a squad is while it forms, on a layer that ignores itself.
TEST_F(TriggerTest, ACrowdOnALayerThatIgnoresItselfPairsOnlyWithWhatItMeets) {
    constexpr int kCrowd = 40;
    physics->SetLayersCollide(8, 8, false);
    EXPECT_FALSE(physics->LayersCollide(8, 8));
    EXPECT_TRUE(physics->LayersCollide(8, 0)) << "the rest of the matrix is untouched";
    EXPECT_TRUE(physics->LayersCollide(9, 9));
    BoxCollider* gate = Gate("Gate", {0, 0, 0});
    for (int i = 0; i < kCrowd; ++i) {
        // Half triggers and half solids, on one point: without the layer rule these 40 would make
        // hundreds of pairs.
        SphereCollider* m = Member("M" + std::to_string(i), {0, 0, 0}, i % 2 == 0, 0.3f);
        m->gameObject()->layer = 8;
    }
    GameObject* enemy = Object("Enemy", {0, 0, 0});
    enemy->layer = 9;
    // A trigger, so that the solid members pair with it as well.
    enemy->AddComponent<SphereCollider>()->isTrigger = true;
    Frames(1);
    // 40 with the gate, 40 with the enemy, and the gate with the enemy: 81.
    EXPECT_EQ(physics->lastStep().overlaps, 2u * kCrowd + 1) << "each member with the gate and the enemy";
    // The layers have to be weighed before a pair becomes a candidate. Sorting the members out
    // only after comparing shapes would give the same overlaps but far more candidates.
    EXPECT_EQ(physics->lastStep().candidates, physics->lastStep().overlaps) << "no member meets another";
    const Trail first = Take();
    EXPECT_EQ(
        std::count_if(first.begin(), first.end(), [](const std::string& l) { return l.starts_with("M"); }),
        2 * kCrowd)
        << "each member hears the gate and the enemy";
    for (const std::string& line : first)
        EXPECT_FALSE(line.starts_with("M") && line.find("<M") != std::string::npos) << line;

    // Back on: the members now meet each other (the solid ones only through a trigger).
    physics->SetLayersCollide(8, 8, true);
    Frames(1);
    const size_t triggers = kCrowd / 2, solids = kCrowd - triggers;
    // 20 triggers make 190 pairs among themselves and 400 with the 20 solids, 590 in all. The 81
    // pairs from before are still inside and do not enter again.
    EXPECT_EQ(physics->lastStep().entered, triggers * (triggers - 1) / 2 + triggers * solids);
    Take();

    // A layer out of range pairs with nothing.
    gate->gameObject()->layer = 40;
    Frames(1);
    // 590 among the members and 40 with the enemy. The gate's 41 pairs are gone, the one with the
    // enemy included.
    EXPECT_EQ(physics->lastStep().overlaps, triggers * (triggers - 1) / 2 + triggers * solids + kCrowd)
        << "the members among themselves and with the enemy; the gate's pairs are gone";
}

// Counts how often its shape is worked out.
class CountedBox : public BoxCollider {
public:
    // Mutable, because the count goes up inside a const function.
    mutable int shaped = 0;
    ColliderShape WorldShape() const override {
        ++shaped;
        return BoxCollider::WorldShape();
    }
};

// Follows the count of shapings through each kind of change: the parent's place, the size and the
// centre. Too high a count means wasted work; too low a count means a step used a shape that no
// longer holds.
TEST_F(TriggerTest, AShapeIsWorkedOutAgainOnlyWhenItsPlacementOrFieldsChange) {
    GameObject* road = Object("Road", {0, 0, 0});
    GameObject* gateObject = Object("Gate", {0, 0, 10}, road);
    auto* gate = gateObject->AddComponent<CountedBox>();
    gate->isTrigger = true;
    gate->size = {2, 2, 2};
    Listen(gateObject);
    Member("Member", {0, 0, 0}, false, 0.3f);
    Frames(20);
    EXPECT_EQ(gate->shaped, 1) << "a gate standing still is shaped once";
    EXPECT_EQ(Take(), (Trail{}));

    // Only the parent is written to, yet the child's kept shape has to be seen as out of date.
    road->SetPosition({0, 0, -10});  // the track scrolls: the gate, its child, comes to the member
    Frames(1);
    EXPECT_EQ(gate->shaped, 2);
    EXPECT_EQ(Take(), (Trail{"Gate<Member:SphereCollider@21", "Member<Gate:Component@21"}))
        << "an unregistered type names itself Component";

    // The gate now spans z -4 to -2, clear of the member's 0.3. This is the third shaping.
    road->SetPosition({0, 0, -13});  // out again
    Frames(1);
    // Half of 8 is 4, so from its place at -3 the gate now covers z -7 to 1, and with it the
    // member.
    gate->size = {2, 2, 8};  // grown over the member without moving
    Frames(1);
    EXPECT_EQ(gate->shaped, 4);
    EXPECT_EQ(Take(), (Trail{"Gate<Member:SphereCollider@23", "Member<Gate:Component@23"}));
    gate->center = {0, 0, 20};  // and moved off it through its own centre
    // Two fields changed before one step make one new shaping, from 4 to 5.
    gate->size = {2, 2, 2};
    Frames(2);
    EXPECT_EQ(gate->shaped, 5);
    EXPECT_EQ(physics->lastStep().overlaps, 0u);

    // A copy sits elsewhere: it must never take the original's kept shape for its own, even when
    // the two objects' versions happen to agree.
    gate->center = {0, 0, 0};
    // Shapes the original again, so that its kept shape and the version read next belong together.
    Frames(1);
    const uint32_t shapedAt = gateObject->worldVersion();
    GameObject* copy = world.Instantiate(*gateObject, Vec3(0, 0, 0), Identity());  // over the member
    copy->name = "Copy";
    // The loop below can only bring the version up; a copy that began past it could never be made
    // to match.
    ASSERT_LE(copy->worldVersion(), shapedAt);
    // Nudges the copy by a thousandth at a time until its version equals the original's. It ends a
    // hair off the origin, still well over the member.
    for (float x = 0; copy->worldVersion() < shapedAt;)
        copy->SetPosition({x += 1e-3f, 0, 0});
    // Drops the lines heard so far, so the comparison sees the next frame alone.
    Take();
    Frames(1);
    const std::string at = "@" + std::to_string(world.time.frameCount);
    EXPECT_EQ(Take(), (Trail{"Copy<Member:SphereCollider" + at, "Member<Copy:Component" + at}))
        << "the copy meets the member; the original, 3 behind, meets nothing";
}

TEST(PhysicsInstallTest, TakesInCollidersAlreadyAwake) {
    // TestWorld and not Scene, because Scene would install physics before the objects exist.
    TestWorld stage;
    World& world = stage.world;
    std::vector<std::string> trail;
    for (const char* name : {"A", "B"}) {
        GameObject* o = world.CreateObject(name);
        o->AddComponent<SphereCollider>()->isTrigger = true;
        o->AddComponent<Hits>()->trail = &trail;
    }
    PhysicsSystem::Install(world);
    world.Step(kDt);
    // Both sit at the same place and are triggers; A was made first, so it hears first.
    EXPECT_EQ(trail, (Trail{"A<B:SphereCollider@1", "B<A:SphereCollider@1"}));
}

// The grid against every pair tested directly, in scenes of every kind of shape, moved at random
// each step (some left where they are), with cells far smaller and far larger than the shapes and
// one huge trigger; then again with the colliders spread over layers that ignore some others.
TEST(BroadPhaseTest, FindsExactlyThePairsABruteForceFinds) {
    for (const auto& [cell, layered] :
         {std::pair{0.0f, false}, {0.2f, false}, {40.0f, false}, {0.0f, true}, {0.2f, true}, {40.0f, true}}) {
        SCOPED_TRACE("cell " + std::to_string(cell) + (layered ? ", layers" : ""));
        // The same scene is played twice from one seed, and the two trails are compared at the
        // end.
        Trail runs[2];
        for (Trail& run : runs) {
            Scene s;
            s.physics->cellSize = cell;
            if (layered) {
                s.physics->SetLayersCollide(1, 1, false);
                s.physics->SetLayersCollide(2, 3, false);
            }
            // Made inside the loop, so both runs draw the same numbers.
            Random rng(11);
            std::vector<Collider*> all;
            for (int i = 0; i < 120; ++i) {
                ShapeDesc desc =
                    i % 3 == 0 ? Sphere({}, rng.Range(0.2f, 1.5f))
                    : i % 3 == 1
                        ? Box({}, {rng.Range(0.2f, 3.0f), rng.Range(0.2f, 3.0f), rng.Range(0.2f, 3.0f)})
                        : Capsule({}, rng.Range(0.1f, 0.8f), rng.Range(0.5f, 4.0f), rng.Range(0, 3));
                Collider* c = Make(s.world, desc);
                c->gameObject()->name = "c" + std::to_string(i);
                // One in four is a trigger, so pairs of two solids, which must not be reported,
                // come up often.
                c->isTrigger = i % 4 == 0;
                // Each fifth collider stays on layer 0; the others spread over layers 1 to 3,
                // where the two parted pairs of layers lie.
                if (layered) c->gameObject()->layer = i % 5 == 4 ? 0 : i % 3 + 1;
                s.Listen(c->gameObject());
                all.push_back(c);
            }
            // 30 by 30 covers the whole field the others move in, from -12 to 12, so it takes up a
            // great many cells when these are small. It is 2 high, so those well above or below it
            // are still missed.
            Collider* huge = Make(s.world, Box({}, {30, 2, 30}));
            huge->gameObject()->name = "huge";
            huge->isTrigger = true;
            s.Listen(huge->gameObject());
            all.push_back(huge);

            std::set<std::pair<Collider*, Collider*>> before;
            for (int step = 0; step < 6; ++step) {
                for (Collider* c : all) {
                    // About one in five stays where it is, so old contacts between resting
                    // colliders are tested along with new ones.
                    if (c == huge || rng.Range(0, 5) == 0) continue;
                    c->transform()->SetPosition(
                        {rng.Range(-12.0f, 12.0f), rng.Range(-3.0f, 3.0f), rng.Range(-12.0f, 12.0f)});
                    c->transform()->SetEulerAngles({rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f), 0});
                }
                // Worked out before the step. No object has a body, so the step sees the very
                // places used here.
                std::set<std::pair<Collider*, Collider*>> now;
                std::set<std::string> entered;
                for (size_t i = 0; i < all.size(); ++i) {
                    for (size_t j = i + 1; j < all.size(); ++j) {
                        if (!(all[i]->isTrigger || all[j]->isTrigger) || !Overlaps(*all[i], *all[j]))
                            continue;
                        if (!s.physics->LayersCollide(all[i]->gameObject()->layer,
                                                      all[j]->gameObject()->layer))
                            continue;
                        now.insert({all[i], all[j]});
                        // Touching already at the last step: the pair still counts as an overlap
                        // but must not be reported again.
                        if (before.count({all[i], all[j]})) continue;
                        // Both directions, whichever of the two is the trigger.
                        entered.insert(all[i]->gameObject()->name + "<" + all[j]->gameObject()->name);
                        entered.insert(all[j]->gameObject()->name + "<" + all[i]->gameObject()->name);
                    }
                }
                s.Frames(1);
                EXPECT_EQ(s.physics->lastStep().overlaps, now.size());
                std::set<std::string> reported;
                for (const std::string& line : s.trail)
                    reported.insert(line.substr(0, line.find(':')));
                EXPECT_EQ(reported, entered) << "step " << step;
                // The set above swallows repeats, so the length of the trail is compared too.
                EXPECT_EQ(s.trail.size(), entered.size()) << "each side once";
                // Whole lines in the order they came, so the comparison of the two runs covers
                // order and frame numbers.
                run.insert(run.end(), s.trail.begin(), s.trail.end());
                s.trail.clear();
                before = std::move(now);
            }
        }
        EXPECT_EQ(runs[0], runs[1]) << "the same scene gives the same calls in the same order";
        EXPECT_FALSE(runs[0].empty());
    }
}

// The kept records against the brute force when only some colliders change between steps, and in
// every way a record can go stale: moved with their parent, resized, re-centred, switched off and
// on, deactivated, turned into or out of triggers, moved to another layer, destroyed and replaced,
// and switched off and back on by a hook within one step.
TEST(BroadPhaseTest, KeepsThePairsABruteForceFindsWhateverChangesBetweenSteps) {
    Scene s;
    s.physics->SetLayersCollide(1, 1, false);
    Random rng(23);
    std::vector<GameObject*> carriers;
    for (int i = 0; i < 4; ++i)
        carriers.push_back(s.Object("carrier" + std::to_string(i), {0, 0, 0}));
    std::vector<Collider*> all;
    int made = 0;
    auto make = [&] {
        // Counts on for replacements as well, so a name is never used twice.
        const int i = made++;
        ShapeDesc desc = i % 3 == 0 ? Sphere({}, rng.Range(0.2f, 1.2f))
                         : i % 3 == 1
                             ? Box({}, {rng.Range(0.2f, 2.0f), rng.Range(0.2f, 2.0f), rng.Range(0.2f, 2.0f)})
                             : Capsule({}, rng.Range(0.1f, 0.6f), rng.Range(0.5f, 3.0f), rng.Range(0, 3));
        Collider* c = Make(s.world, desc);
        c->gameObject()->name = "c" + std::to_string(i);
        // Parented first, then placed locally, so the random offsets are counted from the carrier.
        c->gameObject()->SetParent(carriers[static_cast<size_t>(i) % carriers.size()], false);
        c->gameObject()->SetLocalPosition(
            {rng.Range(-6.0f, 6.0f), rng.Range(-2.0f, 2.0f), rng.Range(-6.0f, 6.0f)});
        c->gameObject()->layer = rng.Range(0, 3);
        // Layers come from 0 to 2, and one in three is a trigger.
        c->isTrigger = rng.Range(0, 3) == 0;
        s.Listen(c->gameObject());
        return c;
    };
    for (int i = 0; i < 200; ++i)
        all.push_back(make());
    // One gate that switches itself off when it hears a contact; it is switched back on before
    // the next step, so its cut-short pairs must report again.
    Collider* flicker = make();
    flicker->isTrigger = true;
    flicker->gameObject()->GetComponent<Hits>()->react = [](Hits& self, Collider&) {
        self.gameObject()->GetComponent<Collider>()->enabled = false;
    };
    all.push_back(flicker);

    std::set<std::pair<Collider*, Collider*>> before;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Its hook may have switched it off during the last step.
        flicker->enabled = true;
        // Now and then everything moves at once: the table of the colliders that are no triggers
        // is dropped then, and must be filed afresh when a trigger next moves.
        if (step % 10 == 5) {
            for (GameObject* carrier : carriers)
                carrier->SetPosition(carrier->position() + Vec3(0, 0, rng.Range(-1.0f, 1.0f)));
        }
        // In about one step out of ten this is 0, and all six changes are then moves of a whole
        // carrier.
        const int change = rng.Range(0, 10);
        for (int k = 0; k < 6; ++k) {
            Collider* c = all[static_cast<size_t>(rng.Range(0, static_cast<int>(all.size())))];
            GameObject* o = c->gameObject();
            // The inner draw gives 0 to 8. Both 8 and the forced 9 land in the default case.
            switch (change == 0 ? 9 : rng.Range(0, 9)) {
                case 0:
                    o->SetLocalPosition(o->localPosition() +
                                        Vec3(rng.Range(-1.0f, 1.0f), 0, rng.Range(-1.0f, 1.0f)));
                    break;
                case 1:
                    c->center = {rng.Range(-0.5f, 0.5f), 0, 0};
                    break;
                case 2:
                    // The casts pick out the real type. Boxes and spheres change size, while a
                    // capsule turns its long axis instead.
                    if (auto* box = dynamic_cast<BoxCollider*>(c)) box->size *= rng.Range(0.7f, 1.4f);
                    if (auto* sphere = dynamic_cast<SphereCollider*>(c))
                        sphere->radius *= rng.Range(0.7f, 1.4f);
                    if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) cap->direction = rng.Range(0, 3);
                    break;
                case 3:
                    // The gate that switches itself off is left out here, and in the trigger and
                    // destroy cases. The check at the end of the step relies on it being there,
                    // enabled and a trigger.
                    if (c != flicker) c->enabled = !c->enabled;
                    break;
                case 4:
                    // This one may hit that gate as well, which is why its check asks whether it
                    // is active.
                    o->SetActive(!o->activeSelf());
                    break;
                case 5:
                    if (c != flicker) c->isTrigger = !c->isTrigger;
                    break;
                case 6:
                    o->layer = rng.Range(0, 3);
                    break;
                case 7:
                    if (c != flicker) {
                        s.world.Destroy(o);
                        // The replacement takes the old one's slot at once, so the direct search
                        // never sees the destroyed collider, while the step must cope with it. c
                        // is a copy of the pointer, so overwriting the slot does not disturb the
                        // search for it.
                        std::replace(all.begin(), all.end(), c, make());
                    }
                    break;
                default: {  // a whole carrier moves: everything on it is stale at once
                    GameObject* carrier = carriers[static_cast<size_t>(rng.Range(0, 4))];
                    carrier->SetPosition(carrier->position() + Vec3(rng.Range(-2.0f, 2.0f), 0, 0));
                    break;
                }
            }
        }
        std::set<std::pair<Collider*, Collider*>> now;
        std::set<std::string> entered;
        // The conditions a collider must meet to take part. They are spelled out here because
        // Overlaps compares shapes only.
        auto live = [](const Collider* c) {
            return c->enabled && c->gameObject()->activeInHierarchy() && !c->gameObject()->destroying();
        };
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j = i + 1; j < all.size(); ++j) {
                const Collider* a = all[i];
                const Collider* b = all[j];
                if (!live(a) || !live(b) || !(a->isTrigger || b->isTrigger) || !Overlaps(*a, *b)) continue;
                if (!s.physics->LayersCollide(a->gameObject()->layer, b->gameObject()->layer)) continue;
                now.insert({all[i], all[j]});
                if (before.count({all[i], all[j]})) continue;
                entered.insert(a->gameObject()->name + "<" + b->gameObject()->name);
                entered.insert(b->gameObject()->name + "<" + a->gameObject()->name);
            }
        }
        s.Frames(1);
        std::set<std::string> reported;
        for (const std::string& line : s.trail)
            reported.insert(line.substr(0, line.find(':')));
        s.trail.clear();
        // The flickering gate hears its first contact only; the rest of its pairs were cut short.
        std::set<std::string> expected;
        // What the next step will treat as already touching. The gate's pairs are kept out, since
        // a call cut short does not count as inside.
        std::set<std::pair<Collider*, Collider*>> kept;
        const std::string f = flicker->gameObject()->name;
        bool flickerHeard = false;
        for (const auto& [a, b] : now) {
            const bool withFlicker = a == flicker || b == flicker;
            if (!withFlicker) kept.insert({a, b});
        }
        for (const std::string& e : entered) {
            // The "<" in the pattern marks the end of the name, so "c200" is not found inside a
            // longer one.
            const bool withFlicker = e.starts_with(f + "<") || e.ends_with("<" + f);
            if (!withFlicker) expected.insert(e);
        }
        std::set<std::string> reportedOthers;
        for (const std::string& r : reported) {
            const bool withFlicker = r.starts_with(f + "<") || r.ends_with("<" + f);
            if (withFlicker) {
                // For this gate it is enough that something was heard; which contact comes first
                // is not checked.
                flickerHeard = true;
            } else {
                reportedOthers.insert(r);
            }
        }
        // Everything without the gate must match exactly, so its switching off in the middle of a
        // step may not disturb other pairs.
        EXPECT_EQ(reportedOthers, expected);
        // Its pairs: cut short, so never "inside"; each step it meets something it hears again.
        const bool flickerTouches = std::any_of(
            now.begin(), now.end(), [&](const auto& p) { return p.first == flicker || p.second == flicker; });
        EXPECT_EQ(flickerHeard, flickerTouches && flicker->gameObject()->activeInHierarchy());
        before = std::move(kept);
    }
}

// The table of the colliders that are no triggers is dropped when many of them move at once. One
// switched off in that very step, and back on after the table was filed afresh, must be filed
// anew, not on top of entries the dropped table had: a trigger then still meets every one of them.
TEST_F(TriggerTest, ASolidSwitchedOffWhileItsTableWasDroppedIsFiledAfreshWhenBack) {
    GameObject* crowd = Object("Crowd", {0, 0, 0});
    std::vector<SphereCollider*> solids;
    // Ten by ten, 1 apart with radius 0.3. All are solid and none touch, so nothing but the gate
    // can make a pair.
    for (int i = 0; i < 100; ++i) {
        SphereCollider* m = Member("S" + std::to_string(i),
                                   {static_cast<float>(i % 10), 0, static_cast<float>(i / 10)}, false, 0.3f);
        m->transform()->SetParent(crowd);
        solids.push_back(m);
    }
    // Spans z -65 to -35, far from the crowd.
    BoxCollider* gate = Gate("Gate", {0, 0, -50}, {30, 2, 30});
    Frames(1);
    crowd->SetPosition({0, 0, 1.3f});  // every solid moves to other cells: the table goes
    solids.back()->enabled = false;    // the last one, after the drop, in the same step
    Frames(1);
    // Spans z -55 to -25 now, still clear of the crowd: the move is there to have the solids
    // filed, not to touch them.
    gate->transform()->SetPosition({0, 0, -40});  // a trigger moves: the table is filed afresh
    Frames(1);
    solids.back()->enabled = true;
    Frames(1);
    solids.back()->transform()->SetPosition({0, 0, 30});  // refiled: its old entries must be its own
    Frames(1);
    Take();
    // Covers z -9.2 to 20.8. The crowd lies between 1.3 and 10.3 and is all inside; the solid sent
    // to z 30 is out.
    gate->transform()->SetPosition({4.5f, 0, 5.8f});  // over the rest of the crowd
    Frames(1);
    EXPECT_EQ(physics->lastStep().overlaps, 99u) << "the gate meets every solid but the one moved off";
}

// ---- rigid bodies ---------------------------------------------------------------------------------

class RigidbodyTest : public ::testing::Test, public Scene {
protected:
    Rigidbody* Body(Vec3 position = {0, 0, 0}) { return Object("Body", position)->AddComponent<Rigidbody>(); }
};

// A force of 12 over 1/60 s gives mass 1 a speed of 0.2, and mass 2 a speed of 0.1. The new speed
// then moves the lighter body by 0.2 / 60 in the same step.
TEST_F(RigidbodyTest, ForceActsOverOneStepDividedByTheMass) {
    Rigidbody* light = Body();
    Rigidbody* heavy = Body();
    heavy->mass = 2;
    for (Rigidbody* b : {light, heavy}) {
        b->useGravity = false;
        b->AddForce({0, 0, 12});
    }
    Frames(1);
    EXPECT_NEAR(light->velocity.z, 12 * kDt, 1e-6f);
    EXPECT_NEAR(heavy->velocity.z, light->velocity.z / 2, 1e-6f);
    EXPECT_NEAR(light->position().z, 12 * kDt * kDt, 1e-7f) << "semi-implicit: moves with the new velocity";
    Frames(1);
    EXPECT_NEAR(light->velocity.z, 12 * kDt, 1e-6f) << "the force was used up";
}

TEST_F(RigidbodyTest, DeathCubePushAddsToGravity) {
    Rigidbody* b = Body();
    b->isKinematic = true;
    // A step as a kinematic body comes first, so the push acts on one that has just been let go.
    Frames(1);
    b->mass = 10;
    b->isKinematic = false;
    b->AddForce({0, -60, 0});
    Frames(1);
    // The push is -60 / 10 = -6, added to gravity's -9.81. Over 1/60 s this gives about -0.26;
    // gravity is not divided by the mass.
    EXPECT_NEAR(b->velocity.y, (-6.0f - 9.81f) * kDt, 1e-5f);
}

// A kinematic body left still for a while is out of the integrator's walk; switching it off by a
// plain write, with no force, must still bring it back under gravity at the next step.
TEST_F(RigidbodyTest, LongKinematicBodyFallsOnceSwitchedOff) {
    Rigidbody* b = Body({0, 10, 0});
    b->isKinematic = true;
    Frames(20);
    EXPECT_EQ(b->position(), Vec3(0, 10, 0));
    // A bare field write: no method is called that could tell the physics about it.
    b->isKinematic = false;
    Frames(1);
    EXPECT_NEAR(b->velocity.y, -9.81f * kDt, 1e-5f);
    EXPECT_LT(b->position().y, 10.0f);
}

// Moving by the new speed each step overshoots a little: the 60 steps add up to about 4.99 where
// the formula gives 4.905. The gap is half a frame at the final speed, within the one frame
// allowed.
TEST_F(RigidbodyTest, FallsHalfGTSquaredInOneSecondWithinAFramesError) {
    Rigidbody* b = Body({0, 100, 0});
    Frames(60);
    const float fallen = 100 - b->position().y;
    EXPECT_NEAR(fallen, 0.5f * 9.81f, 9.81f * kDt);
    EXPECT_NEAR(b->velocity.y, -9.81f, 1e-3f);
}

TEST_F(RigidbodyTest, BodiesThatStayPut) {
    struct Case {
        const char* name;
        std::function<void(Rigidbody&)> setUp;
    };
    const Case cases[] = {
        {"kinematic", [](Rigidbody& b) { b.isKinematic = true; }},
        {"disabled", [](Rigidbody& b) { b.enabled = false; }},
        {"inactive object", [](Rigidbody& b) { b.gameObject()->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        auto* b = s.Object("Body", {1, 2, 3})->AddComponent<Rigidbody>();
        // Switched off before the speed and the force are given, so neither may ever act.
        c.setUp(*b);
        b->velocity = {1, 0, 0};
        b->AddForce({5, 5, 5});
        s.Frames(30);
        EXPECT_EQ(b->transform()->position(), Vec3(1, 2, 3));
        // Not even gravity may change the speed of a body that stays put.
        EXPECT_EQ(b->velocity, Vec3(1, 0, 0));
    }
}

TEST_F(RigidbodyTest, KinematicBodyDropsForcesAndMovesOnlyWhereItIsPut) {
    Rigidbody* b = Body();
    b->isKinematic = true;
    b->velocity = {0, 0, 4};
    b->AddForce({100, 0, 0});
    Frames(10);
    EXPECT_EQ(b->position(), Vec3(0, 0, 0)) << "a kinematic body does not move by its velocity";
    // The new place is read back with no frame in between, so the move takes effect at once.
    b->MovePosition({0, 7, 0});
    EXPECT_EQ(b->position(), Vec3(0, 7, 0));
    b->isKinematic = false;
    // Gravity and speed are cleared, so a force of 100 kept from before would be the only thing
    // left to show, as a speed of about 1.67.
    b->useGravity = false;
    b->velocity = {0, 0, 0};
    Frames(1);
    EXPECT_EQ(b->velocity, Vec3(0, 0, 0)) << "the force added while kinematic is gone";
}

}  // namespace
}  // namespace mobrix
