/*
 * Turns and kills through the shared trap code, both callbacks naming the same row,
 * "spinrotateground".
 */
#include "obstacles/spinrotateground.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void spinrotateground::Start() {
    StartTrapMotion(*this, TrapRowOf("spinrotateground"));
}

void spinrotateground::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("spinrotateground"));
}

}  // namespace mobrix
