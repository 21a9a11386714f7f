/*
 * Kills on touch through the shared trap code; both callbacks go by the row "sliderobs".
 */
#include "obstacles/sliderobs.h"

#include "obstacles/TrapTable.h"

namespace mobrix {

void sliderobs::Start() {
    StartTrapMotion(*this, TrapRowOf("sliderobs"));
}

void sliderobs::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("sliderobs"));
}

}  // namespace mobrix
