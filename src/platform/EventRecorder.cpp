/*
 * Keeps one recorder in a world, reused by a repeated Install, and turns each event into one
 * ordered JSON line.
 */
#include "platform/EventRecorder.h"

#include <memory>

namespace mobrix {

EventRecorder& EventRecorder::Install(World& world) {
    if (auto* existing = world.GetSystem<EventRecorder>()) return *existing;
    return world.AddSystem(std::make_unique<EventRecorder>());
}

void EventRecorder::Record(const World& world, std::string_view kind, const nlohmann::ordered_json& fields) {
    auto* recorder = world.GetSystem<EventRecorder>();
    if (!recorder || !recorder->out_.open()) return;
    nlohmann::ordered_json line;
    line["frame"] = world.time.frameCount;
    line["kind"] = kind;
    // A field named frame or kind replaces the value set above and keeps its place at the front.
    for (const auto& [key, value] : fields.items())
        line[key] = value;
    recorder->out_.Write(line);
}

}  // namespace mobrix
