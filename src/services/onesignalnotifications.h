// onesignalnotifications: registration with the push-notification service. On its first frame it
// hands the settings' pushAppId (a UUID) to the service's set-up; nothing else: no received push
// is handled and no tags are set. Without a valid app id it registers nothing (the settings
// check has said why). Its scene is the start screen (the Services object).
//
//     {"type": "onesignalnotifications"}
#pragma once

#include "platform/Component.h"

namespace mobrix {

class onesignalnotifications : public Component {
public:
    void Start() override;
};

}  // namespace mobrix
