/*
 * Rolls and kills through the shared trap code, with both callbacks reading the row "groundspin".
 */
#include "obstacles/groundspin.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void groundspin::Start() {
    StartTrapMotion(*this, TrapRowOf("groundspin"));
}

void groundspin::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("groundspin"));
}

}  // namespace mobrix
