/*
 * Reads a strings folder into tables and answers text requests from them. Load takes the language
 * list first, then the English table, then the chosen one, and switches to the chosen language
 * only once its table has parsed. Lookup tries the chosen table before the English one, and Find,
 * Text and Plural all build on it. Functions that read JSON return nothing on success and a
 * one-line problem on failure. The set of warned keys is shared by Lookup and Text, so a repeated
 * request does not fill the log.
 */
#include "platform/Strings.h"

#include <cctype>

#include "platform/JsonText.h"
#include "platform/Log.h"

namespace mobrix {

using Json = nlohmann::json;

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a UTF-8
// byte can be.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "pt_BR.UTF-8@euro" -> "pt-br"; "es-419" -> "es-419".
std::string NormalTag(std::string_view tag) {
    // Without a '.' or '@', cut is npos and substr keeps the whole tag.
    const size_t cut = tag.find_first_of(".@");
    std::string out = Lower(tag.substr(0, cut));
    for (char& c : out)
        if (c == '_') c = '-';
    return out;
}

}  // namespace

// On a problem, `out` holds the entries accepted before the faulty one, so use it only when
// nothing is returned.
std::optional<std::string> ReadLanguageList(const std::filesystem::path& folder,
                                            std::vector<LanguageInfo>& out) {
    out.clear();
    std::string problem;
    const std::optional<Json> doc = ReadJsonFile(folder / "languages.json", problem);
    const std::string file = "strings/languages.json";
    if (!doc) return file + ": " + problem;
    if (!doc->is_object() || !doc->contains("languages") || !(*doc)["languages"].is_array())
        return file + ": expected an object with a \"languages\" array";
    std::set<int> ids;
    std::set<std::string> codes;
    for (const Json& l : (*doc)["languages"]) {
        // The contains tests must come before the [] reads: on a const Json, [] with a missing key
        // is undefined.
        const bool ok = l.is_object() && l.contains("code") && l["code"].is_string() && l.contains("id") &&
                        l["id"].is_number_integer() && l.contains("name") && l["name"].is_string();
        if (!ok) return file + ": each language is {\"code\": text, \"id\": whole number, \"name\": text}";
        LanguageInfo info{l["code"].get<std::string>(), l["id"].get<int>(), l["name"].get<std::string>()};
        // The code names a file beside this one: letters, digits and '-' only.
        bool plain = !info.code.empty() && info.code.size() <= 16;
        for (char c : info.code)
            plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-');
        if (!plain)
            return file + ": language code \"" + info.code + "\" is not a plain tag (letters, digits, '-')";
        if (!ids.insert(info.id).second) return file + ": id " + std::to_string(info.id) + " is used twice";
        // Codes are compared in lower case, so "pt-BR" and "pt-br" clash, as MatchLanguage could
        // not tell them apart. The entry itself keeps its spelling.
        if (!codes.insert(Lower(info.code)).second)
            return file + ": code \"" + info.code + "\" is listed twice";
        out.push_back(std::move(info));
    }
    if (!codes.count(StringTable::kReference)) return file + ": the reference language \"en\" is not listed";
    return std::nullopt;
}

// Returns the code as the list spells it. "de_DE.UTF-8" becomes "de-de"; if that is not listed,
// its base "de" is tried. Among several regions of one language, the first listed wins.
std::optional<std::string> MatchLanguage(const std::vector<LanguageInfo>& languages, std::string_view tag) {
    const std::string want = NormalTag(tag);
    if (want.empty() || want == "c" || want == "posix") return std::nullopt;
    for (const LanguageInfo& l : languages)
        if (Lower(l.code) == want) return l.code;
    const std::string base = want.substr(0, want.find('-'));
    // The plain language first ("pt" for "pt-PT"), then any of its regions ("pt-BR").
    for (const LanguageInfo& l : languages)
        if (Lower(l.code) == base) return l.code;
    for (const LanguageInfo& l : languages)
        if (Lower(l.code).substr(0, Lower(l.code).find('-')) == base) return l.code;
    return std::nullopt;
}

// The region is dropped first, so "pt-BR" follows "pt": 0 gives "one" there but "other" in "es". A
// negative number is "other" everywhere.
const char* PluralCategory(std::string_view language, int64_t n) {
    const std::string base = NormalTag(language).substr(0, NormalTag(language).find('-'));
    // Indonesian has one form; French and Brazilian Portuguese count 0 as "one"; the rest: 1 only.
    if (base == "id" || base == "ja" || base == "zh" || base == "ko") return "other";
    if (base == "fr" || base == "pt") return (n == 0 || n == 1) ? "one" : "other";
    return n == 1 ? "one" : "other";
}

// Each entry ends up with either a text or forms. After a problem, `out` still holds the entries
// read before it.
std::optional<std::string> StringTable::Parse(std::string_view json, const std::string& file, Table& out) {
    out.clear();
    std::string problem;
    const std::optional<Json> doc = ParseJsonText(json, problem);
    if (!doc) return file + ": " + problem;
    if (!doc->is_object()) return file + ": expected an object of keys and texts";
    for (const auto& [key, value] : doc->items()) {
        Entry e;
        if (value.is_string()) {
            e.text = value.get<std::string>();
        } else if (value.is_object()) {
            for (const auto& [form, text] : value.items()) {
                if (form != "one" && form != "other")
                    return file + ": key '" + key + "': plural form '" + form +
                           "' is not \"one\" or \"other\"";
                if (!text.is_string()) return file + ": key '" + key + "': form '" + form + "' is not a text";
                e.forms[form] = text.get<std::string>();
            }
            // Find and Plural call forms.at("other") unchecked and rely on this test. It also
            // rejects an empty object.
            if (!e.forms.count("other"))
                return file + ": key '" + key + "': a plural needs its \"other\" form";
        } else {
            return file + ": key '" + key + "': expected a text or plural forms {\"one\", \"other\"}";
        }
        out.emplace(key, std::move(e));
    }
    return std::nullopt;
}

// Fills one table and leaves the other, the language list and the warned keys alone. For a chosen
// language, the name is set even if its text then fails to parse.
std::optional<std::string> StringTable::LoadText(std::string_view json, bool reference,
                                                 std::string language) {
    if (reference) return Parse(json, "strings/en.json", english_);
    language_ = std::move(language);
    return Parse(json, "strings/" + language_ + ".json", chosen_);
}

// The log may be null; otherwise it must outlive the lookups, which write to it.
std::optional<std::string> StringTable::Load(const std::filesystem::path& folder, std::string language,
                                             Log* log) {
    log_ = log;
    folder_ = folder;
    warned_.clear();
    chosen_.clear();
    if (auto e = ReadLanguageList(folder, languages_)) return e;
    std::string text, problem;
    if (!ReadFileText(folder / "en.json", text, problem)) return "strings/en.json: " + problem;
    if (auto e = Parse(text, "strings/en.json", english_)) return e;
    // Set before the chosen language is tried, so each early return below leaves the table in
    // English.
    language_ = kReference;
    if (language == kReference) return std::nullopt;
    const std::optional<std::string> code = MatchLanguage(languages_, language);
    // The code must equal the listed one exactly: "ES" matches "es" but still falls back to
    // English. Resolve a locale tag with MatchLanguage before calling Load.
    if (!code || *code != language) {
        if (log_)
            log_->Line("Strings: \"" + language + "\" is not a language of the game; playing in English");
        return std::nullopt;
    }
    if (!ReadFileText(folder / (language + ".json"), text, problem)) {
        if (log_) log_->Line("Strings: strings/" + language + ".json: " + problem + "; playing in English");
        return std::nullopt;
    }
    if (auto e = Parse(text, "strings/" + language + ".json", chosen_)) {
        if (log_) log_->Line("Strings: " + *e + "; playing in English");
        // Drops the entries parsed before the fault; otherwise Lookup would mix them with English.
        chosen_.clear();
        return std::nullopt;
    }
    language_ = language;
    return std::nullopt;
}

// The pointer leads into a table and is good only until that table is loaded again.
const StringTable::Entry* StringTable::Lookup(std::string_view key) const {
    if (auto it = chosen_.find(key); it != chosen_.end()) return &it->second;
    auto it = english_.find(key);
    if (it == english_.end()) return nullptr;
    // The key is recorded even without a log.
    if (language_ != kReference && warned_.insert(std::string(key)).second && log_)
        log_->Line("Strings: " + language_ + " has no '" + std::string(key) + "'; it reads in English");
    return &it->second;
}

// A plural key gives its "other" form with "{n}" still in it.
std::optional<std::string> StringTable::Find(std::string_view key) const {
    const Entry* e = Lookup(key);
    if (!e) return std::nullopt;
    if (!e->forms.empty()) return e->forms.at("other");
    return e->text;
}

std::string StringTable::Text(std::string_view key) const {
    if (auto t = Find(key)) return *t;
    if (warned_.insert(std::string(key)).second && log_)
        log_->Line("Strings: no text for '" + std::string(key) + "' in any language");
    return std::string(key);
}

std::string StringTable::Plural(std::string_view key, int64_t n) const {
    const Entry* e = Lookup(key);
    // Text logs the missing key and returns it as the visible result.
    if (!e) return Text(key);
    std::string form = e->text;
    if (!e->forms.empty()) {
        // The chosen language's rule picks the form only when the text is the chosen language's own.
        const bool own = chosen_.count(key) > 0;
        // With "pt" chosen and a key only English has, 0 must follow the English rule: "other"
        // gives "0 COINS", where the Portuguese rule would pick "one".
        auto it = e->forms.find(PluralCategory(own ? language_ : kReference, n));
        form = it != e->forms.end() ? it->second : e->forms.at("other");
    }
    const std::string number = std::to_string(n);
    // Replaces each "{n}", in a single text too. The search resumes after the inserted digits: for
    // 12, "{n}/{n}" continues at position 2 and ends as "12/12".
    for (size_t at = form.find("{n}"); at != std::string::npos; at = form.find("{n}", at + number.size()))
        form.replace(at, 3, number);
    return form;
}

// Keys found only in the chosen table are left out.
std::vector<std::string> StringTable::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : english_)
        keys.push_back(k);
    return keys;
}

}  // namespace mobrix
