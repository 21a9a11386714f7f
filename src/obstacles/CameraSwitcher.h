// CameraSwitcher: a trigger volume on the track that hands the view to the finish camera. When the
// squad object ("Player") enters it, `vCam1` drops to priority 0 and `vCam2` rises to 1 (the
// camera rig blends over as vCam2 is set up to), vCam2 looks at the squad, and its field of view
// follows the squad's size at the finish merge, `clildCount` (the squad's child count, label
// included; 0 before the merge has begun):
//
//     clildCount > 30        50 deg, logs kLargeSquadLine
//     21 ... 29              25 deg, logs kMiddleSquadLine
//     < 20                   17 deg
//     20 or 30               unchanged: vCam2 keeps the field of view it had
//
// No latch: every entry sets the look-at and the field of view again. Other tags are ignored.
// Levels put it on the finish line, after the finish line in the file: the squad meets both in
// one physics step, and the finish line's contact, reported first, records `clildCount`.
//
//     {"type": "CameraSwitcher", "vCam1": {"ref": "RunCam"}, "vCam2": {"ref": "FinishCam"}}
#pragma once

#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/VirtualCamera.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class CameraSwitcher : public Component {
public:
    static constexpr const char* kLargeSquadLine = "finish camera: big squad";
    static constexpr const char* kMiddleSquadLine = "finish camera: middle squad";

    Ref<VirtualCamera> vCam1;  // in charge before the switch
    Ref<VirtualCamera> vCam2;  // the finish camera

    void OnTriggerEnter(Collider& other) override;

    static void Describe(TypeBuilder<CameraSwitcher>& t);
};

}  // namespace mobrix
