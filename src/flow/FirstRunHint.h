// FirstRunHint: on the very first run, a finger that slides sideways over the hold-to-play
// control to show a new player how to steer. It shows only to a person (Device::attended: the
// window and the page, never a scripted run) who has not started a run yet; once a run begins it
// goes, and SavedKeys::HintShown ("mobrix.hintShown" = 1) keeps it from coming back.
//
//     On the level screen's Canvas, after its UIManager, so it sees the run begin in that frame:
//     {"type": "FirstRunHint", "hint": {"ref": "InitialPanel/HoldToPlay/FirstRunHint"},
//      "hand": {"ref": "InitialPanel/HoldToPlay/FirstRunHint/Hand"},
//      "stillFinger": {"ref": "InitialPanel/HoldToPlay/Finger"}, "reach": 150, "period": 1.6}
//
// The hint object starts hidden in content; Start shows it when it is wanted and hides
// stillFinger (the panel's resting finger) meanwhile. The hand slides reach pixels either side
// of where content puts it, there and back once per period seconds of real time.
#pragma once

#include "platform/Component.h"
#include "platform/UI.h"

namespace mobrix {

class FirstRunHint : public Component {
public:
    Ref<GameObject> hint;
    Ref<RectTransform> hand;
    Ref<GameObject> stillFinger;
    float reach = 150;
    float period = 1.6f;
    bool showing = false;

    void Start() override;
    void Update() override;

    static void Describe(TypeBuilder<FirstRunHint>& t);

private:
    void Show(bool shown);
    float homeX_ = 0;
    double phase_ = 0;  // seconds into the slide
};

}  // namespace mobrix
