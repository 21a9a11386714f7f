// Device: what the game asks of the machine it runs on: is there a network, open an address
// (the store page) in the browser, give a short vibration; and whether a person plays on it.
//
//     Device& device = Device::Install(world);         // InstallEngineSystems does this
//     device.SetOffline(args.offline);                 // --offline: never reachable
//     if (device.NetworkReachable()) ...
//     device.SetOpenHandler([](const std::string&) { return true; });   // headless: record only
//     device.OpenURL(storeAddress);                    // false (and one log line) if refused
//     device.openedUrls();                             // every address handed on, in order
//     Vibrate(world, 25);                              // a member lost: a short tick on a phone
//     device.SetVibrateHandler([](int ms) { ... });    // the page: the Vibration API
//     device.SetAttended(true);                        // the window, the page: a person plays
//
// Reachability asks no one over the network. On Linux it looks for a default route (IPv4 in
// /proc/net/route, IPv6 in /proc/net/ipv6_route) on an interface other than loopback that is up
// and running; where /proc has no route table, for an up, running, non-loopback interface with an
// address. It reads the kernel's tables on each call: ask on events, not every frame.
//
// OpenURL takes only http:// and https:// addresses with a host, made of printable ASCII with no
// spaces, quotes, backslashes or angle brackets, and hands them to the opener: the front end's
// handler (the window's is SDL_OpenURL, which on Linux starts `xdg-open <address>` with the
// address as its one argument, no shell); in the page, by default, a new tab with "noopener".
// Elsewhere, without a handler, nothing is opened and the refusal is logged.
//
// Vibration: a pulse goes to the front end's handler (none: it is only recorded). A pulse that
// comes within kPulseGap of the last one taken and is no longer than it is dropped, so a clash's
// stream of losses ticks instead of buzzing; a longer one (the verdict) always goes. Switched off
// (SetVibration(false), the player's sound setting), pulses are neither taken nor recorded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/World.h"

namespace mobrix {

class Log;

class Device : public System {
public:
    // Refusals are logged to `log`, which must outlive the device.
    explicit Device(Log& log);

    static Device& Install(World& world);

    // ---- network ----
    bool NetworkReachable() const;
    void SetOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }
    // Headless runs and tests: a fixed answer instead of the machine's (nullopt: the machine's).
    // Offline still wins.
    void ForceReachable(std::optional<bool> reachable) { forced_ = reachable; }

    // ---- external addresses ----
    // True when the address was accepted and handed to the opener, and the opener took it.
    bool OpenURL(std::string_view address);
    // The opener (see the top); it returns whether it took the address.
    void SetOpenHandler(std::function<bool(const std::string&)> handler) { handler_ = std::move(handler); }
    const std::vector<std::string>& openedUrls() const { return opened_; }

    // ---- vibration ----
    static constexpr double kPulseGap = 0.1;  // seconds
    // A pulse of `milliseconds` at `now` (the world's unscaled clock); see the top.
    void Vibrate(int milliseconds, double now);
    void SetVibration(bool on) { vibration_ = on; }
    bool vibration() const { return vibration_; }
    void SetVibrateHandler(std::function<void(int)> handler) { vibrate_ = std::move(handler); }
    // Every pulse taken, in milliseconds, in order.
    const std::vector<int>& pulses() const { return pulses_; }

    // ---- who plays ----
    // A person plays (the window, the page), not a script: help meant for people, such as the
    // first run's hint, shows only then. False until a front end says so.
    void SetAttended(bool attended) { attended_ = attended; }
    bool attended() const { return attended_; }

    // Why OpenURL would refuse `address`, or nothing when it would take it.
    static std::optional<std::string> CheckURL(std::string_view address);
    // Whether the route tables (in the kernel's /proc text form) hold a default route on an
    // interface other than "lo" for which `interfaceUp` answers true.
    static bool HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                const std::function<bool(std::string_view)>& interfaceUp);

private:
    bool LaunchOpener(const std::string& address);

    Log& log_;
    bool offline_ = false;
    std::optional<bool> forced_;
    std::function<bool(const std::string&)> handler_;
    std::vector<std::string> opened_;
    bool vibration_ = true;
    std::function<void(int)> vibrate_;
    std::vector<int> pulses_;
    double lastPulseAt_ = -1;
    int lastPulse_ = 0;
    bool attended_ = false;
};

// The world's device gives a pulse of `milliseconds` now; without a Device, nothing.
void Vibrate(const World& world, int milliseconds);

}  // namespace mobrix
