/*
 * Reads an event's listeners from content and calls them when the event is raised. Read checks
 * each entry of the array and resolves its target, Remap swaps the target handles when the event
 * is copied, and Invoke finds the component through the same lookup that Read checked with, then
 * calls the operation by name.
 */
#include "platform/SceneEvent.h"

#include "platform/Button.h"

namespace mobrix {

namespace {

Component* Bound(const SceneListener& l) {
    return BoundComponent(l.target.get(), l.component);
}

}  // namespace

void SceneEvent::Invoke() const {
    // A listener may change the list (it is a component's field): call from a copy.
    const std::vector<SceneListener> now = listeners;
    for (const SceneListener& l : now) {
        // The lookup is made right before the call, because an earlier listener in this loop may
        // have destroyed the object.
        if (Component* c = Bound(l)) c->CallOperation(l.operation);
    }
}

void FieldCodec<SceneEvent>::Read(SceneEvent& v, const Json& j, const RefResolver& resolve) {
    if (!j.is_array()) throw FieldError("expected an array of listeners, got " + detail::TypeOf(j));
    // Filled aside and moved into v after the last entry passes, so an error leaves the old
    // listeners as they were.
    std::vector<SceneListener> out;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        const std::string at = "listener " + std::to_string(i) + ": ";
        if (!e.is_object() || !e.contains("target") || !e.contains("component") || !e.contains("operation") ||
            !e["component"].is_string() || !e["operation"].is_string())
            throw FieldError(at +
                             "expected {\"target\": ..., \"component\": \"Type\", \"operation\": \"Name\"}");
        SceneListener l;
        try {
            l.target = detail::ReadObjectRef(e["target"], resolve);
        } catch (const FieldError& err) {
            // Rethrown with the entry's index, counted from 0, in front: "listener 2: target:
            // ...".
            throw FieldError(at + "target: " + err.what());
        }
        l.component = e["component"].get<std::string>();
        l.operation = e["operation"].get<std::string>();
        // Must come before the component check, whose message asks the target for its path.
        if (!l.target) throw FieldError(at + "no target object");
        const Component* c = Bound(l);
        if (!c)
            throw FieldError(at + "object '" + l.target->Path() + "' has no " + l.component + " component");
        if (!c->type() || !c->type()->Accepts(l.operation))
            throw FieldError(at + l.component + " has no operation '" + l.operation + "'");
        out.push_back(std::move(l));
    }
    v.listeners = std::move(out);
}

void FieldCodec<SceneEvent>::Remap(SceneEvent& v, const RefRemap& remap) {
    // Component and operation are names and hold for the copy unchanged.
    for (SceneListener& l : v.listeners)
        l.target = Ref<GameObject>::FromHandle(remap(l.target.handle()));
}

}  // namespace mobrix
