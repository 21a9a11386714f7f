#include "render/Textures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mobrix::render {

namespace {

constexpr std::array<std::string_view, static_cast<size_t>(TextureId::Count)> kNames = {
    "white", "track", "checker", "stripes", "grid", "bars", "bands", "lattice"};

// A 0..1 coverage of a line of half-width `half` around integer positions of `t` (in cells), with a
// one-pixel soft edge so mipmaps do not shimmer.
float LineCoverage(float t, float half, float pixelsPerCell) {
    // Distance to the nearest line, in pixels. With half 1.5, pixel centres 0.5, 1.5 and 2.5 away
    // get coverage 1, 0.5 and 0.
    const float d = std::abs(t - std::round(t)) * pixelsPerCell;
    return std::clamp(half - d + 0.5f, 0.0f, 1.0f);
}

uint8_t Shade(TextureId id, int x, int y, int size) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
    float value = 1;
    switch (id) {
        case TextureId::White:
        case TextureId::Count:
            break;
        case TextureId::Track: {
            // 2 x 2 tiles per repeat; alternate tiles a touch darker, grout lines darker still.
            const int cell = (static_cast<int>(u * 2) + static_cast<int>(v * 2)) % 2;
            value = cell == 0 ? 1.0f : 0.87f;
            const float grout =
                std::max(LineCoverage(u * 2, 1.5f, size / 2.0f), LineCoverage(v * 2, 1.5f, size / 2.0f));
            value = value * (1 - grout) + 0.66f * grout;
            break;
        }
        case TextureId::Checker: {
            const int cell = (static_cast<int>(u * 2) + static_cast<int>(v * 2)) % 2;
            value = cell == 0 ? 1.0f : 0.1f;
            break;
        }
        case TextureId::Stripes: {
            const float t = (u + v) * 4;  // four stripes per repeat, 45 degrees
            value = t - std::floor(t) < 0.5f ? 1.0f : 0.22f;
            break;
        }
        // The gate patterns: broad light and dark bars (a dark one a third of the repeat), so the
        // pattern still shows through a see-through panel from down the track.
        case TextureId::Bars:
            value = u * 4 - std::floor(u * 4) < 0.34f ? 0.35f : 1.0f;
            break;
        case TextureId::Bands:
            // Finer and darker than the bars: the subtract gate's red darkens for a protanope, and
            // its level bands must still outweigh the upright strokes of its number's glyphs.
            value = v * 6 - std::floor(v * 6) < 0.34f ? 0.2f : 1.0f;
            break;
        case TextureId::Lattice: {
            const float a = (u + v) * 3, b = (u - v + 1) * 3;
            const bool dark = a - std::floor(a) < 0.22f || b - std::floor(b) < 0.22f;
            value = dark ? 0.35f : 1.0f;
            break;
        }
        case TextureId::Grid: {
            const float line =
                std::max(LineCoverage(u * 4, 1, size / 4.0f), LineCoverage(v * 4, 1, size / 4.0f));
            value = 1 - 0.35f * line;
            break;
        }
    }
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

}  // namespace

TextureId TextureIdFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<TextureId>(i);
    }
    return TextureId::White;
}

TextureData BuildTexture(TextureId id) {
    TextureData t;
    // White is the same everywhere, so 4 x 4 pixels are enough; patterns need 256 for their thin
    // lines.
    t.width = t.height = id == TextureId::White ? 4 : 256;
    t.rgba.resize(static_cast<size_t>(t.width * t.height * 4));
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const uint8_t s = Shade(id, x, y, t.width);
            uint8_t* p = &t.rgba[static_cast<size_t>((y * t.width + x) * 4)];
            p[0] = p[1] = p[2] = s;
            p[3] = 255;
        }
    }
    return t;
}

}  // namespace mobrix::render
