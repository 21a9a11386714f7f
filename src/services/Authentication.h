// Authentication: named events for the event-analytics service. It survives every scene load;
// the world's analytics simulator records what it sends.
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

    void LogLevelSuccess(const std::string& levelName, int numberOfAttemps, int elapsedTimeInSec, bool hintUsed);
    void LogLevelFail(const std::string& levelName, int numberOfAttempts, int elapsedTimeInSec, bool hintUsed);
    void SplashPage();
    void CharacterSelectionPage();
    void SpecialCharSelectionPage();
    void FivexCoins();
    void SkipLevel();
    void RewardCoins();

    static void Describe(TypeBuilder<Authentication>& t);
};

}  // namespace mobrix
