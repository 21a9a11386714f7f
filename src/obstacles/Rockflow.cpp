/*
 * Joins the shared trap motion and contact code through the "Rockflow" table row.
 */
#include "obstacles/Rockflow.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void Rockflow::Start() {
    StartTrapMotion(*this, TrapRowOf("Rockflow"));
}

void Rockflow::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("Rockflow"));
}

}  // namespace mobrix
