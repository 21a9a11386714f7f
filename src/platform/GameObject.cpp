#include "platform/GameObject.h"

#include <algorithm>
#include <cassert>

#include "platform/World.h"

namespace mobrix {

GameObject::GameObject(World& world, std::string objectName, bool isTemplateObject)
    : name(std::move(objectName)), world_(&world), template_(isTemplateObject) {}

GameObject::~GameObject() = default;

bool GameObject::survivesSceneLoad() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->survives_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    const bool before = activeInHierarchy_;
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (!before && activeInHierarchy_) world_->OnActivated(*this);
}

void GameObject::RefreshActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (GameObject* c : children_) c->RefreshActive(activeInHierarchy_);
}

// ---- transform ----------------------------------------------------------------------------

Mat4 GameObject::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1), localPosition) * glm::mat4_cast(localRotation) *
                 glm::scale(Mat4(1), localScale);
    return parent_ ? parent_->localToWorld() * local : local;
}

Mat4 GameObject::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 GameObject::position() const {
    return parent_ ? Vec3(parent_->localToWorld() * Vec4(localPosition, 1)) : localPosition;
}

void GameObject::SetPosition(Vec3 world) {
    localPosition = parent_ ? Vec3(parent_->worldToLocal() * Vec4(world, 1)) : world;
}

Quat GameObject::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

void GameObject::SetRotation(Quat world) {
    localRotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

Vec3 GameObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale : localScale; }

Vec3 GameObject::TransformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1)); }

Vec3 GameObject::InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }

// ---- hierarchy ----------------------------------------------------------------------------

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* p = this; p; p = p->parent_) {
        if (p == ancestor) return true;
    }
    return false;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    assert(!newParent || newParent->template_ == template_);
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    auto& oldList = parent_ ? parent_->children_ : world_->RootListOf(*this);
    oldList.erase(std::find(oldList.begin(), oldList.end(), this));
    if (!parent_) survives_ = false;  // survival belongs to roots; a child follows its root
    parent_ = newParent;
    (parent_ ? parent_->children_ : world_->RootListOf(*this)).push_back(this);

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        for (int i = 0; i < 3; ++i) localScale[i] = ps[i] != 0 ? worldScale[i] / ps[i] : worldScale[i];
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
    const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

namespace {

// GameObject::Find for both constnesses: `Object` is GameObject or const GameObject.
template <typename Object>
Object* FindBelow(Object* at, std::string_view path) {
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        Object* next = nullptr;
        for (GameObject* c : at->children()) {
            if (c->name == part) {
                next = c;
                break;
            }
        }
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
    world_->AttachComponent(*this, *raw);
    return raw;
}

}  // namespace mobrix
