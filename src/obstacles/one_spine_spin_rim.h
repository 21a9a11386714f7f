// one_spine_spin_rim: a rim with one spine that turns a whole turn about Y every second. A squad
// member that touches it dies.
//
//     {"type": "one_spine_spin_rim"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class one_spine_spin_rim : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
