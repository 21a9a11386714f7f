// loading: the start screen, the first scene the game opens. Its start button resumes play at the
// level saved under "LevelNo" (level 1, build index 3, on a fresh game) and shows the loading
// indicator while that level loads; the screen ends with the scene change.
//
//     {"type": "loading", "startButton": {"ref": "Canvas/StartButton"},
//      "loadingObj": {"ref": "LoadingCanvas"}}
//     {"type": "Button", "target": {"ref": "Canvas"}, "component": "loading", "operation": "OnClickStart"}
//
// A non-zero saved "First" makes the screen go on by itself: no button, the indicator at once, and
// the saved level 4 + 14 seconds later. Nothing in the game writes "First", so a player always
// starts with the button. The 14-second load is a fallback that runs only if the screen is still
// there by then.
//
// The first live start screen is `instance`; a second one removes its whole object.
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class loading : public Component {
public:
    static inline Ref<loading> instance;

    Ref<GameObject> startButton;
    Ref<GameObject> loadingObj;
    int first = 0;  // the saved "First", read on the first frame

    void Awake() override;
    void Start() override;

    void OnClickStart();
    Routine button_press();
    Routine NextLevel();

    static void Describe(TypeBuilder<loading>& t);
};

}  // namespace mobrix
