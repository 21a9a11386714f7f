// Sink: one receiver of a call, connected by type: a component and one of its member functions,
// checked by the compiler, so renaming the function breaks the build instead of silently dropping
// the call (the way a signal's sink connects a listener).
//
//     Sink<void()> skip;
//     skip.Connect<&UIManager::SkipLevelAfterAd>(*ui);   // on the receiver's Awake
//     if (skip) skip();                                  // the receiver is still alive: call it
//
// The receiver is held by Ref: once its component is destroyed (its scene was left) the sink reads
// empty and the call is the caller's to drop. A member function that is a routine is started on
// the receiver, so it stops with it. Connecting again replaces the receiver.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/Component.h"

namespace mobrix {

template <typename Signature>
class Sink;

template <typename R, typename... Args>
class Sink<R(Args...)> {
public:
    template <auto Method, typename T>
    void Connect(T& receiver) {
        static_assert(std::is_base_of_v<Component, T>, "a sink's receiver is a component");
        receiver_ = Ref<Component>(static_cast<Component&>(receiver));
        call_ = [](Component& c, Args... args) -> R {
            T& self = static_cast<T&>(c);
            using Result = std::invoke_result_t<decltype(Method), T&, Args...>;
            if constexpr (std::is_same_v<Result, Routine>) {
                static_assert(std::is_void_v<R>, "a routine returns nothing to its caller");
                c.StartCoroutine(std::invoke(Method, self, std::forward<Args>(args)...));
            } else {
                return std::invoke(Method, self, std::forward<Args>(args)...);
            }
        };
    }
    void Disconnect() {
        receiver_ = nullptr;
        call_ = nullptr;
    }

    // The connected component, or nullptr when none is connected or it is gone.
    Component* receiver() const { return call_ ? receiver_.get() : nullptr; }
    explicit operator bool() const { return receiver() != nullptr; }

    // Only with a live receiver (test the sink first).
    R operator()(Args... args) const { return call_(*receiver_.get(), std::forward<Args>(args)...); }

private:
    Ref<Component> receiver_;
    R (*call_)(Component&, Args...) = nullptr;
};

}  // namespace mobrix
