// spikewingRemote: a remote switch for a pair of spiked wings. A squad member that steps on it
// turns it orange, hides its child 0, plays the door sound and fires "spike_left" and
// "spike_right" on the wings, every time; it kills nobody.
//
//     {"type": "spikewingRemote",
//      "spike_left_anim": {"ref": "WingLeft"}, "spike_right_anim": {"ref": "WingRight"}}
#pragma once

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class spikewingRemote : public Component {
public:
    Ref<Animator> spike_left_anim;   // receives the trigger "spike_left"
    Ref<Animator> spike_right_anim;  // receives the trigger "spike_right"

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<spikewingRemote>& t);
};

}  // namespace mobrix
