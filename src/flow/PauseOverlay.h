// PauseOverlay: the level screen's "tap to continue" panel. When the app comes back from the
// background during a run, the session keeps the game still behind this panel until the player
// taps; outside a run the game goes on at once and the panel stays hidden. The panel is only
// shown and hidden: the session takes the tap itself, since the game does not step meanwhile.
//
//     {"type": "PauseOverlay", "panel": {"ref": "PausePanel"}}    // on the level screen's Canvas
//
//     if (PauseOverlay::ShowIfRunUnderWay()) waitForTap();        // GameSession, coming back
//     PauseOverlay::Hide();                                       // the tap came
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class PauseOverlay : public Component {
public:
    static inline Ref<PauseOverlay> instance;

    Ref<GameObject> panel;

    void Awake() override;
    void Start() override;

    // The level's run has begun and no panel of its end shows (won, lost, the gift box, the
    // rate dialog).
    static bool RunUnderWay();
    // Shows the panel if a run is under way and the screen has one; whether it did.
    static bool ShowIfRunUnderWay();
    static void Hide();

    static void Describe(TypeBuilder<PauseOverlay>& t);
};

}  // namespace mobrix
