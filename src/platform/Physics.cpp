#include "platform/Physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "platform/GameObject.h"
#include "platform/Rigidbody.h"

namespace mobrix {

// ---- narrow phase -------------------------------------------------------------------------------

namespace {

using Kind = ColliderShape::Kind;

float Dot(Vec3 a, Vec3 b) {
    return glm::dot(a, b);
}
float Length2(Vec3 v) {
    return glm::dot(v, v);
}

// A world point in the box's frame (centre at the origin, axes as X, Y, Z).
Vec3 ToBox(const ColliderShape& box, Vec3 p) {
    const Vec3 d = p - box.center;
    return {Dot(d, box.axes[0]), Dot(d, box.axes[1]), Dot(d, box.axes[2])};
}

// Squared distance from a point in the box's frame to the box.
float BoxDistance2(const ColliderShape& box, Vec3 local) {
    const Vec3 outside = glm::max(glm::abs(local) - box.halfSize, Vec3(0));
    return Length2(outside);
}

// Squared distance from p to the segment ab.
float PointSegmentDistance2(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = Length2(ab);
    const float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return Length2(p - (a + ab * t));
}

// Squared distance between the segments p1q1 and p2q2 (closest points by clamped parameters).
float SegmentSegmentDistance2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    constexpr float kTiny = 1e-12f;
    const Vec3 d1 = q1 - p1;
    const Vec3 d2 = q2 - p2;
    const Vec3 r = p1 - p2;
    const float a = Length2(d1);
    const float e = Length2(d2);
    const float f = Dot(d2, r);
    float s = 0;
    float t = 0;
    if (a <= kTiny && e <= kTiny) return Length2(r);
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments: any s works; 0 then gets corrected through t.
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return Length2((p1 + d1 * s) - (p2 + d2 * t));
}

// Squared distance from the segment ab to the box. Along the segment the distance squared is a
// sum of per-axis terms, each zero inside the slab and quadratic outside it; between the points
// where the segment crosses a slab face the sum is one quadratic, minimised exactly.
float SegmentBoxDistance2(Vec3 a, Vec3 b, const ColliderShape& box) {
    const Vec3 A = ToBox(box, a);
    const Vec3 D = ToBox(box, b) - A;
    const Vec3 h = box.halfSize;
    float ts[8];
    int n = 0;
    ts[n++] = 0;
    ts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(D[i]) < 1e-12f) continue;
        for (const float face : {-h[i], h[i]}) {
            const float t = (face - A[i]) / D[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    std::sort(ts, ts + n);
    float best = std::numeric_limits<float>::max();
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = ts[k];
        const float t1 = ts[k + 1];
        const float mid = 0.5f * (t0 + t1);
        float num = 0;
        float den = 0;
        for (int i = 0; i < 3; ++i) {
            const float x = A[i] + mid * D[i];
            if (x >= -h[i] && x <= h[i]) continue;
            const float face = x < -h[i] ? -h[i] : h[i];
            num += (A[i] - face) * D[i];
            den += D[i] * D[i];
        }
        const float t = den > 0 ? std::clamp(-num / den, t0, t1) : t0;
        best = std::min(best, BoxDistance2(box, A + D * t));
        if (best <= 0) break;
    }
    return best;
}

bool SphereSphere(const ColliderShape& a, const ColliderShape& b) {
    const float r = a.radius + b.radius;
    return Length2(a.center - b.center) <= r * r;
}

bool SphereBox(const ColliderShape& s, const ColliderShape& box) {
    return BoxDistance2(box, ToBox(box, s.center)) <= s.radius * s.radius;
}

// Separating axes: the 3 face normals of each box and the 9 edge cross products.
bool BoxBox(const ColliderShape& a, const ColliderShape& b) {
    // Absorbs rounding when two edges are near parallel and their cross product near zero.
    constexpr float kEps = 1e-6f;
    float R[3][3];
    float AbsR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(a.axes[i], b.axes[j]);
            AbsR[i][j] = std::abs(R[i][j]) + kEps;
        }
    }
    const Vec3 t = ToBox(a, b.center);
    const Vec3& ea = a.halfSize;
    const Vec3& eb = b.halfSize;
    for (int i = 0; i < 3; ++i) {
        const float rb = eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2];
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j];
        const float proj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::abs(proj) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // Axis a_i x b_j.
            const float ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            const float rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            const float proj = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::abs(proj) > ra + rb) return false;
        }
    }
    return true;
}

bool CapsuleSphere(const ColliderShape& c, const ColliderShape& s) {
    const float r = c.radius + s.radius;
    return PointSegmentDistance2(s.center, c.segmentA, c.segmentB) <= r * r;
}

bool CapsuleCapsule(const ColliderShape& a, const ColliderShape& b) {
    const float r = a.radius + b.radius;
    return SegmentSegmentDistance2(a.segmentA, a.segmentB, b.segmentA, b.segmentB) <= r * r;
}

bool CapsuleBox(const ColliderShape& c, const ColliderShape& box) {
    return SegmentBoxDistance2(c.segmentA, c.segmentB, box) <= c.radius * c.radius;
}

}  // namespace

bool ShapesOverlap(const ColliderShape& a, const ColliderShape& b) {
    if (!a.bounds.Intersects(b.bounds)) return false;
    switch (a.kind) {
        case Kind::Sphere:
            switch (b.kind) {
                case Kind::Sphere:
                    return SphereSphere(a, b);
                case Kind::Box:
                    return SphereBox(a, b);
                case Kind::Capsule:
                    return CapsuleSphere(b, a);
            }
            break;
        case Kind::Box:
            switch (b.kind) {
                case Kind::Sphere:
                    return SphereBox(b, a);
                case Kind::Box:
                    return BoxBox(a, b);
                case Kind::Capsule:
                    return CapsuleBox(b, a);
            }
            break;
        case Kind::Capsule:
            switch (b.kind) {
                case Kind::Sphere:
                    return CapsuleSphere(a, b);
                case Kind::Box:
                    return CapsuleBox(a, b);
                case Kind::Capsule:
                    return CapsuleCapsule(a, b);
            }
            break;
    }
    return false;
}

bool Overlaps(const Collider& a, const Collider& b) {
    return ShapesOverlap(a.WorldShape(), b.WorldShape());
}

// ---- the pair set -------------------------------------------------------------------------------

void PhysicsSystem::PairSet::Clear() {
    // A set that once held many pairs (a crowd in a clash) is made small again once it holds few:
    // clearing it at every step then costs about what it holds, not what it once held. The memory
    // stays reserved for the next crowd.
    size_t slots = slots_.size();
    while (slots > 64 && size_ * 8 < slots)
        slots /= 2;
    slots_.assign(slots, 0);
    size_ = 0;
}

size_t PhysicsSystem::PairSet::Home(uint64_t key) const {
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    return static_cast<size_t>(h) & (slots_.size() - 1);
}

bool PhysicsSystem::PairSet::Contains(uint64_t key) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) return false;
    }
}

void PhysicsSystem::PairSet::Insert(uint64_t key) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        if (slots_[i] == key) return;
        if (slots_[i] == 0) {
            slots_[i] = key;
            ++size_;
            return;
        }
    }
}

void PhysicsSystem::PairSet::Erase(uint64_t key) {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    size_t i = Home(key);
    while (slots_[i] != key) {
        if (slots_[i] == 0) return;
        i = (i + 1) & mask;
    }
    // Backward shift: pull later keys of the probe run into the hole, so lookups stay unbroken.
    for (size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const size_t home = Home(slots_[j]);
        const bool homeInHoleToJ = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (homeInHoleToJ) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = 0;
    --size_;
}

void PhysicsSystem::PairSet::Grow() {
    std::vector<uint64_t> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), 0);
    size_ = 0;
    for (uint64_t k : old) {
        if (k != 0) Insert(k);
    }
}

void PhysicsSystem::PairSet::swap(PairSet& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(size_, other.size_);
}

// ---- the system ---------------------------------------------------------------------------------

namespace {

constexpr int64_t kMaxCellsPerShape = 64;

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t{a} << 32) | b;
}

bool IsLive(const Collider* c) {
    return c && c->isActiveAndEnabled() && !c->gameObject()->destroying();
}

void TakeIn(PhysicsSystem& physics, GameObject& object) {
    for (const auto& c : object.components()) {
        if (!c->awake()) continue;
        if (auto* collider = dynamic_cast<Collider*>(c.get())) physics.Register(*collider);
        if (auto* body = dynamic_cast<Rigidbody*>(c.get())) physics.Register(*body);
    }
    for (GameObject* child : object.children())
        TakeIn(physics, *child);
}

}  // namespace

PhysicsSystem::PhysicsSystem() {
    for (uint32_t& mask : layerMask_)
        mask = ~0u;
}

void PhysicsSystem::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kColliderLayers || b >= kColliderLayers) return;
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    const uint32_t before = layerMask_[ua];
    if (collide) {
        layerMask_[ua] |= 1u << ub;
        layerMask_[ub] |= 1u << ua;
    } else {
        layerMask_[ua] &= ~(1u << ub);
        layerMask_[ub] &= ~(1u << ua);
    }
    if (layerMask_[ua] != before) recheckAll_ = true;
}

bool PhysicsSystem::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kColliderLayers || b >= kColliderLayers) return false;
    return (layerMask_[a] >> b & 1u) != 0;
}

PhysicsSystem& PhysicsSystem::Install(World& world) {
    PhysicsSystem& physics = world.AddSystem(std::make_unique<PhysicsSystem>());
    world.AddStage(Stage::BeforeUpdate, [&physics](World& w) { physics.Step(w); });
    for (const auto* roots : {&world.sceneRoots(), &world.survivingRoots()}) {
        for (GameObject* root : *roots)
            TakeIn(physics, *root);
    }
    return physics;
}

void PhysicsSystem::Register(Collider& collider) {
    if (collider.registration_.physics) return;  // once
    uint32_t slot = 0;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(watch_.size());
        watch_.emplace_back();
        records_.emplace_back();
        seen_.push_back(0);
    }
    Watch& w = watch_[slot];
    const uint32_t changedAt = w.changedAt;  // a freed slot's old pairs may be on their way out
    w = Watch{};
    w.changedAt = changedAt;
    w.collider = &collider;
    w.id = nextId_++;
    records_[slot] = Record{};
    records_[slot].ref = Ref<Collider>(collider);
    collider.registration_.physics = this;
    collider.registration_.slot = slot;
    ++registered_;
    // Chained to its object, which from now on notes its moves and switches to the step.
    GameObject& object = *collider.gameObject();
    records_[slot].object = Ref<GameObject>(object);
    records_[slot].nextOnObject = object.watched_ ? object.physicsSlot_ : kNone;
    object.physicsSlot_ = slot;
    object.watched_ = true;
    marks_.push_back(slot);
}

void PhysicsSystem::Forget(uint32_t slot) {
    // The record goes at the next step, with the pairs it was in.
    watch_[slot].collider = nullptr;
    marks_.push_back(slot);
}

void PhysicsSystem::Register(Rigidbody& body) {
    bodies_.emplace_back(body);
    moving_.emplace_back(body);
    ++registeredSinceSort_;
}

void PhysicsSystem::Step(World& world) {
    ++step_;
    Integrate(world.time.deltaTime);
    Refresh(world);
    CarryPairs();
    FindPairs();
    Report();
}

void PhysicsSystem::Integrate(float dt) {
    // The whole list is looked at again after a kinematic switch changed anywhere, and once enough
    // bodies came since the last look that the destroyed ones are worth dropping.
    const uint32_t changes = KinematicFlag::changes();
    if (changes != kinematicChangesSeen_ || 2 * registeredSinceSort_ > bodies_.size() + 64) {
        kinematicChangesSeen_ = changes;
        registeredSinceSort_ = 0;
        std::erase_if(bodies_, [](const Ref<Rigidbody>& b) { return !b; });
        moving_ = bodies_;
    }
    size_t kept = 0;
    for (size_t i = 0; i < moving_.size(); ++i) {
        Rigidbody* b = moving_[i].get();
        if (!b) continue;  // destroyed: leaves the list
        // A kinematic body with no force pending has nothing to integrate: it leaves the walk, so
        // its object is not read again (a squad's members are thousands of these).
        if (b->isKinematic && b->pendingForce() == Vec3(0, 0, 0)) continue;
        moving_[kept++] = moving_[i];
        if (b->isActiveAndEnabled() && !b->gameObject()->destroying()) b->Integrate(gravity, dt);
    }
    moving_.resize(kept);
}

void PhysicsSystem::Refresh(World& world) {
    changed_.clear();
    stats_ = StepStats{};
    // Every collider is looked at after the layer matrix or a collider's own fields changed;
    // otherwise only those marked: registered, gone, cut short, or on an object that moved,
    // switched on or off or began to be destroyed (GameObject::NoteColliders).
    const uint32_t edits = ColliderEdits::count();
    const bool all = std::exchange(recheckAll_, false);
    const bool everyone = all || edits != editsSeen_;
    editsSeen_ = edits;
    // The edge follows the scene: the grid is built again when asked for another edge, or once
    // the number of live colliders has doubled or halved since the edge was chosen.
    const bool rebuild =
        gridCell_ == 0 || gridCellSize_ != cellSize ||
        (!(cellSize > 0) && (liveCount_ > 2 * gridLiveCount_ + 8 || 2 * liveCount_ + 8 < gridLiveCount_));
    std::vector<uint32_t>& objectMarks = world.colliderMarks();
    size_t solidsRefiled = 0;
    // When half of them or more are marked (a crowd moved), a walk in slot order costs less than
    // going by the marks; while that goes on step after step the objects stop noting anything,
    // and the walk goes on until a step finds a quarter of them or fewer changed.
    const bool noted = world.notingColliders();
    if (everyone || !noted || 2 * (marks_.size() + objectMarks.size()) > watch_.size()) {
        for (uint32_t slot = 0; slot < watch_.size(); ++slot)
            Look(slot, all, rebuild, solidsRefiled);
        world.SetNotingColliders(4 * changed_.size() <= watch_.size());
    } else {
        // Each marked slot once, and the others of the same object with it (an object notes its
        // first collider only).
        looking_.clear();
        auto take = [this](uint32_t first) {
            for (uint32_t slot = first; slot != kNone && slot < watch_.size();
                 slot = records_[slot].nextOnObject) {
                if (watch_[slot].marked) continue;
                watch_[slot].marked = true;
                looking_.push_back(slot);
            }
        };
        for (const uint32_t slot : marks_)
            take(slot);
        for (const uint32_t slot : objectMarks)
            take(slot);
        for (const uint32_t slot : looking_) {
            watch_[slot].marked = false;
            Look(slot, false, rebuild, solidsRefiled);
        }
    }
    marks_.clear();
    objectMarks.clear();
    stats_.liveColliders = liveCount_;
    stats_.triggers = triggerCount_;
    stats_.changed = changed_.size();
    if (rebuild) RebuildGrid();
}

void PhysicsSystem::Look(uint32_t slot, bool all, bool rebuild, size_t& solidsRefiled) {
    Watch& w = watch_[slot];
    const Collider* c = w.collider;
    if (!c) {
        if (w.id == 0) return;  // a free slot
        // Its collider is gone: the record goes, and the pairs it was in with it.
        if (w.live) {
            Unfile(slot);
            CountOut(w);
        }
        Unchain(slot);
        w = Watch{};
        w.changedAt = step_;
        records_[slot] = Record{};
        freeSlots_.push_back(slot);
        --registered_;
        return;
    }
    const GameObject* object = c->gameObject();
    const int layer = object->layer;
    if (!IsLive(c) || layer < 0 || layer >= kColliderLayers) {
        if (w.live) {
            Unfile(slot);
            CountOut(w);
            w.live = false;
            w.changedAt = step_;
        }
        return;
    }
    const Vec4 fields = c->ShapeFields();
    // Bit for bit, as the shape is worked out: a field set to the same value changes nothing.
    const bool moved = !w.live || w.version != object->worldVersion() ||
                       std::memcmp(&w.center, &c->center.get(), sizeof w.center) != 0 ||
                       std::memcmp(&w.fields, &fields, sizeof fields) != 0;
    const bool relayered = w.layer != layer || w.trigger != c->isTrigger;
    if (!moved && !relayered && !w.requery && !all) return;
    Record& r = records_[slot];
    if (moved) {
        r.shape = c->WorldShape();
        w.version = object->worldVersion();  // after the reads: the version they saw
        w.center = c->center;
        w.fields = fields;
    }
    const CellRange range = RangeOf(r.shape.bounds);
    const bool refile = !w.live || relayered || !(range == r.range);
    if (w.live && refile) Unfile(slot);
    if (w.live) CountOut(w);
    w.object = object;
    w.trigger = c->isTrigger;
    ++liveCount_;
    if (w.trigger) ++triggerCount_;
    w.layer = static_cast<uint8_t>(layer);
    w.requery = false;
    w.changedAt = step_;
    if (refile) {
        w.live = true;
        r.range = range;
        if (!w.trigger && solidsFiled_ && ++solidsRefiled > std::max<size_t>(64, solidCount_ / 4))
            solidsFiled_ = false;  // many bodies moved: refiled all at once when next needed
        if (!rebuild) File(slot);
    }
    changed_.push_back(slot);
}

void PhysicsSystem::CountOut(const Watch& w) {
    --liveCount_;
    if (w.trigger) --triggerCount_;
}

void PhysicsSystem::Unchain(uint32_t slot) {
    // Off its object's chain, if the object is still there (a collider removed on its own).
    GameObject* object = records_[slot].object.get();
    if (!object || !object->watched_) return;
    uint32_t* link = &object->physicsSlot_;
    while (*link != kNone && *link != slot)
        link = &records_[*link].nextOnObject;
    if (*link == slot) *link = records_[slot].nextOnObject;
    if (object->physicsSlot_ == kNone) object->watched_ = false;
}

PhysicsSystem::CellRange PhysicsSystem::RangeOf(const Bounds& b) const {
    // Far-off or non-finite coordinates land in the outermost cells rather than overflow.
    auto cell = [this](float v) {
        float c = std::floor(v * inverseCell_);
        if (!(c > -1e9f)) c = -1e9f;
        if (!(c < 1e9f)) c = 1e9f;
        return static_cast<int>(c);
    };
    CellRange r;
    int64_t count = 1;
    for (int i = 0; i < 3; ++i) {
        r.lo[i] = cell(b.min[i]);
        r.hi[i] = std::max(r.lo[i], cell(b.max[i]));
        const int64_t span = int64_t{r.hi[i]} - r.lo[i] + 1;
        if (span > kMaxCellsPerShape) r.oversize = true;
        count *= std::min(span, kMaxCellsPerShape + 1);
    }
    if (count > kMaxCellsPerShape) r.oversize = true;
    return r;
}

size_t PhysicsSystem::Bucket(int x, int y, int z, uint32_t layer, bool trigger) const {
    uint64_t h = uint64_t{static_cast<uint32_t>(x)} * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t{static_cast<uint32_t>(y)} * 0xC2B2AE3D27D4EB4Full;
    h ^= uint64_t{static_cast<uint32_t>(z)} * 0x165667B19E3779F9ull;
    h ^= uint64_t{layer + 1} * 0xD6E8FEB86659FD93ull;
    h ^= h >> 29;
    return static_cast<size_t>(h) & bucketMask_[trigger ? 1 : 0];
}

void PhysicsSystem::RebuildGrid() {
    float edge = cellSize;
    if (!(edge > 0)) {
        // The largest of the mean extents of all colliders, of the triggers and of each layer's
        // colliders: a crowd is looked up only by what pairs with it, mostly bigger things (gates,
        // traps), so cells sized for those cost fewest lookups. Shapes far bigger than the rest
        // (a finish zone) would swell a mean: left out.
        double sum = 0;
        size_t n = 0;
        for (size_t slot = 0; slot < watch_.size(); ++slot) {
            if (!watch_[slot].live) continue;
            const Vec3 s = records_[slot].shape.bounds.size();
            sum += std::max({s.x, s.y, s.z});
            ++n;
        }
        const double cap = n ? 16 * sum / static_cast<double>(n) : 0;
        double layerSum[kColliderLayers + 2] = {};  // then all, then the triggers
        size_t layerN[kColliderLayers + 2] = {};
        for (size_t slot = 0; slot < watch_.size(); ++slot) {
            const Watch& w = watch_[slot];
            if (!w.live) continue;
            const Vec3 s = records_[slot].shape.bounds.size();
            const double extent = std::max({s.x, s.y, s.z});
            if (extent > cap) continue;
            for (const int k :
                 {static_cast<int>(w.layer), kColliderLayers, w.trigger ? kColliderLayers + 1 : -1}) {
                if (k < 0) continue;
                layerSum[k] += extent;
                ++layerN[k];
            }
        }
        double best = 0;
        for (int k = 0; k < kColliderLayers + 2; ++k) {
            if (layerN[k]) best = std::max(best, layerSum[k] / static_cast<double>(layerN[k]));
        }
        edge = static_cast<float>(best);
    }
    gridCell_ = std::max(edge, 1e-3f);
    gridCellSize_ = cellSize;
    gridLiveCount_ = liveCount_;
    inverseCell_ = 1.0f / gridCell_;

    // Everything is filed afresh, in buckets at least twice the cells filed in each table.
    size_t cells[2] = {0, 0};
    for (size_t slot = 0; slot < watch_.size(); ++slot) {
        Record& r = records_[slot];
        r.firstEntry = kNone;
        if (!watch_[slot].live) continue;
        r.range = RangeOf(r.shape.bounds);
        if (r.range.oversize) continue;
        if (!watch_[slot].trigger) continue;
        cells[1] += static_cast<size_t>(r.range.hi[0] - r.range.lo[0] + 1) *
                    static_cast<size_t>(r.range.hi[1] - r.range.lo[1] + 1) *
                    static_cast<size_t>(r.range.hi[2] - r.range.lo[2] + 1);
    }
    size_t buckets = 64;
    while (buckets < cells[1] * 2)
        buckets *= 2;
    bucketMask_[1] = buckets - 1;
    bucketHeads_[1].assign(buckets, kNone);
    for (int table = 0; table < 2; ++table) {
        entries_[table].clear();
        freeEntries_[table].clear();
    }
    solidsFiled_ = false;
    oversize_.clear();
    std::fill(std::begin(layerCount_), std::end(layerCount_), 0u);
    liveLayers_ = 0;
    solidCount_ = 0;
    for (uint32_t slot = 0; slot < watch_.size(); ++slot) {
        if (watch_[slot].live) File(slot);
    }
}

void PhysicsSystem::File(uint32_t slot) {
    const Watch& w = watch_[slot];
    Record& r = records_[slot];
    if (++layerCount_[w.layer] == 1) liveLayers_ |= 1u << w.layer;
    if (!w.trigger) ++solidCount_;
    if (r.range.oversize) {
        oversize_.push_back(slot);
        return;
    }
    if (!w.trigger && !solidsFiled_) return;  // filed afresh when next needed (FileSolids)
    FileCells(slot);
}

void PhysicsSystem::FileCells(uint32_t slot) {
    const Watch& w = watch_[slot];
    Record& r = records_[slot];
    r.firstEntry = kNone;  // never filed here now: what it held went with a dropped table
    const int table = w.trigger ? 1 : 0;
    std::vector<GridEntry>& entries = entries_[table];
    std::vector<uint32_t>& heads = bucketHeads_[table];
    for (int x = r.range.lo[0]; x <= r.range.hi[0]; ++x) {
        for (int y = r.range.lo[1]; y <= r.range.hi[1]; ++y) {
            for (int z = r.range.lo[2]; z <= r.range.hi[2]; ++z) {
                uint32_t e = 0;
                if (!freeEntries_[table].empty()) {
                    e = freeEntries_[table].back();
                    freeEntries_[table].pop_back();
                } else {
                    e = static_cast<uint32_t>(entries.size());
                    entries.emplace_back();
                }
                GridEntry& entry = entries[e];
                entry.proxy = slot;
                entry.bucket = static_cast<uint32_t>(Bucket(x, y, z, w.layer, w.trigger));
                entry.prev = kNone;
                entry.next = heads[entry.bucket];
                if (entry.next != kNone) entries[entry.next].prev = e;
                heads[entry.bucket] = e;
                entry.nextOfProxy = r.firstEntry;
                r.firstEntry = e;
            }
        }
    }
}

void PhysicsSystem::Unfile(uint32_t slot) {
    const Watch& w = watch_[slot];
    Record& r = records_[slot];
    if (--layerCount_[w.layer] == 0) liveLayers_ &= ~(1u << w.layer);
    if (!w.trigger) --solidCount_;
    if (r.range.oversize) {
        oversize_.erase(std::find(oversize_.begin(), oversize_.end(), slot));
        return;
    }
    const int table = w.trigger ? 1 : 0;
    if (table == 0 && !solidsFiled_) return;  // its entries went with the table
    std::vector<GridEntry>& entries = entries_[table];
    for (uint32_t e = r.firstEntry; e != kNone;) {
        const GridEntry& entry = entries[e];
        if (entry.prev != kNone) {
            entries[entry.prev].next = entry.next;
        } else {
            bucketHeads_[table][entry.bucket] = entry.next;
        }
        if (entry.next != kNone) entries[entry.next].prev = entry.prev;
        freeEntries_[table].push_back(e);
        e = entry.nextOfProxy;
    }
    r.firstEntry = kNone;
}

void PhysicsSystem::FileSolids() {
    // Only a changed trigger looks the other colliders up. Kept filed while few of them move; a
    // step where many moved (a crowd of bodies) drops the table, and the next step that needs it
    // files them all afresh, which then costs less than keeping every cell up to date.
    size_t cells = 0;
    for (uint32_t slot = 0; slot < watch_.size(); ++slot) {
        Record& r = records_[slot];
        if (!watch_[slot].live || watch_[slot].trigger) continue;
        r.firstEntry = kNone;
        if (r.range.oversize) continue;
        cells += static_cast<size_t>(r.range.hi[0] - r.range.lo[0] + 1) *
                 static_cast<size_t>(r.range.hi[1] - r.range.lo[1] + 1) *
                 static_cast<size_t>(r.range.hi[2] - r.range.lo[2] + 1);
    }
    size_t buckets = 64;
    while (buckets < cells * 2)
        buckets *= 2;
    bucketMask_[0] = buckets - 1;
    bucketHeads_[0].assign(buckets, kNone);
    entries_[0].clear();
    freeEntries_[0].clear();
    solidsFiled_ = true;
    for (uint32_t slot = 0; slot < watch_.size(); ++slot) {
        const Watch& w = watch_[slot];
        if (w.live && !w.trigger && !records_[slot].range.oversize) FileCells(slot);
    }
}

void PhysicsSystem::CarryPairs() {
    // A pair of two colliders that did not change still overlaps, as it did.
    current_.Clear();
    currentPairs_.clear();
    newPairs_.clear();
    for (const Pair& pair : previousPairs_) {
        if (watch_[pair.first].changedAt == step_ || watch_[pair.second].changedAt == step_) continue;
        current_.Insert(pair.key);
        currentPairs_.push_back(pair);
    }
}

void PhysicsSystem::FindPairs() {
    bool triggerChanged = false;
    for (const uint32_t q : changed_)
        triggerChanged = triggerChanged || watch_[q].trigger;
    if (triggerChanged && solidCount_ > 0 && !solidsFiled_) FileSolids();
    for (const uint32_t q : changed_) {
        ++query_;
        seen_[q] = query_;
        const Watch& w = watch_[q];
        const CellRange& range = records_[q].range;
        const uint32_t layers = layerMask_[w.layer] & liveLayers_;
        if (layers == 0) continue;
        if (range.oversize) {
            for (uint32_t t = 0; t < watch_.size(); ++t)
                Consider(q, t);
            continue;
        }
        // Only the layers this collider pairs with, and for one that is no trigger only the
        // triggers among them: a member never looks at its own crowd, a solid never at solids.
        for (uint32_t rest = layers; rest != 0; rest &= rest - 1) {
            const auto layer = static_cast<uint32_t>(std::countr_zero(rest));
            for (int x = range.lo[0]; x <= range.hi[0]; ++x) {
                for (int y = range.lo[1]; y <= range.hi[1]; ++y) {
                    for (int z = range.lo[2]; z <= range.hi[2]; ++z) {
                        for (int table = 1; table >= (w.trigger && solidCount_ > 0 ? 0 : 1); --table) {
                            const std::vector<GridEntry>& entries = entries_[table];
                            for (uint32_t e = bucketHeads_[table][Bucket(x, y, z, layer, table == 1)];
                                 e != kNone; e = entries[e].next)
                                Consider(q, entries[e].proxy);
                        }
                    }
                }
            }
        }
        for (const uint32_t t : oversize_)
            Consider(q, t);
    }
    stats_.overlaps = current_.size();
    stats_.entered = newPairs_.size();
}

void PhysicsSystem::Consider(uint32_t q, uint32_t t) {
    if (seen_[t] == query_) return;  // met already through another cell
    seen_[t] = query_;
    const Watch& a = watch_[q];
    const Watch& b = watch_[t];
    if (!b.live || (!a.trigger && !b.trigger) || a.object == b.object) return;
    if ((layerMask_[a.layer] >> b.layer & 1u) == 0) return;  // met through a shared bucket
    // Two changed colliders would find each other twice: the lower slot keeps the pair.
    if (b.changedAt == step_ && t < q) return;
    const ColliderShape& sa = records_[q].shape;
    const ColliderShape& sb = records_[t].shape;
    if (!sa.bounds.Intersects(sb.bounds)) return;
    ++stats_.candidates;
    if (!ShapesOverlap(sa, sb)) return;
    const uint64_t key = PairKey(a.id, b.id);
    // The trigger hears first; between two triggers, the earlier registered one.
    const bool qFirst = a.trigger != b.trigger ? a.trigger : a.id < b.id;
    const Pair pair = qFirst ? Pair{q, t, key} : Pair{t, q, key};
    current_.Insert(key);
    currentPairs_.push_back(pair);
    if (!previous_.Contains(key)) newPairs_.push_back(pair);
}

void PhysicsSystem::Report() {
    std::sort(newPairs_.begin(), newPairs_.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    bool cut = false;
    for (const Pair& p : newPairs_) {
        // Copies: a hook may register colliders, which can move the records.
        const Ref<Collider> first = records_[p.first].ref;
        const Ref<Collider> second = records_[p.second].ref;
        if (!Deliver(first, second) || !Deliver(second, first)) {
            // Cut short: it leaves the set, and both sides are looked at again at the next step
            // even if nothing about them changed (they may be live again by then).
            current_.Erase(p.key);
            watch_[p.first].requery = true;
            watch_[p.second].requery = true;
            marks_.push_back(p.first);
            marks_.push_back(p.second);
            cut = true;
        }
    }
    if (cut) std::erase_if(currentPairs_, [this](const Pair& p) { return !current_.Contains(p.key); });
    // This step's set becomes the one the next step compares against.
    previous_.swap(current_);
    previousPairs_.swap(currentPairs_);
}

bool PhysicsSystem::Deliver(const Ref<Collider>& to, const Ref<Collider>& other) {
    // By index and through the handles every time: a hook may add components or destroy things.
    for (size_t i = 0;; ++i) {
        Collider* self = to.get();
        Collider* o = other.get();
        if (!IsLive(self) || !IsLive(o)) return false;
        const auto& components = self->gameObject()->components();
        if (i >= components.size()) return true;
        Component* c = components[i].get();
        if (c->isActiveAndEnabled() && c->started()) c->OnTriggerEnter(*o);
    }
}

}  // namespace mobrix
