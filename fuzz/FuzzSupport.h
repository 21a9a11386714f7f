// FuzzSupport: what the fuzz targets share: a scratch folder of the process's own, a content
// folder built from the shipped one, and the check that turns a broken promise into a crash the
// fuzzer reports.
//
//     static FuzzFolder scratch("mobrix-fuzz-prefs");   // made once, removed at exit
//     WriteBytes(scratch / "prefs.json", data, size);
//     Require(error->find('\n') == std::string::npos, "an error of one line");
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace mobrix::fuzz {

inline const std::filesystem::path kShippedContent = MOBRIX_CONTENT_DIR;

class FuzzFolder {
public:
    // In memory (/dev/shm) where there is one: the store syncs every write, which a disk makes slow.
    explicit FuzzFolder(const std::string& prefix) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A promise of the code under test; a broken one stops the run as a crash with this reason.
inline void Require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

// A content folder that is the shipped one (its scene list and templates, linked) with room for
// a template of the fuzzer's own: templates/<name>.json.
class FuzzContent {
public:
    explicit FuzzContent(const std::string& prefix) : dir_(prefix) {
        namespace fs = std::filesystem;
        fs::create_directories(dir_ / "content" / "templates");
        fs::create_symlink(kShippedContent / "scenes.json", dir_ / "content" / "scenes.json");
        fs::create_directory_symlink(kShippedContent / "scenes", dir_ / "content" / "scenes");
        for (const auto& entry : fs::directory_iterator(kShippedContent / "templates"))
            fs::create_symlink(entry.path(), dir_ / "content" / "templates" / entry.path().filename());
    }
    std::filesystem::path root() const { return dir_ / "content"; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return dir_ / p; }

private:
    FuzzFolder dir_;
};

}  // namespace mobrix::fuzz
