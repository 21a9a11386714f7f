// Routine: a timed routine, written as a C++20 coroutine and resumed by its World once a frame.
//
//     Routine PlayerManager::RestartButton() {
//         co_await WaitForSeconds(0.5f);          // scaled game time; never ends while timeScale is 0
//         UIManager::instance->RestartButton->SetActive(true);
//     }
//     StartCoroutine(RestartButton());            // from a component: runs at once up to its first wait
//
// Waits: WaitForSeconds (game time), WaitForSecondsRealtime (unscaled time), NextFrame(), and
// co_await of another Routine, which runs to its end before the caller goes on. Every wait lasts
// at least until the next frame. A routine belongs to the component that started it and ends,
// without being resumed again, when that component is destroyed or its object deactivated, or
// when its scene unloads.
#pragma once

#include <exception>
#include <utility>

#include "platform/Coroutine.h"

namespace mobrix {

enum class WaitKind { None, Seconds, RealSeconds, NextFrame };

struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
};
struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
};
struct NextFrame {};

class Routine {
public:
    struct promise_type;
    using Handle = co::coroutine_handle<promise_type>;

    struct Wait {
        WaitKind kind = WaitKind::None;
        float seconds = 0;
    };

    // What the routine's last suspension asked for.
    struct promise_type {
        Wait wait;
        Handle child;  // a nested routine this one awaits; owned here until the runner takes it

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // A throwing routine is a bug in our own code, not an outside failure.
        void unhandled_exception() { std::terminate(); }

        template <WaitKind K>
        struct WaitAwaiter {
            promise_type* p;
            float seconds;
            bool await_ready() const noexcept { return false; }
            void await_suspend(Handle) noexcept { p->wait = Wait{K, seconds}; }
            void await_resume() const noexcept {}
        };
        auto await_transform(WaitForSeconds w) { return WaitAwaiter<WaitKind::Seconds>{this, w.seconds}; }
        auto await_transform(WaitForSecondsRealtime w) {
            return WaitAwaiter<WaitKind::RealSeconds>{this, w.seconds};
        }
        auto await_transform(NextFrame) { return WaitAwaiter<WaitKind::NextFrame>{this, 0}; }

        struct ChildAwaiter {
            promise_type* p;
            Handle child;
            bool await_ready() const noexcept { return !child; }
            void await_suspend(Handle) noexcept {
                p->wait = Wait{WaitKind::None, 0};
                p->child = child;
            }
            void await_resume() const noexcept {}
        };
        ChildAwaiter await_transform(Routine&& r) { return ChildAwaiter{this, r.Release()}; }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(h_); }
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

}  // namespace mobrix
