// spike_Rotate: a spike that swings to (0, 45, 90) and back, 1 s a leg. A squad member that
// touches it dies (logs "blue").
//
//     {"type": "spike_Rotate"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class spike_Rotate : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
