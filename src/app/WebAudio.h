// WebAudio: the AudioBackend of the browser page. The game's clips are mixed by the VoiceMixer in
// wasm; the page's AudioContext pulls the mix through a ScriptProcessorNode, in the page's main
// thread like everything else here, so nothing needs a lock.
//
//     std::vector<PcmClip> clips = SynthesizeGameClips();
//     DefineGameClips(audio, clips);
//     if (auto web = WebAudio::Open(std::move(clips), why)) audio.SetBackend(std::move(web));
//     ...
//     webAudio->Tick(realSeconds);   // once per pass of the page's loop
//
// Browsers keep a new AudioContext suspended until the player touches the page; the context is
// resumed on the first touch, click or key. Until then Tick mixes the time that passed into
// nothing, so a sound started before the touch is heard from where it would be by then, not from
// its start (a looping run sound plays on; a short coin has ended). A hidden page suspends the
// context (the game's loop stops with it) and a page shown again resumes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/SynthClips.h"
#include "app/VoiceMixer.h"
#include "platform/Audio.h"

namespace mobrix {

class WebAudio : public AudioBackend {
public:
    // Samples the context asks for at a time: about 43 ms at 48 kHz, which rides out a slow frame.
    static constexpr int kBufferFrames = 2048;

    // Creates the AudioContext and its processing node; nullptr with the reason if the browser
    // has no Web Audio.
    static std::unique_ptr<WebAudio> Open(std::vector<PcmClip> clips, std::string& error);
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    void DefineClip(ClipId clip, const ClipInfo& info) override;
    void Play(const VoicePlay& play, double now) override;
    void SetParams(VoiceId voice, float volume, float pitch, double now) override;
    void Stop(VoiceId voice, double now) override;
    void SetMuted(bool muted) override;
    void SetPaused(bool paused) override;

    // While the context is not running, mixes `realSeconds` into nothing (see the top).
    void Tick(double realSeconds);
    int sampleRate() const { return mixer_.outputRate(); }

    // The context's pull: mixes `frames` (at most kBufferFrames) samples into buffer().
    void Pull(int frames);
    float* buffer() { return buffer_.data(); }

private:
    WebAudio(std::vector<PcmClip> clips, int handle, int rate);

    std::vector<PcmClip> clips_;
    int handle_;  // the page's record of the context and node
    VoiceMixer mixer_;
    std::vector<float> buffer_;
    double unheard_ = 0;  // seconds of a suspended context not yet mixed away
};

}  // namespace mobrix
