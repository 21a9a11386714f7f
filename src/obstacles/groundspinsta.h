// groundspinsta: a wheel that turns a whole turn about Z every second, standing in place. A squad
// member that touches it dies.
//
//     {"type": "groundspinsta"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class groundspinsta : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
