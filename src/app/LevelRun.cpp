/*
 * Plays one level headless in its own GameSession, frame by frame, until a verdict, an error or
 * the time limit. PlayLevel reads squad, boss and screen through static instances, so it checks
 * which world a squad or boss belongs to. The tap is noted first, then the squad's size at the
 * finish, then the verdict.
 */
#include "app/LevelRun.h"

#include "app/GameSession.h"
#include "app/GameSound.h"
#include "flow/UIManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"

namespace mobrix {

namespace {

bool Shown(const Ref<GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

}  // namespace

LevelRunResult PlayLevel(const LevelRunConfig& config) {
    LevelRunResult result;
    GameSession game;
    game.log().Quiet();
    game.log().KeepInMemory(false);
    SessionConfig session;
    session.contentDir = config.contentDir;
    session.startScene = config.buildIndex;
    session.seed = config.seed;
    session.autopilot = config.mode;
    session.sceneText = config.sceneText;
    // The clips' real lengths, as the runner and the window have them, so the run is theirs.
    session.prepareWorld = [](World& world) { DefineGameSound(world); };
    if (auto e = game.Start(session)) {
        result.error = e;
        return result;
    }
    const World& world = game.world();
    // At 60 steps a second, a limit of 90 gives at most 5400 frames.
    const auto frames = static_cast<int64_t>(config.limitSeconds * 60);
    for (int64_t k = 0; k < frames; ++k) {
        if (auto e = game.Step()) {
            result.error = e;
            return result;
        }
        if (config.afterFrame) config.afterFrame(world);
        const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
        // A squad left in the static instance by another world must not pass for this scene's.
        if (k == 0 && (!squad || &squad->world() != &world)) {
            result.error = "build index " + std::to_string(config.buildIndex) + " (" +
                           world.activeSceneName() + ") has no squad: not a level";
            return result;
        }
        if (result.tapAt < 0 && game.autopilot()->presses("HoldToPlay") > 0) result.tapAt = world.time.time;
        // The first positive clildCount is kept, less one: 21 gives 20 members.
        if (result.finishMembers < 0 && squad && squad->clildCount > 0)
            result.finishMembers = squad->clildCount - 1;
        // The squad must outnumber the boss: 20 against 20 is a loss.
        if (config.untilFinish && result.finishMembers >= 0 && BiggbossManger::instance &&
            &BiggbossManger::instance->world() == &world) {
            result.decided = true;
            result.won = result.finishMembers > BiggbossManger::instance->BossCount;
            break;
        }
        const UIManager* screen = UIManager::instance.get();
        // Panels count only after the first tap; if both show, the run is won.
        if (result.tapAt >= 0 && screen && (Shown(screen->winPanel) || Shown(screen->RestartButton))) {
            result.decided = true;
            result.won = Shown(screen->winPanel);
            result.verdictAt = world.time.time;
            break;
        }
    }
    return result;
}

}  // namespace mobrix
