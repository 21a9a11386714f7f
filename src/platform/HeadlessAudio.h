// HeadlessAudio: the audio backend that plays nothing and records what would have sounded, so
// tests and headless runs can read it. The AudioSystem uses it until a front end sets another.
//
//     auto& rec = world.GetSystem<AudioSystem>()->SetBackend(std::make_unique<HeadlessAudio>());
//     ... run frames ...
//     for (const AudioEvent& e : rec.events()) std::puts(e.ToString().c_str());
//     // "1.250 play jump Squad/Sfx volume=1.2 pitch=2"
//     // "1.500 oneshot coin Squad/Sfx volume=0.5 pitch=2"
//     // "1.750 stop jump Squad/Sfx volume=1.2 pitch=2"
//
// Time is the world's unscaled clock at the call. A voice that reaches its end records nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace mobrix {

enum class AudioEventKind { Play, OneShot, Stop, Params };

// "play", "oneshot", "stop", "params" (a volume or pitch change while it sounds).
const char* AudioEventKindName(AudioEventKind kind);

struct AudioEvent {
    double time = 0;
    AudioEventKind kind = AudioEventKind::Play;
    std::string source;  // the object's path
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;

    // "<time> <kind> <clip> <source> volume=<v> pitch=<p>[ loop]"
    std::string ToString() const;
};

class HeadlessAudio : public AudioBackend {
public:
    void Play(const VoicePlay& play, double now) override;
    void SetParams(VoiceId voice, float volume, float pitch, double now) override;
    void Stop(VoiceId voice, double now) override;
    void Ended(VoiceId voice) override;

    const std::vector<AudioEvent>& events() const { return events_; }
    std::vector<std::string> Lines() const;
    void Clear() { events_.clear(); }

private:
    std::array<AudioEvent, kMaxVoices> sounding_{};  // what each voice slot plays
    std::vector<AudioEvent> events_;
};

}  // namespace mobrix
