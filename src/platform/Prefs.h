// PrefsStore: the values the game remembers between runs (coins, level, unlocked characters, ...).
//
// Every value is a named 32-bit signed integer. Keys are exact, case-sensitive text and are never
// used to build file names. The store is one JSON object in one file; every SetInt that changes a
// value rewrites that file atomically before it returns, so a crash or a kill at any moment leaves
// the old or the new store on disk, never a torn one, and never loses a write that returned.
//
//     Log log;
//     PrefsStore prefs;
//     prefs.Open(PrefsStore::DefaultFile(), log);   // false: memory only (already logged)
//     prefs.GetInt("LevelNo", 1);                   // 1 until it is first set
//     prefs.SetInt("CoinNo", 250);                  // on disk when this returns
//     prefs.ToJson();                               // {"CoinNo":250}
//
// Problems never stop the game: a value that is no 32-bit integer (1.5, "abc", true) is dropped
// alone, with one line, and every other value is kept; a file that is not a JSON object is moved aside
// ("<file>.corrupt", ".corrupt.1", ...) and the store starts from the game's defaults; a failed write keeps
// the value in memory. Each is reported with one line to the Log given to Open, which must outlive the store.
//
// Keys should be valid UTF-8 (the game's are ASCII); other bytes are saved as U+FFFD.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mobrix {

class Log;

class PrefsStore {
public:
    // Memory only: nothing is read or written.
    PrefsStore();
    PrefsStore(const PrefsStore&) = delete;  // two stores rewriting one file would lose each other's writes
    PrefsStore& operator=(const PrefsStore&) = delete;
    PrefsStore(PrefsStore&&) = default;
    PrefsStore& operator=(PrefsStore&&) = default;

    // Uses `file` as the backing store, dropping whatever the store held: loads it if present and
    // creates its folder if needed. A corrupt file is moved aside, logged once, and the store starts
    // empty. False only when the file cannot be used at all (its folder cannot be created, it cannot
    // be read, or a corrupt file cannot be moved aside); the store then works in memory only.
    bool Open(const std::filesystem::path& file, Log& log);
    // Open for a caller that stops when the file cannot be used (the runner's --prefs): the
    // reason, which it reports itself, instead of the logged line; nullopt when the store is open.
    std::optional<std::string> TryOpen(const std::filesystem::path& file, Log& log);

    int32_t GetInt(std::string_view key, int32_t defaultValue) const;  // defaultValue when absent
    int32_t GetInt(std::string_view key) const;                        // 0 when absent
    // Replaces the value; when it changed, the whole store is on disk before this returns.
    void SetInt(std::string_view key, int32_t value);
    bool HasKey(std::string_view key) const;

    // One compact JSON object, keys sorted: {"CoinNo":250,"LevelNo":4}
    std::string ToJson() const;
    // The backing file; empty while the store is memory only.
    const std::filesystem::path& File() const { return file_; }

    // $XDG_DATA_HOME/mobrix/prefs.json, else $HOME/.local/share/mobrix/prefs.json,
    // else ./mobrix-data/prefs.json.
    static std::filesystem::path DefaultFile();

private:
    // Writes the whole store to file_. The one place that touches the disk after Open, so the web
    // build can swap in the browser's storage here.
    bool Persist();
    void Report(const std::string& line);
    // After loading: the keys whose values were no 32-bit integers are gone; said once and saved.
    void KeepGoodValues(const std::vector<std::string>& dropped);

    std::map<std::string, int32_t, std::less<>> values_;
    std::filesystem::path file_;
    Log* log_ = nullptr;
    bool writeFailing_ = false;  // a failure streak is reported once
};

}  // namespace mobrix
