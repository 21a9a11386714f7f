#include "render/Frame.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/Ads.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Look.h"
#include "platform/UI.h"
#include "platform/World.h"

namespace mobrix::render {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kLabelOutline = 0.2f;  // of the distance field: a dark rim that reads on any ground
constexpr float kShadowRadius = 0.3f;  // of a figure one unit tall

// A small integer hash (PCG's output step): the same object gets the same phase and the same
// particle directions every frame, with no random state to keep.
uint32_t Hash(uint32_t x) {
    x = x * 747796405u + 2891336453u;
    const uint32_t word = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
    return (word >> 22u) ^ word;
}
float Unit(uint32_t h) {
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

Vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// Exact type tests by the registered type: the look components are engine classes with no
// subclasses, and this runs for every component of every object each frame.
template <typename T>
const T* As(const Component* c, const ComponentType* type) {
    return type && c->type() == type ? static_cast<const T*>(c) : nullptr;
}

// A figure stands on its origin, one unit tall before its scale; a sphere this big about its middle
// holds it in every pose (arms up, arms out) and its blob shadow.
constexpr float kFigureReach = 0.75f;

// The crowd's grid: cells of 4x4 pixels on the 720x1280 canvas.
constexpr int kCrowdGridW = 180, kCrowdGridH = 320;
// In figure space (one unit tall): the figure's own column, feet to the top of its head, as wide as
// its running legs and swinging hands; and the half width of its torso and head (the torso is
// 0.095 about its line, the head 0.125) between the heights they both fill, which it surely hides.
constexpr float kOutlineHalfWidth = 0.2f, kOutlineTop = 0.985f;
constexpr float kMiddleHalfWidth = 0.09f, kMiddleBottom = 0.5f, kMiddleTop = 0.93f;
// Where its shoulders are, as a share of its outline's height: a figure in a crowd with nothing
// open below them shows its head and the top of its torso only.
constexpr float kCrownFrom = 0.68f;

// The UI scale of an element: its own and its ancestors' y scales, up to its canvas.
float UiScale(const GameObject& object) {
    float s = 1;
    for (const GameObject* o = &object; o; o = o->parent()) {
        s *= std::abs(o->localScale().y);
        if (o->GetComponent<Canvas>()) break;
    }
    return s;
}

UiMode ModeOfSprite(std::string_view sprite) {
    if (sprite == "circle" || sprite == "ellipse" || sprite == "knob") return UiMode::Ellipse;
    if (sprite == "rect" || sprite == "square") return UiMode::Rect;
    if (sprite == "star") return UiMode::Star;
    if (sprite == "star_outline") return UiMode::StarOutline;
    return UiMode::RoundedRect;
}

// The ad panel's colours and the bands of its picture (canvas pixels).
constexpr Color kAdBackdrop{0.04f, 0.04f, 0.08f, 1};
constexpr Color kAdProgress{1, 0.79f, 0.24f, 1};
constexpr Color kAdEarned{0.30f, 0.85f, 0.39f, 1};
constexpr float kAdPictureTop = 300;
constexpr float kAdHorizon = 640;
constexpr float kAdPictureBottom = 980;

float Luminance(const Color& c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

}  // namespace

FigureLod LodForHeight(float canvasPixels) {
    if (canvasPixels >= kFullDetailPixels) return FigureLod::Full;
    if (canvasPixels >= kMiddleDetailPixels) return FigureLod::Middle;
    return FigureLod::Far;
}

PoseId PoseOf(AnimState state) {
    switch (state) {
        case AnimState::Run:
            return PoseId::Run;
        case AnimState::Fight:
            return PoseId::Fight;
        case AnimState::Dance:
            return PoseId::Dance;
        case AnimState::Death:
            return PoseId::Death;
        case AnimState::Less5:
            return PoseId::Less5;
        case AnimState::Idle:
        case AnimState::Open:
        case AnimState::Clip:
            break;
    }
    return PoseId::Idle;
}

Mat4 WidenedProjection(const Camera& camera, float viewAspect) {
    const float canvas = kCanvasWidth / kCanvasHeight;
    if (viewAspect <= 0 || camera.aspect > 0) return camera.ProjectionMatrix();
    if (viewAspect >= canvas) return camera.ProjectionMatrix(viewAspect);
    // The canvas's bottom edge stays where it is and the extra height goes on top: what a taller
    // screen adds is road ahead, not the gates already crossed right in front of the lens.
    const float n = camera.nearClip;
    const float t = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float x = t * canvas;
    const float bottom = -t, top = -t + 2 * x / viewAspect;
    return glm::frustumRH_NO(-x * n, x * n, bottom * n, top * n, n, camera.farClip);
}

CanvasRect Bled(const CanvasRect& r) {
    constexpr float kBleed = 4000;  // past any screen's edge: the bars are at most a few canvases wide
    return {{r.min.x - kBleed, r.min.y - kBleed}, {r.max.x + kBleed, r.max.y + kBleed}};
}

void FrameBuilder::Build(const World& world, const FontMetrics& font, float viewAspect) {
    for (Bucket& b : buckets_)
        b.items.clear();
    transparent_.clear();
    batches_.clear();
    instances_.clear();
    shadows_.clear();
    labels_.clear();
    ui_.clear();
    time_ = static_cast<float>(world.time.time);
    culled_ = 0;
    hidden_ = 0;
    placed_.clear();
    const ComponentRegistry& registry = world.registry();
    types_ = {registry.Find(typeid(MeshRenderer)),   registry.Find(typeid(SkinnedMeshRenderer)),
              registry.Find(typeid(SpriteRenderer)), registry.Find(typeid(TextMesh)),
              registry.Find(typeid(ParticleSystem)), registry.Find(typeid(Animator))};

    camera_ = FrameCamera{};
    if (const Camera* cam = Camera::main(world)) {
        camera_.valid = true;
        camera_.view = cam->ViewMatrix();
        camera_.projection = WidenedProjection(*cam, viewAspect);
        const GameObject& t = *cam->gameObject();
        camera_.position = t.position();
        camera_.right = t.right();
        camera_.up = t.up();
        camera_.forward = t.forward();
        camera_.fog = Vec2(cam->fogNear, cam->fogFar);
        // The six sides of the view from the rows of its matrix, each normalised.
        const Mat4 m = camera_.projection * camera_.view;
        viewProjection_ = m;
        const Vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                             {m[0][1], m[1][1], m[2][1], m[3][1]},
                             {m[0][2], m[1][2], m[2][2], m[3][2]},
                             {m[0][3], m[1][3], m[2][3], m[3][3]}};
        for (int i = 0; i < 3; ++i) {
            planes_[2 * i] = row[3] + row[i];
            planes_[2 * i + 1] = row[3] - row[i];
        }
        for (Vec4& p : planes_)
            p /= std::max(glm::length(Vec3(p)), 1e-12f);
    }
    if (camera_.valid) {
        FindLooks(world);
        GatherLooks(font);
    }
    SortCrowd();
    Flatten();
    BuildUi(world, font);
    if (const AdsService* ads = world.GetSystem<AdsService>(); ads && ads->panel())
        BuildAdPanel(*ads->panel(), font);
}

void FrameBuilder::Add(Pass pass, uint8_t shape, TextureId texture, const Instance& instance, FigureLod lod) {
    if (pass == Pass::Transparent) {
        const Vec3 p(instance.model[3]);
        transparent_.push_back({glm::dot(p - camera_.position, camera_.forward),
                                static_cast<uint32_t>(transparent_.size()), shape, texture, instance});
        return;
    }
    for (Bucket& b : buckets_) {
        if (b.pass == pass && b.shape == shape && b.lod == lod && b.texture == texture) {
            b.items.push_back(instance);
            return;
        }
    }
    buckets_.push_back({pass, shape, lod, texture, {instance}});
}

bool FrameBuilder::OnScreen(Vec3 center, float radius) const {
    for (const Vec4& p : planes_) {
        if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
    }
    return true;
}

// The scene's look components in the order a walk of the tree meets them (roots in order, an
// object's components, then its children), each with what it is; a figure with the Animators on
// its object and its ancestors, nearest first (a member carries the Animator, its body child the
// renderer). Whether each is active and enabled is asked anew every frame: the list holds what
// the tree's shape alone decides.
void FrameBuilder::FindLooks(const World& world) {
    if (looksOf_ == &world && looksStamp_ == world.hierarchyStamp()) return;
    looksOf_ = &world;
    looksStamp_ = world.hierarchyStamp();
    looks_.clear();
    lookAnimators_.clear();
    for (const auto* roots : {&world.sceneRoots(), &world.survivingRoots()}) {
        for (const GameObject* r : *roots)
            ListLooks(*r);
    }
}

void FrameBuilder::ListLooks(const GameObject& object) {
    for (const auto& holder : object.components()) {
        const Component* c = holder.get();
        LookKind kind;
        if (As<MeshRenderer>(c, types_.mesh)) {
            kind = LookKind::Mesh;
        } else if (As<SkinnedMeshRenderer>(c, types_.skinned)) {
            kind = LookKind::Figure;
        } else if (As<SpriteRenderer>(c, types_.sprite)) {
            kind = LookKind::Sprite;
        } else if (As<TextMesh>(c, types_.text)) {
            kind = LookKind::Label;
        } else if (As<ParticleSystem>(c, types_.particles)) {
            kind = LookKind::Burst;
        } else {
            continue;
        }
        LookEntry e{&object, c, kind, static_cast<uint32_t>(lookAnimators_.size()), 0};
        if (kind == LookKind::Figure) {
            for (const GameObject* o = &object; o; o = o->parent()) {
                for (const auto& a : o->components()) {
                    if (const auto* anim = As<Animator>(a.get(), types_.animator)) {
                        lookAnimators_.push_back(anim);
                        ++e.animatorCount;
                    }
                }
            }
        }
        looks_.push_back(e);
    }
    for (const GameObject* child : object.children())
        ListLooks(*child);
}

void FrameBuilder::GatherLooks(const FontMetrics& font) {
    // An inactive object is inactive in the hierarchy below it too, so asking each listed object
    // leaves out what a walk stopping at inactive objects would.
    for (size_t i = 0; i < looks_.size(); ++i) {
        // The list is in tree order, the objects are not in memory order: ask for a few ahead.
        if (i + 8 < looks_.size()) {
            __builtin_prefetch(looks_[i + 8].object);
            __builtin_prefetch(looks_[i + 8].component);
        }
        const LookEntry& e = looks_[i];
        const GameObject& object = *e.object;
        const Component* c = e.component;
        if (!c->enabled || !object.activeInHierarchy()) continue;
        switch (e.kind) {
            case LookKind::Mesh: {
                const auto* mr = static_cast<const MeshRenderer*>(c);
                const Material* mat = mr->material.get();
                const Color color = mr->EffectiveColor();
                Instance inst{object.localToWorld(), ToVec4(color), {1, 1, 0, 0}};
                TextureId tex = TextureId::White;
                if (mat) {
                    tex = TextureIdFromName(mat->mainTexture);
                    inst.extra = {mat->mainTextureScale.x, mat->mainTextureScale.y, mat->mainTextureOffset.x,
                                  mat->mainTextureOffset.y};
                }
                const auto mesh = static_cast<uint8_t>(MeshIdFromName(mr->mesh));
                Add(color.a < 0.999f ? Pass::Transparent : Pass::Opaque, mesh, tex, inst);
                break;
            }
            case LookKind::Figure: {
                const Animator* anim = nullptr;
                for (uint32_t k = 0; k < e.animatorCount && !anim; ++k) {
                    const Animator* a = lookAnimators_[e.animatorFirst + k];
                    if (a->enabled) anim = a;
                }
                AddFigure(object, *static_cast<const SkinnedMeshRenderer*>(c), anim);
                break;
            }
            case LookKind::Sprite: {
                const auto* sp = static_cast<const SpriteRenderer*>(c);
                const auto quad = static_cast<uint8_t>(MeshId::Quad);
                Add(sp->color.a < 0.999f ? Pass::Transparent : Pass::Opaque, quad,
                    TextureIdFromName(sp->sprite), {object.localToWorld(), ToVec4(sp->color), {1, 1, 0, 0}});
                break;
            }
            case LookKind::Label:
                AddLabel(object, *static_cast<const TextMesh*>(c), font);
                break;
            case LookKind::Burst:
                AddBurst(object, *static_cast<const ParticleSystem*>(c));
                break;
        }
    }
}

void FrameBuilder::AddFigure(const GameObject& object, const SkinnedMeshRenderer& sr, const Animator* anim) {
    const Mat4& model = object.localToWorld();
    const Vec3 feet(model[3]);
    const Vec3 up(model[1]);  // one unit of the figure's height, in the world
    const float height = glm::length(up);
    const Vec3 middle = feet + 0.5f * up;
    const float size = std::max({glm::length(Vec3(model[0])), height, glm::length(Vec3(model[2]))});
    if (!OnScreen(middle, kFigureReach * size)) {
        ++culled_;
        return;
    }
    const float depth = glm::dot(middle - camera_.position, camera_.forward);
    const float pixels = depth > 1e-6f ? height * camera_.projection[1][1] / depth * (kCanvasHeight * 0.5f)
                                       : kFullDetailPixels;
    const PoseId pose = anim ? PoseOf(anim->currentState()) : PoseId::Idle;
    const float poseTime = anim ? anim->stateTime() : time_;
    const float phase = Unit(Hash(object.handle().index));
    Placed f{};
    f.instance = {model, ToVec4(sr.EffectiveColor()), {static_cast<float>(pose), poseTime, phase, 0}};
    f.depth = depth;
    f.kind = static_cast<uint8_t>(FigureKindFromName(sr.figure));
    f.lod = LodForHeight(pixels);
    f.hasShadow = sr.castShadow;
    if (sr.castShadow) {
        const float r = kShadowRadius * glm::length(Vec3(model[0]));
        Mat4 m = glm::translate(Mat4(1), feet + Vec3(0, 0.01f, 0));
        m = glm::scale(m, Vec3(2 * r, 1, 2 * r));
        f.shadow = {m, {0, 0, 0, 1}, {0, 0, 0, 0}};
    }
    // Where it lies on the crowd's grid; a figure reaching behind the camera's plane is never hidden
    // and hides nothing.
    f.outline[0] = f.middle[0] = 1;
    f.outline[2] = f.middle[2] = 0;
    const auto toGrid = [this](Vec3 p, Vec2& cell, float& w) {
        const Vec4 clip = viewProjection_ * Vec4(p, 1);
        w = clip.w;
        if (!(w > 1e-4f)) return false;
        cell = {(clip.x / w * 0.5f + 0.5f) * kCrowdGridW, (clip.y / w * 0.5f + 0.5f) * kCrowdGridH};
        return true;
    };
    bool inFront = true;
    Vec2 lo(1e9f), hi(-1e9f);
    for (int corner = 0; corner < 4 && inFront; ++corner) {
        const Vec3 local((corner & 1) ? kOutlineHalfWidth : -kOutlineHalfWidth,
                         (corner & 2) ? kOutlineTop : 0, 0);
        Vec2 cell;
        float w = 0;
        inFront = toGrid(Vec3(model * Vec4(local, 1)), cell, w);
        lo = glm::min(lo, cell);
        hi = glm::max(hi, cell);
    }
    Vec2 a, b;
    float wa = 0, wb = 0;
    if (inFront && toGrid(Vec3(model * Vec4(0, kMiddleBottom, 0, 1)), a, wa) &&
        toGrid(Vec3(model * Vec4(0, kMiddleTop, 0, 1)), b, wb)) {
        const auto clampX = [](float v) {
            return static_cast<int16_t>(std::clamp(v, -1.0f, float(kCrowdGridW)));
        };
        const auto clampY = [](float v) {
            return static_cast<int16_t>(std::clamp(v, -1.0f, float(kCrowdGridH)));
        };
        f.outline[0] = clampX(std::floor(lo.x));
        f.outline[1] = clampY(std::floor(lo.y));
        f.outline[2] = clampX(std::floor(hi.x));
        f.outline[3] = clampY(std::floor(hi.y));
        // The torso's line, widened by its half width at the nearer end: only cells wholly inside.
        const float half =
            kMiddleHalfWidth * size * camera_.projection[0][0] / std::max(wa, wb) * 0.5f * kCrowdGridW;
        f.middle[0] = clampX(std::ceil(std::max(a.x, b.x) - half));
        f.middle[2] = clampX(std::floor(std::min(a.x, b.x) + half) - 1);
        f.middle[1] = clampY(std::ceil(std::min(a.y, b.y)));
        f.middle[3] = clampY(std::floor(std::max(a.y, b.y)) - 1);
    }
    placed_.push_back(f);
}

void FrameBuilder::SortCrowd() {
    nearFirst_.resize(placed_.size());
    for (uint32_t i = 0; i < nearFirst_.size(); ++i)
        nearFirst_[i] = i;
    std::sort(nearFirst_.begin(), nearFirst_.end(), [this](uint32_t x, uint32_t y) {
        return placed_[x].depth != placed_[y].depth ? placed_[x].depth < placed_[y].depth : x < y;
    });
    cover_.assign(static_cast<size_t>(kCrowdGridW) * kCrowdGridH, 0);
    const auto inGrid = [](int x, int y) { return x >= 0 && y >= 0 && x < kCrowdGridW && y < kCrowdGridH; };
    // A figure's middle covers the ones behind it from when the next farther one comes: figures
    // at the same depth are side by side, neither in front.
    size_t unfiled = 0;
    const auto fileMiddle = [&](const Placed& f) {
        const int16_t* m = f.middle;
        for (int y = std::max<int>(m[1], 0); y <= std::min<int>(m[3], kCrowdGridH - 1); ++y) {
            for (int x = std::max<int>(m[0], 0); x <= std::min<int>(m[2], kCrowdGridW - 1); ++x) {
                uint8_t& c = cover_[static_cast<size_t>(y) * kCrowdGridW + x];
                if (c < 255) ++c;
            }
        }
    };
    for (size_t n = 0; n < nearFirst_.size(); ++n) {
        Placed& f = placed_[nearFirst_[n]];
        for (; unfiled < n && placed_[nearFirst_[unfiled]].depth < f.depth; ++unfiled)
            fileMiddle(placed_[nearFirst_[unfiled]]);
        const int16_t* o = f.outline;
        // Over its outline: cells no figure in front fills, and cells fewer than kCrowdHiddenLayers
        // fill (off the grid counts as open: it shows there). Below its shoulders (the grid's y runs
        // up the screen, from its feet) the open cells are counted apart too.
        int cells = 0, open = 0, seen = 0, openBelowHead = 0;
        const int headRow = o[1] + static_cast<int>(kCrownFrom * static_cast<float>(o[3] - o[1] + 1));
        for (int y = o[1]; y <= o[3]; ++y) {
            for (int x = o[0]; x <= o[2]; ++x) {
                const int c = inGrid(x, y) ? cover_[static_cast<size_t>(y) * kCrowdGridW + x] : 0;
                ++cells;
                open += c < kCrowdInnerLayers;
                seen += c < kCrowdHiddenLayers;
                if (y < headRow) openBelowHead += c < kCrowdInnerLayers;
            }
        }
        f.hidden = cells > 0 && seen == 0;
        const auto share = static_cast<float>(open) / static_cast<float>(std::max(cells, 1));
        if (!f.hidden && share < kCrowdOpenShare) {
            f.lod = openBelowHead == 0 ? FigureLod::Crown : FigureLod::Far;
        } else if (!f.hidden && share < kCrowdClearShare && f.lod == FigureLod::Full) {
            f.lod = FigureLod::Middle;
        }
    }
    // Figures near first: each tier's draw then meets the ones in front before those behind, and
    // the depth test turns away a covered figure's pixels before they are shaded (in a crowd most
    // of them). Shadows, blended, stay in the order they were met.
    for (const uint32_t i : nearFirst_) {
        const Placed& f = placed_[i];
        if (!f.hidden) Add(Pass::Figure, f.kind, TextureId::White, f.instance, f.lod);
    }
    for (const Placed& f : placed_) {
        if (f.hidden) {
            ++hidden_;
        } else if (f.hasShadow) {
            shadows_.push_back(f.shadow);
        }
    }
}

void FrameBuilder::AddLabel(const GameObject& object, const TextMesh& text, const FontMetrics& font) {
    if (text.text.empty()) return;
    const float lineHeight = text.characterSize * std::abs(object.lossyScale().y);
    glyphs_.clear();
    LayoutText(font, text.text, lineHeight, text.alignment, CanvasRect{}, glyphs_);
    const Vec3 anchor = object.position();
    for (const PlacedGlyph& g : glyphs_) {
        // Layout runs y down; the camera plane runs y up.
        labels_.push_back(
            {{anchor, kLabelOutline}, {g.min.x, -g.max.y, g.max.x, -g.min.y}, g.uv, ToVec4(text.color)});
    }
}

void FrameBuilder::AddBurst(const GameObject& object, const ParticleSystem& burst) {
    const float age = std::min(burst.Age(), burst.lifetime);
    if (age < 0 || burst.Progress() >= 1) return;
    const float shrink = 1 - 0.7f * burst.Progress();
    const Vec3 origin = object.position();
    const int count = std::clamp(burst.count, 0, kMaxParticlesPerBurst);
    const uint32_t seed = Hash(object.handle().index);
    for (int i = 0; i < count; ++i) {
        const uint32_t h = Hash(seed + static_cast<uint32_t>(i) * 3u);
        // Thrown up and out over a cone, then falling; they come to rest on the ground they left.
        const float theta = 6.2831853f * Unit(h);
        const float up = 0.35f + 0.65f * Unit(Hash(h + 1));
        const float out = std::sqrt(1 - up * up);
        const float speed = burst.speed * (0.5f + 0.5f * Unit(Hash(h + 2)));
        const Vec3 v = Vec3(out * std::cos(theta), up, out * std::sin(theta)) * speed;
        Vec3 p = origin + v * age + Vec3(0, -0.5f * kGravity * age * age, 0);
        p.y = std::max(p.y, origin.y);
        const float size = burst.size * shrink * (0.6f + 0.8f * Unit(Hash(h + 3)));
        Mat4 m = glm::translate(Mat4(1), p);
        m = glm::rotate(m, age * 8 + theta, glm::normalize(Vec3(1, Unit(h >> 8), 0.5f)));
        m = glm::scale(m, Vec3(size));
        Add(Pass::Opaque, static_cast<uint8_t>(MeshId::Cube), TextureId::White,
            {m, ToVec4(burst.color), {1, 1, 0, 0}});
    }
}

void FrameBuilder::Flatten() {
    // Opaque meshes first, in first-seen order of their buckets; empty ones drop out.
    for (const Bucket& b : buckets_) {
        if (b.pass != Pass::Opaque || b.items.empty()) continue;
        batches_.push_back({b.pass, b.shape, FigureLod::Full, b.texture, static_cast<int>(instances_.size()),
                            static_cast<int>(b.items.size())});
        instances_.insert(instances_.end(), b.items.begin(), b.items.end());
    }
    // Then figures, a kind at a time in first-seen order, each kind that has any in all its tiers.
    bool kindDone[static_cast<size_t>(FigureKind::Count)] = {};
    for (const Bucket& first : buckets_) {
        if (first.pass != Pass::Figure || first.items.empty() || kindDone[first.shape]) continue;
        kindDone[first.shape] = true;
        for (size_t tier = 0; tier < static_cast<size_t>(FigureLod::Count); ++tier) {
            const auto lod = static_cast<FigureLod>(tier);
            Batch batch{
                Pass::Figure, first.shape, lod, TextureId::White, static_cast<int>(instances_.size()), 0};
            for (const Bucket& b : buckets_) {
                if (b.pass == Pass::Figure && b.shape == first.shape && b.lod == lod) {
                    instances_.insert(instances_.end(), b.items.begin(), b.items.end());
                    batch.count += static_cast<int>(b.items.size());
                }
            }
            batches_.push_back(batch);
        }
    }
    // Far to near, so blending sees what lies behind; neighbours of one kind share a draw.
    std::sort(transparent_.begin(), transparent_.end(), [](const Sorted& a, const Sorted& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    for (const Sorted& s : transparent_) {
        if (batches_.empty() || batches_.back().pass != Pass::Transparent ||
            batches_.back().shape != s.shape || batches_.back().texture != s.texture) {
            batches_.push_back({Pass::Transparent, s.shape, FigureLod::Full, s.texture,
                                static_cast<int>(instances_.size()), 0});
        }
        instances_.push_back(s.instance);
        ++batches_.back().count;
    }
}

float LayoutScreenText(const GameObject& object, const Text& text, const FontMetrics& font,
                       std::vector<PlacedGlyph>& out) {
    const auto* rt = object.GetComponent<RectTransform>();
    if (!rt) return 0;
    const CanvasRect r = rt->ScreenRect();
    // Drawn smaller rather than spilling out of its box.
    const float size = FitLineHeight(font, text.text, text.fontSize * UiScale(object), r);
    LayoutText(font, text.text, size, text.alignment, r, out);
    return size;
}

void FrameBuilder::BuildUi(const World& world, const FontMetrics& font) {
    uiList_.Build(world);
    for (GameObject* object : uiList_.objects()) {
        const auto* rt = object->GetComponent<RectTransform>();
        if (!rt) continue;
        const CanvasRect r = rt->ScreenRect();
        if (const auto* image = object->GetComponent<Image>(); image && image->enabled) {
            const Vec2 size = r.size();
            const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
            // A backdrop over the whole screen keeps square corners; panels and buttons are rounded.
            const bool fullScreen = size.x >= kCanvasWidth * 0.95f && size.y >= kCanvasHeight * 0.95f;
            const float radius = fullScreen ? 0 : std::min(18.0f, 0.3f * std::min(size.x, size.y));
            if (fill > 0 && size.x > 0 && size.y > 0) {
                CanvasRect drawn{r.min, {r.min.x + size.x * fill, r.max.y}};
                // Turned about Z (a dial's pointer): about its pivot, counter-clockwise on screen
                // for a positive angle. The quad turns about its centre, so the centre moves.
                float turn = std::fmod(object->eulerAngles().z, 360.0f);
                if (turn > 180) turn -= 360;
                const float radians = glm::radians(turn);
                if (radians != 0) {
                    const Vec2 pivot = r.min + rt->pivot * size;
                    const Vec2 centre = (drawn.min + drawn.max) * 0.5f;
                    const Vec2 d = centre - pivot;
                    const float c = std::cos(radians), sn = std::sin(radians);
                    const Vec2 moved = pivot + Vec2{d.x * c + d.y * sn, -d.x * sn + d.y * c};
                    drawn.min += moved - centre;
                    drawn.max += moved - centre;
                }
                // A backdrop covers the screen beyond the canvas too, not just the canvas.
                if (fullScreen && fill >= 1 && radians == 0) drawn = Bled(drawn);
                ui_.push_back({{drawn.min.x, drawn.min.y, drawn.max.x, drawn.max.y},
                               {0, 0, 0, 0},
                               ToVec4(image->color),
                               {static_cast<float>(ModeOfSprite(image->sprite)), radius, 0, radians}});
            }
        }
        if (const auto* text = object->GetComponent<Text>(); text && text->enabled && !text->text.empty()) {
            glyphs_.clear();
            LayoutScreenText(*object, *text, font, glyphs_);
            const float outline = Luminance(text->color) > 0.6f ? 0.12f : 0;
            for (const PlacedGlyph& g : glyphs_) {
                ui_.push_back({{g.min.x, g.min.y, g.max.x, g.max.y},
                               g.uv,
                               ToVec4(text->color),
                               {static_cast<float>(UiMode::Glyph), 0, outline, 0}});
            }
        }
    }
}

// The ad network's video over everything: a picture that moves while it plays, what it says
// about the reward, the progress bar, and the close control once it takes taps.
void FrameBuilder::BuildAdPanel(const AdPanel& panel, const FontMetrics& font) {
    const auto rect = [this](CanvasRect r, Color c, UiMode mode = UiMode::Rect, float radius = 0) {
        ui_.push_back({{r.min.x, r.min.y, r.max.x, r.max.y},
                       {0, 0, 0, 0},
                       ToVec4(c),
                       {static_cast<float>(mode), radius, 0, 0}});
    };
    const auto text = [&](const std::string& line, CanvasRect r, float size, Color c, TextAlignment align) {
        glyphs_.clear();
        LayoutText(font, line, size, align, r, glyphs_);
        const float outline = Luminance(c) > 0.6f ? 0.12f : 0;
        for (const PlacedGlyph& g : glyphs_) {
            ui_.push_back({{g.min.x, g.min.y, g.max.x, g.max.y},
                           g.uv,
                           ToVec4(c),
                           {static_cast<float>(UiMode::Glyph), 0, outline, 0}});
        }
    };
    const float w = kCanvasWidth, h = kCanvasHeight;
    rect(Bled({{0, 0}, {w, h}}), kAdBackdrop);
    // The "video": a sunset whose sun crosses the sky once a video, and a road that scrolls.
    const float t = panel.played;
    rect({{0, kAdPictureTop}, {w, kAdHorizon}}, Color{0.42f, 0.25f, 0.63f, 1});
    rect({{0, kAdHorizon}, {w, kAdPictureBottom}}, Color{0.95f, 0.62f, 0.30f, 1});
    const float sunX = 80 + (w - 160) * panel.Progress();
    rect({{sunX - 70, kAdHorizon - 190}, {sunX + 70, kAdHorizon - 50}}, Color{1, 0.82f, 0.25f, 1},
         UiMode::Ellipse);
    for (int i = 0; i < 4; ++i) {
        const float y =
            kAdHorizon + std::fmod(t * 120 + static_cast<float>(i) * 90, kAdPictureBottom - kAdHorizon);
        const float half = 12 + 0.15f * (y - kAdHorizon);
        rect({{w / 2 - half, y}, {w / 2 + half, y + 18}}, Color{1, 1, 1, 0.85f});
    }
    text("Sponsored video", {{32, kAdPictureTop - 90}, {w - 32, kAdPictureTop - 20}}, 44, Color{1, 1, 1, 1},
         TextAlignment::Left);
    const std::string reward =
        panel.finished ? "Reward earned" : "Reward in " + std::to_string(panel.SecondsLeft()) + " s";
    text(reward, {{32, kAdPictureBottom + 30}, {w - 32, kAdPictureBottom + 100}}, 48,
         panel.finished ? kAdEarned : Color{1, 1, 1, 1}, TextAlignment::Center);
    // The progress bar: its track, then what has played.
    const CanvasRect bar{{40, h - 96}, {w - 40, h - 72}};
    rect(bar, Color{1, 1, 1, 0.25f}, UiMode::RoundedRect, 12);
    if (panel.Progress() > 0)
        rect({bar.min, {bar.min.x + bar.size().x * panel.Progress(), bar.max.y}}, kAdProgress,
             UiMode::RoundedRect, 12);
    if (panel.closeShown) {
        const CanvasRect close = AdsService::kCloseRect;
        rect(close, Color{1, 1, 1, 0.92f}, UiMode::Ellipse);
        text("X", close, 52, kAdBackdrop, TextAlignment::Center);
    }
}

}  // namespace mobrix::render
