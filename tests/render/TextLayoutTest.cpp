// Text layout on made-up glyphs (exact numbers), UTF-8 decoding, and the baked DejaVu atlas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Font.h"

#ifndef MOBRIX_RENDER_ASSETS_DIR
#error "the tests need the build tree's assets folder"
#endif

namespace mobrix::render {
namespace {

// Bake-pixel metrics of a tiny font: lines 20 apart, capitals 10 tall.
FontMetrics TinyFont() {
    FontMetrics f;
    f.bakeLineHeight = 20;
    f.ascent = 16;
    f.capHeight = 10;
    f.glyphs = {
        {' ', 5, {0, 0}, {0, 0}, {}},
        {'?', 8, {0, -10}, {8, 0}, {0.5f, 0, 0.6f, 0.1f}},
        {'A', 10, {1, -10}, {9, 0}, {0, 0, 0.1f, 0.1f}},
        {'B', 20, {2, -10}, {18, 0}, {0.1f, 0, 0.3f, 0.1f}},
        {0xD7, 12, {1, -8}, {11, -1}, {0.3f, 0, 0.4f, 0.1f}},
    };
    return f;
}

TEST(TextLayoutTest, LineWidthIsTheSumOfAdvancesAtTheLineHeight) {
    struct Case {
        const char* text;
        float lineHeight;
        float width;
    };
    const Case cases[] = {
        {"", 20, 0},           {"A", 20, 10}, {"AB", 40, 60},  // twice the bake size
        {"A B", 20, 35},                                       // spaces take room
        {"A\xC3\x97", 20, 22},                                 // a two-byte sign
        {"Z", 20, 8},                                          // missing: the '?' stands in
    };
    const FontMetrics font = TinyFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(MeasureLine(font, c.text, c.lineHeight), c.width);
    }
}

TEST(TextLayoutTest, LinesAlignInTheBoxAndCapitalsCentreOnItsMiddle) {
    struct Case {
        const char* what;
        TextAlignment align;
        CanvasRect box;
        float firstX;  // left edge of the first glyph quad ('A' starts 1 past its pen)
    };
    const Case cases[] = {
        {"left", TextAlignment::Left, {{100, 0}, {300, 100}}, 101},
        {"centre", TextAlignment::Center, {{100, 0}, {300, 100}}, 186},
        {"right", TextAlignment::Right, {{100, 0}, {300, 100}}, 271},
        {"centre about a point (3D labels)", TextAlignment::Center, {{0, 0}, {0, 100}}, -14},
        {"right of a point", TextAlignment::Right, {{0, 0}, {0, 100}}, -29},
    };
    const FontMetrics font = TinyFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlacedGlyph> out;
        EXPECT_EQ(LayoutText(font, "AB", 20, c.align, c.box, out), 1);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_FLOAT_EQ(out[0].min.x, c.firstX);
        EXPECT_FLOAT_EQ(out[1].min.x, c.firstX + 10 + 1);  // B's pen is A's advance on
        // Capitals span [45, 55]: centred on the box's middle line y = 50.
        EXPECT_FLOAT_EQ(out[0].min.y, 45);
        EXPECT_FLOAT_EQ(out[0].max.y, 55);
        EXPECT_EQ(out[1].uv, font.Find('B').uv);
    }
}

TEST(TextLayoutTest, BreaksAtNewlinesAndWrapsAtSpacesCentringTheBlock) {
    struct Case {
        const char* what;
        const char* text;
        float boxWidth;
        int lines;
        std::vector<Vec2> glyphMins;  // centre-aligned in a box from x 0, middle at y 50
    };
    const Case cases[] = {
        {"newline: two lines, caps of the block centred", "A\nA", 100, 2, {{46, 35}, {46, 55}}},
        {"wraps before the word that would cross the edge", "A A A", 25, 2, {{1, 35}, {16, 35}, {8.5f, 55}}},
        {"a box with no width never wraps", "A A", 0, 1, {{-11.5f, 45}, {3.5f, 45}}},
        {"a word wider than the box stays whole", "AB", 5, 1, {{-11.5f, 45}, {-0.5f, 45}}},
        {"an empty line keeps its place", "A\n\nA", 100, 3, {{46, 25}, {46, 65}}},
    };
    const FontMetrics font = TinyFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlacedGlyph> out;
        EXPECT_EQ(LayoutText(font, c.text, 20, TextAlignment::Center, {{0, 0}, {c.boxWidth, 100}}, out),
                  c.lines);
        ASSERT_EQ(out.size(), c.glyphMins.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_FLOAT_EQ(out[i].min.x, c.glyphMins[i].x) << "glyph " << i;
            EXPECT_FLOAT_EQ(out[i].min.y, c.glyphMins[i].y) << "glyph " << i;
        }
    }
}

TEST(TextLayoutTest, TextTooBigForItsBoxShrinksUntilItFits) {
    struct Case {
        const char* what;
        const char* text;
        float lineHeight;
        Vec2 box;  // width, height
        float fitted;
    };
    const Case cases[] = {
        {"fits as it is", "AB", 20, {100, 50}, 20},
        {"too wide: down to the box's width", "AB", 40, {30, 50}, 20},
        {"a long number in a narrow box", "AAAA", 20, {10, 50}, 5},
        {"words wrap first, and two lines fit", "A A A A", 20, {30, 100}, 20},
        // At 20 two lines are 30 tall; at 16.67 "A A" and "A A" are two lines 25 tall.
        {"too tall when wrapped: smaller, still on two lines", "A A A A", 20, {30, 25}, 50.0f / 3},
        {"no width: a 3D label, no bound", "AAAA", 20, {0, 0}, 20},
        {"empty", "", 20, {10, 10}, 20},
    };
    const FontMetrics font = TinyFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CanvasRect box{{0, 0}, c.box};
        const float fitted = FitLineHeight(font, c.text, c.lineHeight, box);
        EXPECT_NEAR(fitted, c.fitted, c.fitted * 2e-4f);  // the fit allows a hair of slack
        // And laid at that height it stays inside.
        std::vector<PlacedGlyph> out;
        LayoutText(font, c.text, fitted, TextAlignment::Center, box, out);
        if (c.box.x <= 0) continue;
        for (const PlacedGlyph& g : out) {
            EXPECT_GE(g.min.x, -1e-3f);
            EXPECT_LE(g.max.x, c.box.x * 1.0002f);
        }
    }
}

TEST(TextLayoutTest, Utf8DecodesAndBadBytesBecomeReplacements) {
    struct Case {
        std::string text;
        uint32_t codepoint;
        size_t consumed;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\x97", 0xD7, 2},
        {"\xE2\x88\x92", 0x2212, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC3", 0xFFFD, 1},      // cut short
        {"\xE2\x88", 0xFFFD, 2},  // cut short
        {"\xC3"
         "A",
         0xFFFD, 1},          // not a continuation: the 'A' is read next
        {"\x80", 0xFFFD, 1},  // a stray continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        size_t pos = 0;
        EXPECT_EQ(NextCodepoint(c.text, pos), c.codepoint);
        EXPECT_EQ(pos, c.consumed);
    }
}

TEST(TextLayoutTest, DejaVuAtlasHasTheGameSignsAndSteadyDigits) {
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", error)) << error;
    const FontMetrics& m = atlas.metrics();
    for (uint32_t cp = 32; cp < 127; ++cp)
        EXPECT_EQ(m.Find(cp).codepoint, cp) << cp;
    for (uint32_t cp : {0xD7u, 0x2212u, 0x266Au})
        EXPECT_EQ(m.Find(cp).codepoint, cp) << cp;
    // A counter that ticks from 19 to 20 must not shift: every digit has the same advance.
    for (char d = '0'; d <= '9'; ++d)
        EXPECT_FLOAT_EQ(m.Find(d).advance, m.Find('0').advance) << d;
    EXPECT_GT(m.capHeight, 0.5f * m.ascent);
    EXPECT_LT(m.capHeight, m.ascent);

    // The centre of a bar of 'I' is inside the glyph: above the edge value in the distance field.
    const Glyph& bar = m.Find('I');
    ASSERT_GT(bar.uv.z, bar.uv.x);
    const int x = static_cast<int>((bar.uv.x + bar.uv.z) / 2 * static_cast<float>(atlas.width()));
    const int y = static_cast<int>((bar.uv.y + bar.uv.w) / 2 * static_cast<float>(atlas.height()));
    EXPECT_GT(atlas.pixels()[static_cast<size_t>(y * atlas.width() + x)], 128);
    for (const Glyph& g : m.glyphs) {
        EXPECT_GE(g.uv.x, 0);
        EXPECT_LE(g.uv.z, 1);
        EXPECT_GE(g.uv.y, 0);
        EXPECT_LE(g.uv.w, 1);
    }
}

TEST(TextLayoutTest, AMissingFontFileIsAnErrorNamingIt) {
    FontAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.Load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_FALSE(atlas.LoadFromMemory({1, 2, 3, 4}, error));
}

}  // namespace
}  // namespace mobrix::render
