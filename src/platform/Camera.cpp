/*
 * Picks the scene's main camera and converts between canvas points, world points and the matrices
 * a renderer needs. Camera::main asks an installed CameraBrain first and otherwise walks the scene
 * through FindMain. ScreenPointToRay and WorldToScreenPoint apply the same field of view and
 * aspect in opposite directions, so a change to one needs its mirror in the other.
 */
#include "platform/Camera.h"

#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/VirtualCamera.h"
#include "platform/World.h"

namespace mobrix {

namespace {

// Depth first, in child order; stops at the first tagged camera, remembers the first of any tag.
// No allocation: Camera::main may run many times a frame.
bool Walk(const GameObject& obj, Camera*& firstAny, Camera*& tagged) {
    // An inactive object ends the walk for its whole subtree, since its children cannot be active
    // in the hierarchy either.
    if (!obj.activeInHierarchy()) return false;
    for (const auto& c : obj.components()) {
        auto* cam = dynamic_cast<Camera*>(c.get());
        if (!cam || !cam->isActiveAndEnabled()) continue;
        if (!firstAny) firstAny = cam;
        if (obj.CompareTag("MainCamera")) {
            tagged = cam;
            return true;
        }
    }
    for (const GameObject* child : obj.children()) {
        if (Walk(*child, firstAny, tagged)) return true;
    }
    return false;
}

}  // namespace

Camera* Camera::FindMain(const World& world) {
    Camera* firstAny = nullptr;
    Camera* tagged = nullptr;
    // One pair of results spans both root lists, so a tagged camera among the surviving roots
    // still beats an untagged one in the scene.
    for (const auto* roots : {&world.sceneRoots(), &world.survivingRoots()}) {
        for (const GameObject* r : *roots) {
            if (Walk(*r, firstAny, tagged)) return tagged;
        }
    }
    return firstAny;
}

Camera* Camera::main(World& world) {
    if (CameraBrain* brain = world.GetSystem<CameraBrain>()) return brain->MainCamera(world);
    return FindMain(world);
}

const Camera* Camera::main(const World& world) {
    if (const CameraBrain* brain = world.GetSystem<CameraBrain>()) return brain->MainCamera(world);
    return FindMain(world);
}

float Camera::Aspect() const {
    return aspect > 0 ? aspect : kCanvasWidth / kCanvasHeight;
}

// Canvas points become -1..1 coordinates with y flipped, then a camera-space direction at depth 1.
// The centre (360, 640) gives (0, 0, 1), straight ahead; at 60 degrees and aspect 0.5625 the right
// edge gives x = 1 * 0.577 * 0.5625, about 0.325.
Ray Camera::ScreenPointToRay(Vec2 p) const {
    const float ndcX = 2 * p.x / kCanvasWidth - 1;
    const float ndcY = 1 - 2 * p.y / kCanvasHeight;
    const float tanHalf = std::tan(glm::radians(fieldOfView) / 2);
    const Vec3 local(ndcX * tanHalf * Aspect(), ndcY * tanHalf, 1);
    return Ray(transform()->position(), transform()->rotation() * local);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 local = glm::inverse(transform()->rotation()) * (world - transform()->position());
    const float tanHalf = std::tan(glm::radians(fieldOfView) / 2);
    // On the camera's own plane the point has no projection; keep the division finite.
    const float depth = std::abs(local.z) < 1e-6f ? 1e-6f : local.z;
    const float ndcX = local.x / (depth * tanHalf * Aspect());
    const float ndcY = local.y / (depth * tanHalf);
    return {(ndcX + 1) / 2 * kCanvasWidth, (1 - ndcY) / 2 * kCanvasHeight, local.z};
}

Mat4 Camera::ViewMatrix() const {
    // The transpose equals the inverse only for a pure rotation, hence the normalized quaternion.
    const glm::mat3 r = glm::mat3_cast(glm::normalize(transform()->rotation()));
    const glm::mat3 rt = glm::transpose(r);
    Mat4 worldToCamera(rt);
    worldToCamera[3] = Vec4(-(rt * transform()->position()), 1);
    // With an unrotated camera at z = -10, the world origin lies at +10 in camera space and at -10
    // after the flip, in front of a GL eye.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * worldToCamera;
}

Mat4 Camera::ProjectionMatrix(float viewAspect) const {
    return glm::perspectiveRH_NO(glm::radians(fieldOfView), viewAspect, nearClip, farClip);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("aspect", &Camera::aspect)
        .Field("fogNear", &Camera::fogNear)
        .Field("fogFar", &Camera::fogFar);
}

}  // namespace mobrix
