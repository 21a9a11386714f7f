/*
 * Enters the clip lengths in the world's AudioSystem, installing one first when missing.
 */
#include "app/GameSound.h"

namespace mobrix {

void DefineGameSound(World& world) {
    AudioSystem* audio = world.GetSystem<AudioSystem>();
    if (!audio) audio = &AudioSystem::Install(world);
    DefineGameClipLengths(*audio);
}

}  // namespace mobrix
