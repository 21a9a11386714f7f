#include "app/SessionConfig.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/RunFiles.h"
#include "flow/GeneratedLevels.h"
#include "platform/Content.h"
#include "platform/Prefs.h"
#include "words/BuildIndices.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

namespace fs = std::filesystem;

// The page: the content is packaged into its file system, the log goes to the console, and what
// the game keeps lives in local storage under these keys.
constexpr const char* kPageContentDir = "/content";
constexpr const char* kPageConsole = "/dev/stdout";
constexpr const char* kPagePrefsKey = "mobrix.prefs";
constexpr const char* kPageAnalyticsKey = "mobrix.analytics";
constexpr size_t kPageAnalyticsLines = 1000;
constexpr const char* kPageNotificationsKey = "mobrix.notifications";

// The desktop's message language, the way a POSIX program finds it: LC_ALL, then LC_MESSAGES,
// then LANG; the first one set and not empty wins.
std::vector<std::string> DesktopLanguages() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return {value};
    }
    return {};
}

#ifdef __EMSCRIPTEN__
// navigator.languages (or navigator.language), joined by commas: its size, then its bytes.
EM_JS(int, mobrix_page_languages_size, (), {
    const list = (navigator.languages && navigator.languages.length) ? navigator.languages
                                                                     : [navigator.language || ""];
    return lengthBytesUTF8(list.join(","));
});
EM_JS(void, mobrix_page_languages_copy, (char* out, int size), {
    const list = (navigator.languages && navigator.languages.length) ? navigator.languages
                                                                     : [navigator.language || ""];
    stringToUTF8(list.join(","), out, size);
});
#endif

std::vector<std::string> PageLanguages() {
    std::vector<std::string> out;
#ifdef __EMSCRIPTEN__
    const int size = mobrix_page_languages_size();
    if (size <= 0 || size > 4096) return out;
    std::string text(static_cast<size_t>(size) + 1, '\0');
    mobrix_page_languages_copy(text.data(), size + 1);
    text.resize(static_cast<size_t>(size));
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        if (comma > from) out.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
#endif
    return out;
}

}  // namespace

std::optional<std::string> BuildSessionConfig(const Args& args, FrontEnd frontEnd, SessionConfig& out) {
    SessionConfig c;
    const bool headless = frontEnd == FrontEnd::Headless;
    const bool page = frontEnd == FrontEnd::Page;

    // Every file the run will write has one role, and none is a device, a link or a folder,
    // before anything is opened (the page keeps its files in local storage).
    if (!page) {
        if (auto why = CheckRunFiles(args, headless ? RunKind::Headless : RunKind::Window)) return why;
    }
    c.dt = args.dt;
    c.seed = args.seed;
    c.offline = args.offline;
    c.ads = args.ads;
    c.autopilot = args.autopilot;
    c.language = args.language;
    if (frontEnd == FrontEnd::Window) c.systemLanguages = DesktopLanguages();
    if (page) c.systemLanguages = PageLanguages();
    c.contentDir = page ? fs::path(kPageContentDir) : args.contentDir;
    // Without a scene the game opens where a player's does; a scene file stands in for the first
    // level, so the game's own flow (next level, restart) works around it.
    c.startScene = args.scene.value_or(args.sceneFile ? BuildIndices::FirstLevel : BuildIndices::StartScreen);
    c.sceneFile = args.sceneFile;
    if (args.level) {
        // Where a player who reached level N stands: past the hand-made levels the build indices
        // come round from the first level's, and the saved offset carries the number on.
        Content content(c.contentDir);
        if (auto e = content.LoadSceneList()) return e;
        const int handMade = GeneratedLevels::LastHandMadeLevel(content.scenes());
        if (handMade == 0) return std::string("--level: the scene list has no level at build index 3");
        const int n = *args.level;
        const int b =
            n <= handMade ? BuildIndices::FirstLevel + n - 1 : BuildIndices::FirstLevel + (n - 1) % handMade;
        c.startScene = b;
        c.presetPrefs = {{SavedKeys::LevelNo, b}, {SavedKeys::LevelOffset, n - BuildIndices::LevelNumber(b)}};
    }

    // The runner always runs for a length (10 s unless told); a window or a page plays until it
    // is closed, unless asked for a length or a screenshot.
    if (headless || args.screenshot || args.shotAtFirstSight || args.seconds || args.frames)
        c.frameLimit = RunFrameCount(args);
    if (args.inputFile) {
        if (auto e = c.script.emplace().Load(*args.inputFile, args.dt,
                                             c.frameLimit.value_or(std::numeric_limits<int64_t>::max())))
            return e;
    }
    // A person plays only at a screen, and only when no script or autopilot plays instead.
    c.attended = !headless && !args.inputFile && !args.autopilot;
    // At a screen a bad setting is logged and the game plays on without what needed it, and the
    // player closes each video; a scripted run stops at the setting and has a viewer of its own.
    c.strictSettings = headless;
    // A full disk costs a window or a page its records, never the game.
    c.strictFiles = headless;
    c.playerClosesAds = !headless;

    // The log, the save and the records. Without --prefs a scripted run keeps the save in memory:
    // it must never touch the player's.
    c.dropLogLines = true;
    c.logFile = args.logFile;
    if (page && !c.logFile) c.logFile = kPageConsole;
    c.prefsFile = args.prefsFile;
    c.analyticsFile = args.analyticsFile;
    c.eventsFile = args.eventsFile;
    c.notificationsFile = args.notificationsFile;
    if (args.level && !args.prefsFile) {
        // A level picked by number plays from a fresh save of its own: the player's save and the
        // records beside it are left as they are.
    } else if (frontEnd == FrontEnd::Window) {
        if (!args.prefsFile) c.prefsHome = PrefsStore::DefaultFile();
        const fs::path dataFolder = DataFolder(args);
        if (!args.analyticsFile) c.analyticsHistory = dataFolder / kAnalyticsFileName;
        if (!args.notificationsFile) c.notificationsHome = dataFolder / kNotificationsFileName;
    } else if (page) {
        if (!args.prefsFile) c.prefsHome = kPagePrefsKey;
        if (!args.analyticsFile) {
            c.analyticsStorage = kPageAnalyticsKey;
            c.analyticsStorageLines = kPageAnalyticsLines;
        }
        if (!args.notificationsFile) c.notificationsStorage = kPageNotificationsKey;
    }
    out = std::move(c);
    return std::nullopt;
}

}  // namespace mobrix
