// Reward5X: the multiplier wheel on the win panel. Its pointer swings over bands of 2, 3 and 5;
// a watched video claims the multiplier under it.
//
//     if (Reward5X::instance && Reward5X::instance->multi) reward *= Reward5X::instance->PointerStopedAt;
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Reward5X : public Component {
public:
    static inline Ref<Reward5X> instance;

    bool multi = false;       // the wheel has been claimed
    int PointerStopedAt = 0;  // the multiplier under the pointer

    void Awake() override;

    static void Describe(TypeBuilder<Reward5X>& t);
};

}  // namespace mobrix
