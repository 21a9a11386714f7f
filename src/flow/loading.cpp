/*
 * Takes the player from the start screen to the saved level, by the start button or, when the
 * saved flag is set, by a timer. Both ways end in NextLevel, a delayed load that matters only if
 * this screen is still up.
 */
#include "flow/loading.h"

#include "platform/Analytics.h"
#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/Authentication.h"
#include "words/BuildIndices.h"
#include "words/Operations.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

void Show(const Ref<GameObject>& object, bool visible) {
    if (object) object->SetActive(visible);
}

void LoadSavedLevel(World& world) {
    world.LoadScene(SavedKeys::ReadLevelNo(world));
}

}  // namespace

void loading::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(gameObject());  // a start screen is already up: this copy goes, object and all
        return;
    }
    instance = this;
}

void loading::Start() {
    first = SavedKeys::ReadFlag(world(), SavedKeys::First);
    if (first == 0) {
        Show(startButton, true);
        Show(loadingObj, false);
        return;
    }
    Show(startButton, false);
    Show(loadingObj, true);
    // NextLevel waits another 14 s itself, so the level loads about 18 s after this call.
    Invoke(Operations::NextLevel, 4);
}

void loading::OnClickStart() {
    Analytics(world()).SetCustomDimension01("Splash");
    Show(startButton, false);
    Show(loadingObj, false);
    // The scene changes only at the end of the frame, so the calls after this one still run on a
    // live screen.
    LoadSavedLevel(world());
    if (Authentication::instance) Authentication::instance->SplashPage();
    StartCoroutine(button_press());
}

Routine loading::button_press() {
    // What the player sees while the level loads at the end of this frame.
    Show(startButton, false);
    Show(loadingObj, true);
    co_await WaitForSeconds(0.4f);
    // After a tap, the repeated load is due at 0.4 + 14 = 14.4 s.
    StartCoroutine(NextLevel());
}

Routine loading::NextLevel() {
    co_await WaitForSeconds(14);
    Show(loadingObj, false);
    LoadSavedLevel(world());
}

void loading::Describe(TypeBuilder<loading>& t) {
    t.Field("startButton", &loading::startButton)
        .Field("loadingObj", &loading::loadingObj)
        .Field("first", &loading::first);
    // Start hands Operations::NextLevel to Invoke, so the coroutine has to be registered under
    // that same constant.
    t.Operation("OnClickStart", &loading::OnClickStart)
        .Operation("button_press", &loading::button_press)
        .Operation(Operations::NextLevel, &loading::NextLevel);
}

}  // namespace mobrix
