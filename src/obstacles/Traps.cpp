/*
 * Ties the trap classes that have fields of their own to their table rows: Start begins the row's
 * motion, and a trigger entry passes the row with the class's references to OnTrapContact. In
 * rock_fall, Start instead finds the rock's body, which later contacts depend on.
 */
#include "obstacles/Traps.h"

#include "platform/ComponentRegistry.h"

namespace mobrix {

void axe::Start() {
    // LeftRight is read only here, so changing it later does not turn a running swing; true makes
    // the row's (0, 0, 90) into (0, 0, -90).
    StartTrapMotion(*this, TrapRowOf<TrapId::axe>(), LeftRight);
}

void axe::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf<TrapId::axe>());
}

void axe::Describe(TypeBuilder<axe>& t) {
    t.Field("LeftRight", &axe::LeftRight);
}

void blade::Start() {
    StartTrapMotion(*this, TrapRowOf<TrapId::blade>());
}

void blade::OnTriggerEnter(Collider& other) {
    // When blood is unset, TrapKill falls back to the member's own burst.
    OnTrapContact(*this, other, TrapRowOf<TrapId::blade>(), {.blood = blood.get()});
}

void blade::Describe(TypeBuilder<blade>& t) {
    t.Field("blood", &blade::blood).Field("totalChilds", &blade::totalChilds);
}

void Hammer::Start() {
    StartTrapMotion(*this, TrapRowOf<TrapId::Hammer>(), LeftRight);
}

void Hammer::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf<TrapId::Hammer>());
}

void Hammer::Describe(TypeBuilder<Hammer>& t) {
    t.Field("LeftRight", &Hammer::LeftRight).Field("blood", &Hammer::blood);
}

void obstacleRemote::Start() {
    // The row has no spin, swing or slide, so no tween starts.
    StartTrapMotion(*this, TrapRowOf<TrapId::obstacleRemote>());
}

void obstacleRemote::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf<TrapId::obstacleRemote>(),
                  {.pieces = {obstcale_down.get(), nullptr}});
}

void obstacleRemote::Describe(TypeBuilder<obstacleRemote>& t) {
    t.Field("obstcale_down", &obstacleRemote::obstcale_down);
}

void spikewingRemote::Start() {
    StartTrapMotion(*this, TrapRowOf<TrapId::spikewingRemote>());
}

void spikewingRemote::OnTriggerEnter(Collider& other) {
    // Order matters: the first piece gets the row's first trigger, the second the other, and a
    // null piece is skipped without stopping its partner.
    OnTrapContact(*this, other, TrapRowOf<TrapId::spikewingRemote>(),
                  {.pieces = {spike_left_anim.get(), spike_right_anim.get()}});
}

void spikewingRemote::Describe(TypeBuilder<spikewingRemote>& t) {
    t.Field("spike_left_anim", &spikewingRemote::spike_left_anim)
        .Field("spike_right_anim", &spikewingRemote::spike_right_anim);
}

void spike_gate::Start() {
    StartTrapMotion(*this, TrapRowOf<TrapId::spike_gate>());
}

void spike_gate::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf<TrapId::spike_gate>(),
                  {.pieces = {spike_gate_left_anim.get(), spike_gate_right_anim.get()}});
}

void spike_gate::Describe(TypeBuilder<spike_gate>& t) {
    t.Field("spike_gate_left_anim", &spike_gate::spike_gate_left_anim)
        .Field("spike_gate_right_anim", &spike_gate::spike_gate_right_anim);
}

// Not motion: the recycler takes hold of the rock's body once, the rest is its row's contact.
void rock_fall::Start() {
    // Any earlier rb2 is replaced; without a rock or body it becomes null, and RecycleRock then
    // ignores the contact.
    rb2 = rock ? rock->GetComponent<Rigidbody>() : nullptr;
}

void rock_fall::OnTriggerEnter(Collider& other) {
    OnTrapContact(*this, other, TrapRowOf<TrapId::rock_fall>(), {.rock = rb2.get(), .home = startPos.get()});
}

void rock_fall::Describe(TypeBuilder<rock_fall>& t) {
    t.Field("rock", &rock_fall::rock).Field("startPos", &rock_fall::startPos).Field("rb2", &rock_fall::rb2);
}

}  // namespace mobrix
