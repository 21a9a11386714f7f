/*
 * Starts one endless spin and needs no per-frame code: 360 degrees over 4 s is 90 degrees a
 * second.
 */
#include "obstacles/Circle_Roatate.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void Circle_Roatate::Start() {
    StartSpin(Tweens(world()), transform(), Vec3(0, 360, 0), 4);
}

void Circle_Roatate::Describe(TypeBuilder<Circle_Roatate>& t) {
    t.Field("cube1", &Circle_Roatate::cube1);
}

}  // namespace mobrix
