// Geometry: rays, planes and the look rotation, in the game's left-handed frame (Math.h).
//
//     Ray ray = camera->ScreenPointToRay(world.input.position);   // direction is unit length
//     Plane ground(Vec3(0, 1, 0), Vec3(0, 0, 0));                 // normal up, through the origin
//     float d;
//     if (ground.Raycast(ray, d)) touch = ray.GetPoint(d + 1);
//     transform()->SetRotation(LookRotation(target - from));       // +Z towards target, +Y kept up
//
// Plane keeps the usual signed form: a point p is on it when dot(normal, p) + distance == 0, so a
// plane through point q has distance -dot(normal, q).
#pragma once

#include <cmath>

#include "platform/Math.h"

namespace mobrix {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length

    Ray() = default;
    // The direction is normalized; a zero direction keeps +Z rather than becoming NaN.
    Ray(Vec3 from, Vec3 dir)
        : origin(from), direction(glm::length(dir) > 0 ? glm::normalize(dir) : Vec3(0, 0, 1)) {}

    Vec3 GetPoint(float d) const { return origin + direction * d; }
};

struct Plane {
    Vec3 normal{0, 1, 0};  // unit length
    float distance = 0;

    Plane() = default;
    Plane(Vec3 inNormal, float inDistance) : normal(glm::normalize(inNormal)), distance(inDistance) {}
    Plane(Vec3 inNormal, Vec3 inPoint)
        : normal(glm::normalize(inNormal)), distance(-glm::dot(normal, inPoint)) {}

    // Positive on the side the normal points to.
    float GetDistanceToPoint(Vec3 p) const { return glm::dot(normal, p) + distance; }

    // True when the ray meets the plane in front of its origin; `enter` is then the distance along
    // the ray. A parallel ray gives false and enter 0; a plane behind the ray gives false and the
    // (negative) distance back to it.
    bool Raycast(const Ray& ray, float& enter) const {
        const float along = glm::dot(ray.direction, normal);
        const float toPlane = -glm::dot(ray.origin, normal) - distance;
        if (std::abs(along) < 1e-6f) {
            enter = 0;
            return false;
        }
        enter = toPlane / along;
        return enter > 0;
    }
};

// The rotation that turns +Z to `forward` and keeps +Y as close to `up` as it can. A zero forward
// gives the identity.
inline Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0)) {
    if (glm::length(forward) < 1e-12f) return Identity();
    const Vec3 z = glm::normalize(forward);
    Vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // Straight up or down: take the up a pitched rotation would have (-Z looking up, +Z down).
        const Vec3 hint = std::abs(z.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        x = glm::cross(glm::dot(up, z) > 0 ? -hint : hint, z);
    }
    x = glm::normalize(x);
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

}  // namespace mobrix
