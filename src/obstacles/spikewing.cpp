/*
 * Kills on touch through the shared trap code, looking up the row "spikewing" each time.
 */
#include "obstacles/spikewing.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void spikewing::Start() {
    StartTrapMotion(*this, TrapRowOf("spikewing"));
}

void spikewing::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("spikewing"));
}

}  // namespace mobrix
