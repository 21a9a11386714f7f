/*
 * Turns a world into nested JSON by walking its objects depth first. DumpScene starts from two
 * sets of roots, the active scene's and the surviving ones, and DumpObject calls itself for each
 * child, so a whole subtree comes back as one value. Nothing in the world is changed.
 */
#include "platform/SceneDump.h"

#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Look.h"

namespace mobrix {

nlohmann::json DumpObject(const GameObject& object) {
    using nlohmann::json;
    const Vec3 p = object.position();
    const Vec3 r = object.localEulerAngles();
    const Vec3 s = object.localScale();
    // Set to an array explicitly: a default json is null, so an object without components would
    // otherwise show null instead of [].
    json comps = json::array();
    for (const auto& c : object.components()) {
        json entry = {{"type", std::string(c->typeName())}, {"enabled", static_cast<bool>(c->enabled)}};
        json fields = json::object();
        if (const ComponentType* t = c->type()) {
            for (const FieldInfo& f : t->fields) {
                // References and other non-scalar fields are left out, and a field without a
                // writer is passed over because calling an empty function would throw.
                if (f.scalar && f.write) fields[f.name] = f.write(*c);
            }
        }
        entry["fields"] = std::move(fields);
        if (const auto* b = dynamic_cast<const Button*>(c.get()))
            entry["binds"] = b->component + "." + b->operation;
        if (const auto* anim = dynamic_cast<const Animator*>(c.get())) {
            entry["state"] = std::string(anim->stateName());
            json params = json::object();
            for (const Animator::Param& param : anim->parameters())
                params[param.name] = param.value;
            entry["parameters"] = std::move(params);
        }
        if (const auto* renderer = dynamic_cast<const RendererBase*>(c.get())) {
            const Material* m = renderer->material.get();
            // A material is named by the object that carries it, so the name is read from that
            // object.
            entry["material"] = m ? json(m->gameObject()->name) : json(nullptr);
        }
        comps.push_back(std::move(entry));
    }
    json children = json::array();
    for (const GameObject* child : object.children())
        children.push_back(DumpObject(*child));
    // nlohmann reads a braced list as an object only when each element is a pair starting with a
    // string; {p.x, p.y, p.z} therefore becomes an array.
    return json{{"path", object.Path()},
                {"name", object.name},
                {"tag", object.tag},
                {"active", object.activeSelf()},
                {"activeInHierarchy", object.activeInHierarchy()},
                {"position", {p.x, p.y, p.z}},
                {"localRotation", {r.x, r.y, r.z}},
                {"localScale", {s.x, s.y, s.z}},
                {"childCount", object.childCount()},
                {"components", std::move(comps)},
                {"children", std::move(children)}};
}

nlohmann::json DumpScene(const World& world) {
    using nlohmann::json;
    json roots = json::array();
    for (const GameObject* r : world.sceneRoots())
        roots.push_back(DumpObject(*r));
    json surviving = json::array();
    for (const GameObject* r : world.survivingRoots())
        surviving.push_back(DumpObject(*r));
    return json{{"scene", {{"buildIndex", world.activeSceneBuildIndex()}, {"name", world.activeSceneName()}}},
                {"objects", std::move(roots)},
                {"surviving", std::move(surviving)}};
}

}  // namespace mobrix
