/*
 * Keeps the reminders in memory, mirrors them as JSON to a file or a page storage item, and hands
 * the due ones to a Notifier. Changes to the schedule or the push id set a dirty flag; the Late
 * stage calls Run, which delivers first and then writes if the flag is set, so a reminder that was
 * just delivered is gone from the saved copy in the same frame. Saved text comes back through
 * Load, which checks every entry before it replaces anything. Due times are absolute on the
 * service's clock, so the clock has to be set before reminders are scheduled or compared.
 */
#include "platform/Notifications.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/FileAccess.h"
#include "platform/JsonText.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/WebStorage.h"

namespace mobrix {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

constexpr double kSecondsPerHour = 3600;
constexpr double kDeliveryEvery = 1;  // seconds of the world's unscaled time

// Fractions of a second are cut off: 21600.9 gives "1970-01-01T06:00:00Z".
std::string Utc(double epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// What a saved reminder's text may hold: the rules of the settings' titles for a title; a message
// a little longer, on one line as well. Both reach the desktop's notification service.
constexpr size_t kMaxMessageBytes = 240;

// The limit counts bytes, not characters: 121 two-byte letters make 242 bytes and are refused.
// ReadEntry also applies this check to the icon names.
std::optional<std::string> MessageProblem(const std::string& text) {
    if (text.size() > kMaxMessageBytes)
        return "is longer than " + std::to_string(kMaxMessageBytes) + " bytes";
    // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
    // negative there, and so count as below 0x20.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "holds a control character";
    return std::nullopt;
}

// An id the service can go on counting from: ids are 1, 2, ... in one session.
constexpr int64_t kMaxId = int64_t{1} << 30;
// No delay the game asks for is near this (its longest is a week).
constexpr int64_t kMaxDelayHours = 24 * 366;

// One saved reminder, or the reason it is not one.
std::optional<std::string> ReadEntry(const OrderedJson& e, LocalNotification& n) {
    // Fields are written into `n` as they pass, so after a failure it may be half filled and the
    // caller has to drop it. The text returned continues a sentence that the caller begins.
    if (!e.is_object()) return "is not an object";
    const auto integer = [&](const char* key, int64_t low, int64_t high,
                             int& out) -> std::optional<std::string> {
        if (!e.contains(key)) return std::string("has no \"") + key + "\"";
        const OrderedJson& v = e[key];
        // An unsigned value is compared as unsigned first, so one too large for int64_t is refused
        // before it is read as signed. A fraction such as 6.0 is no integer here and is refused
        // too.
        if (!v.is_number_integer() ||
            (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(high)) ||
            v.get<int64_t>() < low || v.get<int64_t>() > high)
            return std::string("\"") + key + "\" is not a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
        // Both upper bounds passed in fit an int, so this narrowing loses nothing.
        out = static_cast<int>(v.get<int64_t>());
        return std::nullopt;
    };
    const auto text = [&](const char* key, std::string& out) -> std::optional<std::string> {
        if (!e.contains(key) || !e[key].is_string()) return std::string("\"") + key + "\" is not a string";
        out = e[key].get<std::string>();
        return std::nullopt;
    };
    if (auto why = integer("id", 1, kMaxId, n.id)) return why;
    if (auto why = integer("delayHours", 0, kMaxDelayHours, n.delayHours)) return why;
    if (!e.contains("dueAt") || !e["dueAt"].is_number() || !std::isfinite(e["dueAt"].get<double>()))
        return std::string("\"dueAt\" is not a number");
    n.dueAt = e["dueAt"].get<double>();
    for (const auto& [key, out] : {std::pair{"title", &n.title},
                                   {"message", &n.message},
                                   {"smallIcon", &n.smallIcon},
                                   {"largeIcon", &n.largeIcon}}) {
        if (auto why = text(key, *out)) return why;
    }
    if (auto why = TitleProblem(n.title)) return "\"title\" " + *why;
    if (auto why = MessageProblem(n.message)) return "\"message\" " + *why;
    for (const std::string* icon : {&n.smallIcon, &n.largeIcon}) {
        if (auto why = MessageProblem(*icon)) return "an icon's name " + *why;
    }
    // An absent key and a wrong type share one message. Exactly four finite numbers are needed, in
    // the order r, g, b, a that ToJson writes; their range is not checked.
    const OrderedJson* c = e.contains("smallIconColor") ? &e["smallIconColor"] : nullptr;
    if (!c || !c->is_array() || c->size() != 4 ||
        !std::all_of(c->begin(), c->end(),
                     [](const OrderedJson& v) { return v.is_number() && std::isfinite(v.get<double>()); }))
        return std::string("\"smallIconColor\" is not four numbers");
    n.smallIconColor = {(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(),
                        (*c)[3].get<float>()};
    return std::nullopt;
}

}  // namespace

NotificationService::NotificationService(World& world) : world_(world) {}

NotificationService& NotificationService::Install(World& world) {
    // A second call for the same world returns the service it already has, so the stage is not
    // added twice and Run is not called twice a frame.
    if (auto* existing = world.GetSystem<NotificationService>()) return *existing;
    NotificationService& service = world.AddSystem(std::make_unique<NotificationService>(world));
    // The stage holds a plain reference, so the service must live as long as the world can run its
    // stages.
    world.AddStage(Stage::Late, [&service](World&) { service.Run(); });
    return service;
}

NotificationService& Notifications(World& world) {
    return NotificationService::Install(world);
}

double NotificationService::Now() const {
    return clock_ ? clock_() : world_.time.unscaledTime;
}

void NotificationService::SetClock(std::function<double()> now, bool wallClock) {
    // Due times already in the schedule are not converted. A reminder set at world second 0 for 6
    // hours has dueAt 21600, which on an epoch clock is long past and would be due at once. An
    // empty function brings back the world's unscaled time.
    clock_ = std::move(now);
    wallClock_ = wallClock;
}

void NotificationService::CancelAll() {
    // Cancelling an empty schedule changes nothing and causes no write. The id counter is not
    // reset, so later reminders go on from the last id.
    if (!scheduled_.empty()) dirty_ = true;
    scheduled_.clear();
}

int NotificationService::Schedule(LocalNotification n) {
    n.id = nextId_++;
    n.dueAt = Now() + n.delayHours * kSecondsPerHour;
    scheduled_.push_back(std::move(n));
    dirty_ = true;
    // `n` has been moved from by now, so the id is taken from the stored copy.
    return scheduled_.back().id;
}

bool NotificationService::RegisterPush(const std::string& appId) {
    if (!IsUuid(appId)) {
        world_.log().Line("Notifications: push app id '" + appId +
                          "' is not a UUID (8-4-4-4-12 hexadecimal digits); not registered");
        return false;
    }
    // An unset id differs from any string, so the first registration marks the schedule for
    // writing, while repeating the same id does not. A refused id leaves the earlier one in place.
    if (pushAppId_ != appId) dirty_ = true;
    pushAppId_ = appId;
    return true;
}

std::string NotificationService::ToJson() const {
    OrderedJson doc;
    doc["pushAppId"] = pushAppId_ ? OrderedJson(*pushAppId_) : OrderedJson(nullptr);
    OrderedJson list = OrderedJson::array();
    for (const LocalNotification& n : scheduled_) {
        OrderedJson e;
        e["id"] = n.id;
        e["delayHours"] = n.delayHours;
        e["dueAt"] = n.dueAt;
        // For people reading the file: ReadEntry ignores "due" and takes the time from "dueAt".
        if (wallClock_) e["due"] = Utc(n.dueAt);
        e["title"] = n.title;
        e["message"] = n.message;
        e["smallIcon"] = n.smallIcon;
        e["smallIconColor"] = {n.smallIconColor.r, n.smallIconColor.g, n.smallIconColor.b,
                               n.smallIconColor.a};
        e["largeIcon"] = n.largeIcon;
        list.push_back(e);
    }
    doc["notifications"] = list;
    // With `replace`, bytes that are not UTF-8 become U+FFFD; the default handler would throw from
    // dump.
    return doc.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

std::optional<std::string> NotificationService::Load(const std::string& text) {
    std::string malformed;
    const std::optional<nlohmann::json> parsed = ParseJsonText(text, malformed);
    if (!parsed) return "it is not valid JSON";
    // Ordered, as it is written.
    const OrderedJson doc =
        OrderedJson::parse(parsed->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), nullptr,
                           /*allow_exceptions=*/false);
    if (!doc.is_object()) return "it is not a JSON object";
    std::optional<std::string> appId;
    if (doc.contains("pushAppId") && !doc["pushAppId"].is_null()) {
        if (!doc["pushAppId"].is_string() || !IsUuid(doc["pushAppId"].get<std::string>()))
            return "\"pushAppId\" is not a UUID";
        appId = doc["pushAppId"].get<std::string>();
    }
    if (!doc.contains("notifications") || !doc["notifications"].is_array())
        return "\"notifications\" is not an array";
    std::vector<LocalNotification> list;
    int next = 1;
    for (const OrderedJson& e : doc["notifications"]) {
        LocalNotification n;
        // The number counts from 0: a fault in the first entry is reported as "reminder 0 ...".
        if (auto why = ReadEntry(e, n)) return "reminder " + std::to_string(list.size()) + " " + *why;
        // The counter ends one past the highest id, whatever the order: ids 7 and 3 give 8, an
        // empty list gives 1. kMaxId keeps the addition within an int.
        next = std::max(next, n.id + 1);
        list.push_back(std::move(n));
    }
    // Members change from here on, after every check has passed, so a failed Load leaves the
    // current schedule, push id and counter untouched.
    pushAppId_ = std::move(appId);
    scheduled_ = std::move(list);
    nextId_ = next;
    return std::nullopt;
}

std::optional<std::string> NotificationService::KeepIn(const fs::path& file) {
    // Cleared first and set again once the old content is dealt with, so each early return below
    // leaves the service without a file and Persist does not write to one that was refused.
    file_.clear();
    std::error_code ec;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    if (ec) return "cannot use folder " + file.parent_path().string() + " (" + ec.message() + ")";
    // Neither read nor replaced: a device, a FIFO, a folder, a link.
    if (auto kind = NotWritableKind(file))
        return file.string() + " is " + *kind + ", not a regular file; it was left as it is";
    RemoveStaleTemps(file);
    if (fs::exists(file, ec)) {
        std::string text;
        std::string problem;
        if (!ReadRegularFile(file, kMaxScheduleBytes, text, problem)) return file.string() + ": " + problem;
        if (auto why = Load(text)) {
            // Kept for a person to look at; the game starts from an empty schedule and fills it again.
            fs::path backup;
            std::string error;
            // The unreadable file must be out of the way before the write below, which would
            // otherwise replace its content. If it cannot be moved, the function gives up and
            // leaves it there.
            if (!MoveAside(file, backup, error))
                return file.string() + " cannot be read (" + *why + ") and could not be moved aside (" +
                       error + ")";
            world_.log().Line("Notifications: " + file.string() + " cannot be read (" + *why +
                              "); moved it to " + backup.string() + " and starting from an empty schedule");
        }
    }
    file_ = file;
    // Written now, so the file a player or a script looks for is there from the first frame.
    if (auto why = ReplaceFile(file_, ToJson())) {
        file_.clear();
        return "cannot write " + file.string() + " (" + *why + ")";
    }
    // The file now holds the current state, so Run need not write it again this frame.
    dirty_ = false;
    return std::nullopt;
}

void NotificationService::KeepInStorage(std::string key) {
    storageKey_ = std::move(key);
    const std::optional<std::string> text = WebStorageRead(storageKey_);
    // With no saved item nothing is written yet; the first change creates it through Persist.
    if (!text) return;
    if (auto why = Load(*text)) {
        const std::string backup = storageKey_ + ".corrupt";
        // The bad text is copied to its own key before the item itself is overwritten below.
        WebStorageWrite(backup, *text);
        world_.log().Line("Notifications: the page's " + storageKey_ + " cannot be read (" + *why +
                          "); kept it as " + backup + " and starting from an empty schedule");
        WebStorageWrite(storageKey_, ToJson());
    }
}

bool NotificationService::Persist() {
    // Cleared before the write, so a failed save is tried again at the next change and not every
    // frame.
    dirty_ = false;
    const std::string text = ToJson();
    if (!file_.empty()) {
        if (auto why = ReplaceFile(file_, text)) {
            // Logged when a streak of failures starts; a successful write resets writeFailure_,
            // and the next failure is logged again.
            if (!writeFailure_)
                world_.log().Line("Notifications: cannot save " + file_.string() + " (" + *why +
                                  "); the schedule is kept in memory");
            writeFailure_ = file_.string() + " (" + *why + ")";
            return false;
        }
        writeFailure_.reset();
        return true;
    }
    // The file takes precedence over page storage when both are set. With neither, the schedule
    // lives in memory and this counts as success.
    if (!storageKey_.empty()) return WebStorageWrite(storageKey_, text);
    return true;
}

void NotificationService::Deliver() {
    if (!notifier_) return;
    std::string why;
    const Notifier::State state = notifier_->Check(why);
    if (state == Notifier::State::Unable) {
        if (!saidUnable_) {
            const std::string where = !file_.empty()         ? file_.string()
                                      : !storageKey_.empty() ? "the page's local storage"
                                                             : "memory";
            world_.log().Line("Notifications: " + why + "; reminders are kept in " + where +
                              " but not shown");
            saidUnable_ = true;
        }
        return;
    }
    // While the state is Waiting, due reminders stay in the schedule and are looked at again on
    // the next pass.
    if (state != Notifier::State::Ready) return;
    // Read once for both passes below: with a fresh reading in each, a reminder falling due in
    // between would be erased without having been shown.
    const double now = Now();
    // Each one that is due is shown once, then leaves the schedule.
    const auto due = [&](const LocalNotification& n) { return n.dueAt <= now; };
    for (const LocalNotification& n : scheduled_) {
        if (due(n)) notifier_->Show(n.title, n.message);
    }
    const size_t before = scheduled_.size();
    std::erase_if(scheduled_, due);
    if (scheduled_.size() != before) dirty_ = true;
}

void NotificationService::Run() {
    const double t = world_.time.unscaledTime;
    // lastDelivery_ starts at -1, so the first frame delivers. After that, frames at 0, 0.4 and
    // 1.1 seconds deliver at 0 and 1.1. World time is used here even when SetClock has given the
    // service another clock.
    if (lastDelivery_ < 0 || t - lastDelivery_ >= kDeliveryEvery) {
        lastDelivery_ = t;
        Deliver();
    }
    if (dirty_) Persist();
}

}  // namespace mobrix
