/*
 * Slides and kills through the shared trap code, with motion and contact from row "wall_obstacle".
 */
#include "obstacles/wall_obstacle.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void wall_obstacle::Start() {
    StartTrapMotion(*this, TrapRowOf("wall_obstacle"));
}

void wall_obstacle::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("wall_obstacle"));
}

}  // namespace mobrix
