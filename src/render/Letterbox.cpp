/*
 * Fits the canvas into a framebuffer and converts points between window pixels and canvas pixels.
 * FitCanvas makes the Viewport; both conversions need it with the same framebuffer height, since
 * it counts up from the bottom while points count down from the top. SafeSpanOf chains the two to
 * express insets in canvas units.
 */
#include "render/Letterbox.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"

namespace mobrix::render {

Viewport FitCanvas(int framebufferWidth, int framebufferHeight) {
    if (framebufferWidth <= 0 || framebufferHeight <= 0) return {};
    // For 1920 x 1080 this is min(2.667, 0.844), and 607.5 rounds to a width of 608 at x = 656.
    const float scale = std::min(static_cast<float>(framebufferWidth) / kCanvasWidth,
                                 static_cast<float>(framebufferHeight) / kCanvasHeight);
    Viewport v;
    // The side that fits exactly stays exact; the other is rounded and never exceeds the buffer.
    v.width = std::min(framebufferWidth, static_cast<int>(std::lround(kCanvasWidth * scale)));
    v.height = std::min(framebufferHeight, static_cast<int>(std::lround(kCanvasHeight * scale)));
    v.width = std::max(v.width, 1);
    v.height = std::max(v.height, 1);
    v.x = (framebufferWidth - v.width) / 2;
    v.y = (framebufferHeight - v.height) / 2;
    return v;
}

Vec2 WindowToCanvas(const Viewport& v, int framebufferHeight, Vec2 p) {
    const float top = static_cast<float>(framebufferHeight - v.y - v.height);
    return {(p.x - static_cast<float>(v.x)) * kCanvasWidth / static_cast<float>(v.width),
            (p.y - top) * kCanvasHeight / static_cast<float>(v.height)};
}

Vec2 CanvasToWindow(const Viewport& v, int framebufferHeight, Vec2 c) {
    const float top = static_cast<float>(framebufferHeight - v.y - v.height);
    return {static_cast<float>(v.x) + c.x * static_cast<float>(v.width) / kCanvasWidth,
            top + c.y * static_cast<float>(v.height) / kCanvasHeight};
}

SafeSpan SafeSpanOf(int framebufferWidth, int framebufferHeight, float insetTop, float insetBottom) {
    const Viewport v = FitCanvas(framebufferWidth, framebufferHeight);
    // An empty framebuffer gives a zero-sized Viewport, which WindowToCanvas would divide by.
    if (v.width <= 0) return {0, kCanvasHeight};
    return {WindowToCanvas(v, framebufferHeight, {0, insetTop}).y,
            WindowToCanvas(v, framebufferHeight, {0, static_cast<float>(framebufferHeight) - insetBottom}).y};
}

}  // namespace mobrix::render
