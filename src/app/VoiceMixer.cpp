#include "app/VoiceMixer.h"

#include "platform/GameObject.h"

#include <algorithm>
#include <cmath>

namespace mobrix {

namespace {

// Volume changes and stops reach their new level within this time: short enough to sound
// immediate, long enough that a cut-off waveform does not click.
constexpr double kGlideSeconds = 0.005;

}  // namespace

VoiceMixer::VoiceMixer(int outputRate)
    : rate_(outputRate),
      glide_(static_cast<float>(1.0 / (kGlideSeconds * outputRate))),
      limiter_(outputRate) {}

void VoiceMixer::SetClip(ClipId clip, const PcmClip* pcm) {
    if (clip == 0) return;
    if (clips_.size() < clip) clips_.resize(clip, nullptr);
    clips_[clip - 1] = pcm && !pcm->samples.empty() ? pcm : nullptr;
}

double VoiceMixer::StepFor(const PcmClip& pcm, float pitch) const {
    // A negative pitch would play backwards; the clip table counts its length by |pitch| too.
    return std::abs(static_cast<double>(pitch)) * pcm.sampleRate / rate_;
}

void VoiceMixer::Play(VoiceId voice, ClipId clip, float volume, float pitch, bool loop) {
    if (voice >= voices_.size()) return;
    if (voices_[voice].live) Stop(voice);
    const PcmClip* pcm = clip != 0 && clip <= clips_.size() ? clips_[clip - 1] : nullptr;
    Channel& c = voices_[voice];
    c = Channel{};
    if (!pcm) return;
    c.pcm = pcm;
    c.step = StepFor(*pcm, pitch);
    // A new sound starts at its level at once; the clip's own fade-in keeps it from clicking.
    c.gain = c.target = volume;
    c.loop = loop;
    c.live = true;
    c.clip = clip;
}

void VoiceMixer::Play(const VoicePlay& play) {
    if (play.oneShot && play.source) {
        for (size_t v = 0; v < voices_.size(); ++v) {
            const Channel& c = voices_[v];
            if (c.live && c.clip == play.clip && c.striker == play.source && v != play.voice)
                Stop(static_cast<VoiceId>(v));
        }
    }
    Play(play.voice, play.clip, play.volume, play.pitch, play.loop);
    if (play.oneShot && play.voice < voices_.size() && voices_[play.voice].live)
        voices_[play.voice].striker = play.source;
    if (trail_ && play.voice < voices_.size() && voices_[play.voice].live) {
        std::fprintf(trail_, "play %lld %u %.*s %g %g %d %d %s\n", static_cast<long long>(mixed_), play.voice,
                     static_cast<int>(play.clipName.size()), play.clipName.data(),
                     static_cast<double>(play.volume), static_cast<double>(play.pitch), play.loop ? 1 : 0,
                     play.oneShot ? 1 : 0, play.source ? play.source->name.c_str() : "-");
    }
}

void VoiceMixer::SetParams(VoiceId voice, float volume, float pitch) {
    if (voice >= voices_.size() || !voices_[voice].live) return;
    Channel& c = voices_[voice];
    c.target = volume;
    c.step = StepFor(*c.pcm, pitch);
    if (trail_)
        std::fprintf(trail_, "params %lld %u %g %g\n", static_cast<long long>(mixed_), voice,
                     static_cast<double>(volume), static_cast<double>(pitch));
}

void VoiceMixer::Stop(VoiceId voice) {
    if (voice >= voices_.size() || !voices_[voice].live) return;
    if (trail_) std::fprintf(trail_, "stop %lld %u\n", static_cast<long long>(mixed_), voice);
    Channel& c = voices_[voice];
    // Not a sample of it out yet (stopped on the frame it started, as strikes that go out together
    // are): nothing to fade, and a fade would sound its loudest part twice over the next.
    if (c.position == 0) {
        c.live = false;
        return;
    }
    for (Channel& tail : tails_) {
        if (tail.live) continue;
        tail = c;
        tail.stopping = true;
        tail.target = 0;
        break;
    }
    // With every tail busy (32 stops within a few ms) the voice is cut hard; rare and brief.
    c.live = false;
}

void VoiceMixer::SetMuted(bool muted) {
    muted_ = muted;
    SettleWhenQuiet();
}

void VoiceMixer::SetPaused(bool paused) {
    paused_ = paused;
    SettleWhenQuiet();
}

void VoiceMixer::SettleWhenQuiet() {
    const auto live = [](const Channel& c) { return c.live; };
    if (std::any_of(voices_.begin(), voices_.end(), live) || std::any_of(tails_.begin(), tails_.end(), live))
        return;
    master_ = muted_ || paused_ ? 0.0f : 1.0f;
}

bool VoiceMixer::sounding(VoiceId voice) const {
    return voice < voices_.size() && voices_[voice].live;
}

bool VoiceMixer::MixChannel(Channel& c, float* out, int frames) const {
    const std::vector<float>& s = c.pcm->samples;
    const double length = static_cast<double>(s.size());
    for (int i = 0; i < frames; ++i) {
        c.gain += std::clamp(c.target - c.gain, -glide_, glide_);
        if (c.stopping && c.gain == 0) return false;
        const size_t at = static_cast<size_t>(c.position);
        const double frac = c.position - static_cast<double>(at);
        const float a = s[at];
        const float b = at + 1 < s.size() ? s[at + 1] : (c.loop ? s[0] : 0.0f);
        out[i] += (a + (b - a) * static_cast<float>(frac)) * c.gain;
        c.position += c.step;
        if (c.position >= length) {
            if (!c.loop) return false;
            c.position = std::fmod(c.position, length);
        }
    }
    return true;
}

void VoiceMixer::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    mixed_ += frames;
    // Paused and faded out: the voices hold where they are.
    if (paused_ && master_ == 0) return;
    for (Channel& c : voices_) {
        if (c.live) c.live = MixChannel(c, out, frames);
    }
    for (Channel& c : tails_) {
        if (c.live) c.live = MixChannel(c, out, frames);
    }
    // Loud voices may add up past full scale: they are turned down together rather than clipped.
    limiter_.Process(out, frames);
    // The player's sound setting and the app in the background fade the whole mix.
    const float target = muted_ || paused_ ? 0.0f : 1.0f;
    for (int i = 0; i < frames; ++i) {
        master_ += std::clamp(target - master_, -glide_, glide_);
        out[i] *= master_;
    }
}

}  // namespace mobrix
