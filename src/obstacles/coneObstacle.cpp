/*
 * Leaves motion and contact alike to the shared trap code, under the row named "coneObstacle".
 */
#include "obstacles/coneObstacle.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void coneObstacle::Start() {
    StartTrapMotion(*this, TrapRowOf("coneObstacle"));
}

void coneObstacle::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("coneObstacle"));
}

}  // namespace mobrix
