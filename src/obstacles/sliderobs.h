// sliderobs: a sliding obstacle moved by authored animation or its parent, with no motion of its
// own. A squad member that touches it dies (logs "blue").
//
//     {"type": "sliderobs"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class sliderobs : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
