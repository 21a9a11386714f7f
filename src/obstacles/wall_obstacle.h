// wall_obstacle: a wall that slides to local x 0.5 and back, 1.8 s a leg. A squad member that
// touches it dies.
//
//     {"type": "wall_obstacle"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class wall_obstacle : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
