// Device services: which addresses may be opened, that a handler stands in for the browser, how
// reachability is decided (offline, forced, the kernel's route tables), and which vibration
// pulses are taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Device.h"
#include "platform/Log.h"

namespace mobrix {
namespace {

using Strings = std::vector<std::string>;

// Each address goes through both the check alone and the full open, so the two can't drift apart.
// The refused cases fall into groups: a missing or different scheme, an empty host, white space or
// control bytes, quotes and angle brackets, a backslash, and bytes outside ASCII.
TEST(DeviceTest, OnlyPlainHttpAndHttpsAddressesAreOpened) {
    struct Case {
        std::string address;
        bool accepted;
    };
    // The scheme is matched without regard to case, as the HTTPS entry shows. The entry with a
    // zero byte gives its length because a plain literal would end at that byte: 20 characters up
    // to the last slash, then the zero and the x, make 22.
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.mobrix.runner", true},
        {"http://example.com", true},
        {"HTTPS://example.com/a#b", true},
        {"https://example.com:8443/path?q=1&r=%20x", true},
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/", false},
        {"https://", false},
        {"https:///path", false},
        {"https:example.com", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"https://example.com/\t", false},
        {std::string("https://example.com/\0x", 22), false},
        {"https://example.com/\"onload", false},
        {"https://example.com/'x'", false},
        {"https://example.com/`id`", false},
        {"https://example.com/<b>", false},
        {"https://example.com\\@evil", false},
        {"https://ex\xC3\xA4mple.com", false},
        {"https://example.com/\x7F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The check's result is false when the address is accepted, hence the negation.
        EXPECT_EQ(!Device::CheckURL(c.address), c.accepted);
        Log log;
        log.Quiet();
        // A new log and device for each address, so the counts of 0 or 1 below belong to this
        // address alone.
        Device device(log);
        Strings handed;
        // The handler always agrees, so a false from OpenURL can only come from the address check.
        device.SetOpenHandler([&](const std::string& url) {
            handed.push_back(url);
            return true;
        });
        EXPECT_EQ(device.OpenURL(c.address), c.accepted);
        EXPECT_EQ(handed.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(device.openedUrls().size(), c.accepted ? 1u : 0u);
        // A refusal is one whole line, whatever bytes the address held.
        ASSERT_EQ(log.Lines().size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            // The explicit length 4 keeps the zero byte in the searched set; without it the set
            // would stop at the tab and a zero in the log line would go unnoticed.
            EXPECT_EQ(log.Lines()[0].find_first_of(std::string("\n\r\t\0", 4)), std::string::npos);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(log.Lines()[0].rfind("Device: refused to open '", 0), 0u);
        }
    }
}

TEST(DeviceTest, HandlerTakesEveryAddressInOrderAndItsAnswerIsReturned) {
    Log log;
    log.Quiet();
    Device device(log);
    Strings handed;
    bool answer = true;
    // The answer is captured by reference, so changing it between calls changes what the same
    // handler returns.
    device.SetOpenHandler([&](const std::string& url) {
        handed.push_back(url);
        return answer;
    });
    EXPECT_TRUE(device.OpenURL("https://store.example/app"));
    answer = false;
    EXPECT_FALSE(device.OpenURL("http://store.example/again"));
    // This false has another cause than the one before: the scheme is refused before the handler
    // is asked. Three calls therefore leave two entries in the handed list.
    EXPECT_FALSE(device.OpenURL("market://details?id=x"));
    EXPECT_EQ(handed, (Strings{"https://store.example/app", "http://store.example/again"}));
    EXPECT_EQ(device.openedUrls(), handed) << "the record keeps what was handed on, taken or not";
}

TEST(DeviceTest, OfflineWinsOverEverythingAndForcingOverridesTheMachine) {
    Log log;
    Device device(log);
    device.ForceReachable(true);
    EXPECT_TRUE(device.NetworkReachable());
    device.ForceReachable(false);
    EXPECT_FALSE(device.NetworkReachable());
    device.ForceReachable(true);
    device.SetOffline(true);
    EXPECT_FALSE(device.NetworkReachable());
    // An empty optional removes the forced answer, leaving offline as the only setting in effect.
    device.ForceReachable(std::nullopt);
    EXPECT_FALSE(device.NetworkReachable()) << "offline never asks the machine";
    device.SetOffline(false);
    device.ForceReachable(std::nullopt);
    (void)device.NetworkReachable();  // the machine's answer: only that asking is safe here
}

TEST(DeviceTest, PulsesThatCrowdTheLastAreDroppedUnlessLongerAndNoneGoWhileSwitchedOff) {
    struct Pulse {
        double at;  // seconds
        int ms;
    };
    struct Case {
        const char* what;
        std::vector<Pulse> pulses;
        std::vector<int> taken;
    };
    // Taken from the class so that the first case lands exactly on the limit: a pulse one full gap
    // after the last is taken, one a frame later is dropped. The third case has fixed times and
    // holds only while the gap is above 0.06 and at most 0.12 seconds.
    const double gap = Device::kPulseGap;
    const std::vector<Case> cases = {
        {"a clash's losses a frame apart tick once per gap",
         {{0, 25}, {1.0 / 60, 25}, {2.0 / 60, 25}, {gap, 25}, {gap + 1.0 / 60, 25}},
         {25, 25}},
        {"a longer pulse goes at once, over a short one", {{0, 25}, {0.01, 120}, {0.02, 25}}, {25, 120}},
        {"a gap counts from the last pulse taken, not from the last asked for",
         {{0, 25}, {0.06, 25}, {0.12, 25}},
         {25, 25}},
        {"nothing for a pulse of no length", {{0, 0}, {0, -5}, {0, 25}}, {25}},
    };
    // In the second case 120 passes at 0.01 because it is longer than 25, then 25 at 0.02 is
    // dropped because it is not longer than 120. In the third, 0.12 is measured from 0, not from
    // the dropped pulse at 0.06.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        Device device(log);
        std::vector<int> handed;
        device.SetVibrateHandler([&](int ms) { handed.push_back(ms); });
        for (const Pulse& p : c.pulses)
            device.Vibrate(p.ms, p.at);
        EXPECT_EQ(device.pulses(), c.taken);
        EXPECT_EQ(handed, c.taken) << "the handler gets what is taken";
    }
    // Switched off (the player's sound setting), nothing is taken, and switching on again does
    // not play what was asked for meanwhile.
    Log log;
    Device device(log);
    device.SetVibration(false);
    // Were this refused pulse remembered as the last one taken, the shorter one 0.01 seconds later
    // would be dropped as crowding it. The final expectation rules that out.
    device.Vibrate(120, 0);
    EXPECT_TRUE(device.pulses().empty());
    device.SetVibration(true);
    device.Vibrate(25, 0.01);
    EXPECT_EQ(device.pulses(), (std::vector<int>{25}));
}

TEST(DeviceTest, DefaultRouteOnAnUpInterfaceOtherThanLoopbackMeansReachable) {
    const std::string v4Header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Zero destination and zero mask match every address, which makes this a default route. Flags
    // 0003 are up (1) plus gateway (2).
    const std::string v4Default = "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string v4Local = "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    // Same route with the up bit cleared: 0002 is gateway alone.
    const std::string v4Down = "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
    // Flags 0201 are up plus reject (0200), so the up bit by itself is not enough.
    const std::string v4Reject = "eth0\t00000000\t00000000\t0201\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string v4Lo = "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
    // The IPv6 table has no header line. The second field is the prefix length in hex, the flags
    // come next to last and the interface name is last.
    const std::string v6Default =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n";
    // All zeros like a default route, but its flags hold the reject bit 0200 and lack the up bit,
    // and it sits on loopback.
    const std::string v6LoUnreachable =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    // Up and on a live interface; only the non-zero destination with prefix length 40 hex, that is
    // 64 bits, keeps it from being a default route.
    const std::string v6Prefix =
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001 wlan0\n";
    struct Case {
        const char* what;
        std::string v4;
        std::string v6;
        Strings up;
        bool reachable;
    };
    // The route's own up flag and the state of its interface are separate conditions: the second
    // case has flags 0003 but no interface up. The loopback case lists lo as up, so only its being
    // loopback rules it out.
    const Case cases[] = {
        {"an IPv4 default route", v4Header + v4Local + v4Default, "", {"eth0"}, true},
        {"its interface is down", v4Header + v4Default, "", {}, false},
        {"only a local network route", v4Header + v4Local, "", {"eth0"}, false},
        {"a default route that is not up", v4Header + v4Down, "", {"eth0"}, false},
        {"an unreachable default route", v4Header + v4Reject, "", {"eth0"}, false},
        {"a default route on loopback", v4Header + v4Lo, "", {"lo"}, false},
        {"an IPv6 default route", v4Header, v6Prefix + v6Default, {"wlan0"}, true},
        {"IPv6: only loopback's unreachable entry and a prefix",
         v4Header,
         v6LoUnreachable + v6Prefix,
         {"wlan0", "lo"},
         false},
        {"empty tables", "", "", {"eth0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the machine's interface state with the case's list, so the result depends on
        // nothing outside the test.
        auto up = [&](std::string_view name) {
            for (const std::string& u : c.up) {
                if (u == name) return true;
            }
            return false;
        };
        EXPECT_EQ(Device::HasDefaultRoute(c.v4, c.v6, up), c.reachable);
    }
}

}  // namespace
}  // namespace mobrix
