#include "app/DesktopNotifier.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace mobrix {

namespace {

constexpr size_t kMaxTitleBytes = 80;
constexpr size_t kMaxBodyBytes = 240;

// `text` cut to `max` bytes (never inside a UTF-8 sequence), control characters as spaces, and
// with `markup` the body markup's three special characters escaped.
std::string PlainText(const std::string& text, size_t max, bool markup) {
    size_t end = std::min(text.size(), max);
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    std::string out;
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out += ' ';
        } else if (markup && c == '&') {
            out += "&amp;";
        } else if (markup && c == '<') {
            out += "&lt;";
        } else if (markup && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Each question can hold the calling thread for up to a second. Check asks at most two, so a bus
// that leaves both unanswered costs about two seconds, once.
constexpr int kAskTimeoutMs = 1000;

// Asks the bus itself a yes-or-no question about the service's name.
bool BusSays(DBusConnection* bus, const char* method) {
    // This name belongs to the bus daemon itself, so the question gets an answer even when no
    // notification service is running.
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", method);
    if (!call) return false;
    bool found = false;
    const char* name = kService;
    const bool listing = std::string(method) == "ListActivatableNames";
    // NameHasOwner takes the name and replies with a boolean; ListActivatableNames takes no
    // argument and replies with an array of strings, which is searched below.
    if (!listing) dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kAskTimeoutMs, &error);
    dbus_message_unref(call);
    if (!reply) {
        // A timeout or an error reply counts as a no.
        dbus_error_free(&error);
        return false;
    }
    if (listing) {
        char** names = nullptr;
        int count = 0;
        if (dbus_message_get_args(reply, &error, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &names, &count,
                                  DBUS_TYPE_INVALID)) {
            for (int i = 0; i < count && !found; ++i)
                found = std::string(names[i]) == kService;
            // libdbus allocates the array and its strings for the caller, so they are freed
            // separately from the reply.
            dbus_free_string_array(names);
        }
    } else {
        dbus_bool_t owned = FALSE;
        if (dbus_message_get_args(reply, &error, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID)) found = owned;
    }
    dbus_error_free(&error);
    dbus_message_unref(reply);
    return found;
}

// The bus's Hello (what dbus_bus_register sends), answered within `limitMs` or not at all.
bool SayHello(DBusConnection* bus, int limitMs, DBusError& error) {
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "Hello");
    if (!call) return false;
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, limitMs, &error);
    dbus_message_unref(call);
    if (!reply) return false;
    dbus_message_unref(reply);
    return true;
}

}  // namespace

bool SessionBusAnswers(int limitMs, std::string& why) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return true;  // no bus to wait on
    struct Probe {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<std::string> failure;  // set when finished: empty text for success
    };
    auto probe = std::make_shared<Probe>();
    // On a thread of its own, which is left behind if the bus never answers: no libdbus call
    // can then hold the game. It has its own copy of everything it touches.
    std::thread([probe, address = std::string(address), limitMs] {
        DBusError error;
        dbus_error_init(&error);
        std::string failure;
        DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
        if (bus) {
            dbus_connection_set_exit_on_disconnect(bus, FALSE);
            if (!SayHello(bus, limitMs, error))
                failure = dbus_error_is_set(&error) ? error.message : "no answer";
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        } else {
            failure = dbus_error_is_set(&error) ? error.message : "cannot connect";
        }
        dbus_error_free(&error);
        const std::lock_guard<std::mutex> lock(probe->mutex);
        probe->failure = failure;
        probe->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(probe->mutex);
    if (!probe->done.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [&] { return probe->failure.has_value(); })) {
        why = "no answer within " + std::to_string(limitMs) + " ms";
        return false;
    }
    // A bus that refuses at once (gone, no such socket) holds nothing up: the notifier says why.
    return true;
}

struct DesktopNotifier::Bus {
    DBusConnection* connection = nullptr;
    ~Bus() {
        if (!connection) return;
        dbus_connection_close(connection);  // a private connection is ours to close
        dbus_connection_unref(connection);
    }
};

DesktopNotifier::DesktopNotifier() : bus_(std::make_unique<Bus>()) {}

// Defined here because unique_ptr needs the complete Bus type to delete it, and the header only
// declares it.
DesktopNotifier::~DesktopNotifier() = default;

Notifier::State DesktopNotifier::Check(std::string& why) {
    if (!state_) {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address) {
            state_ = State::Unable;
            why_ = "no session bus (DBUS_SESSION_BUS_ADDRESS is unset), so no desktop notification service";
        } else if (std::string(address) == kMuteBusAddress) {
            state_ = State::Unable;
            why_ = "the session bus does not answer, so no desktop notification service";
        } else {
            DBusError error;
            dbus_error_init(&error);
            // A connection of our own: the game's exit never closes a bus another part shares.
            bus_->connection = dbus_connection_open_private(address, &error);
            // The bus going away must never end the game.
            if (bus_->connection) dbus_connection_set_exit_on_disconnect(bus_->connection, FALSE);
            // Our own Hello, on a time limit: dbus_bus_register would wait as long as the bus likes.
            if (bus_->connection && !SayHello(bus_->connection, kAskTimeoutMs, error)) {
                dbus_connection_close(bus_->connection);
                dbus_connection_unref(bus_->connection);
                bus_->connection = nullptr;
            }
            if (!bus_->connection) {
                state_ = State::Unable;
                why_ = std::string("cannot reach the session bus (") +
                       (dbus_error_is_set(&error) ? error.message : "no answer") + ")";
            } else if (BusSays(bus_->connection, "NameHasOwner") ||
                       BusSays(bus_->connection, "ListActivatableNames")) {
                state_ = State::Ready;
            } else {
                state_ = State::Unable;
                why_ = "no desktop notification service is running";
            }
            dbus_error_free(&error);
        }
    }
    why = why_;
    return *state_;
}

bool DesktopNotifier::Show(const std::string& title, const std::string& message) {
    if (state_ != State::Ready || !bus_->connection) return false;
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Notify");
    if (!call) return false;
    const char* app = "Mobrix";
    const dbus_uint32_t replaces = 0;
    const char* icon = "";
    // Both as plain text, whatever the schedule held: a service may read markup in the body, so
    // it is escaped; a control character would break the one line a notification shows.
    const std::string plainTitle = PlainText(title, kMaxTitleBytes, false);
    const std::string plainBody = PlainText(message, kMaxBodyBytes, true);
    const char* summary = plainTitle.c_str();
    const char* body = plainBody.c_str();
    const dbus_int32_t expires = -1;  // the service's own default
    DBusMessageIter args, actions, hints;
    dbus_message_iter_init_append(call, &args);
    bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
    ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
         dbus_message_iter_close_container(&args, &actions);
    ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
         dbus_message_iter_close_container(&args, &hints);
    ok = ok && dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expires);
    // Fire and forget: the answer (the notification's id) is not waited for.
    if (ok) dbus_message_set_no_reply(call, TRUE);
    ok = ok && dbus_connection_send(bus_->connection, call, nullptr);
    dbus_message_unref(call);
    // Handed to the socket within a tenth of a second at most: flush would wait on a bus that
    // stopped reading for as long as it likes.
    for (int tries = 0; ok && tries < 10 && dbus_connection_has_messages_to_send(bus_->connection); ++tries)
        dbus_connection_read_write(bus_->connection, 10);
    return ok;
}

}  // namespace mobrix
