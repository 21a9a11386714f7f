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

std::vector<PcmClip> SynthesizeGameClips();

const PcmClip* FindClip(const std::vector<PcmClip>& clips, std::string_view name);

// Enters each clip's name and real length in the world's clip table, so the game's idea of when a
// sound ends matches what is heard.
void DefineGameClips(AudioSystem& audio, const std::vector<PcmClip>& clips);
// The same entries from GameClipLengths(): for a world that plays no sound (the headless runner).
void DefineGameClipLengths(AudioSystem& audio);

}  // namespace mobrix
