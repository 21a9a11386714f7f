/*
 * Lets the player pick a cube, keeping the choice and each cube's lock in the saved preferences.
 * Start restores the locks and the marker from there. A tap goes through onclickCube, which
 * respects locks, while the random button finds a locked cube and hands it to RewardOnClickCube,
 * which opens it. The navigation methods turn a saved level number into a scene name.
 */
#include "characters/selection.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

bool Unlocked(const PrefsStore& prefs, int cube) {
    return prefs.GetInt(SavedKeys::CubeLock(cube)) == 1;
}

// Gives null for an index outside the list. The slot found may itself hold an empty reference, so
// callers test the pointer and then the reference. The pointer is good only while the list is not
// resized.
template <typename T>
const Ref<T>* At(const std::vector<Ref<T>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(index)];
}

void Hide(const Ref<GameObject>* object) {
    if (object && *object) (*object)->SetActive(false);
}

// Screen elements move in canvas pixels, scene objects in the world.
void PlaceOn(GameObject& marker, const GameObject& button) {
    auto* rect = marker.GetComponent<RectTransform>();
    const auto* target = button.GetComponent<RectTransform>();
    // Both sides need a RectTransform for the canvas route; if either lacks one, plain positions
    // are used.
    if (rect && target) {
        rect->SetScreenPoint(target->ScreenPoint());
    } else {
        marker.SetPosition(button.position());
    }
}

void Loads(selection& screen, const std::string& name) {
    if (!screen.world().LoadScene(name))
        screen.Log("selection: no scene named '" + name + "' in the scene list; staying here");
}

}  // namespace

void selection::Start() {
    Instance = this;
    PrefsStore& prefs = world().prefs();
    if (coinBalance) coinBalance->SetText(std::to_string(SavedKeys::ReadCoins(world())));
    for (int n = 0; n < static_cast<int>(cubeLocks.size()); ++n) {
        // Locks are only ever hidden here, so content has to start with them visible.
        if (Unlocked(prefs, n)) Hide(At(cubeLocks, n));
    }
    // A saved cube with no button gives null, and the marker stays where content put it.
    const Ref<GameObject>* chosen = At(cubeButtons, prefs.GetInt(SavedKeys::SelectedCube));
    if (selectedRightMark && chosen && *chosen) PlaceOn(*selectedRightMark, **chosen);
}

void selection::onclickCube(int CubeNum) {
    PrefsStore& prefs = world().prefs();
    if (CubeNum != 0) {
        if (!Unlocked(prefs, CubeNum)) return;  // locked: silently nothing
        prefs.SetInt(SavedKeys::SelectedCube, CubeNum);
    } else {
        // Cube 0 skips the lock test, so it can be chosen in a new save.
        prefs.SetInt(SavedKeys::SelectedCube, 0);
        if (coinsScore)
            coinsScore->SetText(std::to_string(SavedKeys::ReadNumber(world(), SavedKeys::CurrentScore, 0)));
    }
    Hide(At(cubeLocks, CubeNum));
    // For another cube the flag already reads 1 at this point; for cube 0 this is where it gets
    // written.
    prefs.SetInt(SavedKeys::CubeLock(CubeNum), 1);
    const Ref<GameObject>* button = At(cubeButtons, CubeNum);
    if (selectedRightMark && button && *button) PlaceOn(*selectedRightMark, **button);
}

void selection::OnclickRandamBtn() {
    countFg = 0;
    PrefsStore& prefs = world().prefs();
    if (SavedKeys::ReadNumber(world(), SavedKeys::Count, 0) == 8) return;
    const int cubes = static_cast<int>(cubeButtons.size());
    bool anyLocked = false;
    // Starts at 1, as cube 0 is not part of the random unlock.
    for (int n = 1; n < cubes; ++n)
        anyLocked = anyLocked || !Unlocked(prefs, n);
    // The redraw loop below ends only on a locked cube, so without this return it would spin
    // forever once all are open. It also covers a screen with one button or none, where there is
    // nothing to draw from.
    if (!anyLocked) return;
    int n = world().random.Range(1, cubes);
    // Redraws until the cube is locked: if only cube 3 of 5 is locked, draws of 1, 2 and 4 are
    // thrown away.
    while (Unlocked(prefs, n))
        n = world().random.Range(1, cubes);
    if (SavedKeys::ReadNumber(world(), SavedKeys::CurrentScore, 0) >= 0) RewardOnClickCube(n);
}

// Does not look at the lock: calling it unlocks and selects the cube at once, so callers decide
// whether it is earned.
void selection::RewardOnClickCube(int CubeNum) {
    PrefsStore& prefs = world().prefs();
    prefs.SetInt(SavedKeys::SelectedCube, CubeNum);
    // Writes back the value just read, so the unlock takes nothing from the score.
    prefs.SetInt(SavedKeys::CurrentScore, prefs.GetInt(SavedKeys::CurrentScore));
    Hide(At(cubeLocks, CubeNum));
    prefs.SetInt(SavedKeys::CubeLock(CubeNum), 1);
    const Ref<GameObject>* button = At(cubeButtons, CubeNum);
    if (selectedRightMark && button && *button) PlaceOn(*selectedRightMark, **button);
}

void selection::gooBack() {
    // A saved level of 4 loads the scene named "5"; with none saved, 0 + 1 loads "1".
    Loads(*this, std::to_string(SavedKeys::ReadNumber(world(), SavedKeys::CurrentLevel, 0) + 1));
}

void selection::notk() {
    // Same name scheme without the step; the default of 1 makes an unset level load "1" as well.
    Loads(*this, std::to_string(SavedKeys::ReadNumber(world(), SavedKeys::CurrentLevel, 1)));
}

void selection::home() {
    Loads(*this, "Level");
}

void selection::Describe(TypeBuilder<selection>& t) {
    t.Field("coinsScore", &selection::coinsScore)
        .Field("coinBalance", &selection::coinBalance)
        .Field("cubeButtons", &selection::cubeButtons)
        .Field("materials_3d", &selection::materials_3d)
        .Field("cubeLocks", &selection::cubeLocks)
        .Field("selectedRightMark", &selection::selectedRightMark)
        .Field("countFg", &selection::countFg);
    t.Operation("onclickCube", &selection::onclickCube)
        .Operation("OnclickRandamBtn", &selection::OnclickRandamBtn)
        .Operation("RewardOnClickCube", &selection::RewardOnClickCube)
        .Operation("gooBack", &selection::gooBack)
        .Operation("notk", &selection::notk)
        .Operation("home", &selection::home);
}

}  // namespace mobrix
