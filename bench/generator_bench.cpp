// generator_bench: what a level past the last hand-made one costs the game before it is served.
//
//     cmake --preset release && cmake --build --preset release --target generator_bench
//     ./build/release/bench/generator_bench
//
// `Draw` makes one candidate scene of level 27 + k (the generator alone, from the theme level's
// file already read). `Serve` is the whole of what the game does when such a level's scene loads
// the first time: draws, the rules checker, the gates' arithmetic and the proof (the `good`, `bad`
// and `casual` autopilots playing the level headless in worlds of their own, the boss's count set
// from their runs) until a draw is accepted,
// for a new number each iteration, so nothing comes from the cache. Both report CPU time per level
// (the goal: under 0.5 s in release for Serve); Serve also counts the draws it needed.
#include <benchmark/benchmark.h>

#include <string>

#include "app/LevelProof.h"
#include "flow/GeneratedLevels.h"
#include "flow/LevelGenerator.h"
#include "platform/Content.h"
#include "platform/JsonText.h"

namespace mobrix {
namespace {

const std::filesystem::path kContent = MOBRIX_CONTENT_DIR;

void Draw(benchmark::State& state) {
    std::string problem;
    const auto theme = ReadJsonFile(kContent / "scenes/level26.json", problem);
    if (!theme) {
        state.SkipWithError(problem.c_str());
        return;
    }
    int n = 27;
    for (auto _ : state) {
        GeneratedLevel level = GenerateLevel({.number = n++, .seed = 1, .draw = 0, .theme = &*theme});
        benchmark::DoNotOptimize(level.scene);
    }
}
BENCHMARK(Draw)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void Serve(benchmark::State& state) {
    Content content(kContent);
    if (auto e = content.LoadSceneList()) {
        state.SkipWithError(e->c_str());
        return;
    }
    GeneratedLevels::SetProver(ProveLevel);
    // Numbers go on across the library's runs of this function: a number served before is cached.
    static int n = 27;
    int draws = 0, levels = 0;
    for (auto _ : state) {
        const GeneratedLevels::Served& s =
            GeneratedLevels::Serve(kContent, content.scenes(), n++, 3, nullptr);
        draws += static_cast<int>(s.rejected.size()) + 1;
        ++levels;
    }
    state.counters["draws/level"] = levels ? static_cast<double>(draws) / levels : 0;
}
BENCHMARK(Serve)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mobrix

BENCHMARK_MAIN();
