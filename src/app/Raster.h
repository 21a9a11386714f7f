// Raster: a picture drawn in software, for the level map: an RGBA image with filled rectangles,
// polygons and circles, thick lines, and text from the game's font, blended by their alpha.
//
//     Raster picture(800, 600, {0.1f, 0.1f, 0.1f, 1});
//     picture.FillRect({10, 10}, {110, 60}, {0.2f, 0.6f, 1, 0.5f});
//     picture.FillPolygon({{0, 0}, {50, 0}, {25, 40}}, {1, 0, 0, 1});
//     picture.Line({0, 0}, {100, 100}, 3, {1, 1, 1, 1});
//     picture.Text("X3", {60, 30}, 20, {1, 1, 1, 1}, TextAlignment::Center);   // needs SetFont
//     render::Renderer::WritePng("map.png", picture.pixels(), picture.width(), picture.height());
//
// Pixels, origin top left, y down; a pixel is covered when its centre is inside a shape (no
// smoothing but on text). Text is laid out as the game lays out its own (render/Font.h): centred
// vertically on `at`, aligned on its x, with a dark edge so it reads on any colour.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/UI.h"
#include "render/Font.h"

namespace mobrix {

class Raster {
public:
    Raster(int width, int height, Color background);

    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA8, top row first.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    Color At(int x, int y) const;

    // Later drawing touches only pixels inside this rectangle (none set: the whole picture).
    void SetClip(Vec2 min, Vec2 max);
    void ClearClip() { SetClip({0, 0}, {static_cast<float>(width_), static_cast<float>(height_)}); }

    void FillRect(Vec2 min, Vec2 max, Color c);
    // Any simple polygon (even-odd rule).
    void FillPolygon(const std::vector<Vec2>& points, Color c);
    void FillCircle(Vec2 centre, float radius, Color c);
    void Line(Vec2 a, Vec2 b, float thickness, Color c);

    // The font stays owned by the caller; without one Text draws nothing.
    void SetFont(const render::FontAtlas* font) { font_ = font; }
    void Text(std::string_view text, Vec2 at, float lineHeight, Color c,
              TextAlignment align = TextAlignment::Center);
    // The width of one line of text at this size.
    float TextWidth(std::string_view text, float lineHeight) const;

private:
    void Blend(int x, int y, Color c, float coverage = 1);

    int width_, height_;
    std::vector<uint8_t> pixels_;
    int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
    const render::FontAtlas* font_ = nullptr;
};

}  // namespace mobrix
