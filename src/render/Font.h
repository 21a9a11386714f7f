// Font: a signed-distance glyph atlas baked from a TrueType file at start-up, and the text layout
// that screen text and 3D labels share.
//
//     FontAtlas font;
//     if (!font.Load(assetsDir + "/DejaVuSans-Bold.ttf", error)) ...
//     std::vector<PlacedGlyph> glyphs;
//     LayoutText(font.metrics(), "LEVEL 3", 48, TextAlignment::Center, box, glyphs);   // y down
//
// The atlas stores, per texel, the distance to the glyph's outline (0.5 on the edge, larger inside),
// so one bake serves every size and the shader can draw a crisp edge and a dark outline.
// Layout: `lineHeight` is the distance between baselines (a Text's fontSize); lines break at '\n'
// and, in a box that has a width, at spaces when a word would cross its right edge; each line is
// aligned inside the box and the block is centred vertically on the height of capitals, so a number
// sits in the middle of its button.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/UI.h"

namespace mobrix::render {

struct Glyph {
    uint32_t codepoint = 0;
    float advance = 0;  // bake pixels
    Vec2 min{0, 0};     // the quad from the pen on the baseline, y down, bake pixels
    Vec2 max{0, 0};
    Vec4 uv{0, 0, 0, 0};  // u0, v0, u1, v1 in the atlas
};

// Sizes in bake pixels. Plain data, so layout can be tested with made-up glyphs.
struct FontMetrics {
    float bakeLineHeight = 1;  // ascent - descent
    float ascent = 1;
    float capHeight = 1;
    std::vector<Glyph> glyphs;  // sorted by codepoint; the first one with '?' is the stand-in

    // The glyph for a codepoint, or '?' (or the first glyph) when the font lacks it.
    const Glyph& Find(uint32_t codepoint) const;
    // Whether the atlas has this codepoint's own glyph (not the stand-in).
    bool Has(uint32_t codepoint) const;
};

struct PlacedGlyph {
    Vec2 min, max;  // layout units, y down
    Vec4 uv;
};

// The next codepoint of UTF-8 text starting at `pos` (advanced past it); U+FFFD for a bad byte.
uint32_t NextCodepoint(std::string_view text, size_t& pos);

// The advance width of one line (no breaks) at this line height.
float MeasureLine(const FontMetrics& font, std::string_view line, float lineHeight);

// Appends the glyphs of `text` laid in `box` (layout units, y down; a box of zero width aligns about
// its x). Spaces take room but add no glyph. Returns the number of lines.
int LayoutText(const FontMetrics& font, std::string_view text, float lineHeight, TextAlignment align,
               const CanvasRect& box, std::vector<PlacedGlyph>& out);

// The line height, `lineHeight` or less, at which `text` fits `box`: every line within its width
// and the block's capitals within its height. Screen text is drawn at it, so a number that grows
// (a balance of ten digits) shrinks inside its box instead of spilling over what lies beside it.
// A box of zero width or height sets no bound on that side.
float FitLineHeight(const FontMetrics& font, std::string_view text, float lineHeight, const CanvasRect& box);

class FontAtlas {
public:
    static constexpr float kBakeHeight = 64;  // pixels from ascent to descent
    static constexpr int kPadding = 8;        // texels of distance field around each glyph
    // The atlas value (0..255) changes by this much per texel of distance from the edge.
    static constexpr float kDistanceScale = 16;

    bool Load(const std::string& ttfPath, std::string& error);
    bool LoadFromMemory(const std::vector<uint8_t>& ttf, std::string& error);

    const FontMetrics& metrics() const { return metrics_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // one byte per texel, top row first

private:
    FontMetrics metrics_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace mobrix::render
