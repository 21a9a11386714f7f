#include "platform/JsonLines.h"

#include <system_error>

#include "platform/WebStorage.h"

namespace mobrix {

namespace fs = std::filesystem;

JsonLines::~JsonLines() {
    Close();
}

std::optional<std::string> JsonLines::OpenFile(const fs::path& file, Mode mode) {
    Close();
    return file_.Open(file, mode == Mode::Append ? OutputFile::Mode::Append : OutputFile::Mode::Truncate);
}

void JsonLines::OpenStorage(std::string key, size_t maxLines) {
    Close();
    storageKey_ = std::move(key);
    maxLines_ = maxLines;
    if (const std::optional<std::string> kept = WebStorageRead(storageKey_)) {
        const std::string& text = *kept;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const size_t stop = end == std::string::npos ? text.size() : end;
            if (stop > at) stored_.push_back(text.substr(at, stop - at));
            at = stop + 1;
        }
        while (stored_.size() > maxLines_)
            stored_.pop_front();
    }
}

void JsonLines::Rotate() {
    const fs::path file = file_.path();
    fs::path older = file;
    older += ".1";
    file_.Close();
    std::error_code ec;
    // The older file goes only when it is one of ours to replace: a regular file or nothing.
    if (!NotWritableKind(older)) fs::rename(file, older, ec);
    // Reopened either way: a rename that failed leaves the lines going on where they were.
    // When it cannot be, failure() says why and nothing more is written.
    file_.Open(file, ec ? OutputFile::Mode::Append : OutputFile::Mode::Truncate);
}

void JsonLines::Close() {
    file_.Close();
    storageKey_.clear();
    stored_.clear();
}

void JsonLines::Write(const nlohmann::ordered_json& record) {
    // replace: a name with broken UTF-8 must not make recording throw
    const std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (file_.open()) {
        if (rotateAt_ > 0 && file_.size() > 0 && file_.size() + line.size() + 1 > rotateAt_) Rotate();
        file_.Write(line + '\n');
    }
    if (!storageKey_.empty()) {
        stored_.push_back(line);
        while (stored_.size() > maxLines_)
            stored_.pop_front();
        std::string text;
        for (const std::string& l : stored_) {
            text += l;
            text += '\n';
        }
        WebStorageWrite(storageKey_, text);
    }
}

}  // namespace mobrix
