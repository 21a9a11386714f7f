// MixerBackend: the game's VoiceMixer behind the AudioBackend interface without a device, as
// SdlAudio and WebAudio drive it, so a test reads the samples a device would play. Header only;
// a program that includes it links the front-end layer (mobrix_app) for the mixer.
//
//     auto& backend = audio.SetBackend(std::make_unique<MixerBackend>(clips, 48000));
//     std::vector<float> out(4800);
//     backend.mixer.Mix(out.data(), 4800);            // a tenth of a second of what plays now
#pragma once

#include <vector>

#include "app/SynthClips.h"
#include "app/VoiceMixer.h"
#include "platform/Audio.h"

namespace mobrix {

class MixerBackend : public AudioBackend {
public:
    // `clips` must outlive the backend.
    MixerBackend(const std::vector<PcmClip>& clips, int rate) : clips_(clips), mixer(rate) {}
    void DefineClip(ClipId clip, const ClipInfo& info) override {
        mixer.SetClip(clip, FindClip(clips_, info.name));
    }
    void Play(const VoicePlay& p, double) override { mixer.Play(p); }
    void SetParams(VoiceId voice, float volume, float pitch, double) override {
        mixer.SetParams(voice, volume, pitch);
    }
    void Stop(VoiceId voice, double) override { mixer.Stop(voice); }
    void SetMuted(bool muted) override { mixer.SetMuted(muted); }
    void SetPaused(bool paused) override { mixer.SetPaused(paused); }

    const std::vector<PcmClip>& clips_;
    VoiceMixer mixer;
};

}  // namespace mobrix
