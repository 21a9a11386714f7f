// The physics step with N moving spheres against 200 box triggers spread along a 300-unit track.
//
//     cmake --preset release && cmake --build --preset release --target physics_bench
//     ./build/release/bench/physics_bench
//
// Each row is one step (integration, broad phase, narrow phase, trigger reports) at N moving
// colliders. The broad phase is meant to grow about linearly with N: compare ns/collider across
// the rows. `candidates` and `overlaps` are the last step's pair counts, for reading the rows;
// `allocs/step` counts heap allocations over 100 steps after the timed ones (steady state: 0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

// Counts every allocation of the program, to show the step allocates nothing once warm. The
// replacement pair is malloc/free on both sides, which GCC cannot see across the two functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
size_t gAllocations = 0;
}
void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace mobrix {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kTrackLength = 300;
constexpr int kTriggers = 200;

struct Track {
    explicit Track(int movers) : world(registry, prefs, log) {
        log.Quiet();
        physics = &PhysicsSystem::Install(world);
        // Gates in three lanes, evenly along the track.
        for (int i = 0; i < kTriggers; ++i) {
            GameObject* gate = world.CreateObject("gate");
            gate->SetLocalPosition({2.5f * static_cast<float>(i % 3 - 1), 1,
                                    (static_cast<float>(i) + 0.5f) * kTrackLength / kTriggers});
            auto* box = gate->AddComponent<BoxCollider>();
            box->isTrigger = true;
            box->size = {3, 2, 0.5f};
        }
        Random rng(1);
        for (int i = 0; i < movers; ++i) {
            GameObject* m = world.CreateObject("member");
            m->SetLocalPosition({rng.Range(-4.0f, 4.0f), 0.5f, rng.Range(0.0f, kTrackLength)});
            m->AddComponent<SphereCollider>()->radius = 0.3f;
            auto* body = m->AddComponent<Rigidbody>();
            body->useGravity = false;
            body->velocity = {0, 0, 8};
            bodies.push_back(body);
        }
    }

    void Step() {
        world.time.Advance(kDt);
        physics->Step(world);
        // Runners past the end start over, so the density along the track stays the same.
        for (Rigidbody* b : bodies) {
            GameObject* o = b->gameObject();
            if (o->localPosition().z > kTrackLength)
                o->SetLocalPosition(o->localPosition() - Vec3(0, 0, kTrackLength));
        }
    }

    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    World world;
    PhysicsSystem* physics = nullptr;
    std::vector<Rigidbody*> bodies;
};

void BM_PhysicsStep(benchmark::State& state) {
    const int movers = static_cast<int>(state.range(0));
    Track track(movers);
    for (int i = 0; i < 10; ++i)
        track.Step();  // the working storage reaches its steady size
    for (auto _ : state)
        track.Step();
    const size_t before = gAllocations;
    for (int i = 0; i < 100; ++i)
        track.Step();
    state.counters["allocs/step"] = static_cast<double>(gAllocations - before) / 100;
    const auto& last = track.physics->lastStep();
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns/collider"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (movers + kTriggers),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["candidates"] = static_cast<double>(last.candidates);
    state.counters["overlaps"] = static_cast<double>(last.overlaps);
}

BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mobrix

BENCHMARK_MAIN();
