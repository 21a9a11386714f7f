// Input: the primary pointer (mouse or first touch) as the front end saw it this frame, and the
// arbiter that makes that one pointer of a window's mouse and touch screen.
//
// Positions are in canvas pixels of the 720x1280 portrait reference, origin top left. The front
// end fills one Pointer per frame before World::Step; game code reads world.input.
//
//     if (world.input.pressed) { ... }             // went down this frame
//     if (world.input.held) steer(world.input.position.x);
//
//     PointerArbiter arbiter(tracker);            // a front end's events, already in canvas pixels
//     arbiter.Feed({PointerDevice::Touch, PointerPhase::Down, at, fingerId});
//     arbiter.Feed({PointerDevice::Mouse, PointerPhase::Move, at});   // false: not the pointer now
//     arbiter.LoseFocus();                         // a drag in progress lifts where it was
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Math.h"

namespace mobrix {

inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

struct Pointer {
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
    bool held = false;      // down now (also true on the frame it went down)
    Vec2 position{0, 0};
};

// What a front end tells the World about one frame; it keeps `held` and `position` between
// frames itself and sets the edges for one frame.
class PointerTracker {
public:
    void Down(Vec2 p) {
        if (!state_.held) state_.pressed = true;
        state_.held = true;
        state_.position = p;
    }
    void Move(Vec2 p) { state_.position = p; }
    void Up(Vec2 p) {
        if (state_.held) state_.released = true;
        state_.held = false;
        state_.position = p;
    }
    // The state to hand to this frame; edges are cleared for the next one.
    Pointer Take() {
        Pointer p = state_;
        state_.pressed = false;
        state_.released = false;
        return p;
    }

private:
    Pointer state_;
};

enum class PointerDevice : uint8_t { Mouse, Touch };
enum class PointerPhase : uint8_t { Down, Move, Up };

// One mouse or touch event as a front end hands it over: the mouse is its primary (left) button
// only, and touches are the screen's real ones (not the mouse events a system makes of them);
// `at` is in canvas pixels. A touch the system cancels comes as its Up.
struct PointerEvent {
    PointerDevice device = PointerDevice::Mouse;
    PointerPhase phase = PointerPhase::Down;
    Vec2 at{0, 0};
    int64_t finger = 0;  // which touch; unused for the mouse
};

// Makes one pointer of the mouse and the touch screen, the same way in every front end: the left
// button, or the first finger down, is the pointer until it is released; while one holds it the
// other device is ignored, and so are further fingers and a mouse that moves with no button down.
// Losing the focus (another window, a hidden page) releases a held pointer where it last was, so
// a drag never sticks.
class PointerArbiter {
public:
    explicit PointerArbiter(PointerTracker& pointer) : pointer_(pointer) {}
    // Whether the event moved the pointer (a browser then keeps it from scrolling or zooming).
    bool Feed(const PointerEvent& event);
    // Whether a held pointer was released.
    bool LoseFocus();
    bool held() const { return mouseDown_ || finger_.has_value(); }

private:
    PointerTracker& pointer_;
    bool mouseDown_ = false;
    std::optional<int64_t> finger_;  // the touch that is the pointer, while it is down
    Vec2 lastAt_{0, 0};              // where the pointer last was, for a release on focus loss
};

}  // namespace mobrix
