// destroy: hides its own object 1 s of real time after its first frame; the game's time scale
// neither slows nor stops the wait (a hint shown over a paused game still goes). The object is
// deactivated, not destroyed.
//
//     {"name": "Hint", "components": [{"type": "destroy"}]}
#pragma once

#include "platform/Component.h"

namespace mobrix {

class destroy : public Component {
public:
    void Start() override;

    // The wait, then the hiding.
    Routine HideLater();
};

}  // namespace mobrix
