// The sound's two costs: making the game's clips at start (once, before the first frame), and one
// audio callback of the mixer with 1 to 32 voices sounding, pitched so every voice interpolates.
// The device asks for 512 frames at 44.1 kHz, about 11.6 ms of sound; a callback must take a small
// part of that. The table's items/s are output frames mixed per second.
//
//     ./build/release/bench/sound_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "app/SdlAudio.h"
#include "app/SynthClips.h"

namespace mobrix {
namespace {

constexpr int kCallbackFrames = 512;

void SynthesizeAll(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(SynthesizeGameClips());
}
BENCHMARK(SynthesizeAll)->Unit(benchmark::kMillisecond);

void MixCallback(benchmark::State& state) {
    const std::vector<PcmClip> clips = SynthesizeGameClips();
    VoiceMixer mixer(kSynthSampleRate);
    for (size_t i = 0; i < clips.size(); ++i)
        mixer.SetClip(static_cast<ClipId>(i + 1), &clips[i]);
    const auto voices = static_cast<int>(state.range(0));
    const auto play = [&](int v) {
        mixer.Play(static_cast<VoiceId>(v), static_cast<ClipId>(1 + v % static_cast<int>(clips.size())), 0.5f,
                   0.8f + 0.05f * static_cast<float>(v % 8), true);
    };
    for (int v = 0; v < voices; ++v)
        play(v);
    std::vector<float> out(kCallbackFrames);
    for (auto _ : state) {
        mixer.Mix(out.data(), kCallbackFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCallbackFrames);
}
BENCHMARK(MixCallback)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mobrix

BENCHMARK_MAIN();
