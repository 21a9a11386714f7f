/*
 * Spins in place and kills through the shared trap code, as the row "groundspinsta" sets out.
 */
#include "obstacles/groundspinsta.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void groundspinsta::Start() {
    StartTrapMotion(*this, TrapRowOf("groundspinsta"));
}

void groundspinsta::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("groundspinsta"));
}

}  // namespace mobrix
