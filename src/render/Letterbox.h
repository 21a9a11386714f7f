// Letterbox: where the 720x1280 portrait canvas sits in a framebuffer of any shape.
//
//     Viewport v = FitCanvas(1920, 1080);             // 608 x 1080, centred, bars left and right
//     glViewport(v.x, v.y, v.width, v.height);         // GL's origin is the bottom-left corner
//     Vec2 p = WindowToCanvas(v, 1080, mousePixel);    // for the pointer, canvas pixels, y down
//
// The canvas keeps its aspect and is as large as fits, centred; the 3D view fills the rest.
#pragma once

#include "platform/Math.h"

namespace mobrix::render {

struct Viewport {
    int x = 0, y = 0;  // bottom-left corner, GL's convention
    int width = 0, height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

Viewport FitCanvas(int framebufferWidth, int framebufferHeight);
// A window pixel (origin top left, y down) to canvas pixels; points on the bars fall outside
// [0, 720) x [0, 1280).
Vec2 WindowToCanvas(const Viewport& viewport, int framebufferHeight, Vec2 windowPixel);
// Canvas pixels to window pixels (origin top left).
Vec2 CanvasToWindow(const Viewport& viewport, int framebufferHeight, Vec2 canvasPoint);

}  // namespace mobrix::render
