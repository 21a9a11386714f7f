/*
 * Rolls, slides and kills through the shared trap code, all by the one row "rocktransform".
 */
#include "obstacles/rocktransform.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void rocktransform::Start() {
    StartTrapMotion(*this, TrapRowOf("rocktransform"));
}

void rocktransform::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("rocktransform"));
}

}  // namespace mobrix
