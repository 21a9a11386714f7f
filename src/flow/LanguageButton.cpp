/*
 * Settles which language the game's text is in, once at startup and again at each tap. Choose
 * picks a code from the request, the saved id or the system's tags and loads the world's string
 * table with it. Later, Next works out the following entry and hands it to Use, which reloads that
 * same table, saves the id and relabels the world. The table holds the current language, so the
 * component keeps no copy and Show reads it back.
 */
#include "flow/LanguageButton.h"

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Strings.h"
#include "platform/World.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

// Exact match only: "es-MX" does not find "es" here, as MatchLanguage may.
const LanguageInfo* ByCode(const std::vector<LanguageInfo>& list, const std::string& code) {
    for (const LanguageInfo& l : list)
        if (l.code == code) return &l;
    return nullptr;
}

std::string CodeList(const std::vector<LanguageInfo>& list) {
    std::string out;
    for (const LanguageInfo& l : list)
        out += (out.empty() ? "" : ", ") + l.code;
    return out;
}

}  // namespace

std::optional<std::string> LanguageButton::Choose(World& world, const std::filesystem::path& folder,
                                                  const std::optional<std::string>& asked,
                                                  const std::vector<std::string>& system) {
    // No list counts as success, even when a language was asked for: nothing is loaded.
    if (!std::filesystem::exists(folder / "languages.json")) return std::nullopt;
    std::vector<LanguageInfo> list;
    if (auto e = ReadLanguageList(folder, list)) return e;
    std::string code = StringTable::kReference;
    PrefsStore& prefs = world.prefs();
    if (asked) {
        const std::optional<std::string> match = MatchLanguage(list, *asked);
        // A region we lack may stand for its language ("es-MX" plays Spanish), never another one.
        if (!match) return "--lang: '" + *asked + "' is not a language of the game (" + CodeList(list) + ")";
        code = *match;
    } else if (prefs.HasKey(SavedKeys::Language)) {
        // A saved id that matches nothing ends at the reference language: this branch is taken, so
        // the system's tags are not tried. The saved value stays as it was.
        const int id = prefs.GetInt(SavedKeys::Language);
        const LanguageInfo* saved = nullptr;
        for (const LanguageInfo& l : list)
            if (l.id == id) saved = &l;
        if (saved) {
            code = saved->code;
        } else {
            world.log().Line("Saved \"" + std::string(SavedKeys::Language) + "\" " + std::to_string(id) +
                             " names no language; playing in English");
        }
    } else {
        for (const std::string& tag : system) {
            if (const std::optional<std::string> match = MatchLanguage(list, tag)) {
                // Not saved: until the player picks one on the globe, the game follows the
                // device, as a phone's apps do when its language changes.
                code = *match;
                break;
            }
        }
    }
    return world.strings().Load(folder, code, &world.log());
}

void LanguageButton::Use(World& world, const std::string& code) {
    StringTable& table = world.strings();
    const LanguageInfo* info = ByCode(table.languages(), code);
    if (!info) return;
    const std::filesystem::path folder = table.folder();
    if (auto e = table.Load(folder, code, &world.log())) {
        world.log().Line("Strings: " + *e);
        return;
    }
    // Saved only after the load succeeded, so a failed one leaves the earlier choice in place.
    world.prefs().SetInt(SavedKeys::Language, info->id);
    world.Relabel();
}

void LanguageButton::Start() {
    Show();
}

void LanguageButton::Next() {
    const std::vector<LanguageInfo>& list = world().strings().languages();
    if (list.empty()) return;
    size_t at = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].code == world().strings().language()) at = i;
    // With three languages, index 2 gives (2 + 1) % 3 = 0, the first. A current code missing from
    // the list counts as index 0, so the second comes next.
    const std::string next = list[(at + 1) % list.size()].code;
    Use(world(), next);
    Show();
}

void LanguageButton::Show() {
    if (!caption) return;
    const LanguageInfo* info = ByCode(world().strings().languages(), world().strings().language());
    // A code the list lacks is shown as it is.
    caption->SetText(info ? info->name : world().strings().language());
}

void LanguageButton::Describe(TypeBuilder<LanguageButton>& t) {
    t.Field("caption", &LanguageButton::caption).Operation("Next", &LanguageButton::Next);
}

}  // namespace mobrix
