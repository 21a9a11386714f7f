#include "platform/Prefs.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/JsonText.h"
#include "platform/Log.h"
#include "platform/WebStorage.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <signal.h>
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

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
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

// Fills `out` from the file's text, or says what is wrong with it.
bool Parse(const std::string& text, std::map<std::string, int32_t, std::less<>>& out, std::string& problem) {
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
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    for (const auto& [key, value] : doc.items()) {
        bool fits = false;
        if (value.is_number_unsigned()) {
            fits = value.get<uint64_t>() <= static_cast<uint64_t>(kMax);
        } else if (value.is_number_integer()) {
            const int64_t v = value.get<int64_t>();
            fits = v >= kMin && v <= kMax;
        }
        if (!fits) {
            problem = "the value of " + Quoted(key) + " is not a 32-bit integer";
            return false;
        }
        out.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
    }
    return true;
}

#ifndef __EMSCRIPTEN__
bool FsyncFolder(const fs::path& dir, std::string& error) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "open folder: " + ErrnoText(errno);
        return false;
    }
    // Some filesystems cannot sync a folder (EINVAL); the rename itself has still happened.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) error = "sync folder: " + ErrnoText(errno);
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The random part of a temporary file's name: 16 hex digits from a source seeded once per process.
std::string TempSuffix() {
    static std::mt19937_64 source{(uint64_t{std::random_device{}()} << 32) ^ std::random_device{}() ^
                                  static_cast<uint64_t>(::getpid())};
    static constexpr char kHex[] = "0123456789abcdef";
    uint64_t bits = source();
    std::string out(16, '0');
    for (char& c : out) {
        c = kHex[bits & 0xF];
        bits >>= 4;
    }
    return out;
}

// A killed writer leaves "<name>.tmp.<pid>.<random>" behind. Only the real file is ever read, so these are
// just litter; remove those whose process is gone (a live one may be about to rename its own).
void RemoveStaleTemps(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        pid_t pid = 0;
        const auto [rest, err] = std::from_chars(first, last, pid);
        if (err != std::errc() || rest == first || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}
#endif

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

// Moves a corrupt file to the first free "<file>.corrupt[.N]"; never replaces an older backup.
bool MoveAside(const fs::path& file, fs::path& backup, std::string& error) {
    for (int n = 0; n < 1000; ++n) {
        fs::path candidate = file;
        candidate += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
#ifndef __EMSCRIPTEN__
        // link() refuses an existing name, so no race can overwrite a backup. A filesystem without
        // hard links falls through to check-then-rename.
        if (::link(file.c_str(), candidate.c_str()) == 0) {
            ::unlink(file.c_str());
            std::string ignored;
            FsyncFolder(FolderOf(file), ignored);
            backup = candidate;
            return true;
        }
        if (errno == EEXIST) continue;
#endif
        std::error_code ec;
        if (fs::symlink_status(candidate, ec).type() != fs::file_type::not_found) continue;
        fs::rename(file, candidate, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        backup = candidate;
        return true;
    }
    error = "too many old backups";
    return false;
}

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
        if (Parse(stored, loaded, problem)) {
            values_ = std::move(loaded);
            file_ = file;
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
    if (Parse(text, loaded, problem)) {
        values_ = std::move(loaded);
        file_ = file;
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

void PrefsStore::Report(const std::string& line) {
    if (log_) log_->Line(line);
}

bool PrefsStore::Persist() {
#ifndef __EMSCRIPTEN__
    // Write a complete copy beside the file, make it durable, then swap it in with rename(), which
    // replaces the name atomically: a kill at any point leaves the old file or the new one.
    const std::string text = Serialize(values_, 2) + "\n";
    const fs::path dir = FolderOf(file_);
    fs::path temp;
    std::string failure;
    int fd = -1;
    // A fresh file of our own: never one that is already there, nor what a link planted under
    // the name points to. The name is the writer's pid (for RemoveStaleTemps) and a random part.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = dir / (file_.filename().string() + ".tmp." + std::to_string(::getpid()) + "." + TempSuffix());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        failure = "create " + temp.filename().string() + ": " + ErrnoText(errno);
    } else {
        if (!WriteAll(fd, text)) {
            failure = "write: " + ErrnoText(errno);
        } else if (::fsync(fd) != 0) {
            failure = "sync: " + ErrnoText(errno);
        }
        if (::close(fd) != 0 && failure.empty()) failure = "close: " + ErrnoText(errno);
        if (failure.empty() && ::rename(temp.c_str(), file_.c_str()) != 0) {
            failure = "rename: " + ErrnoText(errno);
        }
        if (!failure.empty()) ::unlink(temp.c_str());
    }
    if (failure.empty()) FsyncFolder(dir, failure);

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
