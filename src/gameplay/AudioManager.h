// AudioManager: the game's sound effects and the one shared audio source `audi` that plays them.
//
// Game code plays a cue with `Cue`: it sets the shared source's volume and pitch (or keeps what
// the last cue left), then plays one of the clips. Without a live registry, or one without its
// source, a cue does nothing.
//
//     AudioManager::Cue(&AudioManager::addingChar, 0.3f, 0.92f, PlayMode::Over);  // over whatever plays
//     AudioManager::Cue(&AudioManager::deathAudio, 2, 1, PlayMode::AsClip);  // cuts the last clip off
//     AudioManager::Cue(&AudioManager::winAudio, AudioManager::Keep, AudioManager::Keep, PlayMode::AsClip);
#pragma once

#include <optional>

#include "platform/Audio.h"
#include "platform/Component.h"

namespace mobrix {

// How a cue plays on the shared source.
enum class PlayMode {
    Over,    // once, over whatever the source plays
    AsClip,  // as the source's own clip, from the start, cutting off the one before
};

class AudioManager : public Component {
public:
    static inline Ref<AudioManager> instance;

    AudioClip gatesAudio;
    AudioClip enemyClashAudio;
    AudioClip winAudio;
    AudioClip deathAudio;
    AudioClip addingChar;
    AudioClip jump;
    AudioClip coin;
    AudioClip speedup;
    AudioClip fighting;
    AudioClip running;
    AudioClip doorClose;
    AudioClip ditchDown;
    AudioClip Rockfalling;
    AudioClip giftboxopen;
    Ref<AudioSource> audi;
    bool pop = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    // A volume or pitch of Keep leaves the source's as the last cue set it.
    static constexpr std::nullopt_t Keep = std::nullopt;
    // The clash's volume, a member lost to an enemy or to a trap: the one the clash clip is
    // made for, so that a kill sounds alike whatever sound came before it.
    static constexpr float kClashVolume = 0.1f;
    // Plays `clip` of the live registry on its shared source.
    static void Cue(AudioClip AudioManager::*clip, std::optional<float> volume, std::optional<float> pitch,
                    PlayMode mode);

    static void Describe(TypeBuilder<AudioManager>& t);

private:
    // The same cue on this registry's own source.
    void CueHere(const AudioClip& clip, std::optional<float> volume, std::optional<float> pitch,
                 PlayMode mode);
};

}  // namespace mobrix
