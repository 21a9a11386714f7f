#include "services/onesignalnotifications.h"

#include <optional>
#include <string>

#include "platform/Notifications.h"
#include "platform/World.h"

namespace mobrix {

void onesignalnotifications::Start() {
    // The settings' push app id; without one (a bad setting, already reported) no registration.
    if (const std::optional<std::string>& id = world().settings().pushAppId)
        Notifications(world()).RegisterPush(*id);
}

}  // namespace mobrix
