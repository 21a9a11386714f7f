/*
 * Bakes a TrueType font into one distance-field atlas and lays text out with the metrics measured
 * during the bake. Loading rasterises each glyph, packs the bitmaps into rows, and records
 * advances, quads and texture coordinates in a table sorted by codepoint. Layout then works from
 * that table alone: text is decoded from UTF-8, broken into lines, and placed as scaled quads.
 * Measuring, fitting and placing share the same line breaker, so a size found to fit breaks the
 * same way when it is drawn.
 */
#include "render/Font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace mobrix::render {

namespace {

// What the game writes: ASCII, the signs of the gates and rewards, and the sound button's note.
constexpr uint32_t kExtraCodepoints[] = {0x00D7, 0x00F7, 0x2212, 0x2022, 0x2605, 0x2713, 0x2192, 0x266A};

// Turns bake pixels into layout units. With a bake line height of 64, a line height of 32 gives
// 0.5, so an advance of 40 takes 20 units.
float LineScale(const FontMetrics& font, float lineHeight) {
    return lineHeight / font.bakeLineHeight;
}

struct Line {
    size_t begin, end;  // byte range in the text
    float width;
};

// Splits into lines at '\n' and, when maxWidth > 0, at the space before a word that would cross it.
template <typename Emit>
int BreakLines(const FontMetrics& font, std::string_view text, float scale, float maxWidth, Emit emit) {
    // With a width of 50 and advances of 10, "abc defg" breaks when 'e' would reach 60: "abc" is
    // emitted with width 30, and the next line restarts at "d" with width 10 before 'e' is added.
    // A word with no space before it on its line is never split and may overflow. Empty text still
    // yields one empty line.
    int lines = 0;
    size_t lineBegin = 0;
    float width = 0;
    size_t lastSpace = std::string_view::npos;
    float widthAtSpace = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        const uint32_t cp = NextCodepoint(text, pos);
        if (cp == '\n') {
            emit(Line{lineBegin, at, width});
            ++lines;
            lineBegin = pos;
            width = 0;
            lastSpace = std::string_view::npos;
            continue;
        }
        const float advance = font.Find(cp).advance * scale;
        if (cp == ' ') {
            lastSpace = at;
            // Taken before the space's own advance is added, so the space at a break does not
            // shift centred or right-aligned lines.
            widthAtSpace = width;
        } else if (maxWidth > 0 && width + advance > maxWidth && lastSpace != std::string_view::npos) {
            emit(Line{lineBegin, lastSpace, widthAtSpace});
            ++lines;
            lineBegin = lastSpace + 1;
            width = 0;
            // The characters after the space were already counted on the old line, so they are
            // measured again for the new one. None of them is a space, which is why lastSpace is
            // cleared next.
            for (size_t p = lineBegin; p < at;)
                width += font.Find(NextCodepoint(text, p)).advance * scale;
            lastSpace = std::string_view::npos;
        }
        width += advance;
    }
    emit(Line{lineBegin, text.size(), width});
    return lines + 1;
}

}  // namespace

bool FontMetrics::Has(uint32_t codepoint) const {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), codepoint,
                               [](const Glyph& g, uint32_t cp) { return g.codepoint < cp; });
    return it != glyphs.end() && it->codepoint == codepoint;
}

const Glyph& FontMetrics::Find(uint32_t codepoint) const {
    // Static, so that a reference to it stays valid after the return when there are no glyphs at
    // all.
    static const Glyph kNone{};
    if (glyphs.empty()) return kNone;
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), codepoint,
                               [](const Glyph& g, uint32_t cp) { return g.codepoint < cp; });
    if (it != glyphs.end() && it->codepoint == codepoint) return *it;
    // Recurses at most once: if '?' is missing too, the second call falls through to the first
    // glyph.
    if (codepoint != '?') return Find('?');
    return glyphs.front();
}

// Needs pos < text.size(). Each path moves pos forward by at least one byte, so loops over bad
// text still end. For example, the bytes C3 97 give 0x03 shifted left by 6, plus 0x17, which is
// 0xD7, the multiplication sign.
uint32_t NextCodepoint(std::string_view text, size_t& pos) {
    // Goes through unsigned char because a plain char may be signed, and a sign-extended byte
    // would fail the range tests below.
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    const uint32_t b0 = byte(pos);
    int extra = 0;
    uint32_t cp = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + static_cast<size_t>(extra) >= text.size()) {  // cut short by the end of the text
        pos = text.size();
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const uint32_t b = byte(pos + static_cast<size_t>(i));
        if ((b & 0xC0) != 0x80) {
            // Stops on the byte that broke the sequence without consuming it, so C3 41 reads as
            // U+FFFD and then 'A'.
            pos += static_cast<size_t>(i);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

float MeasureLine(const FontMetrics& font, std::string_view line, float lineHeight) {
    const float scale = LineScale(font, lineHeight);
    float width = 0;
    for (size_t pos = 0; pos < line.size();)
        width += font.Find(NextCodepoint(line, pos)).advance * scale;
    return width;
}

int LayoutText(const FontMetrics& font, std::string_view text, float lineHeight, TextAlignment align,
               const CanvasRect& box, std::vector<PlacedGlyph>& out) {
    const float scale = LineScale(font, lineHeight);
    const float boxWidth = box.max.x - box.min.x;
    // A first pass only counts the lines, since the first baseline depends on how tall the block
    // is. The second pass must use the same scale and width to break in the same places.
    const int lines = BreakLines(font, text, scale, boxWidth, [](const Line&) {});
    // Capitals of the block centred on the box's middle: the first baseline sits a cap height
    // below the block's top.
    const float blockHeight = static_cast<float>(lines - 1) * lineHeight + font.capHeight * scale;
    // In a box from y 0 to 100 with scaled capitals of 30, one line gets its baseline at 65, so
    // capitals span 35 to 65. Two lines at a line height of 40 get baselines at 45 and 85,
    // spanning 15 to 85.
    float baseline = (box.min.y + box.max.y) / 2 - blockHeight / 2 + font.capHeight * scale;
    BreakLines(font, text, scale, boxWidth, [&](const Line& line) {
        float x = box.min.x;
        if (align == TextAlignment::Center) x = (box.min.x + box.max.x) / 2 - line.width / 2;
        if (align == TextAlignment::Right) x = box.max.x - line.width;
        for (size_t pos = line.begin; pos < line.end;) {
            const uint32_t cp = NextCodepoint(text, pos);
            const Glyph& g = font.Find(cp);
            // Glyphs baked without a bitmap keep an empty quad; they move the pen but draw
            // nothing.
            if (cp != ' ' && g.max.x > g.min.x) {
                out.push_back({{x + g.min.x * scale, baseline + g.min.y * scale},
                               {x + g.max.x * scale, baseline + g.max.y * scale},
                               g.uv});
            }
            x += g.advance * scale;
        }
        baseline += lineHeight;
    });
    return lines;
}

float FitLineHeight(const FontMetrics& font, std::string_view text, float lineHeight, const CanvasRect& box) {
    const float boxWidth = box.max.x - box.min.x;
    const float boxHeight = box.max.y - box.min.y;
    const auto fits = [&](float height) {
        const float scale = LineScale(font, height);
        bool narrow = true;
        const int lines = BreakLines(font, text, scale, boxWidth, [&](const Line& line) {
            // A hair of slack: a line laid to the box's width must not count as wider than it.
            narrow = narrow && (boxWidth <= 0 || line.width <= boxWidth * 1.0001f);
        });
        // The same block height that LayoutText centres, so descenders below the last baseline are
        // not counted.
        const float block = static_cast<float>(lines - 1) * height + font.capHeight * scale;
        return narrow && (boxHeight <= 0 || block <= boxHeight * 1.0001f);
    };
    if (lineHeight <= 0 || fits(lineHeight)) return lineHeight;
    // Fitting only gets easier as the text gets smaller: halve the range until it is a hair wide.
    float lo = 0, hi = lineHeight;
    // lo holds the largest height known to fit and hi one known not to. From 48 with a true limit
    // of 32, the tries run 24, 36, 30, 33 and so on; returning lo keeps the result on the fitting
    // side.
    for (int i = 0; i < 24; ++i) {
        const float mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

bool FontAtlas::Load(const std::string& ttfPath, std::string& error) {
    std::ifstream in(ttfPath, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + ttfPath;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!LoadFromMemory(bytes, error)) {
        error = ttfPath + ": " + error;
        return false;
    }
    return true;
}

bool FontAtlas::LoadFromMemory(const std::vector<uint8_t>& ttf, std::string& error) {
    // stb_truetype trusts its input: check the header tag and a minimal size before handing it over.
    const bool tagged = ttf.size() >= 64 && (std::equal(ttf.begin(), ttf.begin() + 4, "\0\1\0\0") ||
                                             std::equal(ttf.begin(), ttf.begin() + 4, "true"));
    // stb_truetype keeps a pointer into ttf rather than a copy, so the bytes must outlive info,
    // which is local to this call.
    stbtt_fontinfo info;
    if (!tagged || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        error = "not a TrueType font";
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakeHeight);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // Reset only after the font has been accepted, so a failed load leaves the previous atlas in
    // place, and a second load does not append to the old glyphs.
    metrics_ = FontMetrics{};
    metrics_.ascent = static_cast<float>(ascent) * scale;
    // Descent is negative in font units, so subtracting it adds the part below the baseline.
    metrics_.bakeLineHeight = static_cast<float>(ascent - descent) * scale;
    int x0, y0, x1, y1;
    metrics_.capHeight = stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)
                             ? static_cast<float>(y1) * scale
                             : metrics_.ascent * 0.75f;

    struct Bitmap {
        uint32_t cp;
        int w, h, xoff, yoff;
        unsigned char* data;
    };
    std::vector<Bitmap> bitmaps;
    std::vector<uint32_t> codepoints;
    // ASCII is baked without asking whether the font has it; a missing character gets the font's
    // own missing-glyph shape. Later ranges are filtered, so their gaps fall back to '?' in Find.
    for (uint32_t cp = 32; cp < 127; ++cp)
        codepoints.push_back(cp);
    // The accented letters of the languages the game ships (Latin-1 and Latin Extended-A: the no-break space,
    // é, ñ, ç, ß, ã, ğ, ı, İ, ş, ¡, ¿, «»).
    for (uint32_t cp = 0xA0; cp < 0x180; ++cp) {
        if (stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) != 0) codepoints.push_back(cp);
    }
    for (uint32_t cp : kExtraCodepoints) {
        if (cp >= 0xA0 && cp < 0x180) continue;  // baked above
        if (stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) != 0) codepoints.push_back(cp);
    }
    for (uint32_t cp : codepoints) {
        // The zero sizes matter: a glyph with no outline, such as the space, returns no bitmap and
        // leaves them as they are, so it takes no pixels below.
        Bitmap b{cp, 0, 0, 0, 0, nullptr};
        // The edge is stored as 128 and falls by 16 per texel, reaching 0 after 8 texels, which is
        // exactly the padding. Changing one of these values means revisiting the others.
        b.data = stbtt_GetCodepointSDF(&info, scale, static_cast<int>(cp), kPadding, 128, kDistanceScale,
                                       &b.w, &b.h, &b.xoff, &b.yoff);
        bitmaps.push_back(b);
    }

    // Shelf packing into a fixed width, rows as tall as their tallest glyph.
    width_ = 1024;
    // One empty texel is left around glyphs to keep neighbours apart: widths of 50 land at x 1, 52
    // and 103.
    int x = 1, y = 1, rowHeight = 0;
    std::vector<std::pair<int, int>> places;
    for (const Bitmap& b : bitmaps) {
        if (x + b.w + 1 > width_) {
            x = 1;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        places.emplace_back(x, y);
        x += b.w + 1;
        rowHeight = std::max(rowHeight, b.h);
    }
    // Doubles until the last row fits, so a need of 300 rows gives 512. Texture coordinates divide
    // by this height, so they can only be worked out in the loop after it.
    height_ = 64;
    while (height_ < y + rowHeight + 1)
        height_ *= 2;
    pixels_.assign(static_cast<size_t>(width_ * height_), 0);

    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        const auto [px, py] = places[i];
        for (int row = 0; row < b.h; ++row) {
            std::copy_n(b.data + row * b.w, b.w, pixels_.begin() + (py + row) * width_ + px);
        }
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(b.cp), &advance, &lsb);
        Glyph g;
        g.codepoint = b.cp;
        g.advance = static_cast<float>(advance) * scale;
        if (b.data) {
            g.min = {static_cast<float>(b.xoff), static_cast<float>(b.yoff)};
            g.max = {static_cast<float>(b.xoff + b.w), static_cast<float>(b.yoff + b.h)};
            const float w = static_cast<float>(width_), h = static_cast<float>(height_);
            g.uv = {static_cast<float>(px) / w, static_cast<float>(py) / h, static_cast<float>(px + b.w) / w,
                    static_cast<float>(py + b.h) / h};
        }
        metrics_.glyphs.push_back(g);
        if (b.data) stbtt_FreeSDF(b.data, nullptr);
    }
    // Find and Has use binary search, and the extra signs were not added in ascending order.
    std::sort(metrics_.glyphs.begin(), metrics_.glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    return true;
}

}  // namespace mobrix::render
