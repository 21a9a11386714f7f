// level_bench: the first level played to the end, headless, with a big squad.
//
//     cmake --preset release && cmake --build --preset release --target level_bench
//     ./build/release/bench/level_bench
//
// Each row plays content's level 1 (build index 3) through the game session the headless runner
// uses, with content/tests/inputs/level1_good.json as the finger, for the script's 66 seconds at
// 1/60 s. Before the first frame the squad is filled up to N members by the squad controller's own
// MakeStickMan (past the game's limit of 1,000 members, see BigSquad.h), and every number gate is
// made neutral (+0, x1, -0), so the squad keeps its size down the track; the enemy group, the traps and the
// boss are the level's. A row gives the simulation's frames per second of wall time, how many times faster
// than real time that is, and the heap in use right after the squad is made and at its highest later in the
// run: a steady run allocates nothing that it keeps.
//
// With --benchmark_min_time below 0.5 s (scripts/test.sh passes 0.01) each row plays only the
// first two seconds, a check that the benchmark still runs rather than a measurement.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BigSquad.h"
#include "app/GameSession.h"
#include "app/GameSound.h"
#include "gameplay/PlayerManager.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace mobrix {
namespace {

constexpr double kDt = 1.0 / 60;
constexpr double kLevelSeconds = 66;  // what the script lasts, as the scripted runs play it
double gSeconds = kLevelSeconds;

size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Played {
    int64_t frames = 0;  // timed: after the squad is made
    int members = 0;
    double seconds = 0;  // wall time of the timed steps
    // Frames where the physics step found most of the squad moved (steering, the ring re-forming,
    // the clash, the finish), and what they and the others cost.
    int64_t movingFrames = 0;
    double movingSeconds = 0;
    size_t heapAfterSquad = 0;
    size_t heapPeak = 0;
};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One run of the level; the frames after the squad is made are timed.
std::optional<Played> Play(int members) {
    SessionConfig config;
    config.contentDir = MOBRIX_CONTENT_DIR;
    config.startScene = 3;
    config.frameLimit = static_cast<int64_t>(gSeconds / kDt + 0.5);
    config.script.emplace();
    if (auto e = config.script->Load(std::string(MOBRIX_CONTENT_DIR) + "/tests/inputs/level1_good.json", kDt,
                                     *config.frameLimit)) {
        std::fprintf(stderr, "level_bench: %s\n", e->c_str());
        return std::nullopt;
    }
    config.prepareWorld = [](World& w) { DefineGameSound(w); };
    auto game = std::make_unique<GameSession>();
    game->log().Quiet();
    if (auto e = game->Start(config)) {
        std::fprintf(stderr, "level_bench: %s\n", e->c_str());
        return std::nullopt;
    }
    World& world = game->world();
    for (GameObject* root : world.sceneRoots())
        NeutralGates(*root);
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    if (!squad) {
        std::fprintf(stderr, "level_bench: level 1 has no squad\n");
        return std::nullopt;
    }
    MakeBigSquad(*squad, members);
    Played played;
    played.members = squad->gameObject()->childCount() - 1;
    // The ring forms over half a second; from then on the squad is made.
    constexpr int kForming = 40;
    for (int i = 0; i < kForming; ++i)
        game->Step();
    played.heapAfterSquad = HeapInUse();
    played.heapPeak = played.heapAfterSquad;
    const PhysicsSystem* physics = world.GetSystem<PhysicsSystem>();
    while (!game->finished()) {
        const double before = Now();
        if (auto e = game->Step()) {
            std::fprintf(stderr, "level_bench: %s\n", e->c_str());
            return std::nullopt;
        }
        const double spent = Now() - before;
        played.seconds += spent;
        if (physics && 2 * physics->lastStep().changed > static_cast<size_t>(played.members)) {
            ++played.movingFrames;
            played.movingSeconds += spent;
        }
        // Outside the timed steps: reading the heap's size walks its arenas.
        if (game->framesRun() % 60 == 0) played.heapPeak = std::max(played.heapPeak, HeapInUse());
    }
    played.frames = game->framesRun() - kForming;
    return played;
}

std::map<int, Played> gRows;

void BM_Level(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto played = Play(members);
        if (!played) {
            state.SkipWithError("the level did not play");
            return;
        }
        state.SetIterationTime(played->seconds);
        gRows[members] = *played;
    }
    const Played& p = gRows[members];
    state.counters["members"] = p.members;
    state.counters["fps"] = static_cast<double>(p.frames) / p.seconds;
    state.counters["x_realtime"] = static_cast<double>(p.frames) * kDt / p.seconds;
}

void PrintTable() {
    std::printf("\nLevel 1 played headless, %.0f s of game at 1/60 s, gates neutral (same run)\n", gSeconds);
    std::printf("%8s %7s %9s %11s | %8s %9s %9s | %12s %12s %7s\n", "members", "frames", "sim fps",
                "x real time", "moving", "ms/moving", "ms/other", "heap@squad MB", "heap peak MB", "growth");
    for (const auto& [n, p] : gRows) {
        const double fps = static_cast<double>(p.frames) / p.seconds;
        const int64_t other = p.frames - p.movingFrames;
        std::printf("%8d %7lld %9.0f %10.1fx | %8lld %9.3f %9.3f | %12.1f %12.1f %6.1f%%\n", p.members,
                    static_cast<long long>(p.frames), fps, fps * kDt, static_cast<long long>(p.movingFrames),
                    p.movingFrames ? 1e3 * p.movingSeconds / static_cast<double>(p.movingFrames) : 0.0,
                    other ? 1e3 * (p.seconds - p.movingSeconds) / static_cast<double>(other) : 0.0,
                    static_cast<double>(p.heapAfterSquad) / 1e6, static_cast<double>(p.heapPeak) / 1e6,
                    100.0 * (static_cast<double>(p.heapPeak) - static_cast<double>(p.heapAfterSquad)) /
                        static_cast<double>(p.heapAfterSquad));
    }
}

}  // namespace
}  // namespace mobrix

int main(int argc, char** argv) {
    using namespace mobrix;
    for (int i = 1; i < argc; ++i) {
        const char* flag = "--benchmark_min_time=";
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0 &&
            std::atof(argv[i] + std::strlen(flag)) < 0.5)
            gSeconds = 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("level", BM_Level)
        ->Arg(100)
        ->Arg(1000)
        ->Arg(10000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    PrintTable();
    benchmark::Shutdown();
    return 0;
}
