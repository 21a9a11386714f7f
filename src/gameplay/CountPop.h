// CountPop: the squad's change of size shown where it happens, a "+12" or "-3" that rises from the
// squad's counter and fades. Changes that come close together (a trap taking members one a frame)
// add up on one number while it is fresh. Presentation only: it reads the count and touches no
// rule.
//
//     CountPop pops;                    // one per squad, kept by the squad's controller
//     pops.Refresh(world, label, n);    // every frame, with the member count as the counter shows it
#pragma once

#include "platform/Handle.h"
#include "platform/Look.h"
#include "platform/UI.h"

namespace mobrix {

class World;

class CountPop {
public:
    // Changes within this many seconds of the last one add up on the same number.
    static constexpr float kGather = 0.4f;
    static constexpr float kRise = 1.1f;  // seconds a number rises and fades

    // `label` is the squad's counter object (where a number starts); nullptr or a hidden one shows
    // nothing.
    void Refresh(World& world, const GameObject* label, int count);
    // Forgets the count, so the next Refresh starts afresh (a new run).
    void Reset() { known_ = false; }

private:
    bool known_ = false;
    int last_ = 0;
    int sum_ = 0;
    double since_ = 0;  // game time of the last change
    Ref<TextMesh> text_;
};

}  // namespace mobrix
