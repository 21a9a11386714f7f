// JsonLines: records kept one JSON object per line, for people and scripts to read back: a file
// on the desktop and in headless runs, an item of the page's local storage in the browser.
//
//     JsonLines out;
//     if (auto why = out.OpenFile("run/analytics.jsonl", JsonLines::Mode::Truncate)) fail(*why);
//     out.Write({{"frame", 12}, {"call", "progression"}});   // one line, flushed at once
//     out.OpenStorage("mobrix.analytics", 1000);            // browser: the last 1000 lines
//
// A line is written whole before Write returns (a crash loses at most the line being written).
// The file is opened through FileAccess (a regular file only, never through a link); a write that
// fails is kept in failure() for the front end to report, and the lines after it are dropped.
// Write on a sink that is not open does nothing. Keys keep the order they were given in.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/FileAccess.h"

namespace mobrix {

class JsonLines {
public:
    enum class Mode { Truncate, Append };

    JsonLines() = default;
    ~JsonLines();
    JsonLines(const JsonLines&) = delete;
    JsonLines& operator=(const JsonLines&) = delete;

    // Opens `file` (creating its folder); the reason when it cannot be written.
    std::optional<std::string> OpenFile(const std::filesystem::path& file, Mode mode);
    // The browser's local storage item `key`, holding at most the last `maxLines` lines (what it
    // held already is kept). Elsewhere the lines stay in memory only.
    void OpenStorage(std::string key, size_t maxLines);
    // Appending for ever: once the file would pass `bytes`, it becomes "<file>.1" (replacing the
    // one before) and a fresh file takes the lines. 0: never.
    void RotateAt(unsigned long long bytes) { rotateAt_ = bytes; }
    void Close();
    bool open() const { return file_.open() || !storageKey_.empty(); }
    // Why the file stopped taking lines (a full disk); lines after the first failure are dropped.
    const std::optional<std::string>& failure() const { return file_.failure(); }
    const std::filesystem::path& path() const { return file_.path(); }

    void Write(const nlohmann::ordered_json& record);

private:
    void Rotate();
    OutputFile file_;
    unsigned long long rotateAt_ = 0;
    std::string storageKey_;
    size_t maxLines_ = 0;
    std::deque<std::string> stored_;
};

}  // namespace mobrix
