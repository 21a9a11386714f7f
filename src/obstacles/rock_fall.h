// rock_fall: the rock recycler, a trigger volume under a falling rock. Whenever the rock (tagged
// "rock") enters it, the rock is put back at `startPos` and falls again, from rest.
//
//     {"type": "rock_fall", "rock": {"ref": "Rock"}, "startPos": {"ref": "StartPos"}}
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Rigidbody.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class rock_fall : public Component {
public:
    Ref<GameObject> rock;     // the falling rock, with a Rigidbody
    Ref<Transform> startPos;  // where the rock is put back
    Ref<Rigidbody> rb2;       // the rock's body, taken on the first frame

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<rock_fall>& t);
};

}  // namespace mobrix
