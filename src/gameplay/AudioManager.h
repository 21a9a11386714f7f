// AudioManager: the game's sound effects and the one shared audio source `audi` that plays them.
//
//     auto& a = *AudioManager::instance;
//     a.audi->volume = 0.3f;  a.audi->pitch = 0.92f;
//     a.audi->PlayOneShot(a.addingChar);            // over whatever plays
//     a.audi->clip = a.deathAudio;  a.audi->Play(); // as the source's clip, cutting the last one off
#pragma once

#include "platform/Audio.h"
#include "platform/Component.h"

namespace mobrix {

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

    static void Describe(TypeBuilder<AudioManager>& t);
};

}  // namespace mobrix
