// TrapFixture: what the trap tests share on top of a LevelFixture: trap objects (a trigger box
// with a family class, or with RowTrap, a stand-in that runs whatever row a case hands it, the
// way a family class runs its own), tagged probes, members put on a spot, and a class's fields
// set by name as content sets them.
//
//     LevelFixture level;
//     RowTrap* trap = AddRowTrap(level, {.contact = TrapContact::KillLogged}, at);
//     PutMemberAt(level.Member(1), at);
//     level.Step();
//     SetField(*AddTrap(level, "axe", at), "LeftRight", true, {});
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/LevelFixture.h"
#include "obstacles/TrapTable.h"
#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

// The centre of a member's collider sits this far above its origin (LevelFixture's member).
inline const Vec3 kMemberCentre{0, 0.5f, 0};

// A trap class that is one row: the case's row and parts, read as a family class reads its own.
class RowTrap : public Component {
public:
    TrapRow row;
    bool mirrored = false;
    TrapParts parts;

    void Start() override { StartTrapMotion(*this, row, mirrored); }
    void OnTriggerEnter(Collider& other) override { OnTrapContact(*this, other, row, parts); }
};

inline GameObject* AddTrapObject(LevelFixture& level, const std::string& name, Vec3 at, Vec3 size,
                                 GameObject* parent = nullptr) {
    GameObject* object = level.world->CreateObject(name, parent);
    object->SetPosition(at);
    auto* box = object->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    return object;
}

// A trap object with the component registered under `cls`.
inline Component* AddTrap(LevelFixture& level, const std::string& cls, Vec3 at, Vec3 size = Vec3(1),
                          GameObject* parent = nullptr) {
    const ComponentType* type = level.registry.Find(cls);
    EXPECT_NE(type, nullptr) << cls << " is not registered";
    GameObject* object = AddTrapObject(level, "Trap " + cls, at, size, parent);
    return type ? object->AddComponentRaw(type->create()) : nullptr;
}

// A trap object with a stand-in for `row`.
inline RowTrap* AddRowTrap(LevelFixture& level, const TrapRow& row, Vec3 at, Vec3 size = Vec3(1),
                           GameObject* parent = nullptr) {
    auto* trap = AddTrapObject(level, "RowTrap", at, size, parent)->AddComponent<RowTrap>();
    trap->row = row;
    return trap;
}

// Sets a registered field by name from its content value ({"ref": NAME} reads `objects`).
inline void SetField(Component& c, const std::string& field, const Json& value,
                     const std::map<std::string, GameObject*>& objects) {
    const FieldInfo* info = c.type() ? c.type()->FindField(field) : nullptr;
    ASSERT_NE(info, nullptr) << c.typeName() << " has no field " << field;
    auto lookup = [&](std::string_view name) -> GameObject* {
        const auto it = objects.find(std::string(name));
        return it == objects.end() ? nullptr : it->second;
    };
    info->read(c, value, RefResolver{lookup, lookup, {}});
}

// Something tagged `tag` with a small solid collider at `at`.
inline GameObject* Probe(LevelFixture& level, const std::string& tag, Vec3 at) {
    GameObject* object = level.world->CreateObject(tag + " probe");
    object->tag = tag;
    object->SetPosition(at);
    object->AddComponent<SphereCollider>()->radius = 0.15f;
    return object;
}

inline void PutMemberAt(GameObject* member, Vec3 colliderCentre) {
    member->SetPosition(colliderCentre - kMemberCentre);
}

// Members from child index `first` on, moved far from every trap.
inline void MoveMembersAway(LevelFixture& level, int first = 1) {
    for (int k = first; k < level.squadObject().childCount(); ++k)
        level.Member(k)->SetPosition(Vec3(-20, 0, 3.0f * static_cast<float>(k)));
}

}  // namespace mobrix
