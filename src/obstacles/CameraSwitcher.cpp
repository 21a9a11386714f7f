#include "obstacles/CameraSwitcher.h"

#include "game/Tags.h"
#include "gameplay/PlayerManager.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void CameraSwitcher::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(Tags::Player) || !vCam1 || !vCam2) return;
    vCam1->priority = 0;
    vCam2->priority = 1;
    vCam2->lookAt = other.transform();
    const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    const int c = squad ? squad->clildCount : 0;
    // The bands leave out 20 and 30 themselves: there the lens stays as it was.
    if (c > 30) {
        Log(kLargeSquadLine);
        vCam2->fieldOfView = 50;
    } else if (c >= 21 && c <= 29) {
        Log(kMiddleSquadLine);
        vCam2->fieldOfView = 25;
    } else if (c < 20) {
        vCam2->fieldOfView = 17;
    }
}

void CameraSwitcher::Describe(TypeBuilder<CameraSwitcher>& t) {
    t.Field("vCam1", &CameraSwitcher::vCam1).Field("vCam2", &CameraSwitcher::vCam2);
}

}  // namespace mobrix
