// ContentRun: one game over the shipped content (content/), played through a GameSession as a
// front end plays it, with a memory-only store and the log kept in memory. It starts at a build
// index of the scene list, or at a scene file standing in for one; the test scenes under
// content/tests/ stand in for build index 3, the first level. Each frame is kFrame seconds.
//
//     ContentRun run("gates_pads");                   // content/tests/gates_pads.json as level 1
//     ASSERT_EQ(run.error, std::nullopt);
//     run.StartRun();                                 // hold-to-play, then a tap: the run begins
//     ASSERT_TRUE(run.RunUntil([&] { return run.squad().jump; }, 6));
//
// No frame has run when the constructor returns; `error` holds why the session did not start.
// The squad and screen are the level's own instances, so they read absent across a scene load.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/GameSession.h"
#include "game/LevelFixture.h"
#include "gameplay/PlayerManager.h"

namespace mobrix {

inline const std::filesystem::path kContentDir = MOBRIX_CONTENT_DIR;

class ContentRun {
public:
    // What the store holds before the first scene wakes (the saved progress of an earlier game).
    using Saved = std::function<void(PrefsStore&)>;
    // The session's set-up beyond the scene: a store file, a sound device, a person playing.
    using Configure = std::function<void(SessionConfig&)>;

    explicit ContentRun(int buildIndex, std::optional<std::filesystem::path> sceneFile = std::nullopt,
                        const Saved& before = {}, const Configure& configure = {});
    // content/tests/<testScene>.json standing in for build index 3.
    explicit ContentRun(const std::string& testScene, const Saved& before = {},
                        const Configure& configure = {});
    // content/tests/<testScene>.json standing in for build index `standsFor`, starting at
    // `buildIndex` (the start screen, whose services live on into the level).
    ContentRun(int buildIndex, int standsFor, const std::string& testScene, const Saved& before = {});

    World& world() { return game.world(); }
    void Frames(int n);
    // Frames until `done` holds (checked before each frame and once after the last), at most
    // `seconds` of game time; false when it never came to hold.
    bool RunUntil(const std::function<bool()>& done, float seconds);
    // The level screen's way in, as LevelFixture::StartRun: hold-to-play, then a tap, one frame.
    void StartRun();
    // A finger's tap on the object's screen rectangle: down in one frame, up in the next.
    void Tap(GameObject& object);
    // The level's hold-to-play control, or nullptr.
    GameObject* HoldToPlay() { return world().Find("Canvas/InitialPanel/HoldToPlay"); }
    PlayerManager& squad() const { return *PlayerManager::PlayerManagerInstance; }
    int Members() const { return squad().gameObject()->childCount() - 1; }
    int CountLines(const std::string& line) { return mobrix::CountLines(game.log(), line); }

    GameSession game;
    std::optional<std::string> error;
};

}  // namespace mobrix
