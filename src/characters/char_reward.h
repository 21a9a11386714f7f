// char_reward: the special-character offer (build index 2). It shows the colour saved under
// "MatIndexNo" on the player's own body (the display model saved under "Mesh_index"), offers it
// for a rewarded video ("SplChar"), and lets the player decline with `nothanks`, a control that
// appears 1 s after the scene opens and fades in to its faint look over the next 2 s. Either way
// play goes on at the level saved under "LevelNo".
//
//     {"type": "char_reward", "rewardChar": [{"ref": "Display/Classic/Body"}, ...],
//      "mats": [{"template": "mat_char_0"}, ...], "nothanks": {"ref": "Canvas/NoThanks"}}
//     {"type": "Button", "target": {"ref": "Canvas"}, "component": "char_reward", "operation":
//     "char_reward_buttn"}
//
// The watched video unlocks the colour (its id's flag := 1), selects it ("index") and leaves;
// declining saves nothing. An offered or body position that its table does not hold is mended to
// 0 by the reader (SavedKeys::ReadLook) and, beyond the scene's own tables, shows entry 0.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Look.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class char_reward : public Component {
public:
    static inline Ref<char_reward> instance;

    int index = 0;                            // the offered colour's catalogue position
    std::vector<Ref<GameObject>> rewardChar;  // the display models by body; each carries its renderer
    std::vector<Ref<Material>> mats;          // the colours, in catalogue order
    Ref<GameObject> nothanks;                 // the decline control, with an Image

    void Awake() override;
    void Start() override;

    Routine FadeInNoThanks();
    void char_reward_buttn();
    Routine RequestVideo();
    Routine MakeNoNetFalse();
    void nextFromCharSel();
    void CharRewardAfterAd();

    static void Describe(TypeBuilder<char_reward>& t);
};

}  // namespace mobrix
