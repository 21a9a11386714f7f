// SdlAudio: the AudioBackend that plays the game's clips through an SDL2 audio device, mixed by
// the VoiceMixer (app/VoiceMixer.h: plain CPU code, so tests run it without a device).
//
//     auto* audio = world.GetSystem<AudioSystem>();
//     std::vector<PcmClip> clips = SynthesizeGameClips();
//     std::string why;
//     DefineGameClips(*audio, clips);                         // the clip table learns the real lengths
//     if (auto sdl = SdlAudio::Open(std::move(clips), why)) audio->SetBackend(std::move(sdl));
//     else std::fprintf(stderr, "mobrix: no sound: %s\n", why.c_str());   // keeps HeadlessAudio
//
// The AudioSystem decides which voice slot plays what; the mixer only sounds the slots. Each
// voice reads its clip at `pitch` times its rate (linear interpolation), scaled by its volume as
// set (never clamped); the sum of all voices goes through the peak limiter. Volume changes and
// stops glide over a few milliseconds, so neither clicks. The device calls the mixer on its own
// thread; SdlAudio locks the device around every change.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/SynthClips.h"
#include "app/VoiceMixer.h"
#include "platform/Audio.h"

namespace mobrix {

// Sends stderr to /dev/null for a scope. System libraries behind SDL report a machine without a
// sound card or display with lines of their own (ALSA a screenful); the front end prints the one
// line that matters.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

class SdlAudio : public AudioBackend {
public:
    // Opens the default output device and starts it; nullptr with the reason if there is none.
    // The clips are the sounds the game has; clip-table names that are not among them are silent.
    static std::unique_ptr<SdlAudio> Open(std::vector<PcmClip> clips, std::string& error);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void DefineClip(ClipId clip, const ClipInfo& info) override;
    void Play(const VoicePlay& play, double now) override;
    void SetParams(VoiceId voice, float volume, float pitch, double now) override;
    void Stop(VoiceId voice, double now) override;
    void SetMuted(bool muted) override;
    void SetPaused(bool paused) override;

    int sampleRate() const;
    int channels() const { return channels_; }

private:
    SdlAudio(std::vector<PcmClip> clips, uint32_t device, int rate, int channels, int bufferFrames);
    static void Callback(void* self, uint8_t* stream, int bytes);

    std::vector<PcmClip> clips_;
    uint32_t device_;
    int channels_;
    VoiceMixer mixer_;
    std::vector<float> mono_;     // the callback's scratch, sized once
    std::FILE* trail_ = nullptr;  // MOBRIX_VOICE_TRAIL's file, if it names one
};

}  // namespace mobrix
