/*
 * Keeps no copy of the choice in the component: SoundOn reads the store each time, and Apply and
 * Show work from what it returns. Start just shows the choice, while a tap on the button also
 * saves and applies it.
 */
#include "flow/SoundToggle.h"

#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "words/SavedKeys.h"

namespace mobrix {

bool SoundToggle::SoundOn(const World& world) {
    return SavedKeys::ReadSwitch(world, SavedKeys::Sound, true);
}

void SoundToggle::Apply(World& world) {
    const bool on = SoundOn(world);
    if (auto* audio = world.GetSystem<AudioSystem>()) audio->SetMuted(!on);
    if (auto* device = world.GetSystem<Device>()) device->SetVibration(on);
}

void SoundToggle::Start() {
    Show();
}

void SoundToggle::Toggle() {
    // Saved first, because Apply and Show read the store again; run before this line, they would
    // use the old choice. On becomes 0, off becomes 1.
    world().prefs().SetInt(SavedKeys::Sound, SoundOn(world()) ? 0 : 1);
    Apply(world());
    Show();
}

void SoundToggle::Show() {
    const bool on = SoundOn(world());
    if (caption) {
        caption->SetText(on ? onText : offText);
        caption->key = on ? onKey : offKey;  // so it follows a change of language
    }
    if (face) face->color = on ? onColor : offColor;
}

void SoundToggle::Describe(TypeBuilder<SoundToggle>& t) {
    t.Field("caption", &SoundToggle::caption)
        .Field("face", &SoundToggle::face)
        .Words("onText", &SoundToggle::onText, &SoundToggle::onKey)
        .Words("offText", &SoundToggle::offText, &SoundToggle::offKey)
        .Field("onColor", &SoundToggle::onColor)
        .Field("offColor", &SoundToggle::offColor)
        .Operation("Toggle", &SoundToggle::Toggle);
}

}  // namespace mobrix
