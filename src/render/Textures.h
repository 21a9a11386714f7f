// Textures: the pictures the renderer makes for itself at start-up (no image files to ship).
//
//     {"type": "Material", "color": "#9FB4C8", "mainTexture": "track", "mainTextureScale": [2, 40]}
//     TextureId id = TextureIdFromName(material.mainTexture);   // "" or unknown: plain white
//     TextureData pixels = BuildTexture(TextureId::Checker);
//
// All are grey-scale patterns in RGBA8 that the material's colour tints, made to repeat:
//   white    plain
//   track    floor tiles with grout lines and alternating shades, so a scrolling track reads as motion
//   checker  2 x 2 black and white cells per repeat (the finish line)
//   stripes  diagonal hazard stripes (traps, pads)
//   grid     thin lines on white
//   bars     upright bars (the adding gate), bands level ones (the subtracting gate), lattice
//            crossed diagonals (the multiplying gate): each gate kind reads by its pattern as
//            well as its colour, for players who cannot tell its colour apart
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mobrix::render {

enum class TextureId : uint8_t { White, Track, Checker, Stripes, Grid, Bars, Bands, Lattice, Count };

TextureId TextureIdFromName(std::string_view name);

struct TextureData {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

TextureData BuildTexture(TextureId id);

}  // namespace mobrix::render
