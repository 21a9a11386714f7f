// FuzzSupport: what the fuzz targets share: a scratch folder of the process's own, a content
// folder built from the shipped one, the check that turns a broken promise into a crash the
// fuzzer reports, and a scene played as the runner plays one.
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

#include "app/GameSession.h"
#include "platform/SceneDump.h"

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

// Plays `scene` standing in for the first level over `contentDir`, as the runner's --scene-file
// does: a load error must name its file; a scene that loads runs `frames` frames and dumps.
inline void PlayScene(const std::filesystem::path& contentDir, const std::filesystem::path& scene,
                      int frames) {
    GameSession game;
    game.log().Quiet();
    game.log().KeepInMemory(false);
    SessionConfig config;
    config.contentDir = contentDir;
    config.startScene = 3;
    config.sceneFile = scene;
    config.offline = true;
    if (auto error = game.Start(config)) {
        Require(error->find(".json") != std::string::npos, "a load error names its file");
        return;
    }
    for (int i = 0; i < frames; ++i) {
        if (game.Step()) break;
    }
    DumpScene(game.world()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mobrix::fuzz
