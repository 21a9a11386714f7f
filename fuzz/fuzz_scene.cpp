// Fuzzes the scene loader: any bytes as the scene file that stands in for the first level, over
// the shipped templates. It loads or fails with one line naming the file; a scene that loads
// runs a few frames and dumps, without a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/GameSession.h"
#include "platform/SceneDump.h"

using namespace mobrix;

namespace {
constexpr int kFrames = 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzFolder scratch("mobrix-fuzz-scene");
    const auto file = scratch / "scene.json";
    fuzz::WriteBytes(file, data, size);

    GameSession game;
    game.log().Quiet();
    game.log().KeepInMemory(false);
    SessionConfig config;
    config.contentDir = fuzz::kShippedContent;
    config.startScene = 3;
    config.sceneFile = file;
    config.offline = true;
    if (auto error = game.Start(config)) {
        fuzz::Require(error->find(".json") != std::string::npos, "a load error names its file");
        return 0;
    }
    for (int i = 0; i < kFrames; ++i) {
        if (game.Step()) break;
    }
    DumpScene(game.world()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
