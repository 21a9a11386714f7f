// The level sequencer: what follows a won or skipped level, by the build index just left. Each
// switch below is one table: its cases are the rows keyed on a build index, tested in order, and
// its default is the plain row that every other level takes.
#include <algorithm>
#include <string>

#include "flow/SavedKeys.h"
#include "flow/UIManager.h"
#include "platform/Analytics.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/Authentication.h"

namespace mobrix {

namespace {

bool InSceneList(const World& world, int buildIndex) {
    const auto& scenes = world.sceneList();
    return std::any_of(scenes.begin(), scenes.end(),
                       [&](const SceneInfo& s) { return s.buildIndex == buildIndex; });
}

// "LevelNo" := b + 1, then load it. After the last level there is no b + 1: nothing is saved, so
// the game never resumes at a scene it does not have, and the screen stays as it is.
void ToNextScene(World& world, int b) {
    if (!InSceneList(world, b + 1)) return;
    world.prefs().SetInt(SavedKeys::LevelNo, b + 1);
    world.LoadScene(b + 1);
}

}  // namespace

void UIManager::NextLevelGap() {
    Analytics(world()).SetCustomDimension01("SpecialChar");
    const int b = world().activeSceneBuildIndex();
    switch (b) {
        default:
            ToNextScene(world(), b);
            break;
    }
    if (Authentication::instance)
        Authentication::instance->LogLevelSuccess("Mobrix Success" + std::to_string(lno1 - 2), 1, 1, true);
}

void UIManager::SkipLevelAfterAd() {
    const int b = world().activeSceneBuildIndex();
    switch (b) {
        default:
            ToNextScene(world(), b);
            break;
    }
}

void UIManager::NextLevel() {
    ToNextScene(world(), world().activeSceneBuildIndex());
}

}  // namespace mobrix
