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
// Broad phase: a uniform grid hashed into buckets. Triggers are filed in the cells their world
// bounds cover, under their layer; every live collider looks up its own cells under the layers it
// pairs with, so a step costs about O(colliders + triggers + candidate pairs), never
// colliders x triggers. The cell edge is
// `cellSize`, or, when that is 0, the larger of the mean bounds extent of the triggers and of all
// colliders. A shape covering more than 64 cells (a huge finish zone) is checked directly instead.
// All working storage is kept between steps: a steady scene allocates nothing per step. Shapes
// are kept by the colliders (Collider::CurrentShape): one that did not move is not shaped again.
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
    float cellSize = 0;  // broad-phase grid cell edge; 0: chosen each step from the shapes

    // Adds the system to the world with its step in Stage::BeforeUpdate, and takes in the colliders and
    // bodies already awake.
    static PhysicsSystem& Install(World& world);

    // Called by Collider::Awake and Rigidbody::Awake; each component registers once.
    void Register(Collider& collider);
    void Register(Rigidbody& body);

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
        size_t candidates = 0;  // pairs whose cells met: the narrow phase's work
        size_t overlaps = 0;    // pairs in the set
        size_t entered = 0;     // new pairs
    };
    const StepStats& lastStep() const { return stats_; }
    size_t registeredColliders() const { return colliders_.size(); }

private:
    struct Entry {
        Ref<Collider> collider;
        uint32_t id = 0;  // registration order; never reused, unlike handle slots
    };
    struct Live {
        const GameObject* object = nullptr;  // compared only, before any hook runs
        Ref<Collider> ref;
        uint32_t id = 0;
        bool trigger = false;
        uint8_t layer = 0;
        ColliderShape shape;
    };
    struct NewPair {
        uint32_t first = 0;  // indices into live_, the side that hears first
        uint32_t second = 0;
        uint64_t key = 0;
    };
    struct CellRange {
        int lo[3] = {0, 0, 0};
        int hi[3] = {0, 0, 0};
        bool oversize = false;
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
    void CollectLive();
    CellRange RangeOf(const Bounds& b) const;
    size_t Bucket(int x, int y, int z, uint32_t layer) const;
    void BuildGrid();
    void FindPairs();
    void Consider(uint32_t q, uint32_t t);
    void Report();
    // Calls OnTriggerEnter(other) on the components of `to`'s object; false when a side stopped
    // being live, which ends the pair's calls.
    bool Deliver(const Ref<Collider>& to, const Ref<Collider>& other);

    uint32_t layerMask_[kColliderLayers];  // bit b of entry a: layers a and b pair
    std::vector<Entry> colliders_;
    std::vector<Ref<Rigidbody>> bodies_;
    uint32_t nextId_ = 1;

    // Working storage, kept between steps.
    std::vector<Live> live_;
    std::vector<uint32_t> triggers_;                    // indices into live_
    uint32_t triggerLayers_ = 0;                        // the layers this step's triggers are on
    std::vector<uint32_t> oversize_;                    // triggers checked against every collider
    std::vector<CellRange> ranges_;                     // per live index: the cells its bounds cover
    std::vector<std::pair<uint32_t, uint32_t>> filed_;  // (bucket, trigger) before sorting
    std::vector<uint32_t> bucketStart_;
    std::vector<uint32_t> bucketFill_;
    std::vector<uint32_t> bucketItems_;
    std::vector<uint64_t> seen_;  // per live index: the query that last met it
    uint64_t query_ = 0;
    float inverseCell_ = 1;
    size_t bucketMask_ = 0;
    PairSet previous_;
    PairSet current_;
    std::vector<NewPair> newPairs_;
    StepStats stats_;
};

}  // namespace mobrix
