#include "app/LevelProof.h"

#include <cmath>
#include <functional>
#include <vector>

#include "app/LevelRun.h"
#include "characters/Reward5X.h"
#include "characters/char_reward.h"
#include "characters/char_sel.h"
#include "characters/newSlelect.h"
#include "characters/selection.h"
#include "flow/LevelGenerator.h"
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

// The casual runs' seeds: the level's seed and number mixed, so they are not the seeds a tool
// measuring the curve (1, 2, 3, ...) plays it on.
uint64_t CasualSeed(uint64_t seed, int number, int run) {
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(number) * 0xBF58476D1CE4E5B9ull +
                 static_cast<uint64_t>(run) + 1;
    z = (z ^ (z >> 30)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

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
    // Casual: a few runs on seeds of the level's own, stopped as soon as the rest cannot change
    // the verdict; each stops at the finish line, where the counts decide the fight. A run with no
    // verdict counts as lost. Only a share far under the band turns a draw down: a few runs cannot
    // tell a level above the band from a fair one without turning down many fair ones.
    const CasualBand band = CasualBandFor(number);
    const int needed = static_cast<int>(std::ceil((band.low - band.farBy) * band.runs - 1e-9));
    run.mode = AutopilotMode::Casual;
    run.untilFinish = true;
    int wins = 0, played = 0;
    for (; played < band.runs && wins < needed && wins + (band.runs - played) >= needed; ++played) {
        run.seed = CasualSeed(seed, number, played);
        const LevelRunResult casual = PlayLevel(run);
        if (casual.error) return {false, *casual.error};
        if (casual.decided && casual.won) ++wins;
    }
    if (wins < needed)
        return {false, "casual wins " + std::to_string(wins) + " of " + std::to_string(played) +
                           ", far under " + std::to_string(static_cast<int>(std::lround(band.low * 100))) +
                           " to " + std::to_string(static_cast<int>(std::lround(band.high * 100))) + "%"};
    return {true, {}};
}

}  // namespace mobrix
