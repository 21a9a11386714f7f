// RunFiles: the files one run of the program opens, each given one role before any of them is
// opened for writing, so no flag can make a record, the log or a picture write over the save,
// the schedule or another record (two names of one file count as one: see FileAccess.h).
//
//     if (auto why = CheckRunFiles(args, RunKind::Headless)) { PrintProblem(err, *why); return 2; }
//
// A file a flag names must be absent or a regular file; the window's own files beside the save
// (PrefsStore::DefaultFile(), analytics.jsonl, notifications.json) only hold their roles: when
// one of them is a link or a device, its writer says so and the game plays on from memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/Args.h"

namespace mobrix {

enum class RunKind { Headless, Window, LevelMap };

// The window's records beside the save it plays with.
inline constexpr const char* kAnalyticsFileName = "analytics.jsonl";
inline constexpr const char* kNotificationsFileName = "notifications.json";

// The folder of the save the run plays with: beside --prefs, else beside the player's own save.
std::filesystem::path DataFolder(const Args& args);

// The line that ends the run (exit 2) when two roles share a file or a flag names something that
// is not a regular file.
std::optional<std::string> CheckRunFiles(const Args& args, RunKind kind);

}  // namespace mobrix
