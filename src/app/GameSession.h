// GameSession: everything one run of the game owns, and the one frame function that every front
// end (headless runner, desktop window, browser page) calls.
//
//     GameSession game;
//     game.log().OpenFile("run.log");                       // optional, before Start
//     SessionConfig cfg;  cfg.startScene = 0;  cfg.prefsFile = PrefsStore::DefaultFile();
//     if (auto err = game.Start(cfg)) { report(*err); return 2; }
//     while (running) { game.pointer().Down(p); ...; game.Frame(1.0f / 60); }
//     if (game.world().loadError()) ...                      // a later scene failed to load
//
// The session knows no window, clock or GPU: a front end feeds it pointer events and the
// frame's duration, then draws world() as it likes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"

namespace mobrix {

struct SessionConfig {
    std::filesystem::path contentDir;
    // The store's file; without one the saved values live in memory only.
    std::optional<std::filesystem::path> prefsFile;
    uint64_t seed = 1;
    int startScene = 0;
    // A scene file that stands in for startScene (the runner's --scene-file).
    std::optional<std::filesystem::path> sceneFile;
    bool offline = false;
    // Tests add component types of their own.
    std::function<void(ComponentRegistry&)> registerExtra;
    // What a front end plugs into the world before the first scene wakes (the sound device).
    std::function<void(World&)> prepareWorld;
};

class GameSession {
public:
    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Opens the store, registers the game, reads the scene list and loads the first scene.
    std::optional<std::string> Start(const SessionConfig& config);
    // One frame: this frame's pointer state, then the simulation step.
    void Frame(float dt);

    Log& log() { return log_; }
    PrefsStore& prefs() { return prefs_; }
    PointerTracker& pointer() { return pointer_; }
    World& world() { return *world_; }
    const World& world() const { return *world_; }
    bool started() const { return world_ != nullptr; }

private:
    Log log_;
    PrefsStore prefs_;
    ComponentRegistry registry_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<World> world_;
    PointerTracker pointer_;
};

}  // namespace mobrix
