// selection: the cube selection screen, a picker of cubes with a lock each, a random unlock and
// navigation controls. What it saves ("SelectedCube", "CubeLock<n>") no other part of the game
// reads. The shipped screen is build index BuildIndices::CubeSelection (scenes/cubes.json).
//
//     {"type": "selection", "coinsScore": {"ref": "Canvas/Score"},
//      "cubeButtons": [{"ref": "Canvas/Grid/Cube0"}, ...], "cubeLocks": [{"ref": "Canvas/Grid/Cube0/Lock"},
//      ...], "selectedRightMark": {"ref": "Canvas/Grid/Mark"}}
//     {"type": "Button", "target": {"ref": "Canvas"}, "component": "selection", "operation":
//     "onclickCube(3)"}
//
// Cube n is cubeButtons[n] with the lock cubeLocks[n]. coinBalance shows the player's coins. Cube 0
// is always selectable and shows the saved "currentscore" on coinsScore; another cube only once "CubeLock<n>"
// reads 1. The random button unlocks a locked cube from 1 on (never cube 0) unless "count" reads 8. The
// marker moves onto the chosen cube's button. Navigation loads a scene by name, from the scene list only:
// gooBack the decimal "current_level" + 1, notk "current_level" (1 when unset), home "Level"; a
// name the list lacks is logged and nothing loads. A cube index the screen has no button for does
// nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;
class Material;
class Text;

class selection : public Component {
public:
    static inline Ref<selection> Instance;

    Ref<Text> coinsScore;
    // The player's coin balance ("CoinNo"), shown as the screen opens (optional). The cubes
    // themselves neither cost nor pay coins.
    Ref<Text> coinBalance;
    std::vector<Ref<GameObject>> cubeButtons;
    std::vector<Ref<Material>> materials_3d;  // authored with the screen; not read
    std::vector<Ref<GameObject>> cubeLocks;
    Ref<GameObject> selectedRightMark;
    int countFg = 0;

    void Start() override;

    void onclickCube(int CubeNum);
    void OnclickRandamBtn();
    void RewardOnClickCube(int CubeNum);
    void gooBack();
    void notk();
    void home();

    static void Describe(TypeBuilder<selection>& t);
};

}  // namespace mobrix
