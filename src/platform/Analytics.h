// Analytics: a stand-in for the two analytics services, which cannot be reached from here. It
// keeps, in order, everything the game sent, so tests and headless runs can read it back.
//
//     auto& a = Analytics(world);
//     a.Progression("Start", "Mobrix Start1");
//     a.Event("Mobrix_fail", {{"level_name", "Mobrix Fail1"}, {"number_of_attempts", "1"}});
//     a.SetCustomDimension01("SpecialChar");
//     a.sent().back().name;          // "Mobrix_fail"
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/World.h"

namespace mobrix {

struct AnalyticsRecord {
    enum class Kind { Progression, Event, Dimension };
    Kind kind = Kind::Event;
    std::string status;  // progression: "Start", "Complete", "Fail"
    std::string name;    // progression name, event name, or the dimension's value
    std::vector<std::pair<std::string, std::string>> params;  // in the order sent
};

class AnalyticsService : public System {
public:
    void Progression(std::string status, std::string name);
    void Event(std::string name, std::vector<std::pair<std::string, std::string>> params = {});
    void SetCustomDimension01(std::string value);

    const std::vector<AnalyticsRecord>& sent() const { return sent_; }
    const std::string& customDimension01() const { return dimension01_; }

    static AnalyticsService& Install(World& world);

private:
    std::vector<AnalyticsRecord> sent_;
    std::string dimension01_;
};

// The world's analytics stand-in (installed with the engine systems).
AnalyticsService& Analytics(World& world);

}  // namespace mobrix
