// spikewing: a spiked wing with no motion of its own (a remote switch's animation swings it in).
// A squad member that touches it dies (logs "blue").
//
//     {"type": "spikewing"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class spikewing : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
