// Reward5X: the multiplier wheel on the win panel. Its pointer swings over bands of 2, 3 and 5;
// a watched video claims the multiplier under it.
//
//     if (Reward5X::instance && Reward5X::instance->multi) reward *= Reward5X::instance->PointerStopedAt;
//     Reward5X::instance->ClaimAfterAd();   // the ad controller, after the claim's video
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Reward5X : public Component {
public:
    static inline Ref<Reward5X> instance;
    // The largest multiplier content may set (content/README.md, "Limits").
    static constexpr int kMaxMultiplier = 100;

    bool multi = false;       // the wheel has been claimed
    int PointerStopedAt = 0;  // the multiplier under the pointer

    void Awake() override;
    // The claim's video was watched: the wheel's multiplier is earned, and the level screen counts
    // the multiplied reward in on its next frame.
    void ClaimAfterAd();

    static void Describe(TypeBuilder<Reward5X>& t);
};

}  // namespace mobrix
