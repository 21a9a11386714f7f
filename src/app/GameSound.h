// GameSound: the game's sound set-up, the same in every front end. The game's clips are entered in
// the world's clip table with their real lengths, so the game times its sounds alike in a window,
// a page and a headless run; a front end with a sound device then has the clips synthesized and
// hands them to it. Without a device nothing is synthesized: the lengths are known beforehand.
//
//     config.prepareWorld = [](World& world) {             // before the first scene wakes
//         std::string why;
//         if (!SetUpGameSound<SdlAudio>(world, why)) report("no sound device (" + why + ")");
//     };
//     config.prepareWorld = [](World& world) { DefineGameSound(world); };   // no device: records
//
// A device type has `static std::unique_ptr<Device> Open(std::vector<PcmClip> clips,
// std::string& why)` (SdlAudio, WebAudio). Without one the AudioSystem keeps its recording
// backend and the game plays on in silence.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/SynthClips.h"
#include "platform/Audio.h"
#include "platform/World.h"

namespace mobrix {

// Enters the game's clips in the world's clip table with their lengths (installing the
// AudioSystem if the world has none), synthesizing nothing.
void DefineGameSound(World& world);

// DefineGameSound, then the clips synthesized for the device that plays them as the world's sound
// backend. nullptr, with the reason in `why`, when there is no device to be had.
template <typename Device>
Device* SetUpGameSound(World& world, std::string& why) {
    DefineGameSound(world);
    std::vector<PcmClip> clips = SynthesizeGameClips();
    std::unique_ptr<Device> device = Device::Open(std::move(clips), why);
    if (!device) return nullptr;
    return &world.GetSystem<AudioSystem>()->SetBackend(std::move(device));
}

}  // namespace mobrix
