/*
 * Feeds the shared trap motion and contact functions from one table row.
 */
#include "obstacles/Hammer.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void Hammer::Start() {
    // LeftRight is read once here; changing it later leaves the running sweep as it is.
    StartTrapMotion(*this, TrapRowOf("Hammer"), LeftRight);
}

void Hammer::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("Hammer"));
}

void Hammer::Describe(TypeBuilder<Hammer>& t) {
    t.Field("LeftRight", &Hammer::LeftRight).Field("blood", &Hammer::blood);
}

}  // namespace mobrix
