#include "app/LevelProof.h"

#include <functional>
#include <vector>

#include "app/LevelRun.h"
#include "characters/Reward5X.h"
#include "characters/char_reward.h"
#include "characters/char_sel.h"
#include "characters/newSlelect.h"
#include "characters/selection.h"
#include "flow/MiscLoadingPop.h"
#include "flow/PauseOverlay.h"
#include "flow/UIManager.h"
#include "flow/giftBoxad.h"
#include "flow/loading.h"
#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/stickManManager.h"
#include "services/Authentication.h"
#include "services/GoogleAdMobController.h"
#include "services/gameanalytics.h"

namespace mobrix {

namespace {

// The designers' length of a won level, first tap to win panel (content/README.md).
constexpr double kShortest = 25, kLongest = 45;

// The game's singletons and the calls its screens connect, set aside for the proving world's run
// and put back after it: the player's services (they live on across scene loads) must not hear
// the proving world's level end, and the proving world must not find the player's.
class SingletonsAside {
public:
    SingletonsAside() {
        Aside(UIManager::instance);
        Aside(giftBoxad::instance);
        Aside(loading::instance);
        Aside(MiscLoadingPop::instance);
        Aside(PauseOverlay::instance);
        Aside(Authentication::instance);
        Aside(gameanalytics::Instance);
        Aside(gameanalytics::levelNumber);
        Aside(GoogleAdMobController::instance);
        Aside(GoogleAdMobController::afterInterstitial);
        Aside(Reward5X::instance);
        Aside(char_reward::instance);
        Aside(char_sel::instance);
        Aside(newSlelect::instance);
        Aside(selection::Instance);
        Aside(PlayerManager::PlayerManagerInstance);
        Aside(BiggbossManger::instance);
        Aside(AudioManager::instance);
        Aside(stickManManager::instance);
        Aside(LevelScreen::showLost);
        Aside(LevelScreen::showWon);
        Aside(LevelScreen::runStarted);
    }
    ~SingletonsAside() {
        for (auto put = back_.rbegin(); put != back_.rend(); ++put)
            (*put)();
    }
    SingletonsAside(const SingletonsAside&) = delete;
    SingletonsAside& operator=(const SingletonsAside&) = delete;

private:
    template <typename T>
    void Aside(T& slot) {
        back_.push_back([&slot, kept = slot] { slot = kept; });
        slot = T{};
    }
    std::vector<std::function<void()>> back_;
};

}  // namespace

GeneratedLevels::Proof ProveLevel(const std::filesystem::path& contentDir, const std::string& sceneText,
                                  int buildIndex, int number, uint64_t seed) {
    const SingletonsAside aside;
    LevelRunConfig run;
    run.contentDir = contentDir;
    run.sceneText = sceneText;
    run.buildIndex = buildIndex;
    run.seed = seed;
    run.limitSeconds = 90;
    const std::string level = "level " + std::to_string(number);
    run.mode = AutopilotMode::Good;
    const LevelRunResult good = PlayLevel(run);
    if (good.error) return {false, *good.error};
    if (!good.decided)
        return {false, "good comes to no verdict in " + std::to_string(run.limitSeconds) + " s"};
    if (!good.won)
        return {false,
                "good loses it, with " + std::to_string(good.finishMembers) + " members at the finish"};
    if (good.seconds() < kShortest || good.seconds() > kLongest)
        return {false, "good wins it in " + std::to_string(good.seconds()) + " s, outside 25 to 45 s"};
    run.mode = AutopilotMode::Bad;
    const LevelRunResult bad = PlayLevel(run);
    if (bad.error) return {false, *bad.error};
    if (bad.decided && bad.won) return {false, "bad wins it"};
    return {true, {}};
}

}  // namespace mobrix
