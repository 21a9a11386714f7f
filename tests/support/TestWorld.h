// TestWorld: a World of the test's own with what a world needs around it: a component registry,
// a memory-only store and a log that keeps its lines without printing them. A fixture derives
// from it and adds the systems and component types it needs; nothing is installed by default.
//
//     struct Stage : TestWorld {
//         Stage() { InstallEngineSystems(world); registry.Add<Probe>("Probe"); }
//     };
//     Stage s;
//     s.world.CreateObject("Gate");
//     s.Frames(3);                                   // three steps of 1/60 s
//
// Header only, so every test program can use it.
#pragma once

#include <cstdint>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"

namespace mobrix {

struct TestWorld {
    explicit TestWorld(uint64_t seed = 1) : world(registry, prefs, log, seed) { log.Quiet(); }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // `n` steps of `dt` seconds each.
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            world.Step(dt);
    }

    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    World world;
};

}  // namespace mobrix
