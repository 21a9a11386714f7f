#include "app/GameSound.h"

namespace mobrix {

std::vector<PcmClip> DefineGameSound(World& world) {
    AudioSystem* audio = world.GetSystem<AudioSystem>();
    if (!audio) audio = &AudioSystem::Install(world);
    std::vector<PcmClip> clips = SynthesizeGameClips();
    DefineGameClips(*audio, clips);
    return clips;
}

}  // namespace mobrix
