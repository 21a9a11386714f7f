// char_sel: the in-level body picker. On the level's first frame it dresses the squad in the body
// saved under "Mesh_index": the lead figure, and every other figure the level put in the squad,
// gives way to a copy of that body standing where it stood, and the body becomes the squad
// controller's member template, so every member made later (gates, drops) is that body too. Members
// take their colour themselves on their first frame (stickManManager). butt(i) swaps the lead
// figure and the template to body i later.
//
//     {"type": "char_sel", "bodyScale": 1,
//      "char1": [{"template": "member"}, {"template": "member_chunky"}, {"template": "member_party"}]}
//     {"type": "Button", "target": {"ref": "Picker"}, "component": "char_sel", "operation": "butt(1)"}
//
// The level screen's canvas carries one (content/templates/level_canvas.json), so every level has
// it. Left empty, `Player` is the squad controller's object and `Mainn_char` its child 1.
//
// A copy takes the replaced figure's place among the squad's children at once (the replaced one
// leaves the squad that moment and is destroyed at the end of the frame), so the squad's size and
// order read the same in that frame. The lead copy keeps its template's name, the others their
// own. Copies and the template itself get local scale `bodyScale` (5 unless content says: bodies
// made for a smaller squad; the shipped levels' members are made at 1). A saved body the catalogue
// does not hold is mended to 0 (SavedKeys::ReadLook); butt with an index `char1` has no template
// for does nothing, and so does a squad that has no lead figure left (members made later still take
// the body).
#pragma once

#include <vector>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class char_sel : public Component {
public:
    static inline Ref<char_sel> instance;

    Ref<GameObject> Mainn_char;          // the current lead figure
    Ref<GameObject> Player;              // what the lead figure is attached to
    std::vector<Ref<GameObject>> char1;  // a body template per body index
    Ref<Transform> Main_pos;             // the anchor: the lead figure being replaced
    float bodyScale = 5;                 // the local scale of the copies and the template

    void Awake() override;
    void Start() override;
    void butt(int i);

    static void Describe(TypeBuilder<char_sel>& t);

private:
    GameObject* Squad() const;
    // `figure` gives way to a copy of `body` in its place among its parent's children.
    GameObject* Replace(GameObject& figure, GameObject& body, bool keepName);
};

}  // namespace mobrix
