/*
 * Starts a coroutine that waits on the real-time clock, then deactivates its own object.
 */
#include "obstacles/destroy.h"

#include "platform/GameObject.h"

namespace mobrix {

void destroy::Start() {
    StartCoroutine(HideLater());
}

Routine destroy::HideLater() {
    co_await WaitForSecondsRealtime(1);
    gameObject()->SetActive(false);
}

}  // namespace mobrix
