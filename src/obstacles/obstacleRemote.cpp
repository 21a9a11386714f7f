/*
 * Works as a switch through the shared trap code and the row "obstacleRemote".
 */
#include "obstacles/obstacleRemote.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void obstacleRemote::Start() {
    StartTrapMotion(*this, TrapRowOf("obstacleRemote"));
}

void obstacleRemote::OnTriggerEnter(Collider& other) {
    // One piece is driven, so the second slot is null.
    OnTrapContact(*this, other, TrapRowOf("obstacleRemote"), {.pieces = {obstcale_down.get(), nullptr}});
}

void obstacleRemote::Describe(TypeBuilder<obstacleRemote>& t) {
    t.Field("obstcale_down", &obstacleRemote::obstcale_down);
}

}  // namespace mobrix
