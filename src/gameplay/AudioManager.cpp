/*
 * Plays the game's sound effects through one audio source on its own object. The first registry to
 * wake becomes `instance` and makes its clip names known to the sound system; Start then looks up
 * the source. The static Cue finds the live registry and hands over to CueHere, which sets volume
 * and pitch before playing. Both settings stay on the source for later cues.
 */
#include "gameplay/AudioManager.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

void AudioManager::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
    // Make the clips known to the sound system; a front end that already defined them with the
    // real lengths of its sounds keeps those.
    if (auto* audio = world().GetSystem<AudioSystem>()) {
        for (const AudioClip* clip :
             {&gatesAudio, &enemyClashAudio, &winAudio, &deathAudio, &addingChar, &jump, &coin, &speedup,
              &fighting, &running, &doorClose, &ditchDown, &Rockfalling, &giftboxopen}) {
            if (!clip->empty() && !audio->FindClip(clip->name)) audio->DefineClip(clip->name);
        }
    }
}

void AudioManager::Start() {
    audi = gameObject()->GetComponent<AudioSource>();
}

// `pop` is only a flag, so several requests before one Update give a single clash sound.
void AudioManager::Update() {
    if (!pop) return;
    CueHere(enemyClashAudio, Keep, Keep, PlayMode::AsClip);
    pop = false;
}

void AudioManager::Cue(AudioClip AudioManager::*clip, std::optional<float> volume, std::optional<float> pitch,
                       PlayMode mode) {
    // The caller names a member, not a clip, so the clip is read from whichever registry is live
    // now.
    if (AudioManager* sounds = instance.get()) sounds->CueHere(sounds->*clip, volume, pitch, mode);
}

void AudioManager::CueHere(const AudioClip& clip, std::optional<float> volume, std::optional<float> pitch,
                           PlayMode mode) {
    if (!audi) return;
    // After a gate's cue at 0.5 and 0.8, a win cue with Keep straight after it also plays at 0.5
    // and 0.8.
    if (volume) audi->volume = *volume;
    if (pitch) audi->pitch = *pitch;
    if (mode == PlayMode::Over) {
        audi->PlayOneShot(clip);
    } else {
        audi->clip = clip;
        audi->Play();
    }
}

void AudioManager::Describe(TypeBuilder<AudioManager>& t) {
    t.Field("gatesAudio", &AudioManager::gatesAudio)
        .Field("enemyClashAudio", &AudioManager::enemyClashAudio)
        .Field("winAudio", &AudioManager::winAudio)
        .Field("deathAudio", &AudioManager::deathAudio)
        .Field("addingChar", &AudioManager::addingChar)
        .Field("jump", &AudioManager::jump)
        .Field("coin", &AudioManager::coin)
        .Field("speedup", &AudioManager::speedup)
        .Field("fighting", &AudioManager::fighting)
        .Field("running", &AudioManager::running)
        .Field("doorClose", &AudioManager::doorClose)
        .Field("ditchDown", &AudioManager::ditchDown)
        .Field("Rockfalling", &AudioManager::Rockfalling)
        .Field("giftboxopen", &AudioManager::giftboxopen)
        .Field("audi", &AudioManager::audi)
        .Field("pop", &AudioManager::pop);
}

}  // namespace mobrix
