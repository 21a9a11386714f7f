// Random: the one seeded source of the game's draws.
//
// Whole numbers come from a half-open range [min, max), as the game's rules are written; the
// sequence depends only on the seed, the same on every compiler and platform (no std
// distributions, whose output differs between standard libraries).
//
//     Random rng(42);
//     int gate = rng.Range(0, 3);      // 0, 1 or 2
//     float f = rng.Range(1.0f, 2.0f); // in [1, 2)
#pragma once

#include <cstdint>

namespace mobrix {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t Next();
    // Uniform in [min, max); min when max <= min.
    int Range(int min, int max);
    float Range(float min, float max);

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace mobrix
