// Traps: the classes of the trap family, each made from its line of MOBRIX_TRAP_TABLE
// (TrapTable.h). A TRAP line's class is TrapFromRow of its id: it starts its row's motion on its
// first frame and runs its row's contact; it has no fields. An OWN line's class is written out
// below with its fields (what content sets), and hands its row and those parts to the same two
// steps. The table's rows say what each trap does.
//
//     {"name": "Axe", "components": [{"type": "BoxCollider", "isTrigger": true},
//                                    {"type": "axe", "LeftRight": true}]}
//     // a trap on a carrier: arrow and spinrotateground move the object directly above them
//     {"name": "ArrowCarrier", "children": [{"name": "Arrow", "position": [1, 0.5, 0],
//      "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "arrow"}]}]}
//
// The closing door doorclose (doorclose.h) is an OWN line with a file of its own: it keeps state.
#pragma once

#include "obstacles/TrapTable.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Rigidbody.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

// A trap class that is its row alone.
template <TrapId id>
class TrapFromRow : public Component {
public:
    void Start() override { StartTrapMotion(*this, TrapRowOf<id>()); }
    void OnTriggerEnter(Collider& other) override { OnTrapContact(*this, other, TrapRowOf<id>()); }
};

#define MOBRIX_TRAP_CLASS(cls, ...) using cls = TrapFromRow<TrapId::cls>;
#define MOBRIX_OWN_CLASS(cls, ...)
MOBRIX_TRAP_TABLE(MOBRIX_TRAP_CLASS, MOBRIX_OWN_CLASS)
#undef MOBRIX_TRAP_CLASS
#undef MOBRIX_OWN_CLASS

// A pendulum axe: to +90 deg about Z and back, or to -90 deg with LeftRight.
class axe : public Component {
public:
    bool LeftRight = false;  // false swings to +90 deg about Z, true to -90 deg

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<axe>& t);
};

// A saw blade bobbing down to world y -2 and back, its leg time drawn once in 1 to 1.3 s; a copy
// of `blood` bursts where each member it kills stood.
class blade : public Component {
public:
    Ref<GameObject> blood;  // the effect copied where each member dies
    int totalChilds = 0;    // not read

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<blade>& t);
};

// A hammer sweeping to +90 deg about Y and back, or to -90 deg with LeftRight; it leaves no effect.
class Hammer : public Component {
public:
    bool LeftRight = false;  // false swings to +90 deg about Y, true to -90 deg
    Ref<GameObject> blood;   // not read: the hammer spawns no effect

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<Hammer>& t);
};

// A remote switch dropping a piece: "obstcle_down" on `obstcale_down`, silently, every press.
//
//     {"type": "obstacleRemote", "obstcale_down": {"ref": "Wall"}}
class obstacleRemote : public Component {
public:
    Ref<Animator> obstcale_down;  // receives the trigger "obstcle_down"

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<obstacleRemote>& t);
};

// A remote switch for a pair of spiked wings: the door sound, then "spike_left" and "spike_right".
//
//     {"type": "spikewingRemote",
//      "spike_left_anim": {"ref": "WingLeft"}, "spike_right_anim": {"ref": "WingRight"}}
class spikewingRemote : public Component {
public:
    Ref<Animator> spike_left_anim;   // receives the trigger "spike_left"
    Ref<Animator> spike_right_anim;  // receives the trigger "spike_right"

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<spikewingRemote>& t);
};

// A remote switch for a spiked gate: the door sound, then "spike_gate_left" and "spike_gate_right".
//
//     {"type": "spike_gate",
//      "spike_gate_left_anim": {"ref": "GateLeft"}, "spike_gate_right_anim": {"ref": "GateRight"}}
class spike_gate : public Component {
public:
    Ref<Animator> spike_gate_left_anim;   // receives the trigger "spike_gate_left"
    Ref<Animator> spike_gate_right_anim;  // receives the trigger "spike_gate_right"

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<spike_gate>& t);
};

// The rock recycler, a trigger volume under a falling rock: whenever the rock (tagged "rock")
// enters it, the rock is put back at `startPos` and falls again, from rest.
//
//     {"type": "rock_fall", "rock": {"ref": "Rock"}, "startPos": {"ref": "StartPos"}}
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
