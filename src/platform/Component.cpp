/*
 * Forwards a component's requests to its world, passing the component itself so that delayed calls
 * and routines are tied to it. Operation calls and the type name go through the registered type
 * instead, and cope with a class that has none.
 */
#include "platform/Component.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace mobrix {

Component::~Component() = default;

// world_ starts null and the constructors leave it so: a component's constructor must not call
// anything that reaches the world.
World& Component::world() const {
    return *world_;
}

std::string_view Component::typeName() const {
    return type_ ? std::string_view(type_->name) : "Component";
}

const Time& Component::time() const {
    return world().time;
}
float Component::dt() const {
    return world().time.deltaTime;
}
void Component::Log(std::string_view line) const {
    world().log().Line(line);
}

void Component::Invoke(std::string_view operation, float delay) {
    world().Invoke(*this, operation, delay);
}
void Component::CancelInvoke(std::string_view operation) {
    world().CancelInvoke(*this, operation);
}
bool Component::IsInvoking(std::string_view operation) const {
    return world().IsInvoking(*this, operation);
}
void Component::StartCoroutine(Routine routine) {
    world().StartRoutine(*this, std::move(routine));
}
void Component::StopAllCoroutines() {
    world().StopRoutines(*this);
}

bool Component::CallOperation(std::string_view operation) {
    return type_ && type_->Call(*this, operation);
}

}  // namespace mobrix
