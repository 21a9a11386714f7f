// DesktopNotifier: shows reminders through the desktop's notification service, the one that
// answers org.freedesktop.Notifications on the session's D-Bus (GNOME, KDE, dunst, ...).
//
//     Notifications(world).SetNotifier(std::make_unique<DesktopNotifier>());
//
// Check finds, once, whether there is a session bus (DBUS_SESSION_BUS_ADDRESS; without it the
// bus is never started on the player's behalf) and a service that owns or can be started for the
// name. Show sends one Notify call (app "Mobrix", the title as summary, the message as body) and
// does not wait for the answer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Notifications.h"

namespace mobrix {

class DesktopNotifier : public Notifier {
public:
    DesktopNotifier();
    ~DesktopNotifier() override;

    State Check(std::string& why) override;
    bool Show(const std::string& title, const std::string& message) override;

private:
    struct Bus;
    std::unique_ptr<Bus> bus_;
    std::optional<State> state_;
    std::string why_;
};

}  // namespace mobrix
