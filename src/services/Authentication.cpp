#include "services/Authentication.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/Analytics.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

Params LevelParams(const std::string& levelName, int attempts, int elapsedSec, bool hintUsed) {
    return {{"level_name", levelName},
            {"number_of_attempts", std::to_string(attempts)},
            {"elapsed_time_sec", std::to_string(elapsedSec)},
            {"hint_used", hintUsed ? "1" : "0"}};
}

}  // namespace

void Authentication::Start() {
    if (instance && instance.get() != this) {
        world().Destroy(this);  // the first one, kept across loads, already reports
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(gameObject());
    // The stand-in service has no dependencies to fetch: the check comes back "available" at once.
    Log("Enabling data collection.");
    Log("Set user properties.");
}

void Authentication::LogLevelSuccess(const std::string& levelName, int numberOfAttemps, int elapsedTimeInSec,
                                     bool hintUsed) {
    Analytics(world()).Event("Mobrix_success",
                             LevelParams(levelName, numberOfAttemps, elapsedTimeInSec, hintUsed));
}

void Authentication::LogLevelFail(const std::string& levelName, int numberOfAttempts, int elapsedTimeInSec,
                                  bool hintUsed) {
    Analytics(world()).Event("Mobrix_fail",
                             LevelParams(levelName, numberOfAttempts, elapsedTimeInSec, hintUsed));
}

void Authentication::SplashPage() {
    Analytics(world()).Event("Mobrix_splash");
}
void Authentication::CharacterSelectionPage() {
    Analytics(world()).Event("Mobrix_Char");
}
void Authentication::SpecialCharSelectionPage() {
    Analytics(world()).Event("Mobrix_SpecialChar");
}
void Authentication::FivexCoins() {
    Analytics(world()).Event("Mobrix_5x");
}
void Authentication::SkipLevel() {
    Analytics(world()).Event("Mobrix_Skip");
}
void Authentication::RewardCoins() {
    Analytics(world()).Event("Mobrix_RewardCoins");
}

void Authentication::Describe(TypeBuilder<Authentication>& t) {
    t.Operation("SplashPage", &Authentication::SplashPage)
        .Operation("CharacterSelectionPage", &Authentication::CharacterSelectionPage)
        .Operation("SpecialCharSelectionPage", &Authentication::SpecialCharSelectionPage)
        .Operation("FivexCoins", &Authentication::FivexCoins)
        .Operation("SkipLevel", &Authentication::SkipLevel)
        .Operation("RewardCoins", &Authentication::RewardCoins);
}

}  // namespace mobrix
