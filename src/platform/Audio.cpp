/*
 * Turns play and stop calls on sources into voices in a fixed table of slots, and tells the
 * backend of each change. A play resolves the clip's name to an id, claims a slot and starts the
 * voice there; the late stage then walks the table once a frame to retire voices, advance their
 * positions and pass on new volume and pitch. When a voice ends is worked out from clip length,
 * pitch and the unscaled clock, not asked of the backend, so game timing does not depend on the
 * mixer. A used slot is cleared only after the backend got Stop or Ended for it.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/EventRecorder.h"
#include "platform/HeadlessAudio.h"

namespace mobrix {

namespace {
// A float as the short decimal it was written as (0.8, not 0.800000011920929), for the event trail.
double Tidy(float value) {
    char text[32];
    // Six significant digits are fewer than a float can need, so longer values are rounded:
    // 1234.567 becomes 1234.57.
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}
}  // namespace

// ---- content ------------------------------------------------------------------------------

void FieldCodec<AudioClip>::Read(AudioClip& v, const Json& j, const RefResolver&) {
    if (j.is_null()) {
        v = AudioClip();
        return;
    }
    if (!j.is_string()) throw FieldError("expected a clip name (a string) or null, got " + detail::TypeOf(j));
    v = AudioClip(j.get<std::string>());
}

Json FieldCodec<AudioClip>::Write(const AudioClip& v) {
    // Both null and "" read as an empty clip, so "" in content is written back as null.
    return v.empty() ? Json(nullptr) : Json(v.name);
}

// ---- AudioSource --------------------------------------------------------------------------

namespace {
// Null for a component without an object or on a template, which turns each caller's operation
// into a no-op.
AudioSystem* SystemOf(const Component& c) {
    GameObject* o = c.gameObject();
    return o && !o->isTemplate() ? o->world().GetSystem<AudioSystem>() : nullptr;
}
}  // namespace

AudioSource::~AudioSource() {
    // The world frees components before its systems, so the system is still there to stop us.
    if (AudioSystem* audio = SystemOf(*this)) audio->StopVoices(*this, false);
}

void AudioSource::Awake() {
    // Goes through Play, so the clip must already be in the table when the source wakes, or
    // nothing sounds.
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    AudioSystem* audio = SystemOf(*this);
    if (!audio || !isActiveAndEnabled()) return;
    // Resolved before the old voice is stopped: an empty or unknown clip leaves what is playing
    // untouched.
    const ClipId id = audio->Resolve(clip, *this);
    if (id == 0) return;
    audio->StopVoices(*this, true);
    audio->Start(*this, id, false, 1);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    AudioSystem* audio = SystemOf(*this);
    if (!audio || !isActiveAndEnabled()) return;
    // No StopVoices here, so one-shots of the same source overlap, each in its own slot.
    if (const ClipId id = audio->Resolve(oneShot, *this)) audio->Start(*this, id, true, volumeScale);
}

void AudioSource::Stop() {
    if (AudioSystem* audio = SystemOf(*this)) audio->StopVoices(*this, false);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* audio = SystemOf(*this);
    return audio && audio->IsPlaying(*this);
}

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop);
}

// ---- AudioSystem --------------------------------------------------------------------------

AudioSystem::AudioSystem() : backend_(std::make_unique<HeadlessAudio>()) {}

AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::Install(World& world) {
    AudioSystem& audio = world.AddSystem(std::make_unique<AudioSystem>());
    // The stage holds a plain reference to the system the world owns, so the system must live as
    // long as the stage can run.
    world.AddStage(Stage::Late, [&audio](World& w) { audio.Run(w); });
    return audio;
}

ClipId AudioSystem::DefineClip(std::string_view name, float seconds) {
    // NaN would pass the `<= 0` test, hence the separate check for finite.
    if (!std::isfinite(seconds) || seconds <= 0) seconds = kDefaultClipSeconds;
    ClipId id = FindClip(name);
    if (id == 0) {
        clips_.push_back(ClipInfo{std::string(name), seconds});
        // The size after the push is index + 1, so the first clip gets id 1 and 0 stays free for
        // "none". Clips are never removed, which keeps ids valid.
        id = static_cast<ClipId>(clips_.size());
    } else {
        // Voices already sounding are measured against the new length from here on, as Sounding
        // reads it from the table.
        clips_[id - 1].seconds = seconds;
    }
    backend_->DefineClip(id, clips_[id - 1]);
    return id;
}

ClipId AudioSystem::FindClip(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].name == name) return static_cast<ClipId>(i + 1);
    }
    return 0;
}

const ClipInfo* AudioSystem::clipInfo(ClipId id) const {
    return id >= 1 && id <= clips_.size() ? &clips_[id - 1] : nullptr;
}

// Counts occupied slots, so a voice that has ended still counts until its slot is cleared.
int AudioSystem::voiceCount() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.used; }));
}

void AudioSystem::Replace(std::unique_ptr<AudioBackend> backend) {
    for (size_t i = 0; i < voices_.size(); ++i) {
        // There is no world at hand to ask for the time, so the stops carry the last one seen.
        if (voices_[i].used) backend_->Stop(static_cast<VoiceId>(i), lastNow_);
        voices_[i] = Voice{};
    }
    backend_ = std::move(backend);
    for (size_t i = 0; i < clips_.size(); ++i)
        backend_->DefineClip(static_cast<ClipId>(i + 1), clips_[i]);
    // A new backend is taken to start audible and running, so only a true state is sent.
    if (muted_) backend_->SetMuted(true);
    if (paused_) backend_->SetPaused(true);
}

void AudioSystem::SetMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    backend_->SetMuted(muted);
}

void AudioSystem::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    backend_->SetPaused(paused);
}

ClipId AudioSystem::Resolve(const AudioClip& clip, const AudioSource& source) {
    if (clip.empty()) return 0;
    if (const ClipInfo* known = clipInfo(clip.id); known && known->name == clip.name) return clip.id;
    // The id is mutable, so it is cached even on a const clip. A miss stores 0, and the next play
    // searches again and finds a clip defined since.
    clip.id = FindClip(clip.name);
    if (clip.id == 0 &&
        std::find(reportedUnknown_.begin(), reportedUnknown_.end(), clip.name) == reportedUnknown_.end()) {
        reportedUnknown_.push_back(clip.name);
        source.Log("Audio: no clip named '" + clip.name + "' (played by " + source.gameObject()->Path() +
                   ")");
    }
    return clip.id;
}

bool AudioSystem::Sounding(const Voice& v, float pitch, double now) const {
    if (!v.used) return false;
    if (v.loop) return true;
    // With a 1 s clip, position 0.4 and pitch 2, 0.2 s after the sync gives 0.8 and still sounds;
    // 0.3 s gives 1.0 and is over. The absolute value lets a negative pitch use up the clip as a
    // positive one does.
    const double played = v.position + (now - v.since) * std::abs(static_cast<double>(pitch));
    return played + kTimeEpsilon < clips_[v.clip - 1].seconds;
}

VoiceId AudioSystem::FreeSlot(double now) {
    // The table's size means "no candidate yet"; the first sounding voice replaces it, so `pick`
    // is a real slot if the loop runs out.
    size_t pick = voices_.size();
    for (size_t i = 0; i < voices_.size(); ++i) {
        const Voice& v = voices_[i];
        if (!v.used) return static_cast<VoiceId>(i);
        // If the source is gone, the pitch last given to the backend stands in.
        const AudioSource* src = Ref<AudioSource>::FromHandle(v.source).get();
        if (!Sounding(v, src ? src->pitch : v.pitch, now)) {
            // Over, though the stage has not seen it yet: no need to cut anything off.
            backend_->Ended(static_cast<VoiceId>(i));
            voices_[i] = Voice{};
            return static_cast<VoiceId>(i);
        }
        // Oldest non-looping voice first; a looping one only when every voice loops.
        const bool better = pick == voices_.size() || (voices_[pick].loop && !v.loop) ||
                            (voices_[pick].loop == v.loop && v.serial < voices_[pick].serial);
        // Looping serial 3, then one-shots 9 and 5: the pick moves from 3 to 9, as 9 does not
        // loop, then to 5, the older one.
        if (better) pick = i;
    }
    backend_->Stop(static_cast<VoiceId>(pick), now);
    voices_[pick] = Voice{};
    return static_cast<VoiceId>(pick);
}

void AudioSystem::Start(AudioSource& source, ClipId clip, bool oneShot, float volumeScale) {
    const double now = source.world().time.unscaledTime;
    lastNow_ = now;
    const VoiceId slot = FreeSlot(now);
    Voice& v = voices_[slot];
    v.used = true;
    v.oneShot = oneShot;
    // A one-shot ignores the source's loop flag; otherwise it would hold its slot until stopped.
    v.loop = !oneShot && source.loop;
    v.source = source.handle();
    v.clip = clip;
    v.volumeScale = volumeScale;
    v.volume = source.volume * volumeScale;
    v.pitch = source.pitch;
    v.position = 0;
    v.since = now;
    v.serial = nextSerial_++;

    VoicePlay play;
    play.voice = slot;
    play.clip = clip;
    // A view into the clip table, which a later DefineClip may reallocate: a backend that keeps
    // the name must copy it.
    play.clipName = clips_[clip - 1].name;
    play.volume = v.volume;
    play.pitch = v.pitch;
    play.loop = v.loop;
    play.oneShot = oneShot;
    play.source = source.gameObject();
    backend_->Play(play, now);
    EventRecorder::Record(source.world(), "sound",
                          {{"clip", play.clipName},
                           {"source", source.gameObject()->Path()},
                           {"volume", Tidy(play.volume)},
                           {"pitch", Tidy(play.pitch)},
                           {"mode", oneShot ? "once" : "clip"},
                           {"loop", play.loop}});
}

void AudioSystem::StopVoices(const AudioSource& source, bool mainOnly) {
    const double now = source.world().time.unscaledTime;
    lastNow_ = now;
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        // Play passes mainOnly to spare the source's one-shots; Stop and the destructor end them
        // too.
        if (!v.used || v.source != source.handle() || (mainOnly && v.oneShot)) continue;
        // One that reached its end before the stage reaped it is not cut off.
        if (Sounding(v, source.pitch, now)) {
            backend_->Stop(static_cast<VoiceId>(i), now);
        } else {
            backend_->Ended(static_cast<VoiceId>(i));
        }
        v = Voice{};
    }
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
    const double now = source.world().time.unscaledTime;
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
        // Asks the clock as well as the flag, so a voice past its end reads as not playing before
        // the stage clears it.
        return v.used && v.source == source.handle() && Sounding(v, source.pitch, now);
    });
}

void AudioSystem::Run(const World& world) {
    const double now = world.time.unscaledTime;
    lastNow_ = now;
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (!v.used) continue;
        const auto id = static_cast<VoiceId>(i);
        const AudioSource* src = Ref<AudioSource>::FromHandle(v.source).get();
        if (!src || !src->isActiveAndEnabled()) {
            backend_->Stop(id, now);
            v = Voice{};
            continue;
        }
        // The pitch this frame ends with is taken to have held since the last sync.
        if (!Sounding(v, src->pitch, now)) {
            backend_->Ended(id);
            v = Voice{};
            continue;
        }
        // Banks the time played at this pitch, so a later change affects only what remains: 0.5 s
        // of a 2 s clip at pitch 1, then pitch 3, leaves 1.5 / 3 = 0.5 s.
        v.position += (now - v.since) * std::abs(static_cast<double>(src->pitch));
        v.since = now;
        // A one-shot is mixed at the volume it was struck with: a later cue setting the shared
        // source louder must not lift the tail of the one before it.
        const float volume = v.oneShot ? v.volume : src->volume * v.volumeScale;
        // The voice remembers what the backend was last given, so an unchanged voice costs no
        // call.
        if (volume != v.volume || src->pitch != v.pitch) {
            v.volume = volume;
            v.pitch = src->pitch;
            backend_->SetParams(id, volume, v.pitch, now);
        }
    }
}

}  // namespace mobrix
