/*
 * Sends the game's progress as named events to the world's analytics service, from a component
 * that keeps one instance of itself. Start claims the static instance first and sets the service
 * up second. The event methods look the service up through world() on each call and keep no state,
 * so none of them checks whether that setup succeeded. Level results carry parameters built by
 * LevelParams; the page and button events go out bare.
 */
#include "services/Authentication.h"

#include <cstdint>
#include <string>

#include "platform/Analytics.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

namespace {

// The service's standard level-name parameter, then ours, in this order.
AnalyticsParams LevelParams(const std::string& levelName, int attempts, int elapsedSec, bool hintUsed) {
    // The braces widen each int to int64_t without narrowing, and the flag travels as a number:
    // attempts 2, 35 seconds and a hint give 2, 35 and 1.
    return {{"level_name", levelName},
            {"number_of_attempts", int64_t{attempts}},
            {"elapsed_time_sec", int64_t{elapsedSec}},
            {"hint_used", int64_t{hintUsed ? 1 : 0}}};
}

}  // namespace

void Authentication::Start() {
    // A later copy returns here before touching the service, so setup is not repeated; the holder
    // itself passes the test.
    if (instance && instance.get() != this) {
        world().Destroy(this);  // the first one, kept across loads, already reports
        return;
    }
    // Claimed before the dependency check, so callers can reach the instance even when the check
    // fails and Start returns early.
    instance = this;
    world().DontDestroyOnLoad(gameObject());
    // The stand-in service answers its dependency check at once, on this thread: its only
    // dependency is the place its records go.
    AnalyticsService& events = Analytics(world());
    const DependencyStatus status = events.CheckDependencies();
    if (status != DependencyStatus::Available) {
        Log(std::string("Could not resolve all analytics dependencies: ") + DependencyStatusName(status));
        return;
    }
    Log("Enabling data collection.");
    events.SetAnalyticsCollectionEnabled(true);
    Log("Set user properties.");
    events.SetUserProperty("sign_up_method", "Google");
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

// Registers just the events without arguments; the two level results are called from C++ with
// their values.
void Authentication::Describe(TypeBuilder<Authentication>& t) {
    t.Operation("SplashPage", &Authentication::SplashPage)
        .Operation("CharacterSelectionPage", &Authentication::CharacterSelectionPage)
        .Operation("SpecialCharSelectionPage", &Authentication::SpecialCharSelectionPage)
        .Operation("FivexCoins", &Authentication::FivexCoins)
        .Operation("SkipLevel", &Authentication::SkipLevel)
        .Operation("RewardCoins", &Authentication::RewardCoins);
}

}  // namespace mobrix
