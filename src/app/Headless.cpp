#include "app/Headless.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "app/GameSound.h"
#include "app/SessionConfig.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/SceneDump.h"
#include "platform/World.h"

namespace mobrix {

namespace {

int Run(const Args& args, const RunnerHooks& hooks) {
    std::ostream& err = *hooks.err;
    auto fail = [&](const std::string& line) {
        PrintProblem(err, line);
        return 2;
    };

    SessionConfig config;
    if (auto e = BuildSessionConfig(args, FrontEnd::Headless, config)) return fail(*e);
    config.registerExtra = hooks.registerExtra;
    config.prepareWorld = [](World& w) {
        // The clips' real lengths, as the window plays them, so every front end times sounds alike.
        DefineGameSound(w);
        // A scripted run records the addresses the game opens; it never starts a browser.
        if (auto* device = w.GetSystem<Device>())
            device->SetOpenHandler([](const std::string&) { return true; });
    };
    GameSession game;
    if (auto e = game.Start(config)) return fail(*e);
    World& world = game.world();
    PrefsStore& prefs = game.prefs();

    // Back to back at the fixed step: no wall clock, so no Advance.
    while (!game.finished()) {
        if (auto e = game.Step()) return fail(*e);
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
        PrintProblem(*hooks.err, std::string("unexpected error: ") + e.what());
        return 1;
    }
}

void PrintProblem(std::ostream& err, std::string_view text) {
    err << "mobrix: " << PrintableLine(text) << std::endl;
}

}  // namespace mobrix
