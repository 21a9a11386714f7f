// Fitting the 720x1280 portrait canvas into framebuffers of every shape, and mapping pointer
// positions back into the canvas.
#include <gtest/gtest.h>

#include "render/Letterbox.h"

namespace mobrix::render {
namespace {

// Runs FitCanvas over a table of framebuffer sizes and compares the viewport with whole pixel
// values worked out by hand. The second test takes points through that viewport into the canvas
// and out again, so WindowToCanvas and CanvasToWindow must undo each other.
TEST(LetterboxTest, CanvasKeepsItsShapeCentredWithBarsOutside) {
    struct Case {
        const char* what;
        int width, height;
        Viewport expected;
    };
    const Case cases[] = {
        {"the reference size", 720, 1280, {0, 0, 720, 1280}},
        {"twice the reference", 1440, 2560, {0, 0, 1440, 2560}},
        {"landscape desktop: bars left and right", 1920, 1080, {656, 0, 608, 1080}},
        {"a taller phone: bars top and bottom", 1080, 2400, {0, 240, 1080, 1920}},
        {"a little too wide", 800, 1280, {40, 0, 720, 1280}},
        {"odd leftover: the extra pixel goes to the far bar", 721, 1280, {0, 0, 720, 1280}},
        {"square", 1000, 1000, {218, 0, 563, 1000}},
        {"tiny", 9, 16, {0, 0, 9, 16}},
        {"empty framebuffer", 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At 1920x1080 the height decides: 1080 * 720 / 1280 is 607.5, rounded to 608, and half of
        // the remaining 1312 puts x at 656. At 1000x1000 the 437 left over halve to 218, rounded
        // down.
        const Viewport v = FitCanvas(c.width, c.height);
        EXPECT_EQ(v, c.expected) << v.x << "," << v.y << " " << v.width << "x" << v.height;
        EXPECT_LE(v.x + v.width, c.width);
        EXPECT_LE(v.y + v.height, c.height);
    }
}

TEST(LetterboxTest, WindowPointsMapIntoTheCanvasAndBack) {
    struct Case {
        const char* what;
        int width, height;
        Vec2 window;
        Vec2 canvas;
    };
    const Case cases[] = {
        {"reference: identity", 720, 1280, {100, 200}, {100, 200}},
        {"landscape: left edge of the canvas", 1920, 1080, {656, 0}, {0, 0}},
        {"landscape: centre", 1920, 1080, {960, 540}, {360, 640}},
        {"landscape: on the left bar", 1920, 1080, {100, 540}, {-(556.0f * 720 / 608), 640}},
        {"tall: the top bar lies above the canvas", 1080, 2400, {540, 240}, {360, 0}},
        {"tall: bottom edge", 1080, 2400, {0, 2160}, {0, 1280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Viewport v = FitCanvas(c.width, c.height);
        // Points on a bar are not clamped: window x 100 lies 556 left of the viewport's edge at
        // 656, which gives about -658 on the canvas. Clamping to 0 would lose the place, and the
        // way back would fail.
        const Vec2 p = WindowToCanvas(v, c.height, c.window);
        EXPECT_NEAR(p.x, c.canvas.x, 1e-3f);
        EXPECT_NEAR(p.y, c.canvas.y, 1e-3f);
        const Vec2 back = CanvasToWindow(v, c.height, p);
        EXPECT_NEAR(back.x, c.window.x, 1e-3f);
        EXPECT_NEAR(back.y, c.window.y, 1e-3f);
    }
}

}  // namespace
}  // namespace mobrix::render
