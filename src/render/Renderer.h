// Renderer: draws a World with OpenGL ES 3.0 (the same code builds for WebGL2). It reads the active
// scene and the surviving objects each frame and never changes them.
//
//     render::Renderer renderer;                     // mobrix::Renderer is the look component
//     renderer.SetAssetsDir(dir);                    // optional: where DejaVuSans-Bold.ttf is
//     std::string error;
//     if (!renderer.Init(error)) { report(error); }  // a GL context must be current
//     renderer.Draw(world, width, height);           // every frame, into the bound framebuffer
//     auto rgba = renderer.ReadPixels(width, height);
//     render::Renderer::WritePng("shot.png", rgba, width, height);
//
// The 3D view fills the whole framebuffer through the main Camera, widened to its shape
// (WidenedProjection, Frame.h); the screen UI is laid on top in pixels of the 720x1280 portrait
// canvas, fitted in the middle (Letterbox.h), full-screen backdrops bleeding over the rest. Figures, blob
// shadows, particles and labels are instanced: the number of draw calls depends on what kinds of things are
// on screen, not on how many. A figure kind on screen is drawn in its three tiers of detail (Frame.h), three
// draws whether or not each tier has figures this frame (an empty one draws nothing), so a squad's size and
// spread never change the draw count.
//
// What content gets (the look components of platform/Look.h and platform/UI.h):
//   MeshRenderer     the shapes of Mesh.h by name; a colour with alpha below 1 is see-through
//                    (gates); the material's mainTexture names a texture of Textures.h, tinted by
//                    the colour and placed by mainTextureScale / mainTextureOffset
//   SkinnedMeshRenderer  "stickman" or "boss", 1 unit tall on its feet, posed from the Animator
//                    on its object or the nearest ancestor, with a soft blob shadow under it;
//                    left out when off screen, coarser when small on screen (Frame.h)
//   SpriteRenderer   a 1 x 1 quad facing -Z, tinted
//   TextMesh         always faces the camera, in its colour with a dark outline, centred on its object
//   ParticleSystem   `count` small cubes thrown up and out, falling back to the burst's height
//   Image            a rounded panel; sprite "circle" draws an ellipse, "rect" square corners
//   Text             DejaVu Sans Bold; light colours get a dark outline
// One sun (high, behind the camera) with sky and ground ambient light, fog toward the horizon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mobrix {

class World;

namespace render {

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int triangles = 0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The folder holding the renderer's files (the font); by default the build tree's assets/.
    void SetAssetsDir(std::string dir);
    // The GL (ES 3.0 / WebGL2) context must be current. False with a reason if shaders etc. fail.
    bool Init(std::string& error);
    // Draws the world's active scene (and surviving objects) into the current framebuffer of
    // size width x height: 3D through the main Camera over all of it, the 720x1280 canvas's UI fitted in.
    void Draw(const World& world, int width, int height);
    const RenderStats& stats() const;
    // The current framebuffer as RGBA8, top row first (for screenshots and tests).
    std::vector<uint8_t> ReadPixels(int width, int height) const;
    // Writes a PNG (stb_image_write).
    static bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace render
}  // namespace mobrix
