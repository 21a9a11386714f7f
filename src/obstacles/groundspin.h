// groundspin: a wheel that turns a whole turn about Z every second while it rolls to local
// x -1.63 and back, 1.03 s a leg. A squad member that touches it dies.
//
//     {"type": "groundspin"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class groundspin : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
