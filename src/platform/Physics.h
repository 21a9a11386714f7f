// Physics: the PhysicsSystem, which moves rigid bodies and reports trigger contacts once per frame,
// and the shape overlap tests it uses.
//
//     PhysicsSystem::Install(world);            // before the scene is built (InstallEngineSystems)
//     class Gate : public Component {
//         void OnTriggerEnter(Collider& other) override {
//             if (other.CompareTag("blue")) Fire();       // once per entry, not every frame inside
//         }
//     };
//     Overlaps(*memberCollider, *gateCollider);  // the narrow-phase test on two colliders, now
//
// The step (Stage::BeforeUpdate, ahead of the UI's taps: after Start, before Update):
//   1. every enabled, active, non-kinematic Rigidbody integrates (Rigidbody.h);
//   2. the live colliders are the enabled colliders on active, non-template objects that are not
//      being destroyed; each pair of live colliders on different objects (a parent and its child
//      are two), at least one of them a trigger, whose objects' layers collide in the layer matrix
//      (below) and whose shapes overlap (touching counts) is in this step's pair set; no Rigidbody
//      is needed on either side;
//   3. a pair that was not in the previous step's set has entered. New pairs are all found first,
//      then reported in a fixed order, by registration order (the order the colliders woke): pairs
//      sorted by their earlier-registered collider, then by the later one. For each pair, the trigger's
//      object hears first (two triggers: the earlier registered one): OnTriggerEnter(other collider) on each
//      of its enabled, started components in component order, then the same on the other object with the
//      trigger collider.
//   4. Hooks may destroy objects, deactivate them or disable colliders. Before every single call
//      both colliders are checked again: a call goes out only while both are still live (enabled,
//      active, not being destroyed). A pair cut short that way leaves the set, so it reports
//      again if the colliders are live and still overlapping at a later step.
// A pair that stops overlapping, or whose collider stops being live, is forgotten, so leaving and
// coming back reports again. A collider woken by a hook joins at the next step.
//
// Layers: each object has a collision layer (GameObject::layer, 0 to 31). The layer matrix says
// which layers pair; it starts with every layer pairing with every other and with itself, and
// SetLayersCollide changes one entry (both ways: the matrix is symmetric). Colliders of layers that
// do not pair are never even candidates: a crowd on a layer that ignores itself costs no more than
// a crowd of solid colliders.
//
// The work of a step follows what changed, not what exists. Every registered collider keeps a
// record in the system: its shape, where it is filed, whether it was live. A step looks only at
// the colliders that may have changed: those registered or gone since the last step, those whose
// pairs were cut short, and those whose objects noted a move (a world transform changed, its own
// or an ancestor's), a switch on or off in the hierarchy or the start of their destruction
// (GameObject::NoteColliders); after any edit of a collider's own fields or an object's layer
// (counted, ColliderEdits.h), or a change of the layer matrix, it looks at every one, and when
// half of them were marked (a crowd moved) it walks them all in order, which costs less. A
// collider looked at that did not change after all (is it still live, did its world transform,
// its layer, its trigger flag or its shape's fields change, bit for bit?) keeps its shape, its
// cells and its pairs with others that did not change. Only the changed ones are shaped again,
// refiled and looked up against the rest, so a squad standing still while the track scrolls past
// costs the step about the track's triggers, not the squad: the squad's members are not even read.
//
// Broad phase: a uniform grid hashed into buckets, kept from step to step. Every live trigger is
// filed in the cells its world bounds cover, under its layer; a changed collider looks up its own
// cells under the layers it pairs with. The colliders that are no triggers have a table of their
// own, which only a changed trigger looks up: kept up to date while few of them move, dropped on
// a step where many did (a crowd of bodies) and filed afresh when a trigger next needs it. The
// cell edge is `cellSize`, or, when that is 0, the largest of the mean bounds extents of all
// colliders, of the triggers and of each layer's colliders (shapes 16 times the overall mean left
// out), chosen when the grid is built and again whenever the number of live colliders has doubled
// or halved since. A shape covering more than 64 cells (a huge finish zone) is checked directly
// instead. Working storage is kept between steps: a steady scene allocates nothing per step.
//
// Narrow phase, exact up to float rounding: sphere-sphere, sphere-box (oriented), box-box
// (separating axes), and capsules as spheres swept along a segment: capsule-sphere and
// capsule-capsule by closest points between segments, capsule-box by the exact minimum distance
// from the segment to the box. Approximate only in two small ways: box-box adds a 1e-6 slack to
// each projection (near-parallel edges would otherwise give false gaps), so boxes a hair apart
// may count as touching; and shapes ignore the shear of a rotated, non-uniformly scaled parent
// (Collider.h). Overlap is sampled once per frame: a body fast enough to cross a thin trigger
// within one step is not seen (no sweep). There is no collision response between solid colliders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Collider.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace mobrix {

class Rigidbody;

// True when the two world shapes overlap or touch.
bool ShapesOverlap(const ColliderShape& a, const ColliderShape& b);
// The two colliders' shapes where their objects are now (no check of enabled or active).
bool Overlaps(const Collider& a, const Collider& b);

class PhysicsSystem : public System {
public:
    PhysicsSystem();

    Vec3 gravity{0, -9.81f, 0};
    float cellSize = 0;  // broad-phase grid cell edge; 0: chosen from the shapes (see above)

    // Adds the system to the world with its step in Stage::BeforeUpdate, and takes in the colliders and
    // bodies already awake.
    static PhysicsSystem& Install(World& world);

    // Called by Collider::Awake and Rigidbody::Awake; each component registers once.
    void Register(Collider& collider);
    void Register(Rigidbody& body);
    // Called by a registered collider as it goes.
    void Forget(uint32_t slot);

    // The step (see the top of this file).
    void Step(World& world);

    // The layer matrix (see the top of this file). Layers outside 0 .. kColliderLayers - 1 are
    // ignored by SetLayersCollide and pair with nothing.
    void SetLayersCollide(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;

    // What the last step saw.
    struct StepStats {
        size_t liveColliders = 0;
        size_t triggers = 0;
        size_t changed = 0;     // colliders shaped or looked up again: moved, or changed otherwise
        size_t candidates = 0;  // pairs met through the grid with a changed side: the narrow phase's work
        size_t overlaps = 0;    // pairs in the set
        size_t entered = 0;     // new pairs
    };
    const StepStats& lastStep() const { return stats_; }
    size_t registeredColliders() const { return registered_; }

private:
    static constexpr uint32_t kNone = ~0u;

    struct CellRange {
        int lo[3] = {0, 0, 0};
        int hi[3] = {0, 0, 0};
        bool oversize = false;
        friend bool operator==(const CellRange&, const CellRange&) = default;
    };
    // What a step reads of every registered collider, kept small and side by side (a cache line).
    struct Watch {
        Collider* collider = nullptr;        // null: a free slot, or its collider is gone
        const GameObject* object = nullptr;  // compared only, before any hook runs
        uint32_t changedAt = 0;              // the step that last found it changed or gone
        uint32_t version = 0;                // the object's worldVersion when shaped
        uint32_t id = 0;                     // registration order; never reused, unlike slots
        Vec3 center{0, 0, 0};                // the shape's inputs when shaped
        Vec4 fields{0, 0, 0, 0};
        uint8_t layer = 0;
        bool live = false;  // live at the last step, and filed
        bool trigger = false;
        bool requery = false;  // a pair of it was cut short: look again, changed or not
        bool marked = false;   // taken into this step's look already
    };
    // The rest of a collider's record.
    struct Record {
        Ref<Collider> ref;
        Ref<GameObject> object;
        uint32_t nextOnObject = kNone;  // the next collider registered on the same object
        ColliderShape shape;
        CellRange range;
        uint32_t firstEntry = kNone;  // its grid entries, chained through GridEntry::nextOfProxy
    };
    struct GridEntry {
        uint32_t proxy = 0;  // the collider's slot
        uint32_t bucket = 0;
        uint32_t prev = kNone;  // within the bucket
        uint32_t next = kNone;
        uint32_t nextOfProxy = kNone;
    };
    struct Pair {
        uint32_t first = 0;  // proxy slots, the side that hears first
        uint32_t second = 0;
        uint64_t key = 0;
    };

    // A set of pair keys: open addressing with linear probing; 0 is the empty slot.
    class PairSet {
    public:
        void Clear();
        bool Contains(uint64_t key) const;
        void Insert(uint64_t key);
        void Erase(uint64_t key);
        size_t size() const { return size_; }
        void swap(PairSet& other) noexcept;

    private:
        size_t Home(uint64_t key) const;
        void Grow();
        std::vector<uint64_t> slots_;
        size_t size_ = 0;
    };

    void Integrate(float dt);
    // Looks at the registered colliders that may have changed (all of them after an edit of a
    // collider's fields); reshapes, refiles and lists the changed ones.
    void Refresh(World& world);
    void Look(uint32_t slot, bool all, bool rebuild, size_t& solidsRefiled);
    void CountOut(const Watch& w);
    // Takes a gone collider's slot off its object's chain.
    void Unchain(uint32_t slot);
    CellRange RangeOf(const Bounds& b) const;
    // Colliders are filed by cell and layer, triggers in a table of their own: the other
    // colliders look up only that one, which stays small while crowds of solids fill the other.
    size_t Bucket(int x, int y, int z, uint32_t layer, bool trigger) const;
    void RebuildGrid();
    // Counts a live collider in and files it (the other colliders only while their table is kept);
    // Unfile takes it out again.
    void File(uint32_t slot);
    void FileCells(uint32_t slot);
    void Unfile(uint32_t slot);
    void FileSolids();
    void CarryPairs();
    void FindPairs();
    void Consider(uint32_t q, uint32_t t);
    void Report();
    // Calls OnTriggerEnter(other) on the components of `to`'s object; false when a side stopped
    // being live, which ends the pair's calls.
    bool Deliver(const Ref<Collider>& to, const Ref<Collider>& other);

    uint32_t layerMask_[kColliderLayers];  // bit b of entry a: layers a and b pair
    std::vector<Ref<Rigidbody>> bodies_;   // every registered body, in registration order
    // The bodies the integrator walks, in the same order: all but kinematic bodies with no force
    // pending. A parked body comes back only when some body's kinematic switch changed (a
    // kinematic body drops forces, so nothing else can give it work).
    std::vector<Ref<Rigidbody>> moving_;
    uint32_t kinematicChangesSeen_ = 0;
    size_t registeredSinceSort_ = 0;
    std::vector<Watch> watch_;  // per slot
    std::vector<Record> records_;
    std::vector<uint32_t> freeSlots_;
    size_t registered_ = 0;
    uint32_t nextId_ = 1;
    uint32_t step_ = 0;
    bool recheckAll_ = false;  // the layer matrix changed: every live collider is looked up again

    // The grid, kept between steps.
    float gridCell_ = 0;        // the edge the grid was built with; 0: not built
    float gridCellSize_ = -1;   // `cellSize` when it was built
    size_t gridLiveCount_ = 0;  // live colliders when the edge was chosen
    size_t liveCount_ = 0;      // live colliders at the last step
    size_t triggerCount_ = 0;   // live triggers among them
    uint32_t editsSeen_ = 0;    // ColliderEdits::count() at the last step
    float inverseCell_ = 1;
    size_t bucketMask_[2] = {0, 0};  // [0]: the other colliders; [1]: the triggers
    std::vector<uint32_t> bucketHeads_[2];
    std::vector<GridEntry> entries_[2];
    std::vector<uint32_t> freeEntries_[2];
    size_t solidCount_ = 0;                      // live colliders that are no triggers
    bool solidsFiled_ = false;                   // their table is up to date
    std::vector<uint32_t> oversize_;             // live proxies too big for the grid
    uint32_t layerCount_[kColliderLayers] = {};  // live proxies per layer
    uint32_t liveLayers_ = 0;

    // Slots to look at in the next step besides those the objects mark (World::colliderMarks):
    // registered, gone or cut short.
    std::vector<uint32_t> marks_;

    // Working storage, kept between steps.
    std::vector<uint32_t> looking_;  // the slots looked at this step
    std::vector<uint32_t> changed_;  // live proxies to look up this step
    std::vector<uint64_t> seen_;     // per slot: the query that last met it
    uint64_t query_ = 0;
    PairSet previous_;
    PairSet current_;
    std::vector<Pair> previousPairs_;
    std::vector<Pair> currentPairs_;
    std::vector<Pair> newPairs_;
    StepStats stats_;
};

}  // namespace mobrix
