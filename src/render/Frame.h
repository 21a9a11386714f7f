// Frame: what one frame draws, gathered from the World on the CPU into instance lists and batches,
// so the GL side only uploads and draws. No GL here: tests build frames without a GPU.
//
//     FrameBuilder frame;                       // keep it: its lists keep their storage
//     frame.Build(world, font.metrics());
//     for (const Batch& b : frame.batches()) draw(b.shape, b.texture, frame.instances(), b.first, b.count);
//     frame.shadows(); frame.labels(); frame.ui();   // one instanced draw each
//
// Gathering: the scene's look components are listed by one walk of the tree and the list is kept
// while the tree's shape stands still (World::hierarchyStamp); a frame then goes down the list,
// asking each whether it is active and enabled, not down every object of the scene (a squad
// member is fourteen objects, one of which draws).
//
// Batching: opaque meshes by (mesh, texture), figures by kind and tier of detail, transparent
// meshes back to front (runs of the same mesh and texture share a draw). Every figure of a kind and
// tier is one instance of one batch whatever its pose, since the pose travels in the instance
// (Instance::extra) and the vertex shader turns it into limb angles. Blob shadows, 3D label glyphs
// and screen UI are one list each.
//
// Figures: one off the screen (its bounding sphere outside the camera's view) is left out, shadow
// and all. The others are drawn in the tier their height on the 720x1280 canvas calls for
// (LodForHeight): the full mesh down to kFullDetailPixels, then the middle one down to
// kMiddleDetailPixels, then the far one; at the levels' own camera a squad of up to a few hundred
// stands well above the first threshold, so nobody there changes tier. A kind that is on screen at
// all always gets its four tier batches, empty ones included: the batches, and so the draws, are
// the same for a squad of ten as for ten thousand.
//
// In a crowd, what can be seen of a figure decides as well (SortCrowd): nearest first, each
// figure's outline on the screen is tested against the solid middles (torso and head) of the
// figures already placed in front of it, on a coarse grid. One with kCrowdHiddenLayers of them
// in front wherever it could show is hidden and not drawn, shadow and all; one of which less than
// kCrowdOpenShare of its outline is clear of them (an inner row, seen as a head between heads) is
// drawn in the far tier, or in the crown tier (head and torso) when nothing below its shoulders is
// clear; one less than kCrowdClearShare clear in the middle tier at most; the front and edge rows,
// which show, keep the tier of their height. Within each tier figures come nearest first, so the
// depth test turns away what the ones in front cover before it is shaded.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Animator.h"
#include "platform/Math.h"
#include "render/Font.h"
#include "render/Mesh.h"
#include "render/Textures.h"

namespace mobrix {
class World;
class GameObject;
class Camera;
class TextMesh;
class Text;
class ParticleSystem;
struct AdPanel;
class SkinnedMeshRenderer;
class Component;
struct ComponentType;
}  // namespace mobrix

namespace mobrix::render {

// One instance of a mesh or figure: a mesh's exactly as the GPU reads it; a figure's the renderer
// packs into four vectors (its model matrix is rotation, scale and place, its last row 0 0 0 1).
struct Instance {
    Mat4 model;
    Vec4 color;
    // Meshes: uv scale (xy) and offset (zw). Figures: pose id, seconds in the pose, cycle phase 0..1.
    Vec4 extra;
};
static_assert(sizeof(Instance) == 24 * sizeof(float), "instances are uploaded as they are");

// A camera-independent quad: label glyphs and UI elements (see Shaders.cpp for the fields' meaning).
struct QuadInstance {
    Vec4 a, b, c, d;
};
static_assert(sizeof(QuadInstance) == 16 * sizeof(float), "instances are uploaded as they are");

enum class Pass : uint8_t { Opaque, Figure, Transparent };

struct Batch {
    Pass pass = Pass::Opaque;
    uint8_t shape = 0;                // MeshId, or FigureKind for Pass::Figure
    FigureLod lod = FigureLod::Full;  // for Pass::Figure
    TextureId texture = TextureId::White;
    int first = 0;  // into FrameBuilder::instances()
    int count = 0;
};

enum class PoseId : uint8_t { Idle, Run, Fight, Dance, Death, Less5 };
PoseId PoseOf(AnimState state);

// A figure's tier of detail from its height in canvas pixels (the canvas is 1280 tall).
inline constexpr float kFullDetailPixels = 48;
inline constexpr float kMiddleDetailPixels = 32;
FigureLod LodForHeight(float canvasPixels);
// Figures in front of another all over its outline, for it to be hidden; the share of its outline
// that must be clear of any for it to keep the tier of its height.
inline constexpr int kCrowdHiddenLayers = 2;
inline constexpr int kCrowdInnerLayers = 1;
inline constexpr float kCrowdOpenShare = 0.5f;
// The share that must be clear for it to be drawn in full; short of it, at most the middle tier.
inline constexpr float kCrowdClearShare = 0.8f;

// How screen UI quads are filled (QuadInstance::d.x).
// Star and StarOutline: the rate dialog's lit and unlit stars (sprites "star", "star_outline").
enum class UiMode : uint8_t { RoundedRect, Glyph, Ellipse, Rect, Star, StarOutline };

struct FrameCamera {
    bool valid = false;  // false: no camera, nothing 3D is drawn
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 position{0, 0, 0};
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
    Vec3 forward{0, 0, 1};
    Vec2 fog{35, 110};  // the camera's fog range: near, far
};

// The glyphs of a screen text as the frame draws them (canvas pixels, y down): laid in its
// object's rect at its font size, or smaller when that would not fit the rect. Returns the line
// height it used.
float LayoutScreenText(const GameObject& object, const Text& text, const FontMetrics& font,
                       std::vector<PlacedGlyph>& out);

// A camera made for the 720x1280 canvas, drawn into a view of another shape: a taller view keeps
// the canvas's width of the world and its bottom edge, and shows more above (the run shows more road), a
// wider one keeps its height and shows more at the sides. Never less than the canvas shows.
Mat4 WidenedProjection(const Camera& camera, float viewAspect);

// A full-screen backdrop drawn past the canvas's edges, over the whole framebuffer around it.
CanvasRect Bled(const CanvasRect& r);

class FrameBuilder {
public:
    static constexpr int kMaxParticlesPerBurst = 256;

    // viewAspect: the shape (width / height) the 3D view is drawn in; 0 draws it in the canvas's.
    // A camera of the canvas's shape is widened to it (WidenedProjection).
    void Build(const World& world, const FontMetrics& font, float viewAspect = 0);

    const FrameCamera& camera() const { return camera_; }
    const std::vector<Batch>& batches() const { return batches_; }
    const std::vector<Instance>& instances() const { return instances_; }
    // Blob shadows: a ground quad each (model maps the unit XZ square onto the ground: a square
    // about the figure's feet, as wide as model[0][0]; the renderer reads only that and its place).
    const std::vector<Instance>& shadows() const { return shadows_; }
    // 3D text glyphs, facing the camera: a = anchor (xyz) and outline width; b = glyph rect in the
    // camera plane around the anchor (world units, y up); c = atlas uv; d = colour.
    const std::vector<QuadInstance>& labels() const { return labels_; }
    // Screen UI in draw order: a = rect (canvas pixels, y down); b = atlas uv; c = colour;
    // d = (UiMode, corner radius, outline width, turn in radians about the rect's centre). A video of the ad
    // network (Ads.h) on screen comes last, over the whole canvas: its picture, countdown, progress bar and
    // close control.
    const std::vector<QuadInstance>& ui() const { return ui_; }
    // Figures left out this frame for being off the screen.
    int culledFigures() const { return culled_; }
    // Figures left out this frame for being hidden by the crowd in front of them.
    int hiddenFigures() const { return hidden_; }

private:
    struct Bucket {
        Pass pass;
        uint8_t shape;
        FigureLod lod;
        TextureId texture;
        std::vector<Instance> items;
    };
    // The registered types of the components the gather reads, looked up once per frame: an exact
    // type test is then one comparison.
    struct LookTypes {
        const ComponentType* mesh = nullptr;
        const ComponentType* skinned = nullptr;
        const ComponentType* sprite = nullptr;
        const ComponentType* text = nullptr;
        const ComponentType* particles = nullptr;
        const ComponentType* animator = nullptr;
    };
    // A figure on the screen, before the crowd decides its tier.
    struct Placed {
        Instance instance;
        Instance shadow;
        float depth;
        uint8_t kind;
        FigureLod lod;
        bool hasShadow;
        bool hidden;
        int16_t outline[4];  // grid cells it could cover: x0, y0, x1, y1 (inclusive)
        int16_t middle[4];   // grid cells its torso and head surely fill (x0 > x1: none)
    };
    enum class LookKind : uint8_t { Mesh, Figure, Sprite, Label, Burst };
    // A look component of the scene, found by walking the tree while its shape stands still.
    struct LookEntry {
        const GameObject* object;
        const Component* component;
        LookKind kind;
        uint32_t animatorFirst;  // a figure's Animators, nearest first, in lookAnimators_
        uint32_t animatorCount;
    };
    struct Sorted {
        float depth;
        uint32_t order;  // scene order breaks ties, so equal depths never flicker
        uint8_t shape;
        TextureId texture;
        Instance instance;
    };

    void FindLooks(const World& world);
    void ListLooks(const GameObject& object);
    void GatherLooks(const FontMetrics& font);
    void AddFigure(const GameObject& object, const SkinnedMeshRenderer& renderer, const Animator* animator);
    bool OnScreen(Vec3 center, float radius) const;
    // Each placed figure's tier, or hidden, by what the figures in front of it leave to be seen;
    // then all of them (and their shadows) into the frame, in the order they were met.
    void SortCrowd();
    void Add(Pass pass, uint8_t shape, TextureId texture, const Instance& instance,
             FigureLod lod = FigureLod::Full);
    void AddLabel(const GameObject& object, const TextMesh& text, const FontMetrics& font);
    void AddBurst(const GameObject& object, const ParticleSystem& burst);
    void BuildUi(const World& world, const FontMetrics& font);
    void BuildAdPanel(const AdPanel& panel, const FontMetrics& font);
    void Flatten();

    FrameCamera camera_;
    Vec4 planes_[6];  // the view's sides, inward: dot(xyz, p) + w >= 0 inside
    Mat4 viewProjection_{1};
    LookTypes types_;
    int culled_ = 0;
    int hidden_ = 0;
    const World* looksOf_ = nullptr;
    uint64_t looksStamp_ = 0;  // World::hierarchyStamp when looks_ was listed
    std::vector<LookEntry> looks_;
    std::vector<const Animator*> lookAnimators_;
    std::vector<Placed> placed_;
    std::vector<uint32_t> nearFirst_;
    std::vector<uint8_t> cover_;   // per grid cell: solid middles in front, up to 255
    std::vector<Bucket> buckets_;  // kept across frames with their storage
    std::vector<Sorted> transparent_;
    std::vector<Batch> batches_;
    std::vector<Instance> instances_;
    std::vector<Instance> shadows_;
    std::vector<QuadInstance> labels_;
    std::vector<QuadInstance> ui_;
    std::vector<PlacedGlyph> glyphs_;  // scratch for layout
    UIDrawList uiList_;
    float time_ = 0;
};

}  // namespace mobrix::render
