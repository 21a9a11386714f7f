#include "platform/Prefs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FileAccess.h"
#include "platform/JsonText.h"
#include "platform/Log.h"
#include "platform/WebStorage.h"

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace mobrix {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

fs::path FolderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// Quoted and escaped, so a key with a newline or a quote cannot break the one-line report.
std::string Quoted(const std::string& key) {
    return Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Serialize(const std::map<std::string, int32_t, std::less<>>& values, int indent) {
    Json doc = Json::object();
    for (const auto& [key, value] : values)
        doc[key] = value;
    // replace: a key with broken UTF-8 must not make saving throw
    return doc.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A saved value as the store keeps it: a 32-bit integer, or a number that is one written another
// way (1e3, 6.0). Anything else (1.5, "abc", true, null, a number out of range) is no value.
std::optional<int32_t> SavedInt(const Json& value) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(kMax)) return static_cast<int32_t>(v);
    } else if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v >= kMin && v <= kMax) return static_cast<int32_t>(v);
    } else if (value.is_number_float()) {
        const double v = value.get<double>();
        if (v >= static_cast<double>(kMin) && v <= static_cast<double>(kMax) &&
            v == static_cast<double>(static_cast<int64_t>(v)))
            return static_cast<int32_t>(v);
    }
    return std::nullopt;
}

// Fills `out` from the file's text, or says what is wrong with it. A value that is no 32-bit
// integer costs only its own key: it goes in `dropped`, every other value is kept.
bool Parse(const std::string& text, std::map<std::string, int32_t, std::less<>>& out, std::string& problem,
           std::vector<std::string>& dropped) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        problem = "it is empty";
        return false;
    }
    std::string malformed;
    const std::optional<Json> parsed = ParseJsonText(text, malformed);
    if (!parsed) {
        problem = "it is not valid JSON";
        return false;
    }
    const Json& doc = *parsed;
    if (!doc.is_object()) {
        problem = "it is not a JSON object";
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        if (const std::optional<int32_t> v = SavedInt(value)) {
            out.emplace(key, *v);
        } else {
            dropped.push_back(key);
        }
    }
    return true;
}

// "the value of "mobrix.sound" is not a 32-bit integer" (or of the first few of several).
std::string DroppedText(const std::vector<std::string>& dropped) {
    std::string keys;
    const size_t shown = std::min<size_t>(dropped.size(), 3);
    for (size_t i = 0; i < shown; ++i)
        keys += (i ? ", " : "") + Quoted(dropped[i]);
    if (dropped.size() > shown) keys += " and " + std::to_string(dropped.size() - shown) + " more";
    return (dropped.size() == 1 ? "the value of " : "the values of ") + keys +
           (dropped.size() == 1 ? " is not a 32-bit integer" : " are not 32-bit integers");
}

#ifdef __EMSCRIPTEN__
// In the browser the store is one item of the page's local storage, named by the file's name, so
// it lasts across reloads.

// Copies a corrupt item to the first free "<key>.corrupt[.N]", then removes it.
bool StorageMoveAside(const std::string& key, const std::string& text, std::string& backup) {
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate =
            key + (n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n));
        std::string taken;
        if (WebStorageFind(candidate, taken) != WebStored::Absent) continue;
        if (!WebStorageWrite(candidate, text)) return false;
        WebStorageRemove(key);
        backup = candidate;
        return true;
    }
    return false;
}
#endif

}  // namespace

PrefsStore::PrefsStore() = default;

bool PrefsStore::Open(const fs::path& file, Log& log) {
    if (const auto problem = TryOpen(file, log)) {
        Report("Prefs: " + *problem + "; saved values will last only until the game quits");
        return false;
    }
    return true;
}

std::optional<std::string> PrefsStore::TryOpen(const fs::path& file, Log& log) {
    values_.clear();
    file_.clear();
    log_ = &log;
    writeFailing_ = false;
    const std::string name = file.string();

    if (file.filename().empty()) return "\"" + name + "\" is not a file name";
#ifdef __EMSCRIPTEN__
    {
        std::string stored;
        switch (WebStorageFind(name, stored)) {
            case WebStored::Unavailable:
                return std::string("the browser's local storage cannot be used");
            case WebStored::Absent:
                file_ = file;
                Persist();
                return std::nullopt;
            case WebStored::Present:
                break;
        }
        std::map<std::string, int32_t, std::less<>> loaded;
        std::string problem;
        std::vector<std::string> dropped;
        if (Parse(stored, loaded, problem, dropped)) {
            values_ = std::move(loaded);
            file_ = file;
            KeepGoodValues(dropped);
            return std::nullopt;
        }
        std::string backup;
        if (!StorageMoveAside(name, stored, backup))
            return name + " is corrupt (" + problem + ") and could not be moved aside";
        Report("Prefs: " + name + " is corrupt (" + problem + "); moved it to " + backup +
               " and starting from defaults");
        file_ = file;
        return std::nullopt;
    }
#endif
    const fs::path dir = FolderOf(file);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        return "cannot use folder " + dir.string() + " for " + name + " (" +
               (ec ? ec.message() : std::string("not a folder")) + ")";
#ifndef __EMSCRIPTEN__
    RemoveStaleTemps(file);
#endif

    // Never what a link points to, nor a device or a FIFO: the save is replaced by rename.
    if (const auto kind = NotWritableKind(file)) return name + " is " + *kind + ", not a regular file";
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) {
        // Created at once, so the file a player or a script names exists from the first frame.
        file_ = file;
        Persist();
        return std::nullopt;
    }
    std::string text;
    std::string error;
    if (status.type() != fs::file_type::regular) {
        return "cannot read " + name + " (" + (ec ? ec.message() : "not a regular file") + ")";
    } else if (!ReadFileText(file, text, error)) {
        // "cannot read the file (Input/output error)": the reason, as for a content file.
        return name + ": " + error;
    }

    std::map<std::string, int32_t, std::less<>> loaded;
    std::string problem;
    std::vector<std::string> dropped;
    if (Parse(text, loaded, problem, dropped)) {
        values_ = std::move(loaded);
        file_ = file;
        KeepGoodValues(dropped);
        return std::nullopt;
    }
    fs::path backup;
    // Writing now would destroy the only copy of the player's data.
    if (!MoveAside(file, backup, error))
        return name + " is corrupt (" + problem + ") and could not be moved aside (" + error + ")";
    Report("Prefs: " + name + " is corrupt (" + problem + "); moved it to " + backup.string() +
           " and starting from defaults");
    file_ = file;
    return std::nullopt;
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

int32_t PrefsStore::GetInt(std::string_view key) const {
    return GetInt(key, 0);
}

bool PrefsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PrefsStore::SetInt(std::string_view key, int32_t value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    if (!file_.empty()) Persist();
}

std::string PrefsStore::ToJson() const {
    return Serialize(values_, -1);
}

fs::path PrefsStore::DefaultFile() {
    // XDG says to ignore a relative XDG_DATA_HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "mobrix" / "prefs.json";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "mobrix" / "prefs.json";
    return fs::path(".") / "mobrix-data" / "prefs.json";
}

void PrefsStore::KeepGoodValues(const std::vector<std::string>& dropped) {
    if (dropped.empty()) return;
    // Said once: the file is rewritten without them at once.
    Report("Prefs: " + file_.string() + ": " + DroppedText(dropped) +
           "; the game's default stands in, every other value is kept");
    Persist();
}

void PrefsStore::Report(const std::string& line) {
    if (log_) log_->Line(line);
}

bool PrefsStore::Persist() {
#ifndef __EMSCRIPTEN__
    // ReplaceFile writes a complete copy beside the file, makes it durable, then swaps it in with
    // rename(): a kill at any point leaves the old file or the new one.
    const std::optional<std::string> problem = ReplaceFile(file_, Serialize(values_, 2) + "\n");
    const std::string failure = problem.value_or("");
    if (!failure.empty()) {
        if (!writeFailing_) {
            Report("Prefs: cannot save " + file_.string() + " (" + failure + "); keeping values in memory");
        }
        writeFailing_ = true;
        return false;
    }
    writeFailing_ = false;
    return true;
#else
    if (!WebStorageWrite(file_.string(), Serialize(values_, -1))) {
        if (!writeFailing_) {
            Report("Prefs: cannot save " + file_.string() +
                   " in the browser's local storage (full or turned off); keeping values in memory");
        }
        writeFailing_ = true;
        return false;
    }
    writeFailing_ = false;
    return true;
#endif
}

}  // namespace mobrix
