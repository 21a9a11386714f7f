// spinesinternal: a piece that turns 5 deg about its own Z axis every frame. The step is per frame,
// not per second, so the speed follows the frame rate (300 deg/s at 60 frames a second, 150 at 30)
// and a paused game (time scale 0) still turns it.
//
//     {"name": "Spines", "components": [{"type": "spinesinternal"}]}
#pragma once

#include "platform/Component.h"

namespace mobrix {

class spinesinternal : public Component {
public:
    void Update() override;
};

}  // namespace mobrix
