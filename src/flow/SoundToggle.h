// SoundToggle: the sound on/off button of the game's screens. The player's choice is kept under
// SavedKeys::Sound ("mobrix.sound": 0 off, anything else or nothing saved on) and holds for the
// whole game at once, never for one caller: the AudioSystem mutes every sound (each plays on
// unheard, so the game times its sounds alike either way), and the device's vibration follows.
// The session applies the saved choice before the first scene wakes; a button shows it.
//
//     {"template": "sound_button", "name": "SoundButton"}     // the start screen, the level screen
//
//     in templates/sound_button.json, on the button's own object:
//     {"type": "SoundToggle", "caption": {"ref": "Caption"}, "face": {"ref": ""},
//      "onText": "♪ ON", "offText": "♪ OFF", "offColor": "#B8B8C8"},
//     {"type": "Button", "target": {"ref": ""}, "component": "SoundToggle", "operation": "Toggle"}
//
//     SoundToggle::Apply(world);          // the saved choice, to the sound and the vibration
//     if (SoundToggle::SoundOn(world)) ...
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/UI.h"

namespace mobrix {

class SoundToggle : public Component {
public:
    Ref<Text> caption;  // shows onText or offText
    Ref<Image> face;    // onColor with the sound on, offColor with it off
    std::string onText = "ON";
    std::string offText = "OFF";
    std::string onKey, offKey;  // their keys in the string table, when content gave them by key
    Color onColor;              // white
    Color offColor{0.72f, 0.72f, 0.78f, 1};

    void Start() override;
    // The button: flips the choice, saves it, applies it and shows it.
    void Toggle();

    // The saved choice: true unless the player turned the sound off.
    static bool SoundOn(const World& world);
    // The saved choice, applied to the world's AudioSystem and Device (either may be absent).
    static void Apply(World& world);

    static void Describe(TypeBuilder<SoundToggle>& t);

private:
    void Show();
};

}  // namespace mobrix
