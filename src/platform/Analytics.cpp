/*
 * Turns each reporting call into one ordered JSON line through Write, which sends it to the
 * JSON-lines sink and then to the run's event trail. Progression, Event and SetCustomDimension01
 * also append a typed record to sent_, while setup calls such as Initialize and SetUserProperty
 * leave only a line. A world has one service, made by Install on first use.
 */
#include "platform/Analytics.h"

#include <memory>

#include "platform/EventRecorder.h"
#include "platform/Journal.h"

namespace mobrix {

using OrderedJson = nlohmann::ordered_json;

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableStorage:
            return "UnavailableStorage";
    }
    return "Unknown";
}

// Fields are copied in after frame, sdk and call, so a field with one of those names would replace
// the value. Event nests the game's parameters in an object of their own, which keeps their names
// from colliding.
void AnalyticsService::Write(const char* sdk, const char* call, OrderedJson fields) {
    OrderedJson line;
    line["frame"] = world_.time.frameCount;
    line["sdk"] = sdk;
    line["call"] = call;
    for (const auto& [key, value] : fields.items())
        line[key] = value;
    out_.Write(line);
    line.erase("frame");  // the trail adds its own, with the kind first
    EventRecorder::Record(world_, "analytics", line);
}

void AnalyticsService::Initialize() {
    Write("progression", "initialize");
}

void AnalyticsService::Progression(std::string status, std::string name) {
    Write("progression", "progression", {{"status", status}, {"name", name}});
    // The line has to be written before this, because the strings are moved into the record here.
    sent_.push_back(
        AnalyticsRecord{AnalyticsRecord::Kind::Progression, std::move(status), std::move(name), {}});
    KeepRecent(sent_);
}

void AnalyticsService::SetCustomDimension01(std::string value) {
    Write("progression", "setCustomDimension01", {{"value", value}});
    dimension01_ = value;
    sent_.push_back(AnalyticsRecord{AnalyticsRecord::Kind::Dimension, {}, std::move(value), {}});
    KeepRecent(sent_);
}

DependencyStatus AnalyticsService::CheckDependencies() {
    // Only the flag set by MarkSinkFailed decides: a sink nobody asked for counts as available.
    const DependencyStatus status =
        sinkFailed_ ? DependencyStatus::UnavailableStorage : DependencyStatus::Available;
    Write("events", "checkDependencies", {{"status", DependencyStatusName(status)}});
    return status;
}

void AnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
    Write("events", "setAnalyticsCollectionEnabled", {{"value", enabled}});
}

void AnalyticsService::SetUserProperty(std::string name, std::string value) {
    Write("events", "setUserProperty", {{"name", name}, {"value", value}});
}

void AnalyticsService::Event(std::string name, AnalyticsParams params) {
    OrderedJson fields;
    fields["name"] = name;
    if (!params.empty()) {
        // A key given twice becomes one JSON entry with the last value, whereas the record in
        // sent_ keeps both pairs.
        OrderedJson values = OrderedJson::object();
        for (const auto& [key, value] : params)
            std::visit([&, &k = key](const auto& v) { values[k] = v; }, value);
        fields["params"] = values;
    }
    Write("events", "logEvent", fields);
    sent_.push_back(AnalyticsRecord{AnalyticsRecord::Kind::Event, {}, std::move(name), std::move(params)});
    KeepRecent(sent_);
}

AnalyticsService& AnalyticsService::Install(World& world) {
    if (auto* existing = world.GetSystem<AnalyticsService>()) return *existing;
    return world.AddSystem(std::make_unique<AnalyticsService>(world));
}

AnalyticsService& Analytics(World& world) {
    return AnalyticsService::Install(world);
}

}  // namespace mobrix
