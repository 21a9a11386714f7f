// GameObject: a scene object. It is its own transform (Transform is the same class), holds an
// ordered child list, and owns its components.
//
//     GameObject* squad = world.CreateObject("Squad");
//     squad->tag = "Player";
//     squad->SetPosition({0, 0, 5});                 // world space
//     member->SetParent(squad);                      // keeps the world position
//     squad->childCount(); squad->GetChild(1);       // children by index, in order
//     auto* pm = squad->AddComponent<PlayerManager>();
//     world.Destroy(member);                         // leaves at the end of the frame
//
// Activity: activeSelf is the object's own flag; activeInHierarchy also needs every ancestor
// active. Only objects active in the hierarchy get their components' hooks. Templates (content
// prefabs) are objects outside every scene: never awake, never updated, only copied.
//
// Ownership: the World owns every object; parents and children point at each other. Hold a
// Ref<GameObject> (or Ref<Transform>) across frames, never a raw pointer.
//
// Transforms: the local position, rotation and scale change only through their setters (and the
// world-space ones built on them), which mark the object and everything below it stale. The world
// matrix, its inverse, the world position, rotation and lossy scale are each worked out on first
// read after a change, from the parent's cached values, and kept: a read in a steady scene is a
// lookup. They come out bit for bit as the plain recursive formulas would give them
// (world = parent world * T * R * S, position = parent world * local position, rotation and scale
// as products up the chain). worldVersion() changes whenever a world value read since the last
// change may have changed (a move changes positions and matrices, never rotations or scales), so a
// cache of something derived (a collider's shape) can tell it is still good.
//
//     member->SetLocalPosition({0, -0.55f, 1});      // the member and its children go stale
//     member->position();                           // worked out once, then a lookup
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/ColliderEdits.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace mobrix {

class World;
class Component;
class PhysicsSystem;

// Collision layers are 0 .. kColliderLayers - 1 (GameObject::layer, PhysicsSystem's layer matrix).
inline constexpr int kColliderLayers = 32;
class GameObject;
using Transform = GameObject;

class GameObject {
    // What the frame's passes over every object read (the components, the children, activity, the
    // transform's version, the layer): first, on one cache line. The rest is at the end.
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<GameObject*> children_;
    uint32_t worldVersion_ = 0;

public:
    // The collision layer, 0 to 31: which colliders of the object pair with which (PhysicsSystem).
    // A plain int to read and write; a change is counted (ColliderEdits.h).
    ColliderField<int> layer = 0;

private:
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool template_ = false;
    bool destroying_ = false;
    bool survives_ = false;      // marked to survive scene loads (meaningful on roots)
    mutable uint8_t valid_ = 0;  // which world values are cached (CacheBit)
    bool watched_ = false;       // a collider on it is registered with the physics step (physicsSlot_)
    World* world_;
    GameObject* parent_ = nullptr;
    Handle handle_;

public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";

    // --- identity and lifetime ---
    Handle handle() const { return handle_; }
    World& world() const { return *world_; }
    GameObject* gameObject() { return this; }
    Transform* transform() { return this; }
    bool isTemplate() const { return template_; }
    // True from Destroy() until the object is gone at the end of the frame.
    bool destroying() const { return destroying_; }
    bool survivesSceneLoad() const;
    bool CompareTag(std::string_view t) const { return tag == t; }

    // --- activity ---
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // --- transform ---
    // Local transform, relative to the parent (to the world for a root).
    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    Vec3 position() const;
    void SetPosition(Vec3 world);
    Quat rotation() const;
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return EulerDegrees(rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(FromEulerDegrees(degrees)); }
    Vec3 localEulerAngles() const { return EulerDegrees(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(FromEulerDegrees(degrees)); }
    Vec3 lossyScale() const;
    const Mat4& localToWorld() const;
    const Mat4& worldToLocal() const;
    // Changes whenever the world transform may have changed since it was last read.
    uint32_t worldVersion() const { return worldVersion_; }
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

    // --- hierarchy ---
    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // nullptr when out of range.
    GameObject* GetChild(int index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    // Appends this object as the parent's last child (nullptr: a root of its scene). With
    // worldPositionStays the world position, rotation and scale are kept; otherwise the local ones.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // A descendant by a "/"-separated path of names, first match at each step; nullptr if none.
    // An empty path is the object itself.
    GameObject* Find(std::string_view path);
    const GameObject* Find(std::string_view path) const;
    // "Root/Child/Grandchild".
    std::string Path() const;
    bool IsChildOf(const GameObject* ancestor) const;

    // --- components ---
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* AddComponentRaw(std::unique_ptr<Component> c);

private:
    friend class World;
    friend class PhysicsSystem;
    GameObject(World& world, std::string objectName, bool isTemplateObject);

    // Tells the physics step this object's colliders are to be looked at again: it moved (its world
    // transform changed), switched on or off in the hierarchy, or is being destroyed. Only objects
    // with a registered collider note anything.
    void NoteColliders();

    void RefreshActive(bool parentActive);
    // The local transform or the parent changed: this object's world values and those of
    // everything below it are stale, those of `stale` (CacheBit) at least.
    void TransformChanged(uint8_t stale = kAllCached);
    void InvalidateBelow(uint8_t stale);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    size_t worldIndex_ = 0;  // position in the World's object list
    // The PhysicsSystem's slot of the first collider registered on it (the others chain from there),
    // while watched_.
    uint32_t physicsSlot_ = 0;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_ = Identity();
    Vec3 localScale_{1, 1, 1};

    // World values worked out from the parent's, each valid while its bit is set. A bit is only
    // set once the parent's value it needs is cached too (a root's position, rotation and scale
    // are its local ones and need no bit), so an object with none of the matrix, inverse and
    // position bits set has none of them set below it, and likewise for rotation and for scale.
    // A move (kPlacement) stales the first three only: rotations and scales do not depend on it.
    enum CacheBit : uint8_t {
        kMatrix = 1,
        kInverse = 2,
        kPosition = 4,
        kRotation = 8,
        kScale = 16,
        kPlacement = kMatrix | kInverse | kPosition,
        kAllCached = kPlacement | kRotation | kScale
    };
    mutable Vec3 worldPosition_{0, 0, 0};
    mutable Quat worldRotation_ = Identity();
    mutable Vec3 worldScale_{1, 1, 1};
    mutable Mat4 worldMatrix_{1};
    mutable Mat4 worldInverse_{1};
};

}  // namespace mobrix

#include "platform/Component.h"

namespace mobrix {

inline bool Component::isActiveAndEnabled() const {
    return enabled && !destroying_ && object_ && object_->activeInHierarchy() && !object_->isTemplate();
}

template <typename T, typename... Args>
T* GameObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->template BindCloner<T>();
    return static_cast<T*>(AddComponentRaw(std::move(c)));
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        // The exact type first, by the address of its type_info (one per type in the program):
        // far cheaper than the cast, and what game code mostly asks for.
        const Component& held = *c;
        if (&typeid(held) == &typeid(T)) return static_cast<T*>(c.get());
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_ && !template_) return;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (const GameObject* child : children_) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

}  // namespace mobrix
