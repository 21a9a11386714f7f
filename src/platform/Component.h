// Component: the base of every behaviour attached to a GameObject.
//
// Hooks, called by the World (see World.h for the order within a frame):
//   Awake()           once, when the component exists and its object is active in the hierarchy:
//                     at scene load (after the whole scene is built), at AddComponent, at a copy
//                     from a template, or at the object's first activation
//   Start()           once, before its first Update, on a frame where it is enabled and active
//   Update()          every frame while enabled and active, in creation order
//   LateUpdate()      every frame after all updates
//   OnTriggerEnter()  when the physics step finds a new overlap with a trigger
//
//     class Spinner : public Component {
//     public:
//         float speed = 90;
//         void Update() override { transform()->SetLocalEulerAngles({0, angle += speed * dt(), 0}); }
//         static void Describe(TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::speed); }
//     };
//
// Copies made from templates copy the fields (the class's copy constructor) but none of the
// engine's bookkeeping: a copy is a new component that gets its own Awake and Start.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/ColliderEdits.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

namespace mobrix {

class World;
class GameObject;
class Collider;
struct ComponentType;
struct Time;
using Transform = GameObject;

class Component {
public:
    virtual ~Component();
    Component& operator=(const Component&) = delete;

    EnabledFlag enabled = true;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}

    GameObject* gameObject() const { return object_; }
    Transform* transform() const { return object_; }
    World& world() const;
    Handle handle() const { return handle_; }
    // The registered type, or nullptr for a class the registry does not know.
    const ComponentType* type() const { return type_; }
    std::string_view typeName() const;
    // Defined in GameObject.h (it reads the object): inline, as the frame's passes ask it of
    // every component.
    inline bool isActiveAndEnabled() const;
    bool awake() const { return awoken_; }
    bool started() const { return started_; }

    // --- conveniences for game code ---
    const Time& time() const;
    float dt() const;  // this frame's scaled delta time
    void Log(std::string_view line) const;
    // Calls a registered operation of this component after `delay` seconds of game time.
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke(std::string_view operation = {});
    bool IsInvoking(std::string_view operation) const;
    // Runs the routine now up to its first wait; the World resumes it from then on.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();
    // A registered operation by name (button bindings, delayed calls). False if there is none.
    bool CallOperation(std::string_view operation);

    using CloneFn = std::unique_ptr<Component> (*)(const Component&);
    template <typename T>
    void BindCloner() {
        clone_ = [](const Component& c) -> std::unique_ptr<Component> {
            auto copy = std::make_unique<T>(static_cast<const T&>(c));
            copy->template BindCloner<T>();
            return copy;
        };
        // A class that declares no Update of its own is left out of the frame's Update pass (and
        // likewise LateUpdate): a squad's colliders and renderers cost that pass nothing.
        hooks_ = (std::is_same_v<decltype(&T::Update), void (Component::*)()> ? 0 : kUpdateHook) |
                 (std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()> ? 0 : kLateUpdateHook);
    }

protected:
    Component() = default;
    // Fields only: the copy is a fresh component of its own object.
    Component(const Component& other) : enabled(other.enabled) {}

private:
    friend class World;
    friend class GameObject;

    GameObject* object_ = nullptr;
    World* world_ = nullptr;  // the object's, kept here too: time() and dt() read no object
    Handle handle_{};
    const ComponentType* type_ = nullptr;
    CloneFn clone_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool destroying_ = false;
    static constexpr uint8_t kUpdateHook = 1, kLateUpdateHook = 2;
    uint8_t hooks_ = kUpdateHook | kLateUpdateHook;  // the passes it takes part in
    size_t updateIndex_ = 0;                         // positions in the World's Update and LateUpdate lists
    size_t lateIndex_ = 0;
};

}  // namespace mobrix
