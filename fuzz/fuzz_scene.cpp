// Fuzzes the scene loader: any bytes as the scene file that stands in for the first level, over
// the shipped templates. It loads or fails with one line naming the file; a scene that loads
// runs a few frames and dumps, without a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"

using namespace mobrix;

namespace {
constexpr int kFrames = 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzFolder scratch("mobrix-fuzz-scene");
    const auto file = scratch / "scene.json";
    fuzz::WriteBytes(file, data, size);

    fuzz::PlayScene(fuzz::kShippedContent, file, kFrames);
    return 0;
}
