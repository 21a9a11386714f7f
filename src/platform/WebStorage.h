// WebStorage: items of the browser page's local storage, for the records the game keeps there
// (the analytics lines, the reminder schedule). Outside the browser there is no such storage:
// reads find nothing and writes fail.
//
//     if (auto text = WebStorageRead("mobrix.notifications")) Load(*text);
//     WebStorageWrite("mobrix.notifications", json);   // false: storage off or full
#pragma once

#include <optional>
#include <string>

namespace mobrix {

std::optional<std::string> WebStorageRead(const std::string& key);
bool WebStorageWrite(const std::string& key, const std::string& text);

}  // namespace mobrix
