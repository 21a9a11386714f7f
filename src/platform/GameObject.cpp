/*
 * Keeps a tree of scene objects consistent while their transforms, activity and parents change.
 * Transform writes push staleness down the tree, and reads pull fresh world values from the parent
 * and cache them, with valid_ recording which are good. Activity works the other way round: it is
 * computed at once for the whole subtree, and the World is told when the object that was changed
 * becomes active. Edits to the order or parentage also report to the World, which holds the list
 * of roots.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/World.h"

namespace mobrix {

GameObject::GameObject(World& world, std::string objectName, bool isTemplateObject)
    : template_(isTemplateObject), world_(&world), name(std::move(objectName)) {}

GameObject::~GameObject() = default;

// Only the root's flag counts, so a child gives its root's answer whatever its own flag says.
bool GameObject::survivesSceneLoad() const {
    const GameObject* root = this;
    while (root->parent_)
        root = root->parent_;
    return root->survives_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    const bool before = activeInHierarchy_;
    // A root is treated as if it had an active parent. Under an inactive parent the object stays
    // inactive even with its own flag on, and OnActivated is then not called.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (!before && activeInHierarchy_) world_->OnActivated(*this);
}

// Does not look for duplicates: several changes to one object can push the same slot several
// times.
void GameObject::NoteColliders() {
    if (watched_ && world_->notingColliders_) world_->colliderMarks_.push_back(physicsSlot_);
}

// Visits the whole subtree but leaves each activeSelf_ alone, so children switched off by
// themselves stay off when the parent comes back.
void GameObject::RefreshActive(bool parentActive) {
    const bool before = activeInHierarchy_;
    activeInHierarchy_ = parentActive && activeSelf_;
    if (activeInHierarchy_ != before) NoteColliders();
    for (GameObject* c : children_)
        c->RefreshActive(activeInHierarchy_);
}

// ---- transform ----------------------------------------------------------------------------

namespace {

// A write of the very same bits changes nothing (and -0 is not 0 here: dumps print the sign).
template <typename T>
bool SameBits(const T& a, const T& b) {
    // Comparing bytes also makes a NaN equal to itself, which == would not.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

void GameObject::SetLocalPosition(Vec3 p) {
    if (SameBits(p, localPosition_)) return;
    localPosition_ = p;
    // A move leaves the world rotations and scales here and below as they were: a squad steered
    // sideways keeps its thousands of members' rotations and scales cached.
    TransformChanged(kPlacement);
}

void GameObject::SetLocalRotation(Quat q) {
    if (SameBits(q, localRotation_)) return;
    localRotation_ = q;
    TransformChanged();
}

void GameObject::SetLocalScale(Vec3 s) {
    if (SameBits(s, localScale_)) return;
    localScale_ = s;
    TransformChanged();
}

void GameObject::TransformChanged(uint8_t stale) {
    // With everything cached valid_ is 31; a move clears kPlacement (7) and leaves 24, the
    // rotation and scale bits.
    valid_ &= static_cast<uint8_t>(~stale);
    ++worldVersion_;
    NoteColliders();
    for (GameObject* c : children_)
        c->InvalidateBelow(stale);
}

void GameObject::InvalidateBelow(uint8_t stale) {
    // A child with none of these cached has none of them cached below it (see valid_): a subtree
    // already stale is not walked again, so many writes between two reads cost one walk.
    if ((valid_ & stale) != 0) TransformChanged(stale);
}

const Mat4& GameObject::localToWorld() const {
    if (!(valid_ & kMatrix)) {
        const Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                           glm::scale(Mat4(1), localScale_);
        // Asking the parent first also fills its cache. That upholds the rule InvalidateBelow
        // relies on to stop early: a child's bit is set only when the parent value behind it is
        // cached too.
        worldMatrix_ = parent_ ? parent_->localToWorld() * local : local;
        valid_ |= kMatrix;
    }
    return worldMatrix_;
}

const Mat4& GameObject::worldToLocal() const {
    if (!(valid_ & kInverse)) {
        worldInverse_ = glm::inverse(localToWorld());
        valid_ |= kInverse;
    }
    return worldInverse_;
}

Vec3 GameObject::position() const {
    if (!parent_) return localPosition_;
    if (!(valid_ & kPosition)) {
        // Goes through the parent's matrix, not this object's own, so reading positions of many
        // leaves does not build a matrix for each.
        worldPosition_ = Vec3(parent_->localToWorld() * Vec4(localPosition_, 1));
        valid_ |= kPosition;
    }
    return worldPosition_;
}

void GameObject::SetPosition(Vec3 world) {
    // With an unrotated, unscaled parent at (0, 0, 5), world (0, 0, 7) becomes local (0, 0, 2).
    SetLocalPosition(parent_ ? Vec3(parent_->worldToLocal() * Vec4(world, 1)) : world);
}

Quat GameObject::rotation() const {
    if (!parent_) return localRotation_;
    if (!(valid_ & kRotation)) {
        worldRotation_ = parent_->rotation() * localRotation_;
        valid_ |= kRotation;
    }
    return worldRotation_;
}

void GameObject::SetRotation(Quat world) {
    // World is parent * local, so local is the parent's inverse times world. Normalizing keeps
    // rounding from building up over repeated writes.
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world);
}

Vec3 GameObject::lossyScale() const {
    if (!parent_) return localScale_;
    if (!(valid_ & kScale)) {
        // A product per axis that ignores rotation: parent (2, 1, 1) and local (3, 1, 1) give (6,
        // 1, 1).
        worldScale_ = parent_->lossyScale() * localScale_;
        valid_ |= kScale;
    }
    return worldScale_;
}

Vec3 GameObject::TransformPoint(Vec3 p) const {
    return Vec3(localToWorld() * Vec4(p, 1));
}

Vec3 GameObject::InverseTransformPoint(Vec3 p) const {
    return Vec3(worldToLocal() * Vec4(p, 1));
}

// ---- hierarchy ----------------------------------------------------------------------------

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// An object counts as a child of itself, which is how SetParent also refuses an object as its own
// parent.
bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* p = this; p; p = p->parent_) {
        if (p == ancestor) return true;
    }
    return false;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    assert(!newParent || newParent->template_ == template_);
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    // Read before relinking, because afterwards these would be computed from the new parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    // The old list is chosen while parent_ still names the old parent. Setting the same parent
    // again moves the object to the end of the list.
    auto& oldList = parent_ ? parent_->children_ : world_->RootListOf(*this);
    oldList.erase(std::find(oldList.begin(), oldList.end(), this));
    if (!parent_) survives_ = false;  // survival belongs to roots; a child follows its root
    parent_ = newParent;
    (parent_ ? parent_->children_ : world_->RootListOf(*this)).push_back(this);
    world_->HierarchyChanged();
    // Needed even when the setters below run: they return early if the local bits come out
    // unchanged, and would leave old world values cached.
    TransformChanged();  // the same local values now sit on another parent

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Divides out the parent's scale: a world scale of 6 under a parent of 2 becomes 3. An
        // axis where the parent is 0 cannot be divided and takes the world value.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        Vec3 scale = localScale_;
        for (int i = 0; i < 3; ++i)
            scale[i] = ps[i] != 0 ? worldScale[i] / ps[i] : worldScale[i];
        SetLocalScale(scale);
    }
    const bool before = activeInHierarchy_;
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (!before && activeInHierarchy_) world_->OnActivated(*this);
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->RootListOf(*this);
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : world_->RootListOf(*this);
    list.erase(std::find(list.begin(), list.end(), this));
    // The index counts the siblings without this object. In a list of four, index 9 is clamped to
    // 3, the end; a negative index becomes 0.
    const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
    world_->HierarchyChanged();
}

namespace {

// GameObject::Find for both constnesses: `Object` is GameObject or const GameObject.
template <typename Object>
Object* FindBelow(Object* at, std::string_view path) {
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "A//B/" finds the same object as "A/B".
        if (part.empty()) continue;
        Object* next = nullptr;
        for (GameObject* c : at->children()) {
            if (c->name == part) {
                next = c;
                break;
            }
        }
        // There is no going back: if the first child named "A" lacks "B", a second "A" that has it
        // is not tried.
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

}  // namespace

GameObject* GameObject::Find(std::string_view path) {
    return FindBelow(this, path);
}

const GameObject* GameObject::Find(std::string_view path) const {
    return FindBelow(this, path);
}

std::string GameObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name : name;
}

// ---- components ---------------------------------------------------------------------------

Component* GameObject::AddComponentRaw(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_->HierarchyChanged();
    // Attached last, when the object already owns the component and the World knows of the change.
    world_->AttachComponent(*this, *raw);
    return raw;
}

}  // namespace mobrix
