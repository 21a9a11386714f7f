/*
 * Talks to the session's notification service over D-Bus with blocking libdbus calls. Check opens
 * a private connection, registers it and asks the bus about the service's name, then keeps its
 * verdict and reason for as long as the notifier lives. Show sends through that same connection,
 * so it depends on Check having found State::Ready first; Bus closes the connection when the
 * notifier goes.
 */
#include "app/DesktopNotifier.h"

#include <dbus/dbus.h>

#include <cstdlib>

namespace mobrix {

namespace {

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

}  // namespace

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
    // Later calls return the stored answer, so a service that starts after the first Check is not
    // noticed.
    if (!state_) {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address) {
            state_ = State::Unable;
            why_ = "no session bus (DBUS_SESSION_BUS_ADDRESS is unset), so no desktop notification service";
        } else {
            DBusError error;
            dbus_error_init(&error);
            // A connection of our own: the game's exit never closes a bus another part shares.
            bus_->connection = dbus_connection_open_private(address, &error);
            // The bus going away must never end the game.
            if (bus_->connection) dbus_connection_set_exit_on_disconnect(bus_->connection, FALSE);
            // A privately opened connection is not yet registered, and the bus accepts no other
            // calls until it is. On failure the pointer goes back to null, so the branch below
            // reports the error and ~Bus does not release the connection a second time.
            if (bus_->connection && !dbus_bus_register(bus_->connection, &error)) {
                dbus_connection_close(bus_->connection);
                dbus_connection_unref(bus_->connection);
                bus_->connection = nullptr;
            }
            if (!bus_->connection) {
                state_ = State::Unable;
                // The text is copied out here, before dbus_error_free releases it.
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
    // An empty state_ also differs from Ready, so Show returns false if Check has not run.
    if (state_ != State::Ready || !bus_->connection) return false;
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Notify");
    if (!call) return false;
    const char* app = "Mobrix";
    const dbus_uint32_t replaces = 0;
    const char* icon = "";
    const char* summary = title.c_str();
    const char* body = message.c_str();
    const dbus_int32_t expires = -1;  // the service's own default
    DBusMessageIter args, actions, hints;
    // Arguments are positional and must add up to the signature susssasa{sv}i. The two arrays stay
    // empty but still have to be appended with their element types.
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
    // Sending takes its own reference, so ours is dropped whether or not the message was queued.
    dbus_message_unref(call);
    // Sending only queues the message; the flush writes it out, as no dispatch loop runs here. A
    // true result means it was handed over, not that it was shown.
    if (ok) dbus_connection_flush(bus_->connection);
    return ok;
}

}  // namespace mobrix
