// Analytics: the two analytics services the game reports to (progression, and named events),
// which cannot be reached from here. A stand-in of our own takes every call, keeps it in order so
// tests and scripted runs can read it back, and records it as one JSON line wherever the front
// end points it: a file beside the player's save on the desktop, the page's local storage in the
// browser, the runner's --analytics FILE. Nothing goes over the network.
//
//     auto& a = Analytics(world);
//     a.Progression("Start", "Mobrix Start1");
//     a.Event("Mobrix_fail", {{"level_name", "Mobrix Fail1"}, {"number_of_attempts", 1}});
//     a.SetCustomDimension01("SpecialChar");
//     a.sent().back().name;          // "SpecialChar"
//     a.out().OpenFile("analytics.jsonl", JsonLines::Mode::Truncate);
//
// Lines, in the order of the calls, each with the frame it was made in:
//     {"frame":1,"sdk":"progression","call":"initialize"}
//     {"frame":1,"sdk":"events","call":"checkDependencies","status":"Available"}
//     {"frame":1,"sdk":"events","call":"setAnalyticsCollectionEnabled","value":true}
//     {"frame":1,"sdk":"events","call":"setUserProperty","name":"sign_up_method","value":"Google"}
//     {"frame":95,"sdk":"progression","call":"progression","status":"Start","name":"Mobrix Start1"}
//     {"frame":1640,"sdk":"progression","call":"setCustomDimension01","value":"SpecialChar"}
//     {"frame":1640,"sdk":"events","call":"logEvent","name":"Mobrix_success",
//      "params":{"level_name":"Mobrix Success1","number_of_attempts":1,"elapsed_time_sec":1,"hint_used":1}}
// The same lines go to the run's event trail (EventRecorder) with "kind": "analytics".
//
// The event service's dependency check looks at where its records go: a sink that was asked for
// and could not be opened leaves it unavailable (the game sends all the same; the calls are kept).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/JsonLines.h"
#include "platform/World.h"

namespace mobrix {

// A parameter of a named event: text or a 64-bit whole number (a flag is sent as 1 or 0).
using AnalyticsValue = std::variant<std::string, int64_t>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsRecord {
    enum class Kind { Progression, Event, Dimension };
    Kind kind = Kind::Event;
    std::string status;      // progression: "Start", "Complete", "Fail"
    std::string name;        // progression name, event name, or the dimension's value
    AnalyticsParams params;  // in the order sent
};

// What the event service's dependency check finds.
enum class DependencyStatus { Available, UnavailableStorage };
const char* DependencyStatusName(DependencyStatus status);

class AnalyticsService : public System {
public:
    explicit AnalyticsService(World& world) : world_(world) {}

    // ---- the progression service ----
    void Initialize();
    void Progression(std::string status, std::string name);
    void SetCustomDimension01(std::string value);

    // ---- the event service ----
    DependencyStatus CheckDependencies();
    void SetAnalyticsCollectionEnabled(bool enabled);
    void SetUserProperty(std::string name, std::string value);
    void Event(std::string name, AnalyticsParams params = {});

    const std::vector<AnalyticsRecord>& sent() const { return sent_; }
    const std::string& customDimension01() const { return dimension01_; }

    // Where the lines go; a front end opens it before the first scene. A sink that was asked for
    // and failed to open (MarkSinkFailed) makes the dependency check come back unavailable.
    JsonLines& out() { return out_; }
    void MarkSinkFailed() { sinkFailed_ = true; }

    static AnalyticsService& Install(World& world);

private:
    void Write(const char* sdk, const char* call,
               nlohmann::ordered_json fields = nlohmann::ordered_json::object());

    World& world_;
    std::vector<AnalyticsRecord> sent_;
    std::string dimension01_;
    JsonLines out_;
    bool sinkFailed_ = false;
};

// The world's analytics stand-in (installed with the engine systems).
AnalyticsService& Analytics(World& world);

}  // namespace mobrix
