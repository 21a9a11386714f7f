/*
 * Swings and kills by the shared trap row "axe"; LeftRight is handed over once, when Start sets
 * the motion going.
 */
#include "obstacles/axe.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void axe::Start() {
    StartTrapMotion(*this, TrapRowOf("axe"), LeftRight);
}

void axe::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("axe"));
}

void axe::Describe(TypeBuilder<axe>& t) {
    t.Field("LeftRight", &axe::LeftRight);
}

}  // namespace mobrix
