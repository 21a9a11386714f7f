/*
 * Sinks, rises and kills through the shared trap code, driven by the row "downObstacle".
 */
#include "obstacles/downObstacle.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void downObstacle::Start() {
    StartTrapMotion(*this, TrapRowOf("downObstacle"));
}

void downObstacle::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("downObstacle"));
}

}  // namespace mobrix
