// stickManManager: the component on every squad member. It dresses the member in the colour saved
// under "index" on its first frame, and it is the member's side of every contact: an enemy member
// takes the member with it, a speed-up pad speeds the track up for 2 s, a subtract gate removes
// members from the squad, a jump pad makes the member hop.
//
//     {"type": "stickManManager", "matrealChar": [{"template": "mat_char_0"}, {"template": "mat_char_1"}],
//      "blood": {"template": "blood"}}
//     stickManManager::instance->matrealChar[colour];   // the colour table, read by joiner groups
//
// The gate lock, the subtract-gate latch and the track speed are the squad's. The routines that
// put them back (speedDown and ResetValueGates here, the gates' own GateManager::gateOff for the
// lock) run on the squad controller, not on the member: the member that starts them is often
// among those a subtract gate removes.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Look.h"

namespace mobrix {

class GateManager;
class PlayerManager;

class stickManManager : public Component {
public:
    // The member created last.
    static inline Ref<stickManManager> instance;

    std::vector<Ref<Material>> matrealChar;  // the colours, by saved colour index
    Ref<GameObject> blood;                   // the burst left where a member dies in a clash

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    // Timed routines on the squad controller, 2 s after a pad and 1.5 s after a gate.
    static Routine speedDown();
    static Routine ResetValueGates();

    static void Describe(TypeBuilder<stickManManager>& t);

private:
    void DieWithEnemy(GameObject& enemyMember);
    void SpeedUp(PlayerManager& squad);
    void SubtractStep(PlayerManager& squad, GateManager& gate);
    void Hop(PlayerManager* squad);
};

}  // namespace mobrix
