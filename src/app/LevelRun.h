// LevelRun: one level played by the autopilot in a session of its own, from the scene's load to
// its verdict, with what a designer asks of a run: how it came out, and how long it took from
// the first tap (hold-to-play) to the verdict on screen (the win panel or the lose panel). The
// level proof test and the level map use it.
//
//     const LevelRunResult r = PlayLevel({.contentDir = "content", .buildIndex = 3,
//                                         .mode = AutopilotMode::Good, .seed = 1});
//     if (r.error) report(*r.error);
//     if (r.decided && r.won) std::cout << r.seconds() << " s\n";
//
// Game seconds, at the fixed step of 1/60 s. A run with no verdict within `limitSeconds` of game
// time stops there with `decided` false.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/Autopilot.h"
#include "platform/World.h"

namespace mobrix {

struct LevelRunConfig {
    std::filesystem::path contentDir;
    int buildIndex = 3;
    AutopilotMode mode = AutopilotMode::Good;
    uint64_t seed = 1;
    double limitSeconds = 240;
    // Called after every frame, with the world as it stands then.
    std::function<void(const World&)> afterFrame;
    // A scene's text that stands in for buildIndex (a generated level); none: the listed file.
    std::optional<std::string> sceneText = std::nullopt;
    // Stop at the finish line: from there the counts decide the fight (the squad must bring more
    // than the boss's count), so the verdict is known without playing the finale. No verdict time.
    bool untilFinish = false;
};

struct LevelRunResult {
    // The session did not start, a scene failed to load, or the scene has no squad.
    std::optional<std::string> error;
    bool decided = false;  // a verdict came
    bool won = false;
    double tapAt = -1;       // game time of the first tap
    double verdictAt = -1;   // game time the win or lose panel showed
    int finishMembers = -1;  // the squad at the finish line, when it got there
    double seconds() const { return verdictAt - tapAt; }
};

LevelRunResult PlayLevel(const LevelRunConfig& config);

}  // namespace mobrix
