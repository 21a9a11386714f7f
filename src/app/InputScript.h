// InputScript: a replayed input file (pointer events, button presses and the app leaving and
// regaining the foreground, README "Input file"),
// read and checked as a whole, then fed to a game session frame by frame. The headless runner
// and the window's screenshot mode share it, so both replay a script the same way.
//
//     InputScript script;
//     const int64_t frames = RunFrameCount(args);
//     if (auto err = script.Load("taps.json", args.dt, frames)) { report(*err); return 2; }
//     for (int64_t k = 1; k <= frames; ++k) {
//         if (auto err = script.ApplyDue(k, game)) { report(*err); return 2; }
//         game.Frame(dt);
//     }
//
// Frame k (from 1) covers the clock (t_{k-1}, t_k] with t_k = k * dt; an event at time t is
// applied just before the first frame whose t_k reaches t, events of one frame in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Args.h"
#include "platform/Math.h"

namespace mobrix {

class GameSession;

// How many frames a scripted run lasts: --frames, or --seconds (10 when neither) at the step.
int64_t RunFrameCount(const Args& args);

// One event of the file, with the frame it lands in.
struct ScriptEvent {
    // The frame of an event that comes after the last frame, or at a time no frame reaches.
    static constexpr int64_t kNever = INT64_MAX;
    enum class Kind { Down, Move, Up, Press, App };
    Kind kind = Kind::Down;
    Vec2 at{0, 0};
    std::string path;         // the button's object, for a press
    bool foreground = false;  // for an app event: "foreground" (true) or "background"
    size_t index = 0;         // position in the file, for messages
    int64_t frame = 0;
};

class InputScript {
public:
    // Reads and checks the whole file; on a problem returns one line naming the file and event.
    std::optional<std::string> Load(const std::filesystem::path& file, double dt, int64_t frames);
    // The same for a file's text already read; `name` is what messages call it.
    std::optional<std::string> LoadText(const std::string& name, std::string_view text, double dt,
                                        int64_t frames);
    // Applies the events due by frame k to the session's pointer and buttons. A press whose
    // object is missing or has no Button returns the line that ends the run. A press on a button
    // shown on the canvas is a finger's tap at its centre: down in this frame, up in the next
    // (so a hold control acts at once and a plain button on the release); one on a hidden button
    // does nothing; one on a button that is not on a canvas taps it through the UI system. An
    // app event is GameSession::SetForeground.
    std::optional<std::string> ApplyDue(int64_t frame, GameSession& game);

    // In the order they are applied.
    const std::vector<ScriptEvent>& events() const { return events_; }

private:
    std::string name_;
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    // A press puts the finger down on the button for one frame; it lifts at the next frame.
    std::optional<Vec2> liftAt_;
};

}  // namespace mobrix
