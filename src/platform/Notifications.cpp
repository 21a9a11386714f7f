#include "platform/Notifications.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/WebStorage.h"

namespace mobrix {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

constexpr double kSecondsPerHour = 3600;
constexpr double kDeliveryEvery = 1;  // seconds of the world's unscaled time

std::string Utc(double epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A complete copy beside the file, then renamed over it: a reader never sees half a schedule.
bool WriteWhole(const fs::path& file, const std::string& text) {
    fs::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    return !ec;
}

}  // namespace

NotificationService::NotificationService(World& world) : world_(world) {}

NotificationService& NotificationService::Install(World& world) {
    if (auto* existing = world.GetSystem<NotificationService>()) return *existing;
    NotificationService& service = world.AddSystem(std::make_unique<NotificationService>(world));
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
    clock_ = std::move(now);
    wallClock_ = wallClock;
}

void NotificationService::CancelAll() {
    if (!scheduled_.empty()) dirty_ = true;
    scheduled_.clear();
}

int NotificationService::Schedule(LocalNotification n) {
    n.id = nextId_++;
    n.dueAt = Now() + n.delayHours * kSecondsPerHour;
    scheduled_.push_back(std::move(n));
    dirty_ = true;
    return scheduled_.back().id;
}

bool NotificationService::RegisterPush(const std::string& appId) {
    if (!IsUuid(appId)) {
        world_.log().Line("Notifications: push app id '" + appId +
                          "' is not a UUID (8-4-4-4-12 hexadecimal digits); not registered");
        return false;
    }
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
    return doc.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

void NotificationService::Load(const std::string& text) {
    const OrderedJson doc = OrderedJson::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return;  // replaced at the next write
    if (doc.contains("pushAppId") && doc["pushAppId"].is_string())
        pushAppId_ = doc["pushAppId"].get<std::string>();
    if (!doc.contains("notifications") || !doc["notifications"].is_array()) return;
    for (const OrderedJson& e : doc["notifications"]) {
        if (!e.is_object()) continue;
        LocalNotification n;
        n.id = e.value("id", 0);
        n.delayHours = e.value("delayHours", 0);
        n.dueAt = e.value("dueAt", 0.0);
        n.title = e.value("title", "");
        n.message = e.value("message", "");
        n.smallIcon = e.value("smallIcon", "");
        n.largeIcon = e.value("largeIcon", "");
        if (e.contains("smallIconColor") && e["smallIconColor"].is_array() &&
            e["smallIconColor"].size() == 4) {
            const OrderedJson& c = e["smallIconColor"];
            if (std::all_of(c.begin(), c.end(), [](const OrderedJson& v) { return v.is_number(); }))
                n.smallIconColor = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                                    c[3].get<float>()};
        }
        nextId_ = std::max(nextId_, n.id + 1);
        scheduled_.push_back(std::move(n));
    }
}

std::optional<std::string> NotificationService::KeepIn(const fs::path& file) {
    file_.clear();
    std::error_code ec;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    if (ec) return "cannot use folder " + file.parent_path().string() + " (" + ec.message() + ")";
    if (fs::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return "cannot read " + file.string();
        Load(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    file_ = file;
    // Written now, so the file a player or a script looks for is there from the first frame.
    if (!Persist()) {
        file_.clear();
        return "cannot write " + file.string();
    }
    return std::nullopt;
}

void NotificationService::KeepInStorage(std::string key) {
    storageKey_ = std::move(key);
    if (const std::optional<std::string> text = WebStorageRead(storageKey_)) Load(*text);
}

bool NotificationService::Persist() {
    dirty_ = false;
    const std::string text = ToJson();
    if (!file_.empty()) return WriteWhole(file_, text);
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
    if (state != Notifier::State::Ready) return;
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
    if (lastDelivery_ < 0 || t - lastDelivery_ >= kDeliveryEvery) {
        lastDelivery_ = t;
        Deliver();
    }
    if (dirty_) Persist();
}

}  // namespace mobrix
