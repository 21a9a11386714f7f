// Desktop: the game in a window (SDL2 with an OpenGL ES 3.0 context), sound through the default
// audio device, the mouse's left button or the first finger as the pointer, Esc to quit.
//
//     Args args;  ParseArgs({"--scene", "50"}, args);
//     return RunDesktop(args);              // plays until the window is closed
//
//     DesktopGame game;                     // the same loop, as a browser main loop would drive it
//     if (auto fail = game.Open(args)) return fail->code;
//     while (game.Frame(secondsSinceLastCall)) {}
//
// The simulation runs at the fixed step (--dt, 1/60 s) from a real-time accumulator, so a run is
// the same frame by frame as a headless one; each call of Frame draws once. With --screenshot the
// frames run back to back without waiting, the last one is drawn and the window's picture is
// written as a PNG (see RunDesktop).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/Args.h"
#include "app/Headless.h"
#include "platform/Math.h"

namespace mobrix {

class GameSession;
class Log;

// A pointer position in window points (origin top left; what SDL reports for the mouse) to canvas
// pixels, through the renderer's letterbox; `drawable` is the framebuffer's size in pixels, which
// differs from the window's on high-DPI screens.
Vec2 PointToCanvas(Vec2 point, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

// The window's opener for the addresses the game opens (the store page), which Device::OpenURL
// has already checked: SDL_OpenURL, the system's browser. False, with one line to `log`, when SDL
// could not start it.
bool OpenInBrowser(const std::string& address, Log& log);

class DesktopGame {
public:
    struct Failure {
        int code = 1;      // 2: bad input or content, as the runner; 1: no window or GL
        std::string line;  // without the "mobrix: " prefix
    };

    DesktopGame();
    ~DesktopGame();
    DesktopGame(const DesktopGame&) = delete;
    DesktopGame& operator=(const DesktopGame&) = delete;

    // Opens the window, the renderer and (unless a screenshot is asked for) the sound device,
    // then starts the game.
    std::optional<Failure> Open(const Args& args, const RunnerHooks& hooks = {});
    // One pass of the loop: the window's events, the fixed steps that `realSeconds` of wall time
    // owe (GameSession::Advance), one draw. False once the game is over:
    // closed, Esc, the --seconds/--frames of play ran out, or a failure (see failure()).
    bool Frame(double realSeconds);
    // Screenshot mode: runs every frame of the run at the fixed step, draws the last one into the
    // window and writes what the window shows to `png`.
    std::optional<Failure> RunAndCapture(const std::string& png);
    // First-sight mode: runs every frame of the run at the fixed step and, on each frame a piece of
    // a course first comes into view (FirstSight.h), draws it and writes the window's picture into
    // `folder` ("level07-f002345.png"), with a JSON line per piece in `folder`/sights.jsonl.
    std::optional<Failure> RunAndShootSights(const std::filesystem::path& folder);

    const std::optional<Failure>& failure() const { return failure_; }
    // Whether the swap waits for the display; without it the loop sleeps to the step itself.
    bool vsync() const { return vsync_; }
    bool soundOn() const { return soundOn_; }
    int64_t framesRun() const;
    GameSession& game() { return *game_; }

private:
    struct Window;
    void HandleEvents();
    void Draw();
    // One fixed step of a run nobody plays live; the window keeps answering the system.
    std::optional<Failure> StepUnattended();
    // Draws the frame and writes what the window shows to `png`.
    std::optional<Failure> Shoot(const std::string& png);
    // The interface's bars keep to the window's top and bottom edges (World::safeTop).
    void FitSafeArea();

    std::unique_ptr<Window> window_;
    std::unique_ptr<GameSession> game_;
    std::optional<Failure> failure_;
    bool quit_ = false;
    // A scripted run's taps are canvas points of the reference layout, which it keeps.
    bool scripted_ = false;
    bool vsync_ = false;
    bool soundOn_ = false;
};

// The window front end as main() calls it. Returns the exit status: 0 when the player quit or
// the run finished (and, with --screenshot, the PNG is written), 2 on bad input or content,
// 1 when no window or GL context can be had or on an unexpected failure; a non-zero status
// leaves one line on hooks.err.
int RunDesktop(const Args& args, const RunnerHooks& hooks = {});

}  // namespace mobrix
