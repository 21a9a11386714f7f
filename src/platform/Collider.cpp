/*
 * Turns a collider's local fields and its object's world transform into the world-space volume the
 * overlap tests read. A WorldShape() call starts with Place() for position, rotation and scale,
 * fills the members its kind uses, and derives the bounds from those last. Awake() makes the
 * collider known to the PhysicsSystem, and the destructor takes it out again.
 */
#include "platform/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace mobrix {

namespace {

// A turned box reaches along a world axis by the sum of its three half sizes, weighted by the
// absolute components of its axes. Half sizes (2, 1, 1) turned 45 degrees about Y give x and z
// extents of 0.707 * 2 + 0.707 * 1 = 2.12, and y stays 1.
Bounds BoxBounds(const ColliderShape& s) {
    Vec3 extent{0, 0, 0};
    for (int i = 0; i < 3; ++i)
        extent += glm::abs(s.axes[i]) * s.halfSize[i];
    return Bounds{s.center - extent, s.center + extent};
}

}  // namespace

// ---- Collider ---------------------------------------------------------------------------------

Collider::~Collider() {
    // The system holds the collider by address: it must hear before the address goes.
    if (registration_.physics) registration_.physics->Forget(registration_.slot);
}

void Collider::Awake() {
    if (PhysicsSystem* physics = world().GetSystem<PhysicsSystem>()) physics->Register(*this);
}

const std::string& Collider::tag() const {
    return gameObject()->tag;
}
bool Collider::CompareTag(std::string_view t) const {
    return gameObject()->CompareTag(t);
}

Collider::Placement Collider::Place() const {
    // Position, rotation and scale rather than the full matrix: a root object needs no matrix at all.
    const GameObject* o = gameObject();
    const Quat rotation = o->rotation();
    const Vec3 scale = o->lossyScale();
    // The signed scale moves the centre, so a mirrored object mirrors the offset, while sizes get
    // the absolute scale. With center (0, 1, 0), scale 2 and a quarter turn about Z, an object at
    // (5, 0, 0) puts the centre at (3, 0, 0).
    return Placement{o->position() + rotation * (scale * center.get()), rotation, glm::abs(scale)};
}

// ---- the shapes -------------------------------------------------------------------------------

ColliderShape BoxCollider::WorldShape() const {
    const Placement at = Place();
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = at.center;
    s.halfSize = glm::abs(size.get()) * at.scale * 0.5f;
    // Column i of a rotation matrix is the world direction of local axis i, already unit length.
    const glm::mat3 r = glm::mat3_cast(at.rotation);
    for (int i = 0; i < 3; ++i)
        s.axes[i] = r[i];
    s.bounds = BoxBounds(s);
    return s;
}

ColliderShape SphereCollider::WorldShape() const {
    const Placement at = Place();
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = at.center;
    s.radius = std::abs(radius.get()) * std::max({at.scale.x, at.scale.y, at.scale.z});
    s.bounds = Bounds{s.center - Vec3(s.radius), s.center + Vec3(s.radius)};
    return s;
}

ColliderShape CapsuleCollider::WorldShape() const {
    const Placement at = Place();
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = at.center;
    // The value indexes the scale and the local axis below, so it is clamped first: 7 acts as 2
    // (Z).
    const int axis = std::clamp(direction.get(), 0, 2);
    s.radius = std::abs(radius.get()) * std::max(at.scale[(axis + 1) % 3], at.scale[(axis + 2) % 3]);
    // A capsule shorter than its two caps is a sphere.
    const float half = std::max(0.0f, std::abs(height.get()) * 0.5f * at.scale[axis] - s.radius);
    Vec3 local{0, 0, 0};
    local[axis] = 1;
    // Height 1.8 and radius 0.25 at scale 1 leave 0.9 - 0.25 = 0.65 to either side of the centre;
    // when half is 0 both ends meet there.
    const Vec3 along = at.rotation * local * half;
    s.segmentA = s.center - along;
    s.segmentB = s.center + along;
    s.bounds = Bounds{glm::min(s.segmentA, s.segmentB) - Vec3(s.radius),
                      glm::max(s.segmentA, s.segmentB) + Vec3(s.radius)};
    return s;
}

// ---- content fields ---------------------------------------------------------------------------

// The base's fields are members of Collider: name the type so the member pointer converts.
namespace {
template <typename T>
TypeBuilder<T>& ColliderFields(TypeBuilder<T>& t) {
    return t.template Field<ColliderField<bool>>("isTrigger", &T::isTrigger)
        .template Field<ColliderField<Vec3>>("center", &T::center);
}
}  // namespace

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    ColliderFields(t).Field("size", &BoxCollider::size);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    ColliderFields(t).Field("radius", &SphereCollider::radius);
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    ColliderFields(t)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

}  // namespace mobrix
