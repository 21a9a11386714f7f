/*
 * Kills on touch through the shared trap code, with motion and contact under row "rock_kill".
 */
#include "obstacles/rock_kill.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void rock_kill::Start() {
    StartTrapMotion(*this, TrapRowOf("rock_kill"));
}

void rock_kill::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("rock_kill"));
}

}  // namespace mobrix
