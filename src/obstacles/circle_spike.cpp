/*
 * Turns and kills through the shared trap code, which both callbacks steer with the row
 * "circle_spike".
 */
#include "obstacles/circle_spike.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void circle_spike::Start() {
    StartTrapMotion(*this, TrapRowOf("circle_spike"));
}

void circle_spike::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("circle_spike"));
}

}  // namespace mobrix
