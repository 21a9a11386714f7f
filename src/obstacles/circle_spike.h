// circle_spike: a ring of spikes that turns a whole turn about Y every second, to the left
// (-360 deg). A squad member that touches it dies (logs "blue").
//
//     {"type": "circle_spike"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class circle_spike : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
