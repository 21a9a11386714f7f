// DesktopNotifier: shows reminders through the desktop's notification service, the one that
// answers org.freedesktop.Notifications on the session's D-Bus (GNOME, KDE, dunst, ...).
//
//     Notifications(world).SetNotifier(std::make_unique<DesktopNotifier>());
//
// Check finds, once, whether there is a session bus (DBUS_SESSION_BUS_ADDRESS; without it the
// bus is never started on the player's behalf) and a service that owns or can be started for the
// name. Show sends one Notify call (app "Mobrix", the title as summary, the message as body) and
// does not wait for the answer. No call waits on the bus longer than a second.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Notifications.h"

namespace mobrix {

// The session bus address that stands for a bus that does not answer: libdbus refuses it at
// once, so nothing in the process (SDL's own D-Bus use, the notifier) waits on the real one.
inline constexpr const char* kMuteBusAddress = "disabled:";

// Whether the session bus (DBUS_SESSION_BUS_ADDRESS) says hello within `limitMs`; true when there
// is none to ask or it refuses at once. Asked on a thread of its own, which a bus that never
// answers keeps; `why` then says so.
bool SessionBusAnswers(int limitMs, std::string& why);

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
