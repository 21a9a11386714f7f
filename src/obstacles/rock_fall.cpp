#include "obstacles/rock_fall.h"

#include "obstacles/TrapTable.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

// Not motion: the recycler takes hold of the rock's body once, the rest is its row's contact.
void rock_fall::Start() {
    rb2 = rock ? rock->GetComponent<Rigidbody>() : nullptr;
}

void rock_fall::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf("rock_fall"), {.rock = rb2.get(), .home = startPos.get()});
}

void rock_fall::Describe(TypeBuilder<rock_fall>& t) {
    t.Field("rock", &rock_fall::rock).Field("startPos", &rock_fall::startPos).Field("rb2", &rock_fall::rb2);
}

}  // namespace mobrix
