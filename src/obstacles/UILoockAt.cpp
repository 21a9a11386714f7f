#include "obstacles/UILoockAt.h"

#include "platform/Camera.h"
#include "platform/Geometry.h"
#include "platform/World.h"

namespace mobrix {

void UILoockAt::LateUpdate() {
    const Camera* camera = Camera::main(world());
    if (!camera) return;
    const Quat r = camera->transform()->rotation();
    // Looking at its own position plus the camera's forward is looking along that forward.
    transform()->SetRotation(LookRotation(r * Vec3(0, 0, 1), r * Vec3(0, 1, 0)));
}

}  // namespace mobrix
