// UILoockAt: keeps a label or sign turned as the main camera is turned, so its front (which faces
// -Z, as TextMesh and SpriteRenderer draw) is toward the player. Every frame, after all updates, it
// looks at its own position plus the camera's forward, with the camera's up as its up. It reads
// the camera as the last frame left it: the camera rig moves the camera after every LateUpdate.
// Without a main camera it stays as it is.
//
//     {"name": "Sign", "components": [{"type": "TextMesh", "text": "GO!"}, {"type": "UILoockAt"}]}
#pragma once

#include "platform/Component.h"

namespace mobrix {

class UILoockAt : public Component {
public:
    void LateUpdate() override;
};

}  // namespace mobrix
