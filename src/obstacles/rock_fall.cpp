#include "obstacles/rock_fall.h"

#include "platform/ComponentRegistry.h"

namespace mobrix {

void rock_fall::Start() {
    rb2 = rock ? rock->GetComponent<Rigidbody>() : nullptr;
}

void rock_fall::OnTriggerEnter(Collider& other) {
    if (other.transform()->tag != "rock" || !rb2 || !startPos) return;
    rb2->isKinematic = true;
    // Held still while it is moved: the next fall starts from rest, as the first did, instead of
    // gathering speed every loop until the rock crosses this volume between two physics steps.
    rb2->velocity = Vec3(0, 0, 0);
    rb2->MovePosition(startPos->position());
    rb2->isKinematic = false;
}

void rock_fall::Describe(TypeBuilder<rock_fall>& t) {
    t.Field("rock", &rock_fall::rock).Field("startPos", &rock_fall::startPos).Field("rb2", &rock_fall::rb2);
}

}  // namespace mobrix
