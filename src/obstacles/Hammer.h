// Hammer: a hammer that sweeps a quarter turn about Y and back, 1 s a leg: to +90 deg, or to
// -90 deg with LeftRight. A squad member that touches it dies (the hammer leaves no effect).
//
//     {"type": "Hammer", "LeftRight": false}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Hammer : public Component {
public:
    bool LeftRight = false;  // false swings to +90 deg about Y, true to -90 deg
    Ref<GameObject> blood;   // not read: the hammer spawns no effect

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<Hammer>& t);
};

}  // namespace mobrix
