// rocktransform: a rock that rolls half a turn about Z every second, jumping back at the end of
// each second, while it slides to local x -1.69 and back, 1.03 s a leg. A squad member that
// touches it dies.
//
//     {"type": "rocktransform"}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

class rocktransform : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace mobrix
