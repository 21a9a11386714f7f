// blade: a saw blade that bobs down to world y -2 and back; each blade draws its own leg time
// once, between 1 and 1.3 s. A squad member that touches it dies and a copy of `blood` bursts
// where the member stood.
//
//     {"type": "blade", "blood": {"template": "blood"}}   // on a trap object with a trigger collider
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class blade : public Component {
public:
    Ref<GameObject> blood;  // the effect copied where each member dies
    int totalChilds = 0;    // not read

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<blade>& t);
};

}  // namespace mobrix
