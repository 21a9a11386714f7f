/*
 * Turns and kills through the shared trap code, which finds its settings under the row
 * "one_spine_spin_rim".
 */
#include "obstacles/one_spine_spin_rim.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void one_spine_spin_rim::Start() {
    StartTrapMotion(*this, TrapRowOf("one_spine_spin_rim"));
}

void one_spine_spin_rim::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("one_spine_spin_rim"));
}

}  // namespace mobrix
