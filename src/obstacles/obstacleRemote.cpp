#include "obstacles/obstacleRemote.h"

#include "obstacles/TrapKill.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void obstacleRemote::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("blue")) return;
    // No memory: every member that steps on it fires the pieces again.
    PressSwitch(*this);
    if (obstcale_down) obstcale_down->SetTrigger("obstcle_down");
}

void obstacleRemote::Describe(TypeBuilder<obstacleRemote>& t) {
    t.Field("obstcale_down", &obstacleRemote::obstcale_down);
}

}  // namespace mobrix
