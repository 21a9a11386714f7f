// obstacleRemote: a remote switch. A squad member that steps on it turns it orange, hides its
// child 0 and fires "obstcle_down" on the piece it drives, every time; it kills nobody and is silent.
//
//     // on the switch; Wall: an Animator "prop" with a clip "obstcle_down"
//     {"type": "obstacleRemote", "obstcale_down": {"ref": "Wall"}}
#pragma once

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class obstacleRemote : public Component {
public:
    Ref<Animator> obstcale_down;  // receives the trigger "obstcle_down"

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<obstacleRemote>& t);
};

}  // namespace mobrix
