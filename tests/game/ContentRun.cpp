/*
 * Starts a GameSession on a chosen scene and plays it in fixed steps of kFrame. Saved values go
 * into the store before the session starts, so the first scene wakes with them. After that, frames
 * move the game on, and taps reach it through the session's pointer.
 */
#include "game/ContentRun.h"

#include <utility>

#include "flow/UIManager.h"
#include "platform/UI.h"

namespace mobrix {

ContentRun::ContentRun(int buildIndex, std::optional<std::filesystem::path> sceneFile, const Saved& before,
                       const Configure& configure) {
    game.log().Quiet();
    if (before) before(game.prefs());
    SessionConfig config;
    config.contentDir = kContentDir;
    config.startScene = buildIndex;
    config.sceneFile = std::move(sceneFile);
    if (configure) configure(config);
    error = game.Start(config);
}

ContentRun::ContentRun(const std::string& testScene, const Saved& before, const Configure& configure)
    : ContentRun(3, kContentDir / "tests" / (testScene + ".json"), before, configure) {}

ContentRun::ContentRun(int buildIndex, int standsFor, const std::string& testScene, const Saved& before) {
    game.log().Quiet();
    if (before) before(game.prefs());
    SessionConfig config;
    config.contentDir = kContentDir;
    config.startScene = buildIndex;
    config.sceneFile = kContentDir / "tests" / (testScene + ".json");
    config.sceneFileIndex = standsFor;
    error = game.Start(config);
}

void ContentRun::Frames(int n) {
    for (int i = 0; i < n; ++i)
        game.Frame(kFrame);
}

bool ContentRun::RunUntil(const std::function<bool()>& done, float seconds) {
    // The cast drops a part frame, so a limit shorter than kFrame leaves just the final check.
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
        if (done()) return true;
        game.Frame(kFrame);
    }
    return done();
}

void ContentRun::StartRun() {
    TapToStart(*UIManager::instance, game.pointer());
    game.Frame(kFrame);
}

// The centre is measured once, before the press, so both events hit the same point even if the
// object moves in between.
void ContentRun::Tap(GameObject& object) {
    const Vec2 at = object.GetComponent<RectTransform>()->ScreenRect().center();
    game.pointer().Down(at);
    game.Frame(kFrame);
    game.pointer().Up(at);
    game.Frame(kFrame);
}

}  // namespace mobrix
