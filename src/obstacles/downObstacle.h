// downObstacle: a block that sinks to local y -0.154 and rises back, 0.666 s a leg. A squad member
// that touches it dies.
//
//     {"type": "downObstacle"}   // on a trap object with a trigger collider, placed above -0.154
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class downObstacle : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
