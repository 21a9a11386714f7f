// Strings: the words the player reads, one table per language under content/strings/.
//
//     content/strings/languages.json   {"reference": "en", "languages": [{"code": "en", "id": 0, "name":
//     "English"}, ...]} content/strings/en.json          {"start.play": "PLAY", "shop.coins": {"one": "{n}
//     COIN", "other": "{n} COINS"}}
//
//     StringTable table;
//     if (auto e = table.Load("content/strings", "es", &log)) report(*e);
//     table.Text("start.play");          // "JUGAR"
//     table.Plural("shop.coins", 3);     // "3 MONEDAS"
//
// English is the reference: it holds every key. A key the chosen language lacks reads in English,
// and the log says so once per key. A key English lacks too is a content fault: Find says nothing,
// and the loader names the file, object and field. Only the texts a player reads live here: log
// lines, saved keys and analytics names stay in the code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mobrix {

class Log;

// One language the game ships: its code ("pt-BR"), the number kept in the save, its own name.
struct LanguageInfo {
    std::string code;
    int id = 0;
    std::string name;
};

// Reads content/strings/languages.json; a problem is one line naming the file and entry.
std::optional<std::string> ReadLanguageList(const std::filesystem::path& folder,
                                            std::vector<LanguageInfo>& out);

// The shipped language that best serves a locale or browser language tag ("de_DE.UTF-8", "pt-BR",
// "es-419", "fr"): the exact code, else the same language; nothing for "C", "POSIX" or one we lack.
std::optional<std::string> MatchLanguage(const std::vector<LanguageInfo>& languages, std::string_view tag);

// The CLDR plural category of a whole number in a language, reduced to the forms our languages use:
// "one" or "other".
const char* PluralCategory(std::string_view language, int64_t n);

class StringTable {
public:
    static constexpr const char* kReference = "en";

    // Reads the reference table and the chosen one. A broken reference is an error; a chosen
    // language that is not shipped or whose file is broken is logged and reads in English.
    std::optional<std::string> Load(const std::filesystem::path& folder, std::string language, Log* log);
    // Fills one language's table from its JSON object (tests); the reference when `reference`.
    std::optional<std::string> LoadText(std::string_view json, bool reference,
                                        std::string language = kReference);

    const std::string& language() const { return language_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<LanguageInfo>& languages() const { return languages_; }
    bool loaded() const { return !english_.empty(); }

    // The text for a key in the chosen language, else English (logged once per key); nothing when
    // English lacks it too.
    std::optional<std::string> Find(std::string_view key) const;
    // Find, or the key itself (logged once): a visible fault is better than a blank button.
    std::string Text(std::string_view key) const;
    // The form for `n` with "{n}" replaced by the number; a key with a single text is used as it is.
    std::string Plural(std::string_view key, int64_t n) const;
    // Every key of the reference table, in order.
    std::vector<std::string> Keys() const;

private:
    struct Entry {
        std::string text;                          // a key with one text
        std::map<std::string, std::string> forms;  // a key with plural forms ("one", "other")
    };
    using Table = std::map<std::string, Entry, std::less<>>;
    static std::optional<std::string> Parse(std::string_view json, const std::string& file, Table& out);
    const Entry* Lookup(std::string_view key) const;

    std::string language_ = kReference;
    std::filesystem::path folder_;
    std::vector<LanguageInfo> languages_;
    Table chosen_;
    Table english_;
    Log* log_ = nullptr;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace mobrix
