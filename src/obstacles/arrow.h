// arrow: a trap on a carrier that spins a whole turn about Y every second while it slides
// sideways (local x to 2.5 and back, 1.5 s a leg). A squad member that touches it dies (logs "blue").
//
//     {"name": "ArrowCarrier", "children": [{"name": "Arrow", "position": [1, 0.5, 0],
//      "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "arrow"}]}]}
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class arrow : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
