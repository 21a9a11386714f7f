// Input: the primary pointer (mouse or first touch) as the front end saw it this frame.
//
// Positions are in canvas pixels of the 720x1280 portrait reference, origin top left. The front
// end fills one Pointer per frame before World::Step; game code reads world.input.
//
//     if (world.input.pressed) { ... }             // went down this frame
//     if (world.input.held) steer(world.input.position.x);
#pragma once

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

}  // namespace mobrix
