/*
 * Draws by reducing every shape to rows of pixels and sending each pixel through Blend, the one
 * place that applies the clip and mixes a colour into the RGBA bytes. Polygons are filled row by
 * row from their edge crossings; lines become four-cornered polygons, or a dot when too short to
 * have a direction. Text takes placed glyph boxes from the font code and reads the atlas as
 * distances from the letter's outline, so one atlas serves every size. Later drawing lies over
 * earlier drawing, so the order of calls decides what shows.
 */
#include "app/Raster.h"

#include <algorithm>
#include <cmath>

namespace mobrix {

namespace {

uint8_t Byte(float v) {
    // The clamp keeps the cast in range, and lround takes halves upwards: 0.5 gives 127.5, stored
    // as 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

float Smooth(float edge0, float edge1, float x) {
    // The edges must differ, or this divides by zero. Halfway between them gives 0.5; a quarter of
    // the way gives 0.0625 * 2.5, about 0.16.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

Raster::Raster(int width, int height, Color background)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_ * height_) * 4) {
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = Byte(background.r);
        pixels_[i + 1] = Byte(background.g);
        pixels_[i + 2] = Byte(background.b);
        pixels_[i + 3] = Byte(background.a);
    }
    // The clip fields start at zero, an empty rectangle that would reject every pixel, so the
    // whole picture is opened here.
    ClearClip();
}

// Rounds outwards, so a pixel the rectangle only touches is inside: x from 2.3 to 5.1 keeps
// columns 2 to 5. The upper bounds are exclusive, and a rectangle wholly outside the picture
// leaves nothing to draw on.
void Raster::SetClip(Vec2 min, Vec2 max) {
    clipX0_ = std::clamp(static_cast<int>(std::floor(min.x)), 0, width_);
    clipY0_ = std::clamp(static_cast<int>(std::floor(min.y)), 0, height_);
    clipX1_ = std::clamp(static_cast<int>(std::ceil(max.x)), 0, width_);
    clipY1_ = std::clamp(static_cast<int>(std::ceil(max.y)), 0, height_);
}

// Ignores the clip and checks no bounds: x and y must lie inside the picture.
Color Raster::At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

void Raster::Blend(int x, int y, Color c, float coverage) {
    // SetClip holds the clip within the picture, so this test also keeps the index below in range.
    if (x < clipX0_ || y < clipY0_ || x >= clipX1_ || y >= clipY1_) return;
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    // With a at 0.5, a source of 1 over a stored 51 (0.2) gives 0.5 + 0.1 = 0.6, stored as 153.
    const auto mix = [a](uint8_t dst, float src) { return Byte(src * a + (dst / 255.0f) * (1 - a)); };
    p[0] = mix(p[0], c.r);
    p[1] = mix(p[1], c.g);
    p[2] = mix(p[2], c.b);
    // An opaque pixel stays opaque whatever is drawn on it: a + 1 * (1 - a) is 1.
    p[3] = Byte(a + (p[3] / 255.0f) * (1 - a));
}

void Raster::FillRect(Vec2 min, Vec2 max, Color c) {
    // ceil(v - 0.5) is the first pixel whose centre is at or past v: 10.5 gives 10, 10.6 gives 11.
    // The far end uses the same formula but is exclusive, so rectangles sharing an edge neither
    // overlap nor leave a gap. The corners may come in either order.
    const int x0 = std::max(0, static_cast<int>(std::ceil(std::min(min.x, max.x) - 0.5f)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(std::max(min.x, max.x) - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(std::min(min.y, max.y) - 0.5f)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(std::max(min.y, max.y) - 0.5f)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Blend(x, y, c);
}

void Raster::FillPolygon(const std::vector<Vec2>& points, Color c) {
    if (points.size() < 3) return;
    float top = points[0].y, bottom = points[0].y;
    for (const Vec2& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
    std::vector<float> crossings;
    for (int y = y0; y <= y1; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const Vec2 a = points[i], b = points[(i + 1) % points.size()];
            // Half-open in y, so a vertex on the row is crossed once.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            // The test above lets through only edges with ends on different sides of the row, so
            // b.y - a.y is never zero. For the triangle (0,0), (50,0), (25,40), row 0 has cy 0.5
            // and crosses at 49.69 and 0.31, which fills pixels 0 to 49.
            crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // A closed outline crosses a row an even number of times, so sorted crossings pair up as
        // entry and exit; the gaps between pairs are holes or notches.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int x0 = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5f)));
            const int x1 = std::min(width_, static_cast<int>(std::ceil(crossings[i + 1] - 0.5f)));
            for (int x = x0; x < x1; ++x)
                Blend(x, y, c);
        }
    }
}

void Raster::FillCircle(Vec2 centre, float radius, Color c) {
    const int x0 = std::max(0, static_cast<int>(std::floor(centre.x - radius)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(centre.x + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(centre.y - radius)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(centre.y + radius)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centre.x,
                        dy = static_cast<float>(y) + 0.5f - centre.y;
            if (dx * dx + dy * dy <= radius * radius) Blend(x, y, c);
        }
    }
}

void Raster::Line(Vec2 a, Vec2 b, float thickness, Color c) {
    const Vec2 along = b - a;
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    // Dividing by a length near zero would throw the corners far off, so such a line is drawn as a
    // dot.
    if (length < 1e-4f) {
        FillCircle(a, thickness / 2, c);
        return;
    }
    // The perpendicular has the line's own length, so this scales it to half the thickness: (0,0)
    // to (10,0) at thickness 4 gives (0,2). The ends are cut square at a and b.
    const Vec2 side = Vec2(-along.y, along.x) * (thickness / 2 / length);
    FillPolygon({a + side, b + side, b - side, a - side}, c);
}

float Raster::TextWidth(std::string_view text, float lineHeight) const {
    return font_ ? render::MeasureLine(font_->metrics(), text, lineHeight) : 0;
}

void Raster::Text(std::string_view text, Vec2 at, float lineHeight, Color c, TextAlignment align) {
    if (!font_ || text.empty()) return;
    std::vector<render::PlacedGlyph> glyphs;
    // The box has no size, so the alignment works from the point itself.
    render::LayoutText(font_->metrics(), text, lineHeight, align, CanvasRect{at, at}, glyphs);
    const std::vector<uint8_t>& atlas = font_->pixels();
    const int aw = font_->width(), ah = font_->height();
    const auto sample = [&](float u, float v) {
        // Texel centres lie at halves, hence the 0.5: an atlas position of 11.0 becomes 10.5, an
        // even mix of texels 10 and 11. The clamp repeats the border texels.
        const float x = std::clamp(u * static_cast<float>(aw) - 0.5f, 0.0f, static_cast<float>(aw - 1));
        const float y = std::clamp(v * static_cast<float>(ah) - 0.5f, 0.0f, static_cast<float>(ah - 1));
        const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
        const int x1 = std::min(aw - 1, x0 + 1), y1 = std::min(ah - 1, y0 + 1);
        const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        const auto t = [&](int tx, int ty) { return atlas[static_cast<size_t>(ty) * aw + tx] / 255.0f; };
        return (t(x0, y0) * (1 - fx) + t(x1, y0) * fx) * (1 - fy) +
               (t(x0, y1) * (1 - fx) + t(x1, y1) * fx) * fy;
    };
    // First the dark edge of every glyph, then the letters over it.
    const Color edge{0.08f, 0.08f, 0.1f, c.a * 0.85f};
    // Each pass covers the whole string; edge and letter drawn glyph by glyph would let one
    // glyph's edge darken its neighbour.
    for (int pass = 0; pass < 2; ++pass) {
        for (const render::PlacedGlyph& g : glyphs) {
            const float texels = (g.uv.z - g.uv.x) * static_cast<float>(aw);
            const float quad = g.max.x - g.min.x;
            if (texels <= 0 || quad <= 0) continue;
            // How much the stored distance changes across one pixel of the picture.
            const float perPixel = render::FontAtlas::kDistanceScale / 255.0f * texels / quad;
            // The outline is at 0.5, and a lower threshold moves it outwards, here by 1.6 pixels.
            // With perPixel 0.1 the edge pass uses 0.34, and its cover climbs from 0 at 0.28 to 1
            // at 0.40.
            const float threshold = pass == 0 ? 0.5f - 1.6f * perPixel : 0.5f;
            // These bounds are not cut to the picture; Blend drops what falls outside.
            const int x0 = static_cast<int>(std::floor(g.min.x)), x1 = static_cast<int>(std::ceil(g.max.x));
            const int y0 = static_cast<int>(std::floor(g.min.y)), y1 = static_cast<int>(std::ceil(g.max.y));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const float fx = (static_cast<float>(x) + 0.5f - g.min.x) / quad;
                    const float fy = (static_cast<float>(y) + 0.5f - g.min.y) / (g.max.y - g.min.y);
                    // The loop bounds were rounded outwards, so some centres miss the glyph's box
                    // and would sample a neighbour in the atlas.
                    if (fx < 0 || fx > 1 || fy < 0 || fy > 1) continue;
                    const float d = sample(g.uv.x + (g.uv.z - g.uv.x) * fx, g.uv.y + (g.uv.w - g.uv.y) * fy);
                    const float cover = Smooth(threshold - 0.6f * perPixel, threshold + 0.6f * perPixel, d);
                    Blend(x, y, pass == 0 ? edge : c, cover);
                }
            }
        }
    }
}

}  // namespace mobrix
