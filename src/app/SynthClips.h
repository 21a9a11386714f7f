// SynthClips: the game's sound effects, made by the game itself at start (no files to ship or
// download). Each clip is mono float PCM at 44.1 kHz, peak within [-1, 1], with short fades at
// both ends so it never clicks; the looping ones ("fighting", "running") end where they begin.
//
//     std::vector<PcmClip> clips = SynthesizeGameClips();   // the fourteen, in a fixed order
//     const PcmClip* coin = FindClip(clips, "coin");
//     coin->seconds();                                      // about 0.45
//     DefineGameClips(*world.GetSystem<AudioSystem>(), clips);   // names and lengths
//     DefineGameClipLengths(audio);                         // the same, without making a sample
//
// The same call gives the same samples on every machine: noise comes from a seeded generator.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mobrix {

class AudioSystem;

inline constexpr int kSynthSampleRate = 44100;

struct PcmClip {
    std::string name;
    int sampleRate = kSynthSampleRate;
    std::vector<float> samples;  // mono, in [-1, 1]

    double seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
};

// The names of the game's clips, in the order SynthesizeGameClips returns them.
const std::vector<std::string_view>& GameClipNames();

struct ClipLength {
    std::string_view name;
    double seconds = 0;
};
// Each clip's length exactly as its synthesized clip has it (sample count over the rate), in the
// same order, worked out without synthesizing anything.
std::vector<ClipLength> GameClipLengths();

// Each clip is scaled so that, at the volume the game plays it at, it sits at its planned level
// in the mix (PlannedClipLevel).
std::vector<PcmClip> SynthesizeGameClips();

// The loudest 50 ms of a clip in dB of full scale (RMS), or, for a loop, the RMS of the whole.
double ClipLevel(const PcmClip& clip, bool wholeLoop = false);
// The level the clip of that name is scaled to (ClipLevel; the running's over its whole loop): the
// running's loop at -33 dBFS once played at its volume 0.8, and each cue, at the volume the game
// plays it at, a planned number of dB over that: a gate +6, a clash +8, the death +10, the win
// +12, the count-in's coins +6 (SynthClips.cpp has them all). nullopt: the clip keeps its own.
std::optional<double> PlannedClipLevel(std::string_view name);
// The same plan as heard: how many dB the clip's loudest 50 ms sit over the footsteps' loop, each
// at the volume the game plays it at (0 for the footsteps themselves). nullopt: no plan.
std::optional<double> PlannedOverRunning(std::string_view name);
// No clip's peak goes past this: the mix leaves the limiter for cues that meet.
inline constexpr double kMaxPeak = 0.95;

const PcmClip* FindClip(const std::vector<PcmClip>& clips, std::string_view name);

// Enters each clip's name and real length in the world's clip table, so the game's idea of when a
// sound ends matches what is heard.
void DefineGameClips(AudioSystem& audio, const std::vector<PcmClip>& clips);
// The same entries from GameClipLengths(): for a world that plays no sound (the headless runner).
void DefineGameClipLengths(AudioSystem& audio);

}  // namespace mobrix
