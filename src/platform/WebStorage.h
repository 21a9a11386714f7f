// WebStorage: items of the browser page's local storage, for the records the game keeps there
// (the saved values, the analytics lines, the reminder schedule). Outside the browser there is no
// such storage: reads find nothing and writes fail.
//
//     if (auto text = WebStorageRead("mobrix.notifications")) Load(*text);
//     WebStorageWrite("mobrix.notifications", json);   // false: storage off or full
//     std::string text;
//     switch (WebStorageFind("mobrix.prefs", text)) { ... }   // tells "none yet" from "turned off"
//     WebStorageRemove("mobrix.prefs");
#pragma once

#include <optional>
#include <string>

namespace mobrix {

// What looking up an item found. Unavailable: the page may not use local storage at all (site
// data blocked, or not in a browser).
enum class WebStored { Present, Absent, Unavailable };

// The item's text in `text` when Present.
WebStored WebStorageFind(const std::string& key, std::string& text);
// The item's text; nullopt when there is none or storage cannot be used.
std::optional<std::string> WebStorageRead(const std::string& key);
bool WebStorageWrite(const std::string& key, const std::string& text);
// Nothing happens when there is no such item or storage cannot be used.
void WebStorageRemove(const std::string& key);

}  // namespace mobrix
