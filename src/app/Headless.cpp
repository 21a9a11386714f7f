#include "app/Headless.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "flow/SavedKeys.h"
#include "platform/Button.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/SceneDump.h"
#include "platform/World.h"

namespace mobrix {

namespace fs = std::filesystem;

namespace {

// Slack for turning seconds into frame numbers, so 1.5 s at 1/60 s is frame 90, not 91.
constexpr double kFrameSlack = 1e-9;
constexpr double kDefaultSeconds = 10;

struct InputEvent {
    enum class Kind { Down, Move, Up, Press };
    Kind kind = Kind::Down;
    Vec2 at{0, 0};
    std::string path;  // the button's object, for a press
    size_t index = 0;  // position in the file, for messages
    int64_t frame = 0;
};

// The first frame whose end t_k = k * dt reaches t; frames past `limit` are never run.
int64_t FrameOf(double t, double dt, int64_t limit) {
    const double k = std::ceil(t / dt - kFrameSlack);
    if (k > static_cast<double>(limit)) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(1, static_cast<int64_t>(k));
}

int64_t FrameCount(const Args& args) {
    if (args.frames) return *args.frames;
    const double k = std::ceil(args.seconds.value_or(kDefaultSeconds) / args.dt - kFrameSlack);
    if (k >= static_cast<double>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(0, static_cast<int64_t>(k));
}

std::optional<std::string> ReadNumber(const nlohmann::json& e, const char* key, double& out) {
    if (!e.contains(key)) return std::string("missing \"") + key + "\"";
    if (!e[key].is_number()) return std::string("\"") + key + "\" is not a number";
    out = e[key].get<double>();
    return std::nullopt;
}

std::optional<std::string> ReadEvent(const nlohmann::json& e, InputEvent& out, double& t) {
    if (!e.is_object()) return std::string("expected an object");
    if (auto err = ReadNumber(e, "t", t)) return err;
    if (t < 0) return std::string("\"t\" is negative");
    const bool press = e.contains("press");
    const bool pointer = e.contains("type");
    if (press && pointer) return std::string("has both \"type\" and \"press\"");
    if (press) {
        if (!e["press"].is_string() || e["press"].get<std::string>().empty())
            return std::string("\"press\" must be an object path");
        out.kind = InputEvent::Kind::Press;
        out.path = e["press"].get<std::string>();
        return std::nullopt;
    }
    if (!pointer) return std::string("needs \"type\" (down, move or up) or \"press\"");
    const std::string type = e["type"].is_string() ? e["type"].get<std::string>() : e["type"].dump();
    if (type == "down") {
        out.kind = InputEvent::Kind::Down;
    } else if (type == "move") {
        out.kind = InputEvent::Kind::Move;
    } else if (type == "up") {
        out.kind = InputEvent::Kind::Up;
    } else {
        return "unknown type '" + type + "' (down, move or up)";
    }
    double x = 0, y = 0;
    if (auto err = ReadNumber(e, "x", x)) return err;
    if (auto err = ReadNumber(e, "y", y)) return err;
    out.at = Vec2(static_cast<float>(x), static_cast<float>(y));
    return std::nullopt;
}

// Reads and checks the whole file before the run starts, so a slip late in a script is not
// found only after minutes of play. The events come back in the order they are applied.
std::optional<std::string> ReadInputFile(const fs::path& file, double dt, int64_t frames,
                                         std::vector<InputEvent>& out) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) return name + ": cannot read the file";
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        return name + ": malformed JSON near byte " + std::to_string(e.byte);
    }
    if (!doc.is_array()) return name + ": expected a JSON array of events";
    for (size_t i = 0; i < doc.size(); ++i) {
        InputEvent ev;
        double t = 0;
        if (auto err = ReadEvent(doc[i], ev, t)) return name + ": event " + std::to_string(i) + ": " + *err;
        ev.index = i;
        ev.frame = FrameOf(t, dt, frames);
        out.push_back(std::move(ev));
    }
    // Each frame takes its events in file order, even when the file lists times out of order.
    std::stable_sort(out.begin(), out.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return std::nullopt;
}

// Messages end up as exactly one line on stderr, whatever text a loader put in them.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

int Run(const Args& args, const RunnerHooks& hooks) {
    std::ostream& err = *hooks.err;
    auto fail = [&](const std::string& line) {
        err << "mobrix: " << OneLine(line) << std::endl;
        return 2;
    };

    const int64_t frames = FrameCount(args);
    std::vector<InputEvent> events;
    if (args.inputFile) {
        if (auto e = ReadInputFile(*args.inputFile, args.dt, frames, events)) return fail(*e);
    }

    GameSession game;
    Log& log = game.log();
    log.KeepInMemory(false);  // a long run need not hoard its log
    if (args.logFile && !log.OpenFile(args.logFile->string()))
        return fail("cannot write the log file " + args.logFile->string());

    SessionConfig config;
    config.contentDir = args.contentDir;
    // Without --prefs the store stays in memory: a scripted run must never touch the player's save.
    config.prefsFile = args.prefsFile;
    config.seed = args.seed;
    // A scene file stands in for the first level, so the game's own flow (next level, restart) works.
    config.startScene = args.scene.value_or(SavedKeys::kFirstLevelBuildIndex);
    config.sceneFile = args.sceneFile;
    config.offline = args.offline;
    config.registerExtra = hooks.registerExtra;
    if (auto e = game.Start(config)) return fail(*e);
    World& world = game.world();
    PrefsStore& prefs = game.prefs();

    PointerTracker& tracker = game.pointer();
    const std::string inputName = args.inputFile ? args.inputFile->string() : std::string();
    auto next = events.begin();
    const float step = static_cast<float>(args.dt);
    for (int64_t k = 1; k <= frames; ++k) {
        for (; next != events.end() && next->frame <= k; ++next) {
            switch (next->kind) {
                case InputEvent::Kind::Down:
                    tracker.Down(next->at);
                    break;
                case InputEvent::Kind::Move:
                    tracker.Move(next->at);
                    break;
                case InputEvent::Kind::Up:
                    tracker.Up(next->at);
                    break;
                case InputEvent::Kind::Press: {
                    const std::string where = inputName + ": event " + std::to_string(next->index) + ": ";
                    GameObject* object = world.Find(next->path);
                    if (!object)
                        return fail(where + "no object '" + next->path + "' before frame " +
                                    std::to_string(k));
                    auto* button = object->GetComponent<Button>();
                    if (!button) return fail(where + "object '" + next->path + "' has no Button");
                    // A finger on a disabled or hidden button does nothing, as on the phone.
                    button->Press();
                    break;
                }
            }
        }
        game.Frame(step);
        if (world.loadError()) return fail(*world.loadError());
    }

    std::ostream& out = *hooks.out;
    const auto dumpOf = [](const nlohmann::json& j) {
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    if (args.dumpPrefs && args.dumpScene) {
        out << dumpOf({{"prefs", nlohmann::json::parse(prefs.ToJson())}, {"scene", DumpScene(world)}})
            << '\n';
    } else if (args.dumpPrefs) {
        out << prefs.ToJson() << '\n';
    } else if (args.dumpScene) {
        out << dumpOf(DumpScene(world)) << '\n';
    }
    out.flush();
    return 0;
}

}  // namespace

int RunHeadless(const Args& args, const RunnerHooks& hooks) {
    try {
        return Run(args, hooks);
    } catch (const std::exception& e) {
        *hooks.err << "mobrix: unexpected error: " << OneLine(e.what()) << std::endl;
        return 1;
    }
}

}  // namespace mobrix
