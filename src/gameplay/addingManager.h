// addingManager: a joiner group, a small ring of figures waiting on the track in the player's own
// body and colour, with a counter. On later levels (build index 23 on) the squad that touches the
// group takes every figure in.
//
// The joiner object is tagged "adding" and carries the trigger; its child 0 is the group's label,
// its child 1 carries this component, and the figures are the children of child 1.
//
//     {"name": "Group", "components": [{"type": "addingManager", "minADD": 3, "maxADD": 8,
//        "char1": [{"template": "member"}], "CounterTxt": {"ref": "Label"}, "label": {"ref": "Label/Badge"},
//        "mainPlayerColor": {"ref": "Player/Label/Badge"}}]}
//     addingManager::JoinSquad(squad, joinerObject);   // the squad's side of the "adding" contact
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Look.h"
#include "platform/UI.h"

namespace mobrix {

class PlayerManager;

class addingManager : public Component {
public:
    // The most joiners a group may ask for (content/README.md, "Limits").
    static constexpr int kMaxJoiners = 1000;

    Ref<SpriteRenderer> mainPlayerColor;  // the badge colour the group copies
    Ref<SpriteRenderer> label;            // the group's badge
    float DistanceFactor = 0.25f;
    float Radius = 2.4f;  // radians between successive figures
    Ref<TextMesh> CounterTxt;
    int minADD = 0;                      // included
    int maxADD = 0;                      // excluded
    std::vector<Ref<GameObject>> char1;  // the bodies, by saved body index
    int addcharcter = 0;                 // the group size drawn on the first frame

    void Start() override;
    // The badge takes the squad's colour, a moment after the squad has taken its own.
    void LateColotChange();
    // Every figure to its spiral slot at once.
    void FormatStickMan();

    // The squad takes in every figure of the joiner object (the one tagged "adding") and re-forms its
    // ring around them over 1.2 s; the group's label is hidden. A group already taken in only repeats
    // the sound, the label and the boss resize.
    static void JoinSquad(PlayerManager& squad, GameObject& joinerObject);

    static void Describe(TypeBuilder<addingManager>& t);
};

}  // namespace mobrix
