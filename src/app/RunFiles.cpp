#include "app/RunFiles.h"

#include <utility>
#include <vector>

#include "platform/FileAccess.h"
#include "platform/Prefs.h"

namespace mobrix {

namespace fs = std::filesystem;

fs::path DataFolder(const Args& args) {
    return (args.prefsFile ? *args.prefsFile : PrefsStore::DefaultFile()).parent_path();
}

std::optional<std::string> CheckRunFiles(const Args& args, RunKind kind) {
    FileRoles roles;
    // The save first, so a record that names it is the one refused.
    if (args.prefsFile) {
        if (auto why = roles.Claim(*args.prefsFile, "--prefs")) return why;
    }
    // The player's own save is never written by a flag, even in a run that does not play with it.
    if (!args.prefsFile) {
        if (auto why = roles.ClaimName(PrefsStore::DefaultFile(), "the player's save")) return why;
    }
    if (kind == RunKind::Window) {
        const fs::path folder = DataFolder(args);
        if (!args.analyticsFile) {
            if (auto why = roles.ClaimName(folder / kAnalyticsFileName, "the game's analytics record"))
                return why;
        }
        if (!args.notificationsFile) {
            if (auto why = roles.ClaimName(folder / kNotificationsFileName, "the reminder schedule"))
                return why;
        }
    }
    // What is only read must not be written over either.
    const std::pair<const std::optional<fs::path>*, const char*> read[] = {{&args.inputFile, "--input"},
                                                                           {&args.sceneFile, "--scene-file"}};
    for (const auto& [file, role] : read) {
        if (*file) {
            if (auto why = roles.ClaimName(**file, role)) return why;
        }
    }
    std::vector<std::pair<fs::path, std::string>> written;
    if (args.notificationsFile) written.emplace_back(*args.notificationsFile, "--notifications");
    if (args.analyticsFile) written.emplace_back(*args.analyticsFile, "--analytics");
    if (args.eventsFile) written.emplace_back(*args.eventsFile, "--events");
    if (args.logFile) written.emplace_back(*args.logFile, "--log");
    if (args.screenshot) written.emplace_back(*args.screenshot, "--screenshot");
    if (args.levelMap) written.emplace_back(args.levelMap->png, "--level-map");
    for (const auto& [file, role] : written) {
        if (auto why = roles.Claim(file, role)) return why;
    }
    return std::nullopt;
}

}  // namespace mobrix
