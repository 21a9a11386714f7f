#include "services/onesignalnotifications.h"

#include <optional>
#include <string>

#include "platform/Notifications.h"
#include "platform/World.h"

namespace mobrix {

namespace {
// The settings' push app id (content/settings.json).
std::optional<std::string> PushAppId(const World& world) {
    (void)world;
    return std::nullopt;
}
}  // namespace

void onesignalnotifications::Start() {
    if (const std::optional<std::string> id = PushAppId(world())) Notifications(world()).RegisterPush(*id);
}

}  // namespace mobrix
