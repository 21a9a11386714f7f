/*
 * Hands the view from one camera to the other when the squad's object enters the trigger, choosing
 * the lens from the squad size PlayerManager holds at that moment.
 */
#include "obstacles/CameraSwitcher.h"

#include "gameplay/PlayerManager.h"
#include "platform/ComponentRegistry.h"
#include "words/Tags.h"

namespace mobrix {

void CameraSwitcher::OnTriggerEnter(Collider& other) {
    VirtualCamera* before = vCam1.get();
    VirtualCamera* finish = vCam2.get();
    // Both cameras are checked before either priority changes, so a missing one leaves the current
    // view untouched.
    if (!other.CompareTag(Tags::Player) || !before || !finish) return;
    before->priority = 0;
    finish->priority = 1;
    finish->lookAt = other.transform();
    const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    // With no squad the count is 0, which selects 17 below.
    const int c = squad ? squad->clildCount : 0;
    // The bands leave out 20 and 30 themselves: there the lens stays as it was.
    if (c > 30) {
        Log(kLargeSquadLine);
        finish->fieldOfView = 50;
    } else if (c >= 21 && c <= 29) {
        Log(kMiddleSquadLine);
        finish->fieldOfView = 25;
    } else if (c < 20) {
        finish->fieldOfView = 17;
    }
}

void CameraSwitcher::Describe(TypeBuilder<CameraSwitcher>& t) {
    t.Field("vCam1", &CameraSwitcher::vCam1).Field("vCam2", &CameraSwitcher::vCam2);
}

}  // namespace mobrix
