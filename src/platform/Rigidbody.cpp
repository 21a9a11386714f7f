/*
 * Collects forces between physics steps and turns them into motion. Awake hands the body to the
 * world's PhysicsSystem; AddForce sums into force_, and Integrate spends that sum once and writes
 * the new place straight to the object's transform.
 */
#include "platform/Rigidbody.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace mobrix {

template <>
struct FieldCodec<KinematicFlag> {
    static constexpr bool kScalar = true;
    static void Read(KinematicFlag& v, const Json& j, const RefResolver& r) {
        bool on = v;
        // Goes through a plain bool that starts at the current value; the assignment back runs
        // KinematicFlag's operator=, which counts a change only when the value differs.
        FieldCodec<bool>::Read(on, j, r);
        v = on;
    }
    static Json Write(const KinematicFlag& v) { return static_cast<bool>(v); }
};

namespace {
constexpr float kMinMass = 1e-6f;
}

Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass(other.mass),
      isKinematic(other.isKinematic),
      useGravity(other.useGravity),
      velocity(other.velocity),
      drag(other.drag) {}

void Rigidbody::Awake() {
    if (PhysicsSystem* physics = world().GetSystem<PhysicsSystem>()) physics->Register(*this);
}

void Rigidbody::AddForce(Vec3 force) {
    if (!isKinematic) force_ += force;
}

Vec3 Rigidbody::position() const {
    return transform()->position();
}

void Rigidbody::MovePosition(Vec3 worldPosition) {
    transform()->SetPosition(worldPosition);
}

void Rigidbody::Integrate(Vec3 gravity, float dt) {
    const Vec3 force = force_;
    // Cleared before the kinematic test, so a force pending when a body turns kinematic is
    // dropped, not applied once it is switched back.
    force_ = Vec3(0, 0, 0);
    if (isKinematic) return;
    const Vec3 accel = (useGravity ? gravity : Vec3(0, 0, 0)) + force / std::max(mass, kMinMass);
    velocity += accel * dt;
    // With drag 2 and dt 0.5 the factor is 1 / 2; a long step slows the body but never reverses
    // it.
    if (drag > 0) velocity *= 1.0f / (1.0f + drag * dt);
    transform()->SetPosition(transform()->position() + velocity * dt);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("velocity", &Rigidbody::velocity)
        .Field("drag", &Rigidbody::drag);
}

}  // namespace mobrix
