// char_sel: the in-level body picker. On the level's first frame it puts the body saved under
// "Mesh_index" (0 when unset) in place of the authored lead figure, and makes that body the member
// template the squad controller creates new members from; butt(i) does the same for body i later.
//
//     {"type": "char_sel", "Mainn_char": {"ref": "Player/Lead"}, "Player": {"ref": "Player"},
//      "char1": [{"template": "body_0"}, {"template": "body_1"}]}
//     {"type": "Button", "target": {"ref": "Picker"}, "component": "char_sel", "operation": "butt(1)"}
//
// butt(i): the copy of char1[i] stands where the replaced figure stood (no rotation), a child of
// Player at local scale 5; the template char1[i] itself gets local scale 5 and becomes
// PlayerManager::stickMan. The replaced figure goes at the end of the frame. An index char1 has no
// template for does nothing.
#pragma once

#include <vector>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class char_sel : public Component {
public:
    Ref<GameObject> Mainn_char;        // the current lead figure
    Ref<GameObject> Player;            // what the lead figure is attached to
    std::vector<Ref<GameObject>> char1;  // a body template per body index
    Ref<Transform> Main_pos;           // the anchor: the lead figure being replaced

    void Start() override;
    void butt(int i);

    static void Describe(TypeBuilder<char_sel>& t);
};

}  // namespace mobrix
