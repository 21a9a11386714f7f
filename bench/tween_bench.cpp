// The cost of a frame with many running tweens: 100, 1,000 and 10,000 objects, each with an endless
// tween, stepped through World::Step (the tween pass is all the frame does). StepWithoutTweens is
// the same world with no tween, to subtract; Churn starts and finishes tweens all the time.
//
//     ./build/release/bench/tween_bench --benchmark_filter=LocalMove
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace mobrix {
namespace {

constexpr float kDt = 1.0f / 60;

struct Bench {
    Bench() : world(registry, prefs, log) {
        log.Quiet();
        TweenSystem::Install(world);
    }
    std::vector<GameObject*> Objects(int64_t n) {
        std::vector<GameObject*> out;
        for (int64_t i = 0; i < n; ++i) {
            GameObject* o = world.CreateObject("O");
            o->SetPosition({static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
            out.push_back(o);
        }
        return out;
    }
    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    World world;
};

void Run(benchmark::State& state, Bench& b, int64_t tweens) {
    b.world.Step(kDt);  // the frame that made them does not move them
    for (auto _ : state)
        b.world.Step(kDt);
    state.SetItemsProcessed(state.iterations() * tweens);
}

void StepWithoutTweens(benchmark::State& state) {
    Bench b;
    b.Objects(state.range(0));
    Tweens(b.world);
    Run(state, b, 0);
}

void LocalMove(benchmark::State& state) {
    Bench b;
    auto& tw = Tweens(b.world);
    for (GameObject* o : b.Objects(state.range(0)))
        tw.LocalMove(o, o->localPosition() + Vec3(0, 1, 0), 1)
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::InOutSine);
    Run(state, b, state.range(0));
}

void FullTurnRotate(benchmark::State& state) {
    Bench b;
    auto& tw = Tweens(b.world);
    for (GameObject* o : b.Objects(state.range(0)))
        tw.Rotate(o, {0, 360, 0}, 4, RotateMode::FullTurnRelative).SetLoops(-1).SetEase(Ease::Linear);
    Run(state, b, state.range(0));
}

void ShortestLocalRotate(benchmark::State& state) {
    Bench b;
    auto& tw = Tweens(b.world);
    for (GameObject* o : b.Objects(state.range(0)))
        tw.LocalRotate(o, {0, 0, 40}, 1).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine);
    Run(state, b, state.range(0));
}

// Every object with both a local move and a rotation: twice the tweens.
void MoveAndRotate(benchmark::State& state) {
    Bench b;
    auto& tw = Tweens(b.world);
    for (GameObject* o : b.Objects(state.range(0))) {
        tw.LocalMove(o, o->localPosition() + Vec3(0, 1, 0), 1).SetLoops(-1, LoopType::Yoyo);
        tw.Rotate(o, {0, 360, 0}, 4, RotateMode::FullTurnRelative).SetLoops(-1).SetEase(Ease::Linear);
    }
    Run(state, b, 2 * state.range(0));
}

// Each frame starts a 0.1 s scale on a tenth of the objects; as many finish: slots are reused.
void Churn(benchmark::State& state) {
    Bench b;
    auto& tw = Tweens(b.world);
    const std::vector<GameObject*> objects = b.Objects(state.range(0));
    const size_t batch = objects.size() / 10;
    size_t next = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < batch; ++i, next = (next + 1) % objects.size())
            tw.Scale(objects[next], 1.1f, 0.1f);
        b.world.Step(kDt);
    }
    state.counters["pool"] = static_cast<double>(tw.poolSize());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch));
}

BENCHMARK(StepWithoutTweens)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LocalMove)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullTurnRotate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortestLocalRotate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveAndRotate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Churn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mobrix

BENCHMARK_MAIN();
