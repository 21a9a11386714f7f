/*
 * Reads and writes the browser's localStorage through small JavaScript functions in an Emscripten
 * build; in other builds the same two functions report nothing found and failure. A read takes two
 * calls, one for the length in bytes and one to fill a buffer of that size.
 */
#include "platform/WebStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace mobrix {

#ifdef __EMSCRIPTEN__
namespace {
// Storage can be turned off or full: every call says so instead of throwing.
// clang-format off
EM_JS(int, mobrix_web_storage_length, (const char* key), {
    try {
        const text = localStorage.getItem(UTF8ToString(key));
        // -1 tells a missing item from an empty one, whose length is 0.
        return text === null ? -1 : lengthBytesUTF8(text);
    } catch (e) {
        return -1;
    }
});

EM_JS(void, mobrix_web_storage_copy, (const char* key, char* out, int size), {
    let text = "";
    try {
        text = localStorage.getItem(UTF8ToString(key)) || "";
    } catch (e) {
    }
    stringToUTF8(text, out, size);
});

EM_JS(int, mobrix_web_storage_set, (const char* key, const char* text), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on
}  // namespace

std::optional<std::string> WebStorageRead(const std::string& key) {
    const int length = mobrix_web_storage_length(key.c_str());
    if (length < 0) return std::nullopt;
    // One byte extra for the terminating zero that stringToUTF8 writes; the resize below cuts it
    // off.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    mobrix_web_storage_copy(key.c_str(), text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

bool WebStorageWrite(const std::string& key, const std::string& text) {
    return mobrix_web_storage_set(key.c_str(), text.c_str()) != 0;
}
#else
std::optional<std::string> WebStorageRead(const std::string&) {
    return std::nullopt;
}

bool WebStorageWrite(const std::string&, const std::string&) {
    return false;
}
#endif

}  // namespace mobrix
