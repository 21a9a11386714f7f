// CourseView: what a player sees of a level at one moment, read from the world without changing
// it: the squad (where it stands, its members, the number on its label) and, on the track, the
// gates with the numbers their labels show, the traps, the enemy and joiner groups with their
// counters, the checkpoints, the pads, the finish line and the boss with its counter. The
// autopilot decides from it and the level map draws it.
//
//     const CourseView view = ReadCourse(world);
//     if (!view.present) return;                       // not a level (a menu, a stand-in scene)
//     for (const GateView& g : view.gates) use(g.x0, g.x1, g.label.kind, g.label.number, g.z0);
//     const float squadZ = view.squad.z;               // course z of the squad's centre
//
// Positions are in the course's frame: the world position minus the track's (the squad
// controller's `road`). The track only slides toward the squad, so an object standing on it keeps
// its course position while the level plays, and the squad's course z grows as it runs; x is
// across the track, as in the world. Extents come from the objects' colliders, which the
// content shapes to what it draws.
//
// A trap is an object with a collider and a component that kills a member who touches it: the
// killing rows of the trap table, and the death cube. Switches and the rock recycler are not
// traps. Labels are read as text: an add gate shows "+8", a multiply gate "×3" (older
// content "X3"), a subtract gate "-6" (ParseGateLabel).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Collider.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace mobrix {

enum class GateKind : uint8_t { None, Add, Multiply, Subtract };

struct GateLabel {
    GateKind kind = GateKind::None;
    int number = 0;
    friend bool operator==(const GateLabel&, const GateLabel&) = default;
};

// "12" or "+12" add, "X3" multiply, "-6" subtract; anything else (the "+" a gate shows before
// its first frame) is a gate without a number.
GateLabel ParseGateLabel(std::string_view text);
// The squad size after passing through a gate with this label.
int AfterGate(const GateLabel& gate, int members);

struct SquadView {
    float x = 0;    // the squad object's world x (the course's x)
    float z = 0;    // course z of the squad object
    int count = 0;  // the number its label shows (the members, when the label says nothing)
    // Each member's place relative to the squad object: x across, y along the track.
    std::vector<Vec2> members;
    float memberRadius = 0.1f;            // of a member's collider, across
    float memberLow = 0, memberHigh = 1;  // world heights a member's collider covers
    // The squad object's own trigger (enemy groups, joiners), relative to its centre.
    float halfWidth = 0.5f, halfDepth = 0.2f;
    bool running = false;   // the track scrolls under it
    bool clashing = false;  // fighting an enemy group: no steering
    float followRate = 10;  // how fast it follows the finger (per second)
};

struct GateView {
    float x0 = 0, x1 = 0;  // across the track
    float z0 = 0, z1 = 0;  // along it
    GateLabel label;
    Handle object;
};

// An enemy group or a joiner group: its trigger and the number its counter shows.
struct GroupView {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    int count = 0;
    Handle object;
};

struct TrapView {
    Ref<Collider> collider;
    std::string kind;  // the component that makes it a trap
    Bounds bounds;     // in the course's frame, where it is now
};

// A checkpoint, the finish line or a pad: a band across the track.
struct BandView {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    std::string tag;
    std::string label;  // what it shows, if anything ("9+")
};

struct BossView {
    float x = 0, z = 0;
    int count = 0;
};

struct CourseView {
    bool present = false;  // a level: a squad on a track
    Vec3 origin{0, 0, 0};  // the track's world position: course = world - origin
    SquadView squad;
    std::vector<GateView> gates;
    std::vector<GroupView> enemies;
    std::vector<GroupView> joiners;
    std::vector<TrapView> traps;
    std::vector<BandView> bands;  // checkpoints ("less5"), the finish ("Finish"), pads
    std::optional<BossView> boss;
};

// What the world shows now.
CourseView ReadCourse(const World& world);
// Reads the squad and the track's position anew into a view read before. What stands on the
// track keeps its course position, so between full looks this is all a few frames need. False
// (and the view marked not present) when the level has gone.
bool RefreshSquad(const World& world, CourseView& view);

// A collider's shape in the course's frame (the world shape moved by -origin).
ColliderShape CourseShape(const Collider& collider, Vec3 origin);

// The shape seen from above: its outline across (x) and along (z, as the point's y) the track,
// a convex polygon counter-clockwise (a sphere's and a capsule's round ends as 16 corners).
std::vector<Vec2> FromAbove(const ColliderShape& shape);

// Whether a component of this type makes its object a trap.
bool IsKillingTrap(std::string_view componentType);

}  // namespace mobrix
