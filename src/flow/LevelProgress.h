// LevelProgress: the level screen's bar of how far along the track the squad is: empty on the
// start panel, full once the squad has reached the finish line. The track comes to the squad, so
// the way run is how far the finish line has come toward it since the level's first frame.
//
//     {"name": "Progress", "components": [
//        {"type": "RectTransform", ...}, {"type": "Image", "color": "#00000059", "raycastTarget": false},
//        {"type": "LevelProgress", "fill": {"ref": "./Fill"}}],
//      "children": [{"name": "Fill", "components": [{"type": "RectTransform", ...},
//        {"type": "Image", "color": "#4CD964", "fillAmount": 0, "raycastTarget": false}]}]}
//
// Contract: `progress` = 1 − (the finish line's distance ahead of the squad now) / (that distance
// on the first frame), clamped to 0..1, along the track (world z); 1 from the squad's finish
// contact on (the merge and the walk to the boss). The fill shows it as its fillAmount. The finish
// line is the object tagged "Finish" under the squad's road; without a squad, road or finish line
// the bar stays empty. It reads the run and changes nothing of it.
#pragma once

#include "platform/Component.h"
#include "platform/UI.h"

namespace mobrix {

class LevelProgress : public Component {
public:
    Ref<Image> fill;
    float progress = 0;  // 0 at the start, 1 at the finish line

    void Update() override;

    static void Describe(TypeBuilder<LevelProgress>& t);

private:
    Ref<Transform> finish_;
    float startZ_ = 0;    // the squad's place along the track on the first frame
    float distance_ = 0;  // the finish line's distance ahead of it then
    bool measured_ = false;
};

}  // namespace mobrix
