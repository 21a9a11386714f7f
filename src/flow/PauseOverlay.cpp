/*
 * Decides from the live UIManager whether a run is under way, its start flag set and none of four
 * end objects showing, and shows or hides the pause panel through static calls that reach the
 * overlay by `instance`, set in Awake.
 */
#include "flow/PauseOverlay.h"

#include "flow/UIManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace mobrix {

namespace {

bool Shown(const Ref<GameObject>& object) {
    // Goes by activeInHierarchy, so an object switched on under a hidden parent counts as not
    // shown, as does an empty reference.
    return object && object->activeInHierarchy();
}

}  // namespace

void PauseOverlay::Awake() {
    instance = this;
}

void PauseOverlay::Start() {
    if (panel) panel->SetActive(false);
}

bool PauseOverlay::RunUnderWay() {
    const UIManager* screen = UIManager::instance.get();
    return screen && screen->start && !Shown(screen->winPanel) && !Shown(screen->RestartButton) &&
           !Shown(screen->giftpanel) && !Shown(screen->RateUsPanel);
}

bool PauseOverlay::ShowIfRunUnderWay() {
    PauseOverlay* overlay = instance.get();
    if (!overlay || !overlay->panel || !RunUnderWay()) return false;
    overlay->panel->SetActive(true);
    return true;
}

void PauseOverlay::Hide() {
    if (PauseOverlay* overlay = instance.get(); overlay && overlay->panel) overlay->panel->SetActive(false);
}

void PauseOverlay::Describe(TypeBuilder<PauseOverlay>& t) {
    t.Field("panel", &PauseOverlay::panel);
}

}  // namespace mobrix
