// Authentication: named events for the event-analytics service. It survives every scene load;
// the world's analytics stand-in (platform/Analytics.h) records what it sends.
//
// On its first frame it asks the service to check its dependencies; when they are available it
// enables collection and sets the sign-up method ("Google"), each after its log line ("Enabling
// data collection.", "Set user properties."); otherwise it logs the one error line
// "Could not resolve all analytics dependencies: <status>" and the events it sends later are
// still handed to the service, which keeps them.
//
//     Authentication::instance->LogLevelFail("Mobrix Fail1", 1, 1, true);
#pragma once

#include <string>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Authentication : public Component {
public:
    static inline Ref<Authentication> instance;

    void Start() override;

    void LogLevelSuccess(const std::string& levelName, int numberOfAttemps, int elapsedTimeInSec,
                         bool hintUsed);
    void LogLevelFail(const std::string& levelName, int numberOfAttempts, int elapsedTimeInSec,
                      bool hintUsed);
    void SplashPage();
    void CharacterSelectionPage();
    void SpecialCharSelectionPage();
    void FivexCoins();
    void SkipLevel();
    void RewardCoins();

    static void Describe(TypeBuilder<Authentication>& t);
};

}  // namespace mobrix
