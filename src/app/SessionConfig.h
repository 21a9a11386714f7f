// SessionConfig: what one run of the game is given, and the one function that makes it from the
// command line for the front end it runs in (the page hands its query string over as a command
// line, so it comes here too).
//
//     Args args;  ParseArgs({"--scene", "3", "--log", "run.log"}, args);
//     SessionConfig config;
//     if (auto err = BuildSessionConfig(args, FrontEnd::Window, config)) { report(*err); return 2; }
//     config.prepareWorld = [](World& w) { /* the front end's sound device, notifier, ... */ };
//     game.Start(config);
//
// BuildSessionConfig decides, once for every front end, the start scene, whether a person plays
// (attended), how long the run lasts, the replayed script, and where the save, the log and the
// records are kept. A front end adds only what its device brings (prepareWorld) and what a test
// registers (registerExtra). Tests that build a session by hand fill the struct themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Args.h"
#include "app/Autopilot.h"
#include "app/InputScript.h"
#include "platform/Ads.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

class World;

// The most the window's analytics record holds before it rotates (about a day of play at the
// rate a session writes it).
inline constexpr unsigned long long kAnalyticsHistoryBytes = 1ull << 20;

struct SessionConfig {
    std::filesystem::path contentDir;
    // The developer log's file (--log; the page: its console); none: stderr. One that cannot be
    // written ends Start.
    std::optional<std::filesystem::path> logFile;
    // The log's lines go only to its output, not into memory as well (where tests read them):
    // a long run need not hoard them.
    bool dropLogLines = false;
    // The store's file (--prefs): one that cannot be used ends Start.
    std::optional<std::filesystem::path> prefsFile;
    // Without prefsFile: the player's own save (the window's file, the page's local storage key).
    // One that cannot be used is logged and the game plays from memory. Neither: memory only.
    std::optional<std::filesystem::path> prefsHome;
    uint64_t seed = 1;
    int startScene = 0;
    // A scene file that stands in for startScene (the runner's --scene-file), or for
    // sceneFileIndex when that is set (a test that starts at the start screen and plays its own level).
    std::optional<std::filesystem::path> sceneFile;
    std::optional<int> sceneFileIndex;
    // A scene's text that stands in for startScene (a generated level being proven).
    std::optional<std::string> sceneText;
    // Saved values written into the store before the first scene (--level N past the hand-made
    // levels: "LevelNo" and "mobrix.LevelOffset" as a player who got there has them).
    std::vector<std::pair<std::string, int>> presetPrefs;
    bool offline = false;
    // The simulated ad network's mode (--ads); none: the setting "ads", else fill.
    std::optional<AdsMode> ads;
    // A bad value in settings.json ends Start with its line (the headless runner); false: each is
    // logged and the game plays on without the service that needed it (the window, the page).
    bool strictSettings = true;
    // A player is at the screen (the window, the page) and closes each video with its close
    // control; without one (headless), a simulated viewer watches it to the end and closes it.
    bool playerClosesAds = false;
    // --analytics FILE: the analytics calls as JSON lines, the file truncated first. A file that
    // cannot be written ends Start.
    std::optional<std::filesystem::path> analyticsFile;
    // The desktop's record beside the player's save: appended to, session after session, until it
    // would pass kAnalyticsHistoryBytes; it then becomes "<file>.1" (replacing the one before) and
    // a fresh file goes on. One that cannot be written only leaves the event service's dependency
    // check unavailable.
    std::optional<std::filesystem::path> analyticsHistory;
    // The page's record: the last analyticsStorageLines calls in local storage under this key.
    std::optional<std::string> analyticsStorage;
    size_t analyticsStorageLines = 1000;
    // --events FILE: sounds, analytics and ad calls as JSON lines (EventRecorder), truncated first.
    std::optional<std::filesystem::path> eventsFile;
    // --notifications FILE: the reminder schedule (platform/Notifications.h). A file that cannot be
    // used ends Start.
    std::optional<std::filesystem::path> notificationsFile;
    // The desktop's schedule beside the player's save; one that cannot be used is logged and the
    // schedule kept in memory.
    std::optional<std::filesystem::path> notificationsHome;
    // The page's schedule: local storage under this key.
    std::optional<std::string> notificationsStorage;
    // Tests add component types of their own.
    std::function<void(ComponentRegistry&)> registerExtra;
    // What a front end plugs into the world before the first scene wakes (the sound device).
    std::function<void(World&)> prepareWorld;
    // The fixed step of Step and Advance (--dt).
    double dt = 1.0 / 60;
    // Advance runs no more steps than this (--seconds/--frames); none: for as long as it is called.
    std::optional<int64_t> frameLimit;
    // Replayed input (--input), loaded and checked before the run.
    std::optional<InputScript> script;
    // A player of its own (--autopilot): it moves the pointer before each step.
    std::optional<AutopilotMode> autopilot;
    // The player's language (--lang, the page's ?lang=): one the game does not ship ends Start.
    // Without it: the one the player chose (saved), else the first of systemLanguages the game
    // ships, else English.
    std::optional<std::string> language;
    // The desktop's locale (LC_ALL, LC_MESSAGES, LANG) or the browser's navigator.languages, best
    // first; a scripted run has none, so it never depends on the machine it runs on.
    std::vector<std::string> systemLanguages;
    // A person plays (the window, the page), not a script: help meant for people shows
    // (Device::attended).
    bool attended = false;
    // A record, the schedule or the log that stops taking writes (a full disk) ends the run with
    // its line (the headless runner); false: it is logged once and the game plays on.
    bool strictFiles = true;
};

// Where a session runs.
enum class FrontEnd : uint8_t {
    Headless,  // scripted checks: nothing is kept that the command line does not name
    Window,    // the desktop: the player's save, and the records beside it
    Page,      // the browser: the page's local storage and its console
};

// Fills `out` for a run of `args` in this front end. On a problem (a script that cannot be read
// or does not check, a file flag naming what is not a regular file or another role's file: see
// RunFiles.h) returns its one line, without the "mobrix: " prefix. Nothing is written.
std::optional<std::string> BuildSessionConfig(const Args& args, FrontEnd frontEnd, SessionConfig& out);

}  // namespace mobrix
