// Audio: named sound clips, the AudioSource component that plays them, and the AudioSystem that
// keeps the clip table and the voices and drives a backend (HeadlessAudio records, later SDL2 and
// Web Audio play).
//
//     {"type": "AudioSource", "clip": "jump", "volume": 1.2, "pitch": 2, "loop": false}
//
//     auto& audio = AudioSystem::Install(world);   // InstallEngineSystems does this
//     audio.DefineClip("coin", 0.3f);               // the game's sound registry, from its content
//     source->Play();                               // its own clip; cuts off its previous Play
//     source->PlayOneShot("coin", 0.5f);            // over whatever plays on it
//     source->isPlaying();                          // its clip or a one-shot still sounds
//     source->Stop();                               // its clip and its one-shots
//
// Clips: content names a clip by a string; the name is checked when it is played, against the
// clip table that DefineClip fills (the game's sound registry defines its clips as it wakes, a
// front end redefines them with the real lengths of its sounds). Playing a name the table does
// not know makes no sound and no event and logs one line per name ("Audio: no clip named 'x'
// (played by Path/To/Source)"); an empty name plays nothing, silently.
//
// Time: sounds run on the unscaled clock, as real sound does: pausing with timeScale 0 does not
// hold them. A clip of `seconds` at pitch p sounds for seconds / |p| (pitch 0 holds it until it
// is stopped); a looping one until it is stopped. Volume and pitch are the caller's, never clamped
// or reset; a change of pitch reaches the sounding voices and their remaining length from the
// start of the frame it is made in; a change of volume reaches the source's own clip, while a
// one-shot keeps the volume it was struck with (the source's volume times its volumeScale).
//
// Muting and pausing are the whole system's, never a caller's: muted (the player's sound
// setting), every voice plays on in silence, so the game times its sounds alike either way;
// paused (the app in the background), the backend holds every voice where it is, silent, until
// it is resumed; the world's clock stands still meanwhile, so the system's view agrees.
//
// Voices: at most kMaxVoices sound at once. A new one beyond that takes the place of the oldest
// voice that does not loop (the oldest of all if every one loops), which is stopped. A source
// that is destroyed stops its voices when it goes; one that is disabled or deactivated stops
// them at the end of that frame. Play and PlayOneShot on a source that is not active and enabled
// do nothing. Without an installed AudioSystem every operation does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

using ClipId = uint32_t;   // index + 1 into the AudioSystem's clip table; 0: none
using VoiceId = uint32_t;  // a mixing slot, 0 .. kMaxVoices - 1

inline constexpr float kDefaultClipSeconds = 1;
inline constexpr int kMaxVoices = 32;

// A clip by name. The id is the clip table's, looked up on first play and kept while the name at
// that id still matches (so a clip value never plays another world's clip by accident).
struct AudioClip {
    std::string name;
    mutable ClipId id = 0;

    AudioClip() = default;
    // A name converts, so that game code can write PlayOneShot("coin").
    AudioClip(const char* clipName) : name(clipName) {}
    AudioClip(std::string clipName) : name(std::move(clipName)) {}
    bool empty() const { return name.empty(); }
    friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.name == b.name; }
};

// Content: "jump" names a clip; null or "" is no clip.
template <>
struct FieldCodec<AudioClip> {
    static constexpr bool kScalar = true;
    static void Read(AudioClip& v, const Json& j, const RefResolver&);
    static Json Write(const AudioClip& v);
};

struct ClipInfo {
    std::string name;
    float seconds = kDefaultClipSeconds;  // at pitch 1
};

// One voice starting, as a backend receives it.
struct VoicePlay {
    VoiceId voice = 0;
    ClipId clip = 0;
    std::string_view clipName;
    float volume = 1;  // the source's volume, times the one-shot's volumeScale
    float pitch = 1;
    bool loop = false;
    bool oneShot = false;
    const GameObject* source = nullptr;  // the playing object, for records; valid during the call only
};

// Where sound goes. The AudioSystem calls it on the main thread, with `now` on the world's unscaled
// clock. A voice slot is reused only after its previous voice got Stop() or Ended(), so a mixer can
// use the slot as its channel.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // A clip joined the table, or its length changed (before any voice plays it).
    virtual void DefineClip(ClipId /*clip*/, const ClipInfo& /*info*/) {}
    virtual void Play(const VoicePlay& play, double now) = 0;
    // The voice's volume or pitch changed while it sounds.
    virtual void SetParams(VoiceId voice, float volume, float pitch, double now) = 0;
    // Cut off before its end: Stop(), a Play() over it, its source gone, or its slot taken.
    virtual void Stop(VoiceId voice, double now) = 0;
    // Reached its end by the clip table's length; the mixer has finished it or is about to.
    virtual void Ended(VoiceId /*voice*/) {}
    // Everything it plays is silent (true) or heard (false); voices go on either way.
    virtual void SetMuted(bool /*muted*/) {}
    // Everything it plays holds where it is, silent (true), or goes on (false).
    virtual void SetPaused(bool /*paused*/) {}
};

class AudioSource : public Component {
public:
    AudioClip clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;  // plays when the source wakes

    AudioSource() = default;
    AudioSource(const AudioSource&) = default;
    ~AudioSource() override;

    void Awake() override;
    void Play();
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1);
    void Stop();
    bool isPlaying() const;

    static void Describe(TypeBuilder<AudioSource>& t);
};

class AudioSystem : public System {
public:
    AudioSystem();  // records with a HeadlessAudio until SetBackend
    ~AudioSystem() override;

    // Adds the system and its end-of-frame stage (voices of gone sources stop, ended ones leave).
    static AudioSystem& Install(World& world);

    // Adds a clip, or changes the length of a known one (its id stays). A length that is not
    // positive and finite means kDefaultClipSeconds.
    ClipId DefineClip(std::string_view name, float seconds = kDefaultClipSeconds);
    // The id of a known clip, or 0.
    ClipId FindClip(std::string_view name) const;
    const ClipInfo* clipInfo(ClipId id) const;
    size_t clipCount() const { return clips_.size(); }

    // Replaces the backend; the voices of the old one stop first and the new one learns every clip.
    template <typename B>
    B& SetBackend(std::unique_ptr<B> backend) {
        B& ref = *backend;
        Replace(std::move(backend));
        return ref;
    }
    AudioBackend& backend() const { return *backend_; }
    int voiceCount() const;

    // The player's sound setting: muted, every sound plays on unheard (see the top).
    void SetMuted(bool muted);
    bool muted() const { return muted_; }
    // The app in the background: every sound holds, silent, until SetPaused(false).
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    void Run(const World& world);

private:
    friend class AudioSource;

    struct Voice {
        bool used = false;
        bool oneShot = false;
        bool loop = false;
        Handle source;
        ClipId clip = 0;
        float volumeScale = 1;
        float volume = 1;  // as last given to the backend
        float pitch = 1;
        double position = 0;  // clip seconds played by `since`
        double since = 0;     // unscaled time of the last sync
        uint64_t serial = 0;  // start order, for choosing a voice to take over
    };

    void Replace(std::unique_ptr<AudioBackend> backend);
    ClipId Resolve(const AudioClip& clip, const AudioSource& source);
    void Start(AudioSource& source, ClipId clip, bool oneShot, float volumeScale);
    void StopVoices(const AudioSource& source, bool mainOnly);
    bool IsPlaying(const AudioSource& source) const;
    bool Sounding(const Voice& v, float pitch, double now) const;
    VoiceId FreeSlot(double now);

    std::unique_ptr<AudioBackend> backend_;
    std::vector<ClipInfo> clips_;  // ClipId - 1; a game has tens, a scan beats hashing
    std::array<Voice, kMaxVoices> voices_{};
    uint64_t nextSerial_ = 1;
    double lastNow_ = 0;  // the latest unscaled time seen, for stops outside a frame
    bool muted_ = false;
    bool paused_ = false;
    std::vector<std::string> reportedUnknown_;
};

}  // namespace mobrix
