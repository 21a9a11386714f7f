/*
 * Resolves a button's target and component names to a live component, then calls or checks the
 * named operation on it. Press() and CheckBinding() share one lookup, so both judge the same
 * component; it runs anew on each call, so no component pointer is kept between presses.
 */
#include "platform/Button.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace mobrix {

// The type name must match exactly; with two components of that type, the first in the object's
// component order wins.
Component* BoundComponent(const GameObject* target, std::string_view component) {
    if (!target) return nullptr;
    for (const auto& c : target->components()) {
        if (c->typeName() == component) return c.get();
    }
    return nullptr;
}

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    Component* c = BoundComponent(target.get(), component);
    return c && c->CallOperation(operation);
}

std::optional<std::string> Button::CheckBinding() const {
    if (!target) return "field 'target': the button is bound to no object";
    Component* c = BoundComponent(target.get(), component);
    if (!c) return "field 'component': object '" + target->Path() + "' has no " + component + " component";
    // The null test comes first because Accepts() is reached through the type.
    if (!c->type() || !c->type()->Accepts(operation))
        return "field 'operation': " + component + " has no operation '" + operation + "'";
    return std::nullopt;
}

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("target", &Button::target)
        .Field("component", &Button::component)
        .Field("operation", &Button::operation)
        .Field("firesOnPress", &Button::firesOnPress);
}

}  // namespace mobrix
