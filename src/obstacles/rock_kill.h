// rock_kill: a rock with no motion of its own (it may fall, or ride its parent). A squad member
// that touches it dies.
//
//     {"type": "rock_kill"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class rock_kill : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
