// Rockflow: a rock that rocks half a turn about Z and back, 1 s a leg. A squad member that
// touches it dies.
//
//     {"type": "Rockflow"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class Rockflow : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
