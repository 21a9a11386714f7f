// Handle: generational ids for objects and components, and Ref<T>, the reference game code holds.
//
// Every live GameObject and Component owns one slot in the handle table. A slot remembers the
// address and a generation; freeing the slot bumps the generation, so an old handle to it reads
// as absent instead of dangling. Game code never holds raw pointers across frames: it holds
// Ref<T>, which it uses like a pointer and tests like one.
//
//     Ref<Text> label = ...;            // set from content, or Ref<Text>(component)
//     if (label) label->SetText("12");  // absent once its object was destroyed or its scene unloaded
//     static Ref<UIManager> instance;   // a game singleton: reads absent after its scene is gone
//
// The table is process-wide on purpose: a game singleton is a static Ref that must stay checkable
// after the world that made it is gone (a test that builds several worlds, a scene unload). It is
// touched only by the engine's own creation and destruction paths, all on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace mobrix {

class GameObject;
class Component;

struct Handle {
    uint32_t index = 0;  // 0 is never used: a default Handle is absent
    uint32_t generation = 0;
    friend bool operator==(Handle a, Handle b) = default;
};

enum class HandleKind : uint8_t { Object, Component };

class HandleTable {
public:
    static Handle Allocate(void* address, HandleKind kind);
    static void Free(Handle h);
    // The address if h is still live and of that kind, else nullptr.
    static void* Resolve(Handle h, HandleKind kind) {
        if (h.index == 0 || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation && s.kind == kind ? s.address : nullptr;
    }
    static size_t LiveCount() { return live_; }

private:
    struct Slot {
        void* address = nullptr;
        uint32_t generation = 1;
        uint32_t nextFree = 0;
        HandleKind kind = HandleKind::Object;
    };
    static std::vector<Slot> slots_;  // slot 0 is a sentinel
    static uint32_t freeHead_;
    static size_t live_;
};

// A checked reference to a GameObject (Transform is the same object) or to a Component subclass.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : handle_(p ? p->handle() : Handle{}) {}
    Ref(T& p) : handle_(p.handle()) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : handle_(other.handle()) {}

    // T need only be complete where a Ref is used, not where it is declared (fields of mutually
    // referring components).
    T* get() const {
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(
                static_cast<Component*>(HandleTable::Resolve(handle_, HandleKind::Component)));
        } else {
            return static_cast<T*>(
                static_cast<GameObject*>(HandleTable::Resolve(handle_, HandleKind::Object)));
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return get() != nullptr; }

    Handle handle() const { return handle_; }
    static Ref FromHandle(Handle h) {
        Ref r;
        r.handle_ = h;
        return r;
    }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    Handle handle_{};
};

}  // namespace mobrix
