// Camera: a perspective camera on a scene object; it looks along the object's forward() (+Z).
//
//     {"name": "Main Camera", "tag": "MainCamera", "position": [0, 9, -9], "rotation": [35, 0, 0],
//      "components": [{"type": "Camera", "fieldOfView": 60}]}
//
//     Camera* cam = Camera::main(world);                         // nullptr when the scene has none
//     Ray ray = cam->ScreenPointToRay(world.input.position);     // canvas pixels, origin top left
//     Vec3 label = cam->WorldToScreenPoint(head);                // x, y in canvas pixels; z depth
//     Mat4 clip = cam->ProjectionMatrix(w / h) * cam->ViewMatrix();   // for the renderer
//     {"type": "Camera", "fieldOfView": 50, "fogNear": 120, "fogFar": 300}  // a far view, unfogged
//
// Screen points are in canvas pixels of the 720x1280 portrait reference (Input.h), y down. The
// canvas covers the whole view, so the aspect is the canvas's unless `aspect` is set.
//
// GL mapping: the world is left-handed (+X right, +Y up, +Z forward), GL eye space is right-handed
// and looks down -Z. ViewMatrix() is the inverse of the camera's rigid transform (scale ignored)
// followed by a flip of Z, so eye space is GL's; ProjectionMatrix() is the usual GL perspective
// (depth -1 at nearClip to +1 at farClip). Eye +X and +Y stay screen right and up.
#pragma once

#include "platform/Component.h"
#include "platform/Geometry.h"
#include "platform/Math.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 500;
    float aspect = 0;  // width / height; 0 or less: the canvas's (720 / 1280)
    // Between these distances from the camera the view fades into the horizon's colour; a camera
    // set far back from what it shows pushes them out with it.
    float fogNear = 35;
    float fogFar = 110;

    // The first active, enabled Camera on an object tagged "MainCamera", else the first active,
    // enabled Camera; scene objects first, then the ones that survive scene loads, depth first.
    // With the camera brain installed the answer is kept for the rest of the frame while it stays
    // valid, so per-frame callers (labels facing the camera) do not walk the scene each time.
    static Camera* main(World& world);
    // The same camera for a reader of the scene (the renderer): it uses a kept answer but never
    // keeps one.
    static const Camera* main(const World& world);

    float Aspect() const;
    // From the camera's position through a canvas point; the direction is unit length.
    Ray ScreenPointToRay(Vec2 canvasPoint) const;
    // x, y: the canvas point the world point projects to; z: its depth along forward() (negative
    // behind the camera, where x and y mean nothing).
    Vec3 WorldToScreenPoint(Vec3 world) const;

    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix(float viewAspect) const;
    Mat4 ProjectionMatrix() const { return ProjectionMatrix(Aspect()); }

    static void Describe(TypeBuilder<Camera>& t);

private:
    friend class CameraBrain;
    static Camera* FindMain(const World& world);
};

}  // namespace mobrix
