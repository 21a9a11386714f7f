// ColliderEdits: what tells the physics step that a collider's own fields changed. Colliders'
// switches, trigger flags, centres and sizes and objects' collision layers read and write as plain
// values (game code and content set them directly); each change of one is counted here, so the
// step, which otherwise looks only at the colliders whose objects moved, switched on or off or
// went (GameObject.h), knows when to look at every collider again.
//
//     box->size = {3, 2, 0.5f};      // counted: the next step looks at every collider
//     box->size = box->size;         // the same bits: nothing changed, nothing counted
//     Vec3 s = box->size;            // reads as the plain value
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace mobrix {

class Collider;

// The count, in every world.
class ColliderEdits {
public:
    static uint32_t count() { return count_.load(std::memory_order_relaxed); }
    static void Note() { count_.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint32_t> count_{0};
};

// A field that counts its changes. A write of the very same bits changes nothing, as the physics
// step compares shapes bit for bit.
template <typename T>
class ColliderField {
public:
    ColliderField() = default;
    ColliderField(const T& v) : value_(v) {}  // NOLINT: a plain field in every other respect
    ColliderField(const ColliderField& other) = default;
    ColliderField& operator=(const T& v) {
        if (std::memcmp(&v, &value_, sizeof(T)) != 0) {
            value_ = v;
            ColliderEdits::Note();
        }
        return *this;
    }
    ColliderField& operator=(const ColliderField& other) { return *this = other.value_; }
    template <typename U>
    ColliderField& operator+=(const U& u) {
        return *this = T(value_ + u);
    }
    template <typename U>
    ColliderField& operator-=(const U& u) {
        return *this = T(value_ - u);
    }
    template <typename U>
    ColliderField& operator*=(const U& u) {
        return *this = T(value_ * u);
    }
    template <typename U>
    ColliderField& operator/=(const U& u) {
        return *this = T(value_ / u);
    }
    operator const T&() const { return value_; }  // NOLINT
    const T& get() const { return value_; }
    // Sets the value without counting: only for a copy being made, which no physics step has seen.
    void SetUnseen(const T& v) { value_ = v; }

private:
    T value_{};
};

// Component::enabled: a plain bool to read and write. On a collider a change is counted; on any
// other component it is only the bool.
class EnabledFlag {
public:
    EnabledFlag(bool on = true) : on_(on) {}  // NOLINT: a bool field in every other respect
    EnabledFlag(const EnabledFlag& other) = default;
    EnabledFlag& operator=(bool on) {
        if (on != on_) {
            on_ = on;
            if (counted_) ColliderEdits::Note();
        }
        return *this;
    }
    // The value only: whether changes are counted belongs to the component.
    EnabledFlag& operator=(const EnabledFlag& other) { return *this = other.on_; }
    operator bool() const { return on_; }  // NOLINT

private:
    friend class Collider;
    bool on_ = true;
    bool counted_ = false;
};

}  // namespace mobrix
