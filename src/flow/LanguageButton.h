// LanguageButton: the globe on the start screen. A tap moves on to the next language the game
// ships; the choice is saved under SavedKeys::Language ("mobrix.language", the language's id in
// content/strings/languages.json) and every text on screen and in the templates reads anew.
//
//     {"type": "LanguageButton", "caption": {"ref": "Name"}}     // shows "Español", "Deutsch", ...
//     {"type": "Button", "target": {"ref": "."}, "component": "LanguageButton", "operation": "Next"}
//
//     // the session, before the first scene: --lang, else the saved choice, else the desktop's or
//     // the browser's language, else English
//     if (auto e = LanguageButton::Choose(world, folder, config.language, config.systemLanguages)) fail(*e);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/UI.h"

namespace mobrix {

class LanguageButton : public Component {
public:
    Ref<Text> caption;  // the language's own name

    void Start() override;
    // The button: the next language of the list (after the last, the first).
    void Next();

    // Loads the world's string table for the session. `asked` (--lang) must be shipped; the saved
    // choice comes next (an id no language has is logged and set aside), then the first of
    // `system` the game ships (not saved: the game follows the device until the player picks).
    // A content folder without strings/ has none.
    static std::optional<std::string> Choose(World& world, const std::filesystem::path& folder,
                                             const std::optional<std::string>& asked,
                                             const std::vector<std::string>& system);
    // Switches the world to `code` (a shipped language), saves it and relabels every text.
    static void Use(World& world, const std::string& code);

    static void Describe(TypeBuilder<LanguageButton>& t);

private:
    void Show();
};

}  // namespace mobrix
