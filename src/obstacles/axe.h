// axe: a pendulum axe. It swings a quarter turn about Z and back, 1 s a leg, for as long as the
// level lasts: to +90 deg, or to -90 deg with LeftRight. A squad member that touches it dies.
//
//     {"type": "axe", "LeftRight": true}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class axe : public Component {
public:
    bool LeftRight = false;  // false swings to +90 deg about Z, true to -90 deg

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<axe>& t);
};

}  // namespace mobrix
