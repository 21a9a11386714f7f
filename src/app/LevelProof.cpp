#include "app/LevelProof.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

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

GeneratedLevels::Proof TurnedDown(std::string why) {
    GeneratedLevels::Proof proof;
    proof.why = std::move(why);
    return proof;
}

}  // namespace

GeneratedLevels::Proof ProveLevel(const std::filesystem::path& contentDir, const std::string& sceneText,
                                  int buildIndex, int number, uint64_t seed, int draw) {
    const SingletonsAside aside;
    LevelRunConfig run;
    run.contentDir = contentDir;
    run.sceneText = sceneText;
    run.buildIndex = buildIndex;
    run.seed = seed;
    run.limitSeconds = 90;
    // Good, played to its verdict for the time it takes. Nothing before the finish line depends
    // on the boss's count, nor does the time to the verdict: the squad good brings to the finish
    // is what it brings against any count, and the count is set under it below.
    run.mode = AutopilotMode::Good;
    const LevelRunResult good = PlayLevel(run);
    if (good.error) return TurnedDown(*good.error);
    if (!good.decided)
        return TurnedDown("good comes to no verdict in " +
                          std::to_string(static_cast<int>(run.limitSeconds)) + " s");
    if (good.finishMembers < 0) return TurnedDown("good loses it before the finish");
    if (good.seconds() < kShortest || good.seconds() > kLongest)
        return TurnedDown("good plays it in " + std::to_string(good.seconds()) + " s, outside 25 to 45 s");
    // Bad and casual stop at the finish line, where the counts decide the fight (or lose before).
    run.untilFinish = true;
    run.mode = AutopilotMode::Bad;
    const LevelRunResult bad = PlayLevel(run);
    if (bad.error) return TurnedDown(*bad.error);
    const CasualBand band = CasualBandFor(number);
    run.mode = AutopilotMode::Casual;
    std::vector<int> casual;
    for (int k = 0; k < band.runs; ++k) {
        run.seed = CasualSeed(seed, number, k);
        const LevelRunResult r = PlayLevel(run);
        if (r.error) return TurnedDown(*r.error);
        casual.push_back(r.decided ? r.finishMembers : -1);
        if (draw == 0 && static_cast<int>(casual.size()) == band.screen &&
            std::all_of(casual.begin(), casual.end(), [&](int c) { return c >= good.finishMembers; }))
            return TurnedDown("casual's first " + std::to_string(band.screen) + " runs all bring " +
                              std::to_string(good.finishMembers) +
                              " or more, what good brings: above the band");
    }
    // A later draw is not turned down for lying above the band: the proof's cost is bounded, and
    // such a draw is served with the boss at the most good beats (the log says so).
    const BossChoice boss = ChooseBossCount(casual, good.finishMembers, bad.finishMembers, band, draw == 0);
    if (!boss.accepted) return TurnedDown(boss.why);
    nlohmann::ordered_json scene = nlohmann::ordered_json::parse(sceneText, nullptr, false);
    if (scene.is_discarded() || !SetBossCount(scene, boss.bossCount))
        return TurnedDown("the scene has no boss");
    GeneratedLevels::Proof proof;
    proof.accepted = true;
    proof.scene = SceneText(scene);
    proof.note = "boss " + std::to_string(boss.bossCount) + ", good brings " +
                 std::to_string(good.finishMembers) + ", casual wins " + std::to_string(boss.casualWins) +
                 " of " + std::to_string(band.runs) + (boss.above ? ", above the band" : "");
    return proof;
}

}  // namespace mobrix
