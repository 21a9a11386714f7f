// Collider: the volumes the physics step tests for trigger contacts. BoxCollider, SphereCollider
// and CapsuleCollider share this base; the PhysicsSystem (Physics.h) finds their overlaps.
//
//     {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [3, 2, 0.5]}
//     {"type": "SphereCollider", "isTrigger": true, "radius": 0.3}
//     {"type": "CapsuleCollider", "radius": 0.25, "height": 1.8, "direction": 1}
//
//     void OnTriggerEnter(Collider& other) override {
//         if (other.CompareTag("gate")) other.enabled = false;   // a disabled collider reports nothing
//     }
//
// A shape lives in its object's local space: `center` is a local point, the size follows the
// object's lossyScale, and the object's world position and rotation place it. Scale rules:
// a box scales per axis; a sphere's radius takes the largest |scale| component; a capsule's
// height takes the |scale| of its direction axis and its radius the larger of the other two.
// The world shape ignores the shear a non-uniformly scaled, rotated parent would give a child
// (the engine's lossyScale is per axis, so shapes stay boxes, spheres and capsules).
//
// Colliders only detect: there is no contact response between solid colliders (the game uses
// triggers only). A collider joins the PhysicsSystem when it wakes (Awake; installing the system
// later takes in the ones already awake). Colliders on child objects belong to their own object.
//
// Layers: a collider pairs as its object's `layer` (0 to 31, content's "layer" key on the object)
// says, through the PhysicsSystem's layer matrix; by default every layer pairs with every other and
// with itself. The game keeps its crowds apart that way (src/words/Layers.h): the squad's members
// (layer 8, on content/templates/member.json) never pair with each other, nor enemy figures
// (layer 9, enemy_member.json) with each other, while both still pair with gates, traps, pads and
// each other.
//
// The PhysicsSystem keeps each collider's shape and works it out again only when the object's
// world transform (worldVersion) or the shape's own fields changed since the last step: a trigger
// that stands still is not re-shaped. The fields (`enabled`, `isTrigger`, `center` and each
// shape's sizes) read and write as plain values; each change is counted (ColliderEdits.h), which
// is how the step, otherwise reading only the colliders whose objects moved or switched, learns
// of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace mobrix {

template <typename T>
class TypeBuilder;
class PhysicsSystem;

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};

    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    // Touching boxes intersect.
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
};

// A collider's volume in world space, as the overlap tests read it.
struct ColliderShape {
    enum class Kind : uint8_t { Sphere, Box, Capsule };
    Kind kind = Kind::Sphere;
    Vec3 center{0, 0, 0};  // sphere and box centre; capsule segment midpoint
    Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};  // box: unit world axes
    Vec3 halfSize{0, 0, 0};                                        // box: half extents along its axes
    float radius = 0;                                              // sphere and capsule
    Vec3 segmentA{0, 0, 0};                                        // capsule: the ends of its core segment
    Vec3 segmentB{0, 0, 0};
    Bounds bounds;
};

class Collider : public Component {
public:
    // The fields (and `enabled`) read and write as plain values; a change is counted, so the physics
    // step sees it (ColliderEdits.h).
    ColliderField<bool> isTrigger = false;
    ColliderField<Vec3> center = Vec3(0, 0, 0);  // local

    ~Collider() override;
    void Awake() override;

    // The volume where the object is now.
    virtual ColliderShape WorldShape() const = 0;
    // The fields besides `center` that the shape is made from, packed by each class: with the
    // object's world transform and `center`, all that WorldShape() depends on.
    virtual Vec4 ShapeFields() const = 0;
    Bounds bounds() const { return WorldShape().bounds; }

    // Tag tests read the collider's object, as game code writes `other.CompareTag("blue")`.
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

protected:
    Collider() { enabled.counted_ = true; }
    Collider(const Collider&) = default;
    // Where the shape sits: `center` in world space, the object's world rotation and its
    // per-axis |lossyScale|.
    struct Placement {
        Vec3 center;
        Quat rotation;
        Vec3 scale;
    };
    Placement Place() const;

private:
    friend class PhysicsSystem;
    // Where the PhysicsSystem keeps this collider's record. A copy is a collider of its own,
    // registered afresh when it wakes.
    struct Registration {
        PhysicsSystem* physics = nullptr;
        uint32_t slot = 0;
        Registration() = default;
        Registration(const Registration&) {}
        Registration& operator=(const Registration&) { return *this; }
    };
    Registration registration_;
};

class BoxCollider : public Collider {
public:
    ColliderField<Vec3> size = Vec3(1, 1, 1);

    ColliderShape WorldShape() const override;
    Vec4 ShapeFields() const override { return Vec4(size.get(), 0); }
    static void Describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    ColliderField<float> radius = 0.5f;

    ColliderShape WorldShape() const override;
    Vec4 ShapeFields() const override { return Vec4(radius.get(), 0, 0, 0); }
    static void Describe(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
public:
    ColliderField<float> radius = 0.5f;
    ColliderField<float> height = 2.0f;  // end to end, the rounded caps included
    ColliderField<int> direction = 1;    // the long axis: 0 = X, 1 = Y, 2 = Z

    ColliderShape WorldShape() const override;
    Vec4 ShapeFields() const override {
        return Vec4(radius.get(), height.get(), static_cast<float>(direction.get()), 0);
    }
    static void Describe(TypeBuilder<CapsuleCollider>& t);
};

}  // namespace mobrix
