#include "platform/Device.h"

#include <cstdio>
#include <cstring>

#include "platform/Journal.h"
#include "platform/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace mobrix {

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT: an "unreachable" entry

// Whitespace-separated fields of one line.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        fn(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

bool AllZeros(std::string_view hex) {
    return !hex.empty() && hex.find_first_not_of('0') == std::string_view::npos;
}

unsigned Hex(std::string_view hex) {
    unsigned v = 0;
    for (char c : hex) {
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<unsigned>(c - 'A' + 10);
        else
            return 0;
    }
    return v;
}

bool Usable(unsigned flags) {
    return (flags & kRouteUp) && !(flags & kRouteReject);
}

// A line of the log never breaks: control and non-ASCII bytes show as \xHH, long text is cut.
std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 200)) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        }
    }
    if (text.size() > 200) out += "...";
    return out;
}

#ifndef __EMSCRIPTEN__
std::optional<std::string> ReadProcFile(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return std::nullopt;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);  // /proc sizes read as 0
    std::fclose(f);
    return text;
}

bool InterfaceUp(std::string_view name) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (const ifaddrs* a = list; a && !up; a = a->ifa_next) {
        up = a->ifa_name && name == a->ifa_name && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    }
    freeifaddrs(list);
    return up;
}

// Where there is no route table to read: an up, running, non-loopback interface with an address
// beyond IPv6 link-local (which every interface has, network or not).
bool AnyInterfaceWithAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) ||
            !(a->ifa_flags & IFF_RUNNING))
            continue;
        if (a->ifa_addr->sa_family == AF_INET) found = true;
        if (a->ifa_addr->sa_family == AF_INET6) {
            sockaddr_in6 in6;
            std::memcpy(&in6, a->ifa_addr, sizeof in6);
            found = !IN6_IS_ADDR_LINKLOCAL(&in6.sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr);
        }
    }
    freeifaddrs(list);
    return found;
}
#endif

#ifdef __EMSCRIPTEN__
// The browser's own idea of the network: false only when it knows it is offline.
// clang-format off
EM_JS(int, mobrix_navigator_online, (), { return navigator.onLine ? 1 : 0; });

// A new tab that cannot reach back into the game's page. With "noopener" window.open returns
// null even when it opened, so the answer is only whether the call went through.
EM_JS(int, mobrix_window_open, (const char* address), {
    try {
        window.open(UTF8ToString(address), "_blank", "noopener");
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on
#endif

}  // namespace

Device::Device(Log& log) : log_(log) {}

Device& Device::Install(World& world) {
    return world.AddSystem(std::make_unique<Device>(world.log()));
}

// ---- vibration ----------------------------------------------------------------------------

void Device::Vibrate(int milliseconds, double now) {
    if (!vibration_ || milliseconds <= 0) return;
    if (lastPulseAt_ >= 0 && now < lastPulseAt_ + kPulseGap && milliseconds <= lastPulse_) return;
    lastPulseAt_ = now;
    lastPulse_ = milliseconds;
    pulses_.push_back(milliseconds);
    KeepRecent(pulses_);
    if (vibrate_) vibrate_(milliseconds);
}

void Vibrate(const World& world, int milliseconds) {
    if (Device* device = world.GetSystem<Device>()) device->Vibrate(milliseconds, world.time.unscaledTime);
}

// ---- network ------------------------------------------------------------------------------

bool Device::HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes,
                             const std::function<bool(std::string_view)>& interfaceUp) {
    bool found = false;
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line names the columns.
    ForEachLine(ipv4Routes, [&](std::string_view line) {
        const auto f = Fields(line);
        if (found || f.size() < 8 || f[0] == "Iface" || f[0] == "lo") return;
        if (AllZeros(f[1]) && AllZeros(f[7]) && Usable(Hex(f[3]))) found = interfaceUp(f[0]);
    });
    // Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface.
    ForEachLine(ipv6Routes, [&](std::string_view line) {
        const auto f = Fields(line);
        if (found || f.size() < 10 || f[9] == "lo") return;
        if (AllZeros(f[0]) && AllZeros(f[1]) && Usable(Hex(f[8]))) found = interfaceUp(f[9]);
    });
    return found;
}

bool Device::NetworkReachable() const {
    if (offline_) return false;
    if (forced_) return *forced_;
#ifdef __EMSCRIPTEN__
    return mobrix_navigator_online() != 0;
#else
    const auto v4 = ReadProcFile("/proc/net/route");
    if (!v4) return AnyInterfaceWithAddress();
    const auto v6 = ReadProcFile("/proc/net/ipv6_route");
    return HasDefaultRoute(*v4, v6 ? std::string_view(*v6) : std::string_view(), InterfaceUp);
#endif
}

// ---- external addresses -------------------------------------------------------------------

std::optional<std::string> Device::CheckURL(std::string_view address) {
    if (address.empty()) return "no address";
    for (unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7f) return "a space, control or non-ASCII character";
        if (std::strchr("\"'`<>\\", c)) return std::string("a '") + static_cast<char>(c) + "' character";
    }
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            const char c = address[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
        }
        return true;
    };
    size_t rest = 0;
    if (startsWithNoCase("https://"))
        rest = 8;
    else if (startsWithNoCase("http://"))
        rest = 7;
    else
        return "not an http:// or https:// address";
    const size_t hostEnd = address.find_first_of("/?#", rest);
    if ((hostEnd == std::string_view::npos ? address.size() : hostEnd) == rest) return "no host";
    return std::nullopt;
}

bool Device::OpenURL(std::string_view address) {
    if (auto why = CheckURL(address)) {
        log_.Line("Device: refused to open '" + Printable(address) + "': " + *why);
        return false;
    }
    std::string url(address);
    opened_.push_back(url);
    KeepRecent(opened_);
    return handler_ ? handler_(url) : LaunchOpener(url);
}

bool Device::LaunchOpener(const std::string& address) {
#ifdef __EMSCRIPTEN__
    // CheckURL has passed it: no quote or control character can break out of the address.
    if (mobrix_window_open(address.c_str())) return true;
    log_.Line("Device: the browser refused to open a window");
    return false;
#else
    // The window hands addresses to its own opener; a run that gave none has no browser to use.
    log_.Line("Device: nothing here opens '" + address + "' in a browser");
    return false;
#endif
}

}  // namespace mobrix
