/*
 * Bobs by the shared trap row "blade" and hands that row's contact code the `blood` effect as it
 * stands at each touch.
 */
#include "obstacles/blade.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

void blade::Start() {
    StartTrapMotion(*this, TrapRowOf("blade"));
}

void blade::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("blade"), {.blood = blood.get()});
}

void blade::Describe(TypeBuilder<blade>& t) {
    t.Field("blood", &blade::blood).Field("totalChilds", &blade::totalChilds);
}

}  // namespace mobrix
