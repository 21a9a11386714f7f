// spinrotateground: a trap on a roller that turns a whole turn about X every second. A squad
// member that touches it dies.
//
//     {"name": "Roller", "children": [{"name": "Spikes", "position": [0, 0.7, 0],
//      "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "spinrotateground"}]}]}
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class spinrotateground : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
