#include "obstacles/sliderobs.h"

#include "obstacles/TrapKill.h"

namespace mobrix {

void sliderobs::OnTriggerEnter(Collider& other) {
    TrapKill(*this, other, KillLine::Blue);
}

}  // namespace mobrix
