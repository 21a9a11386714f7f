#include "obstacles/coneObstacle.h"

#include "obstacles/TrapKill.h"

namespace mobrix {

void coneObstacle::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
