#include "obstacles/rock_kill.h"

#include "obstacles/TrapKill.h"

namespace mobrix {

void rock_kill::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other);
}

}  // namespace mobrix
