#include "obstacles/spikewing.h"

#include "obstacles/TrapKill.h"

namespace mobrix {

void spikewing::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other, KillLine::Blue);
}

}  // namespace mobrix
