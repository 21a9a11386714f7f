// Reminders on the desktop go to the session's notification service over D-Bus: against a bus of
// the test's own (dbus-daemon), with and without a service that owns the name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/DesktopNotifier.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

// A session bus of the test's own, and the player's environment pointed at it while it lives.
class PrivateBus {
public:
    PrivateBus() {
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (old) saved_ = old;
        had_ = old != nullptr;
        std::FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) address_ = line;
        if (std::fgets(line, sizeof line, out)) pid_ = std::stoi(line);
        ::pclose(out);
        while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r'))
            address_.pop_back();
        if (!address_.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid_ > 0) std::system(("kill " + std::to_string(pid_)).c_str());
        if (had_) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    bool up() const { return !address_.empty() && pid_ > 0; }

private:
    std::string address_;
    std::string saved_;
    bool had_ = false;
    int pid_ = 0;
};

// The desktop's notification service as far as the game sees it: it owns the name and keeps
// the Notify calls it receives.
class FakeService {
public:
    FakeService() {
        DBusError error;
        dbus_error_init(&error);
        bus_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (bus_)
            dbus_bus_request_name(bus_, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
        dbus_error_free(&error);
    }
    ~FakeService() {
        if (!bus_) return;
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
    // The next Notify call's summary and body, waiting up to two seconds.
    std::string NextNotify() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (bus_ && std::chrono::steady_clock::now() < deadline) {
            dbus_connection_read_write(bus_, 50);
            while (DBusMessage* m = dbus_connection_pop_message(bus_)) {
                std::string got;
                if (dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) {
                    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
                    dbus_uint32_t replaces = 0;
                    dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &replaces,
                                          DBUS_TYPE_STRING, &icon, DBUS_TYPE_STRING, &summary,
                                          DBUS_TYPE_STRING, &body, DBUS_TYPE_INVALID);
                    got = std::string(app ? app : "") + " | " + (summary ? summary : "") + " | " +
                          (body ? body : "");
                }
                dbus_message_unref(m);
                if (!got.empty()) return got;
            }
        }
        return "";
    }

private:
    DBusConnection* bus_ = nullptr;
};

bool HaveDbusDaemon() {
    return std::system("command -v dbus-daemon >/dev/null 2>&1") == 0;
}

TEST(DesktopNotifierTest, AServiceOnTheSessionBusGetsEachReminderAsANotifyCall) {
    ASSERT_TRUE(HaveDbusDaemon()) << "dbus-daemon is missing (Debian's dbus-daemon)";
    PrivateBus bus;
    ASSERT_TRUE(bus.up());
    FakeService service;
    DesktopNotifier notifier;
    std::string why;
    ASSERT_EQ(notifier.Check(why), Notifier::State::Ready) << why;
    EXPECT_TRUE(notifier.Show("Mobrix: the boss is back", "Defeat the King-stickman"));
    EXPECT_EQ(service.NextNotify(), "Mobrix | Mobrix: the boss is back | Defeat the King-stickman");
    // Plain text only, whatever a schedule held: markup escaped, control characters as spaces,
    // a long title cut.
    EXPECT_TRUE(
        notifier.Show("Boss\nis <b>back</b>" + std::string(200000, 'x'), "<a href='x'>Tap</a> & win\x1b"));
    EXPECT_EQ(service.NextNotify(), "Mobrix | Boss is <b>back</b>" + std::string(80 - 19, 'x') +
                                        " | &lt;a href='x'&gt;Tap&lt;/a&gt; &amp; win ");
}

TEST(DesktopNotifierTest, WithoutAServiceOrABusItSaysWhy) {
    ASSERT_TRUE(HaveDbusDaemon()) << "dbus-daemon is missing (Debian's dbus-daemon)";
    {
        PrivateBus bus;  // a bus, but nothing owns the name
        ASSERT_TRUE(bus.up());
        DesktopNotifier notifier;
        std::string why;
        EXPECT_EQ(notifier.Check(why), Notifier::State::Unable);
        EXPECT_EQ(why, "no desktop notification service is running");
        EXPECT_FALSE(notifier.Show("t", "m"));
    }
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = old ? old : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DesktopNotifier notifier;
    std::string why;
    EXPECT_EQ(notifier.Check(why), Notifier::State::Unable);
    EXPECT_NE(why.find("no session bus"), std::string::npos) << why;
    if (old) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
}  // namespace mobrix
