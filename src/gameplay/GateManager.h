// GateManager: a number gate on the track. The first squad member to enter it fires it for the
// whole squad: an add gate adds its number of members, a multiply gate multiplies the count by it;
// a subtract gate is fired from the member's side (stickManManager). After any gate fires, no gate
// reacts for 1.5 s (the squad's `firstStickmanGate`), so a squad that crosses a gate over several
// frames fires it once.
//
// A crossing changes the squad once, however long it takes: a big squad on a slow track is still
// inside a gate when the lock comes off. The gate that fires marks its row (itself and the gates
// beside it, the children of its parent) as being crossed, and no gate of the row fires again
// until the whole squad is through the row. The gate that fires shows it: its number pops and its
// see-through panel flashes for a quarter of a second.
//
//     {"name": "GateLeft", "tag": "gate", "components": [
//        {"type": "BoxCollider", "isTrigger": true, "size": [2.9, 2, 0.3]},
//        {"type": "GateManager", "mSign": 3, "minPlayers": 1, "maxPlayers": 10, "GateNo": {"ref": "Label"}}]}
//
// mSign: 3 add ("+" n, the draw made even), 1 multiply ("×" n), 2 subtract ("-" n; its bounds are
// negative, the number is the negated draw). The number is drawn once per scene load from the
// world's random source, in [minPlayers, maxPlayers). A gate never takes the squad past
// PlayerManager::kMaxMembers members.
#pragma once

#include "platform/Component.h"
#include "platform/Look.h"
#include "platform/UI.h"

namespace mobrix {

class GateManager : public Component {
public:
    // A gate's bounds and number are within this either way (content/README.md, "Limits").
    static constexpr int kMaxNumber = 1000;
    // After any gate fires, no gate reacts for this long (seconds of game time): the gate lock.
    static constexpr float kLockSeconds = 1.5f;

    Ref<TextMesh> GateNo;  // the number label
    // The see-through panel, and the patterned material it wears for each kind of gate (upright
    // bars to add, crossed diagonals to multiply, level bands to subtract): the kind reads without
    // its colour. The gate's own colour still tints it.
    Ref<MeshRenderer> panel;
    Ref<Material> addPattern, multiplyPattern, subtractPattern;
    int randomNumber = 0;
    int mSign = 0;
    int minPlayers = 0;     // included
    int maxPlayers = 0;     // excluded
    bool crossing = false;  // fired, and the squad is not through its row yet

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

    // True while the squad is crossing this gate's row: no gate of it may fire.
    bool RowCrossing() const;
    // A gate of this row fired now (the member's side calls it for a subtract gate): the crossing
    // begins and the gate pops.
    void BeginCrossing();

    // On the squad controller: kLockSeconds later the gate lock is off again. A subtract gate's step
    // (stickManManager) starts the same routine.
    static Routine gateOff();

    static void Describe(TypeBuilder<GateManager>& t);

private:
    void Pop();
};

}  // namespace mobrix
