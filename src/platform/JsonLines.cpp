#include "platform/JsonLines.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace mobrix {

namespace fs = std::filesystem;

namespace {

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(int, mobrix_lines_length, (const char* key), {
    try {
        const text = localStorage.getItem(UTF8ToString(key));
        return text === null ? -1 : lengthBytesUTF8(text);
    } catch (e) {
        return -1;
    }
});

EM_JS(void, mobrix_lines_copy, (const char* key, char* out, int size), {
    let text = "";
    try {
        text = localStorage.getItem(UTF8ToString(key)) || "";
    } catch (e) {
    }
    stringToUTF8(text, out, size);
});

EM_JS(void, mobrix_lines_set, (const char* key, const char* text), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    } catch (e) {
    }
});
// clang-format on
#endif

}  // namespace

JsonLines::~JsonLines() {
    Close();
}

std::optional<std::string> JsonLines::OpenFile(const fs::path& file, Mode mode) {
    Close();
    std::error_code ec;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    file_ = std::fopen(file.c_str(), mode == Mode::Append ? "a" : "w");
    if (!file_) return std::error_code(errno, std::generic_category()).message();
    return std::nullopt;
}

void JsonLines::OpenStorage(std::string key, size_t maxLines) {
    Close();
    storageKey_ = std::move(key);
    maxLines_ = maxLines;
#ifdef __EMSCRIPTEN__
    const int length = mobrix_lines_length(storageKey_.c_str());
    if (length > 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        mobrix_lines_copy(storageKey_.c_str(), text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const size_t stop = end == std::string::npos ? text.size() : end;
            if (stop > at) stored_.push_back(text.substr(at, stop - at));
            at = stop + 1;
        }
        while (stored_.size() > maxLines_) stored_.pop_front();
    }
#endif
}

void JsonLines::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    storageKey_.clear();
    stored_.clear();
}

void JsonLines::Write(const nlohmann::ordered_json& record) {
    // replace: a name with broken UTF-8 must not make recording throw
    const std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (file_) {
        std::fputs(line.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    if (!storageKey_.empty()) {
        stored_.push_back(line);
        while (stored_.size() > maxLines_) stored_.pop_front();
#ifdef __EMSCRIPTEN__
        std::string text;
        for (const std::string& l : stored_) {
            text += l;
            text += '\n';
        }
        mobrix_lines_set(storageKey_.c_str(), text.c_str());
#endif
    }
}

}  // namespace mobrix
