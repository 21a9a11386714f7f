/*
 * Turns a JSON array of timed events into frame-numbered input and plays it into a running game
 * session. LoadText parses the text, has ReadEvent check each entry, converts its time with
 * FrameOf and sorts by frame. ApplyDue then walks that sorted list with one cursor, so it relies
 * on a completed load and on being called with rising frame numbers. Pointer events go to the
 * session's tracker and app events to SetForeground, while a press on a canvas button becomes a
 * down now and an up on the next call.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/JsonText.h"
#include "platform/UI.h"
#include "platform/World.h"

namespace mobrix {

namespace fs = std::filesystem;

namespace {

// Slack for turning seconds into frame numbers, so 1.5 s at 1/60 s is frame 90, not 91.
constexpr double kFrameSlack = 1e-9;
constexpr double kDefaultSeconds = 10;

// Pointer coordinates past this (pixels, either way) are no place on any screen.
constexpr double kFarthestPixel = 1e6;
// 2^63: no frame number reaches it, and no int64_t holds it.
constexpr double kNoFrame = 9223372036854775808.0;

// The first frame whose end t_k = k * dt reaches t; frames past `limit` are never run.
int64_t FrameOf(double t, double dt, int64_t limit) {
    // An event at t = 0 comes out as 0 here and is raised to frame 1 below, the first frame there
    // is.
    const double k = std::ceil(t / dt - kFrameSlack);
    // Tested before the cast, because converting a double that int64_t cannot hold is undefined.
    // The negated comparison also catches NaN. The first test is needed even with the second: a
    // limit of INT64_MAX becomes 2^63 as a double, and k = 2^63 is not greater than that.
    if (!(k < kNoFrame) || k > static_cast<double>(limit)) return ScriptEvent::kNever;
    return std::max<int64_t>(1, static_cast<int64_t>(k));
}

// Writes `out` only on success. The range test comes before the type test, so an out-of-range
// number gets its own message.
std::optional<std::string> ReadNumber(const nlohmann::json& e, const char* key, double& out) {
    if (!e.contains(key)) return std::string("missing \"") + key + "\"";
    const nlohmann::json& v = e[key];
    if (IsOutOfRangeNumber(v))
        return std::string("\"") + key + "\" is out of range (" + OutOfRangeText(v) + ")";
    if (!v.is_number()) return std::string("\"") + key + "\" is not a number";
    out = v.get<double>();
    return std::nullopt;
}

// The bounds themselves are accepted, and the check is made on the double, before ReadEvent
// narrows it to float.
std::optional<std::string> ReadPixel(const nlohmann::json& e, const char* key, double& out) {
    if (auto err = ReadNumber(e, key, out)) return err;
    if (std::abs(out) > kFarthestPixel) return std::string("\"") + key + "\" is out of range (-1e6 to 1e6)";
    return std::nullopt;
}

// Returns the complaint alone; LoadText puts the file name and event number in front. The time
// goes back separately, because turning it into a frame needs the step and the frame limit, which
// only the caller has.
std::optional<std::string> ReadEvent(const nlohmann::json& e, ScriptEvent& out, double& t) {
    if (!e.is_object()) return std::string("expected an object");
    if (auto err = ReadNumber(e, "t", t)) return err;
    if (t < 0) return std::string("\"t\" is negative");
    const bool press = e.contains("press");
    const bool pointer = e.contains("type");
    const bool app = e.contains("app");
    if (press && pointer) return std::string("has both \"type\" and \"press\"");
    if (app && (press || pointer)) return std::string("has \"app\" and another kind of event");
    if (app) {
        const std::string state =
            e["app"].is_string() ? e["app"].get<std::string>() : detail::TypeOf(e["app"]);
        if (state != "background" && state != "foreground")
            return "unknown app state '" + state + "' (background or foreground)";
        out.kind = ScriptEvent::Kind::App;
        out.foreground = state == "foreground";
        return std::nullopt;
    }
    // The string test has to come first: get<std::string> throws on any other JSON type.
    if (press) {
        if (!e["press"].is_string() || e["press"].get<std::string>().empty())
            return std::string("\"press\" must be an object path");
        out.kind = ScriptEvent::Kind::Press;
        out.path = e["press"].get<std::string>();
        return std::nullopt;
    }
    if (!pointer) return std::string("needs \"type\" (down, move or up), \"press\" or \"app\"");
    // A type that is no string is named by its kind: writing it out could take any size.
    const std::string type = e["type"].is_string() ? e["type"].get<std::string>() : detail::TypeOf(e["type"]);
    if (type == "down") {
        out.kind = ScriptEvent::Kind::Down;
    } else if (type == "move") {
        out.kind = ScriptEvent::Kind::Move;
    } else if (type == "up") {
        out.kind = ScriptEvent::Kind::Up;
    } else {
        return "unknown type '" + type + "' (down, move or up)";
    }
    // An up needs its position as much as a down or a move, since ApplyDue hands it to the
    // tracker.
    double x = 0, y = 0;
    if (auto err = ReadPixel(e, "x", x)) return err;
    if (auto err = ReadPixel(e, "y", y)) return err;
    out.at = Vec2(static_cast<float>(x), static_cast<float>(y));
    return std::nullopt;
}

}  // namespace

// An explicit frame count wins over seconds. Unlike FrameOf this can give 0, a run without frames;
// half a second at 1/60 s gives 30.
int64_t RunFrameCount(const Args& args) {
    if (args.frames) return *args.frames;
    const double k = std::ceil(args.seconds.value_or(kDefaultSeconds) / args.dt - kFrameSlack);
    // INT64_MAX rounds up to 2^63 as a double, so whatever the cast below could not hold is
    // clamped here.
    if (k >= static_cast<double>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(0, static_cast<int64_t>(k));
}

// Reads and checks the whole file before the run starts, so a slip late in a script is not
// found only after minutes of play.
std::optional<std::string> InputScript::Load(const fs::path& file, double dt, int64_t frames) {
    std::string text, problem;
    if (!ReadFileText(file, text, problem)) {
        // LoadText is not reached on this path, so the name for messages is set here and an
        // earlier script's events are dropped.
        name_ = file.string();
        events_.clear();
        next_ = 0;
        return name_ + ": " + problem;
    }
    return LoadText(file.string(), text, dt, frames);
}

// Stops at the first bad event. The list is then partial and unsorted, so the script is fit for
// ApplyDue only after nullopt.
std::optional<std::string> InputScript::LoadText(const std::string& name, std::string_view text, double dt,
                                                 int64_t frames) {
    name_ = name;
    events_.clear();
    next_ = 0;
    std::string problem;
    const std::optional<nlohmann::json> read = ParseJsonText(text, problem);
    if (!read) return name_ + ": " + problem;
    const nlohmann::json& doc = *read;
    if (!doc.is_array()) return name_ + ": expected a JSON array of events";
    for (size_t i = 0; i < doc.size(); ++i) {
        ScriptEvent ev;
        double t = 0;
        if (auto err = ReadEvent(doc[i], ev, t)) return name_ + ": event " + std::to_string(i) + ": " + *err;
        // Kept because sorting moves events, while messages must give the position in the file.
        ev.index = i;
        // Events past the limit get kNever, the largest int64_t, so they sort behind the ones that
        // will run.
        ev.frame = FrameOf(t, dt, frames);
        events_.push_back(std::move(ev));
    }
    // Each frame takes its events in file order, even when the file lists times out of order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return std::nullopt;
}

// Applies what is due up to and including `frame`. An error returns before the cursor moves on, so
// it still points at the failing event.
std::optional<std::string> InputScript::ApplyDue(int64_t frame, GameSession& game) {
    PointerTracker& tracker = game.pointer();
    // The lift comes before this frame's own events: a press in frame 10 goes down in 10 and up in
    // 11, and a second press in 11 finds the finger already raised. The exchange empties liftAt_,
    // so the finger lifts once.
    if (liftAt_) tracker.Up(*std::exchange(liftAt_, std::nullopt));
    for (; next_ < events_.size() && events_[next_].frame <= frame &&
           events_[next_].frame != ScriptEvent::kNever;
         ++next_) {
        const ScriptEvent& ev = events_[next_];
        switch (ev.kind) {
            case ScriptEvent::Kind::Down:
                tracker.Down(ev.at);
                break;
            case ScriptEvent::Kind::Move:
                tracker.Move(ev.at);
                break;
            case ScriptEvent::Kind::Up:
                tracker.Up(ev.at);
                break;
            case ScriptEvent::Kind::App:
                game.SetForeground(ev.foreground);
                break;
            case ScriptEvent::Kind::Press: {
                const std::string where = name_ + ": event " + std::to_string(ev.index) + ": ";
                // Looked up when the press is due rather than at load, since the world's objects
                // can change during play. Both error checks come before the visibility test, so a
                // wrong path ends the run while a hidden button is merely skipped.
                GameObject* object = game.world().Find(ev.path);
                if (!object)
                    return where + "no object '" + ev.path + "' before frame " + std::to_string(frame);
                auto* button = object->GetComponent<Button>();
                if (!button) return where + "object '" + ev.path + "' has no Button";
                // A finger on a hidden button does nothing, as on the phone.
                if (!object->activeInHierarchy()) break;
                if (auto* rect = object->GetComponent<RectTransform>()) {
                    const Vec2 at = rect->ScreenRect().center();
                    tracker.Down(at);
                    liftAt_ = at;
                } else if (auto* ui = game.world().GetSystem<UISystem>()) {
                    // Without a rectangle there is no point to touch, so the tap is made at once
                    // and no lift is left for the next frame.
                    ui->Tap(*button);
                }
                break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace mobrix
