// MiscLoadingPop: holds a full-screen loading canvas. It hides the canvas when its scene starts;
// when the canvas shows again is up to the scene (on the start screen, the start button's loading
// indicator is the same canvas).
//
//     {"type": "MiscLoadingPop", "loadingCanvas": {"ref": "LoadingCanvas"}}
//     MiscLoadingPop::instance->loadingCanvas->SetActive(true);
//
// The first live overlay is `instance`; a second one removes only its own component.
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class MiscLoadingPop : public Component {
public:
    static inline Ref<MiscLoadingPop> instance;

    Ref<GameObject> loadingCanvas;

    void Awake() override;
    void Start() override;

    static void Describe(TypeBuilder<MiscLoadingPop>& t);
};

}  // namespace mobrix
