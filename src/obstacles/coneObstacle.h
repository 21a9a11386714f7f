// coneObstacle: a standing cone trap with no motion of its own. A squad member that touches it dies.
//
//     {"type": "coneObstacle"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class coneObstacle : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
