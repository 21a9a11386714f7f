#include "platform/Analytics.h"

#include <memory>

namespace mobrix {

void AnalyticsService::Progression(std::string status, std::string name) {
    sent_.push_back(AnalyticsRecord{AnalyticsRecord::Kind::Progression, std::move(status), std::move(name), {}});
}

void AnalyticsService::Event(std::string name, std::vector<std::pair<std::string, std::string>> params) {
    sent_.push_back(AnalyticsRecord{AnalyticsRecord::Kind::Event, {}, std::move(name), std::move(params)});
}

void AnalyticsService::SetCustomDimension01(std::string value) {
    dimension01_ = value;
    sent_.push_back(AnalyticsRecord{AnalyticsRecord::Kind::Dimension, {}, std::move(value), {}});
}

AnalyticsService& AnalyticsService::Install(World& world) {
    if (auto* existing = world.GetSystem<AnalyticsService>()) return *existing;
    return world.AddSystem(std::make_unique<AnalyticsService>());
}

AnalyticsService& Analytics(World& world) { return AnalyticsService::Install(world); }

}  // namespace mobrix
