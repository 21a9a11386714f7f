#include "obstacles/doorclose.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void doorclose::Start() {
    if (ditch) ditch->SetActive(true);
}

void doorclose::OnTriggerEnter(Collider& other) {
    if (door) return;
    // The press, the sound and the pieces' triggers are the row's; the latch and the ditch are ours.
    door =
        OnTrapContact(*this, other, TrapRowOf<TrapId::doorclose>(), {.pieces = {cube1A.get(), cube2A.get()}});
    if (door && ditch) ditch->SetActive(false);
}

void doorclose::Describe(TypeBuilder<doorclose>& t) {
    t.Field("cube1A", &doorclose::cube1A)
        .Field("cube2A", &doorclose::cube2A)
        .Field("ditch", &doorclose::ditch)
        .Field("door", &doorclose::door);
}

}  // namespace mobrix
