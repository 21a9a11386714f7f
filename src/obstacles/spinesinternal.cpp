#include "obstacles/spinesinternal.h"

#include "platform/GameObject.h"

namespace mobrix {

void spinesinternal::Update() {
    // About the local axis: the step composes on the right of the local rotation.
    Transform& self = *transform();
    self.SetLocalRotation(
        glm::normalize(self.localRotation() * glm::angleAxis(glm::radians(5.0f), Vec3(0, 0, 1))));
}

}  // namespace mobrix
