// Fuzzes the template loader: any bytes as a template that a small scene copies twice and a
// field refers to, beside the shipped templates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/GameSession.h"
#include "platform/SceneDump.h"

using namespace mobrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzContent content("mobrix-fuzz-template");
    static const auto scene = [] {
        const auto file = content / "scene.json";
        const std::string text = R"({"objects": [
            {"template": "fuzzed", "name": "A"},
            {"name": "B", "children": [{"template": "fuzzed"}]},
            {"name": "Squad", "components": [{"type": "PlayerManager", "stickMan": {"template": "fuzzed"}}]}]})";
        fuzz::WriteBytes(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return file;
    }();
    fuzz::WriteBytes(content.root() / "templates" / "fuzzed.json", data, size);

    GameSession game;
    game.log().Quiet();
    game.log().KeepInMemory(false);
    SessionConfig config;
    config.contentDir = content.root();
    config.startScene = 3;
    config.sceneFile = scene;
    config.offline = true;
    if (auto error = game.Start(config)) {
        fuzz::Require(error->find(".json") != std::string::npos, "a load error names its file");
        return 0;
    }
    for (int i = 0; i < 5; ++i) {
        if (game.Step()) break;
    }
    DumpScene(game.world()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
