/*
 * Swings and kills through the shared trap code, with both callbacks using row "spike_Rotate".
 */
#include "obstacles/spike_Rotate.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void spike_Rotate::Start() {
    StartTrapMotion(*this, TrapRowOf("spike_Rotate"));
}

void spike_Rotate::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("spike_Rotate"));
}

}  // namespace mobrix
