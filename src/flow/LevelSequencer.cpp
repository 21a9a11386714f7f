// The level sequencer: what follows a won or skipped level, by the build index just left. Each of
// its two tables is a list of rows tested in order; the first row taken for the build index is
// carried out by Follow. A row names the build indices it is for; the last row, with none, is the
// plain row that every other level takes.
#include <algorithm>
#include <string>
#include <vector>

#include "flow/BuildIndices.h"
#include "flow/SavedKeys.h"
#include "flow/UIManager.h"
#include "platform/Analytics.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/Authentication.h"

namespace mobrix {

namespace {

// What a row does after the level at build index b.
enum class Next {
    FollowingScene,  // "LevelNo" := b + 1, then load it
};

struct Row {
    std::vector<int> wonAt;  // the build indices the row is for; none: every other
    Next next;
};

// After a won level (NextLevelGap).
const std::vector<Row> kAfterWin{
    {{}, Next::FollowingScene},
};

// After a level skipped with a rewarded video (SkipLevelAfterAd).
const std::vector<Row> kAfterSkip{
    {{}, Next::FollowingScene},
};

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

bool Takes(const Row& row, int b) {
    return row.wonAt.empty() || std::find(row.wonAt.begin(), row.wonAt.end(), b) != row.wonAt.end();
}

// Carries out the first row of `table` taken for build index b.
void Follow(World& world, const std::vector<Row>& table, int b) {
    const auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return Takes(r, b); });
    if (row == table.end()) return;
    switch (row->next) {
        case Next::FollowingScene:
            ToNextScene(world, b);
            break;
    }
}

}  // namespace

void UIManager::NextLevelGap() {
    Analytics(world()).SetCustomDimension01("SpecialChar");
    Follow(world(), kAfterWin, world().activeSceneBuildIndex());
    if (Authentication::instance) {
        Authentication::instance->LogLevelSuccess(
            "Mobrix Success" + std::to_string(BuildIndices::LevelNumber(lno1)), 1, 1, true);
    }
}

void UIManager::SkipLevelAfterAd() {
    Follow(world(), kAfterSkip, world().activeSceneBuildIndex());
}

void UIManager::NextLevel() {
    ToNextScene(world(), world().activeSceneBuildIndex());
}

}  // namespace mobrix
