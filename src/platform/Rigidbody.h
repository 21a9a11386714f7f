// Rigidbody: a body the physics step moves under gravity, forces and its own velocity.
//
//     {"type": "Rigidbody", "mass": 1, "isKinematic": true, "useGravity": true}
//
//     rb->mass = 10;
//     rb->isKinematic = false;          // from the next physics step on, physics moves the object
//     rb->AddForce({0, -60, 0});        // velocity += force / mass * dt at the next physics step
//     rb->MovePosition(start);          // the object is there at once (no sweep, no interpolation)
//
// Once per frame, in the physics stage before the trigger tests, every enabled, active,
// non-kinematic body integrates with semi-implicit Euler over the frame's scaled dt:
//     velocity += (gravity if useGravity + pending force / mass) * dt
//     velocity *= 1 / (1 + drag * dt)
//     position += velocity * dt          (the object's world position)
// Kinematic bodies keep still unless game code moves them, and drop forces added to them.
// There is no collision response: bodies fall through solid colliders (the game uses triggers
// only), and triggers report whether or not either side has a Rigidbody.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"

namespace mobrix {

// A body's kinematic switch. It reads and writes as a plain bool, so game code and content set it
// directly; a change is counted, so the physics step can leave still kinematic bodies out of its
// walk and look at the whole list again only after some body changed.
class KinematicFlag {
public:
    KinematicFlag() = default;
    KinematicFlag(bool on) : on_(on) {}  // NOLINT: a bool field in every other respect
    KinematicFlag(const KinematicFlag& other) : on_(other.on_) {}
    KinematicFlag& operator=(bool on) {
        if (on != on_) {
            on_ = on;
            changes_.fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    KinematicFlag& operator=(const KinematicFlag& other) { return *this = other.on_; }
    operator bool() const { return on_; }  // NOLINT

    // Grows whenever any body's switch changes.
    static uint32_t changes() { return changes_.load(std::memory_order_relaxed); }

private:
    bool on_ = false;
    static inline std::atomic<uint32_t> changes_{0};
};

template <typename T>
class TypeBuilder;

class Rigidbody : public Component {
public:
    float mass = 1;  // must be above 0; smaller values act as a tiny mass
    KinematicFlag isKinematic = false;
    bool useGravity = true;
    Vec3 velocity{0, 0, 0};
    float drag = 0;  // per second; 0 keeps the velocity

    Rigidbody() = default;
    // Fields only: a copy starts without the original's pending force.
    Rigidbody(const Rigidbody& other);

    void Awake() override;

    // A force in plain force mode: its effect, divided by the mass, is applied over the next step.
    void AddForce(Vec3 force);
    Vec3 position() const;
    void MovePosition(Vec3 worldPosition);

    // The physics step's integration of this body over dt.
    void Integrate(Vec3 gravity, float dt);
    Vec3 pendingForce() const { return force_; }

    static void Describe(TypeBuilder<Rigidbody>& t);

private:
    Vec3 force_{0, 0, 0};
};

}  // namespace mobrix
