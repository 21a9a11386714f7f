// VoiceMixer: the game's sound as samples. The AudioSystem decides which voice slot plays what;
// the mixer only sounds the slots, on the CPU, so every front end (SDL2's audio device, the
// browser's Web Audio) and the tests use the same one.
//
//     std::vector<PcmClip> clips = SynthesizeGameClips();     // must outlive the mixer
//     VoiceMixer mixer(48000);                               // the device's rate
//     mixer.SetClip(audio.FindClip("coin"), FindClip(clips, "coin"));
//     mixer.Play(/*voice*/ 0, audio.FindClip("coin"), 0.5f, 1.0f, /*loop*/ false);
//     mixer.Mix(buffer, 512);                                // from the device's pull
//
// Each voice reads its clip at `pitch` times its rate (linear interpolation), scaled by its volume
// as set (never clamped, so a cue at volume 2 is twice as loud). A one-shot struck again on its
// source takes over from the earlier strike of the same clip (Play(VoicePlay)). The sum of all
// voices goes through a peak limiter (PeakLimiter.h): loud cues that meet are turned down together
// for a moment instead of clipping, and a mix under full scale passes unchanged, 1 ms late. Volume
// changes and stops glide over a few milliseconds, so neither clicks. Muted, the whole mix glides
// to silence while its voices play on; paused, it glides to silence and then every voice holds
// where it is until the mixer goes on. It does no locking: a device that pulls on another thread
// locks around every call.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/PeakLimiter.h"
#include "app/SynthClips.h"
#include "platform/Audio.h"

namespace mobrix {

class VoiceMixer {
public:
    explicit VoiceMixer(int outputRate);

    // The sound of a clip id (nullptr: silent); `pcm` must outlive the mixer.
    void SetClip(ClipId clip, const PcmClip* pcm);
    // Starts the slot from the clip's beginning, cutting off what the slot played.
    void Play(VoiceId voice, ClipId clip, float volume, float pitch, bool loop);
    // The same for a voice as the sound system starts it. A one-shot of a clip that its source
    // still sounds from an earlier one-shot takes over from it: the earlier one fades out as the
    // new one starts, so that a run of strikes (members lost one frame after another, several on
    // one frame) sounds as one strike after another, not as their growing sum.
    void Play(const VoicePlay& play);
    void SetParams(VoiceId voice, float volume, float pitch);
    // Fades the slot out over a few milliseconds (one that has not begun yet just goes); the slot is
    // free for a new Play at once.
    void Stop(VoiceId voice);
    // Overwrites `out` with `frames` mono samples, the limited sum of every voice; allocates nothing.
    void Mix(float* out, int frames);
    // How many samples later than it is due a sound comes out (the limiter's look-ahead).
    int latencyFrames() const { return limiter_.latencyFrames(); }
    // The player's sound setting: nothing is heard, and every voice goes on as if it were.
    void SetMuted(bool muted);
    // The app in the background: silence, and no voice moves on, until SetPaused(false).
    void SetPaused(bool paused);

    bool sounding(VoiceId voice) const;
    int outputRate() const { return rate_; }
    // Writes a line to `trail` for every voice started, changed and stopped, at the output sample
    // it takes effect (the count of samples mixed so far; the voice's first one comes out
    // latencyFrames() later): "play SAMPLE VOICE CLIP VOLUME PITCH LOOP ONESHOT SOURCE",
    // "params SAMPLE VOICE VOLUME PITCH", "stop SAMPLE VOICE". What the mix's measurements read
    // (tests/tools/mix_levels.cpp); nullptr writes nothing.
    void TraceTo(std::FILE* trail) { trail_ = trail; }

private:
    struct Channel {
        const PcmClip* pcm = nullptr;
        double position = 0;  // in clip samples
        double step = 1;      // clip samples per output sample: pitch * clip rate / output rate
        float gain = 0;       // what sounds now; glides to `target`
        float target = 0;
        bool loop = false;
        bool live = false;
        bool stopping = false;  // fades to silence, then frees itself
        ClipId clip = 0;
        const void* striker = nullptr;  // the source of a one-shot
    };
    // Mixes one channel into out; false once it has nothing more to say.
    bool MixChannel(Channel& c, float* out, int frames) const;
    double StepFor(const PcmClip& pcm, float pitch) const;
    // With nothing sounding there is nothing to glide: the mix's gain takes its level at once.
    void SettleWhenQuiet();

    int rate_;
    float glide_;                        // largest gain change per output sample
    std::vector<const PcmClip*> clips_;  // ClipId - 1
    std::array<Channel, kMaxVoices> voices_{};
    // Stopped voices fading out; separate so their slot can take a new voice at once.
    std::array<Channel, kMaxVoices> tails_{};
    PeakLimiter limiter_;
    float master_ = 1;   // the whole mix's gain: glides to 0 muted or paused, to 1 otherwise
    int64_t mixed_ = 0;  // output samples so far, for the trail
    std::FILE* trail_ = nullptr;
    bool muted_ = false;
    bool paused_ = false;
};

}  // namespace mobrix
