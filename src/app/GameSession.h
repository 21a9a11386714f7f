// GameSession: everything one run of the game owns, and the frame functions that every front end
// (headless runner, desktop window, browser page) calls.
//
//     GameSession game;
//     SessionConfig cfg;  cfg.startScene = 0;  cfg.logFile = "run.log";   // or BuildSessionConfig
//     if (auto err = game.Start(cfg)) { report(*err); return 2; }
//     game.arbiter().Feed({PointerDevice::Mouse, PointerPhase::Down, at});   // live input
//     if (auto err = game.Advance(secondsSinceLastPass)) { report(*err); stop(); }   // a wall clock
//     if (auto err = game.Step()) ...                        // or one fixed step at a time
//     draw(game.world());
//
// Advance and Step run the fixed step (cfg.dt) with the replayed input (cfg.script) or the
// autopilot's finger (cfg.autopilot, Autopilot.h), and stop on
// what ends a run: a press the script cannot make, or a scene that failed to load. The session
// knows no window, clock or GPU: a front end feeds it pointer events and wall time, then draws
// world() as it likes.
//
//     game.SetForeground(false);    // the window lost the focus, the page is hidden: all stands still
//     game.SetForeground(true);     // back: during a run, "tap to continue" first
//
// SetForeground is the one place where a front end reports the app leaving and regaining the
// foreground. While the game is paused (in the background, or back and waiting for the tap),
// Step still counts the front end's frames and replays the script, but the world does not step:
// its clocks, routines and tweens stand still, its sound holds, silent, and what the pointer does
// goes no further. Going to the background lifts a held finger; the game sees that release in
// its first frame back, so no drag sticks. Back during a run (PauseOverlay::RunUnderWay), the
// level's overlay shows until a tap (down, then up) ends it; the tap itself reaches nothing.
// Outside a run the game goes on at once. The wall time spent away is owed nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Autopilot.h"
#include "app/InputScript.h"
#include "app/SessionConfig.h"
#include "app/StepClock.h"
#include "platform/Ads.h"
#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"

namespace mobrix {

class GameSession {
public:
    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Opens the log and the store, registers the game, reads the scene list and the settings,
    // opens the records, and loads the first scene.
    std::optional<std::string> Start(const SessionConfig& config);
    // One frame: this frame's pointer state, then the simulation step.
    void Frame(float dt);
    // One fixed step as every front end runs it: the script's events due in it, or the
    // autopilot's moves, then Frame(dt).
    // Returns the line that ends the run: a press the script cannot make, or the load error of a
    // scene the game asked for.
    std::optional<std::string> Step();
    // The fixed steps `realSeconds` more of wall time owe (StepClock: the rest waits for the next
    // call, a hitch counts as at most a quarter second), each a Step(), none past the frame limit.
    // Stops at the first step that ends the run and returns its line.
    std::optional<std::string> Advance(double realSeconds);
    int64_t framesRun() const { return framesRun_; }

    // The app left (false) or regained (true) the foreground; see the top. The ad network hears
    // of it too, as a phone's app would.
    void SetForeground(bool foreground);
    bool foreground() const { return foreground_; }
    // Back in the foreground during a run, the game waits for the player's tap.
    bool waitingForTap() const { return waitingForTap_; }
    // The world does not step: in the background, or waiting for the tap.
    bool paused() const { return !foreground_ || waitingForTap_; }
    // The frame limit is reached.
    bool finished() const { return frameLimit_ && framesRun_ >= *frameLimit_; }

    Log& log() { return log_; }
    PrefsStore& prefs() { return prefs_; }
    PointerTracker& pointer() { return pointer_; }
    // The live mouse and touch, made into pointer().
    PointerArbiter& arbiter() { return arbiter_; }
    // The session's autopilot, when it has one.
    const Autopilot* autopilot() const { return autopilot_ ? &*autopilot_ : nullptr; }
    World& world() { return *world_; }
    const World& world() const { return *world_; }
    bool started() const { return world_ != nullptr; }

private:
    // The analytics and event records the config asks for.
    std::optional<std::string> OpenRecords(const SessionConfig& config);
    // The first file that stopped taking writes: the line that ends the run when strictFiles,
    // else logged once.
    std::optional<std::string> CheckFiles();
    bool strictFiles_ = true;
    bool saidFileFailure_ = false;

    Log log_;
    PrefsStore prefs_;
    ComponentRegistry registry_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<World> world_;
    PointerTracker pointer_;
    PointerArbiter arbiter_{pointer_};
    std::optional<InputScript> script_;
    std::optional<Autopilot> autopilot_;
    double dt_ = 1.0 / 60;
    StepClock clock_{dt_};
    std::optional<int64_t> frameLimit_;
    int64_t framesRun_ = 0;

    // While paused: the pointer goes no further; a tap ends the wait for one.
    void HoldStill();
    void Resume();
    bool foreground_ = true;
    bool waitingForTap_ = false;
    bool tapBegun_ = false;      // the finger went down while the game waited for the tap
    bool releaseOwed_ = false;   // the game last saw a finger down, lifted while it stood still
    bool awayTimeOwed_ = false;  // the next Advance's wall time went by in the background
    bool stepping_ = false;      // the script's events of a step are being applied
};

}  // namespace mobrix
