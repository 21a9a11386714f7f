// EventRecorder: the trail of what the game hands to the outside, for scripted checks (the
// runner's --events FILE): one JSON line per sound played, per analytics call and per ad call, in
// the order they happen, each with the frame it happened in.
//
//     EventRecorder& events = EventRecorder::Install(world);
//     events.out().OpenFile("events.jsonl", JsonLines::Mode::Truncate);
//     EventRecorder::Record(world, "sound", {{"clip", "coin"}, {"source", "AudioManager"}});
//     // {"frame":12,"kind":"sound","clip":"coin","source":"AudioManager"}
//
// Record does nothing in a world without the recorder (only a run that asks for the trail has
// one), so callers need not check.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/JsonLines.h"
#include "platform/World.h"

namespace mobrix {

class EventRecorder : public System {
public:
    static EventRecorder& Install(World& world);

    // The line {"frame": N, "kind": kind, ...fields} in the world's recorder, if it has one.
    static void Record(const World& world, std::string_view kind, const nlohmann::ordered_json& fields);

    JsonLines& out() { return out_; }

private:
    JsonLines out_;
};

}  // namespace mobrix
