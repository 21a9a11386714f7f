/*
 * Gets both its motion and its deadly contact from the shared trap row "arrow".
 */
#include "obstacles/arrow.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void arrow::Start() {
    StartTrapMotion(*this, TrapRowOf("arrow"));
}

void arrow::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("arrow"));
}

}  // namespace mobrix
