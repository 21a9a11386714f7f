/*
 * Stores text by key in the browser's local storage under Emscripten. A lookup goes through two
 * JavaScript calls, one to measure the item and one to copy it into a buffer of that size; failed
 * lookups and writes show in the return value. In other builds, lookups report Unavailable, writes
 * return false and removal does nothing.
 */
#include "platform/WebStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace mobrix {

#ifdef __EMSCRIPTEN__
namespace {
// Storage can be turned off or full: every call says so instead of throwing.

// The item's length in UTF-8 bytes; -1: no such item; -2: local storage cannot be used.
// clang-format off
EM_JS(int, mobrix_web_storage_length, (const char* key), {
    try {
        const text = localStorage.getItem(UTF8ToString(key));
        return text === null ? -1 : lengthBytesUTF8(text);
    } catch (e) {
        return -2;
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

EM_JS(void, mobrix_web_storage_remove, (const char* key), {
    try {
        localStorage.removeItem(UTF8ToString(key));
    } catch (e) {
    }
});
// clang-format on
}  // namespace

// text is changed only when the item is present. JavaScript strings are UTF-16, so the length is
// counted in UTF-8 bytes, and stringToUTF8 needs one more for its terminator: a lone é takes 2
// bytes, so the buffer is 3 and is then cut back to 2.
WebStored WebStorageFind(const std::string& key, std::string& text) {
    const int length = mobrix_web_storage_length(key.c_str());
    if (length == -1) return WebStored::Absent;
    if (length < 0) return WebStored::Unavailable;
    text.assign(static_cast<size_t>(length) + 1, '\0');
    mobrix_web_storage_copy(key.c_str(), text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return WebStored::Present;
}

bool WebStorageWrite(const std::string& key, const std::string& text) {
    return mobrix_web_storage_set(key.c_str(), text.c_str()) != 0;
}

void WebStorageRemove(const std::string& key) {
    mobrix_web_storage_remove(key.c_str());
}
#else
WebStored WebStorageFind(const std::string&, std::string&) {
    return WebStored::Unavailable;
}

bool WebStorageWrite(const std::string&, const std::string&) {
    return false;
}

void WebStorageRemove(const std::string&) {}
#endif

// Absent and Unavailable both become nullopt; WebStorageFind tells them apart.
std::optional<std::string> WebStorageRead(const std::string& key) {
    std::string text;
    if (WebStorageFind(key, text) != WebStored::Present) return std::nullopt;
    return text;
}

}  // namespace mobrix
