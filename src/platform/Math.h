// Math: the vector types and the rotation convention the whole game uses.
//
// World axes: +X right, +Y up, +Z forward (down the track, away from the camera), a left-handed
// frame as in most game editors. Euler angles are in degrees and apply Z first, then X, then Y
// (q = Y * X * Z); EulerDegrees() returns each angle in [0, 360). The renderer converts to GL.
//
//     Quat q = FromEulerDegrees({0, 90, 0});   // a quarter turn to the right
//     q * Vec3(0, 0, 1)                        // ~ (1, 0, 0)
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mobrix {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline Quat Identity() {
    return Quat(1, 0, 0, 0);
}

Quat FromEulerDegrees(Vec3 degrees);
// Each component in [0, 360).
Vec3 EulerDegrees(const Quat& q);
// An angle in degrees folded into [0, 360).
float WrapDegrees(float degrees);

}  // namespace mobrix
