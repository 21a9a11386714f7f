#include "app/FirstSight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "gameplay/BiggbossManger.h"
#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "obstacles/TrapTable.h"
#include "platform/Ads.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Look.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "render/Frame.h"
#include "render/Letterbox.h"
#include "render/Mesh.h"
#include "words/Tags.h"

namespace mobrix {

namespace {

// Pieces of the course that are not rows of the trap table.
constexpr std::string_view kOtherTraps[] = {"deathCube", "doorclose"};
// The generic mover: a piece that has it beside a class of its own is named by that class.
constexpr std::string_view kMover = "sliderobs";
// The bars over the top of the view, in the level's canvas.
constexpr std::string_view kTopBars[] = {"Canvas/TopBar", "Canvas/Progress"};

bool IsTrapClass(std::string_view type) {
    for (const TrapRow& row : TrapTable()) {
        if (type == row.cls) return true;
    }
    return std::find(std::begin(kOtherTraps), std::end(kOtherTraps), type) != std::end(kOtherTraps);
}

struct KindSearch {
    std::string trap;
    bool mover = false, gate = false, boss = false;
    std::string tag;  // the first tag of a piece met

    void Visit(const GameObject& o) {
        for (const auto& c : o.components()) {
            const std::string_view type = c->typeName();
            if (type == kMover)
                mover = true;
            else if (trap.empty() && IsTrapClass(type))
                trap = type;
            if (dynamic_cast<const GateManager*>(c.get())) gate = true;
            if (dynamic_cast<const BiggbossManger*>(c.get())) boss = true;
        }
        for (const char* t :
             {Tags::Enemy, Tags::Adding, Tags::Less5, Tags::Finish, Tags::Hit, Tags::Speedup, Tags::Jump}) {
            if (tag.empty() && o.tag == t) tag = t;
        }
        for (const GameObject* child : o.children())
            Visit(*child);
    }
};

// A mesh's corners in its own space (Mesh.h gives the sizes).
void LocalBox(std::string_view mesh, Vec3& lo, Vec3& hi) {
    switch (render::MeshIdFromName(mesh)) {
        case render::MeshId::Cylinder:
        case render::MeshId::Capsule:
            lo = {-0.5f, -1, -0.5f}, hi = {0.5f, 1, 0.5f};
            return;
        case render::MeshId::Plane:
            lo = {-5, 0, -5}, hi = {5, 0, 5};
            return;
        default:
            lo = Vec3(-0.5f), hi = Vec3(0.5f);
            return;
    }
}

void AddCorners(const Mat4& model, Vec3 lo, Vec3 hi, std::vector<Vec3>& out) {
    for (int i = 0; i < 8; ++i) {
        const Vec3 p(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        out.emplace_back(model * Vec4(p, 1));
    }
}

// The corners of everything the piece draws, in the world.
void DrawnCorners(const GameObject& o, std::vector<Vec3>& out) {
    if (!o.activeInHierarchy() || o.destroying()) return;
    if (const auto* mesh = o.GetComponent<MeshRenderer>(); mesh && mesh->enabled) {
        Vec3 lo, hi;
        LocalBox(mesh->mesh, lo, hi);
        AddCorners(o.localToWorld(), lo, hi, out);
    }
    if (const auto* figure = o.GetComponent<SkinnedMeshRenderer>(); figure && figure->enabled)
        AddCorners(o.localToWorld(), {-0.3f, 0, -0.3f}, {0.3f, 1, 0.3f}, out);
    for (const GameObject* child : o.children())
        DrawnCorners(*child, out);
}

// The lowest window row the bars over the view cover (0: none).
float BarsBottom(const World& world, int width, int height) {
    float bottom = 0;
    const render::Viewport fit = render::FitCanvas(width, height);
    for (std::string_view path : kTopBars) {
        const GameObject* bar = world.Find(path);
        if (!bar || !bar->activeInHierarchy()) continue;
        const auto* rect = bar->GetComponent<RectTransform>();
        if (!rect) continue;
        const Vec2 at = render::CanvasToWindow(fit, height, Vec2(0, rect->ScreenRect().max.y));
        bottom = std::max(bottom, at.y);
    }
    return bottom;
}

// The pieces of the course: what stands on the track, each as the level placed it (a gate pair,
// the spike gate with its leaves and switch). Objects that only hold the course are passed through.
void CollectPieces(const GameObject& road, std::vector<const GameObject*>& out) {
    const GameObject* course = &road;
    while (course->components().empty() && course->childCount() == 1)
        course = course->GetChild(0);
    for (const GameObject* child : course->children()) {
        if (!child->activeInHierarchy() || child->destroying()) continue;
        if (!PieceKind(*child).empty()) out.push_back(child);
    }
}

// A gate's panel: its inverse model, to test sight lines in the panel's own space.
struct Panel {
    Mat4 toLocal;
    const GameObject* piece;
};

void GatePanels(const GameObject& o, const GameObject* piece, std::vector<Panel>& out) {
    if (!o.activeInHierarchy() || o.destroying()) return;
    if (const auto* mesh = o.GetComponent<MeshRenderer>();
        mesh && mesh->enabled && render::MeshIdFromName(mesh->mesh) == render::MeshId::Gate)
        out.push_back({glm::inverse(o.localToWorld()), piece});
    for (const GameObject* child : o.children())
        GatePanels(*child, piece, out);
}

// Whether the segment from a to b (world) crosses the gate mesh's thin box (Mesh.h: 1 x 1, 0.04
// deep), by the slab test in the panel's space.
bool Crosses(const Panel& panel, Vec3 a, Vec3 b) {
    const Vec3 p = Vec3(panel.toLocal * Vec4(a, 1));
    const Vec3 d = Vec3(panel.toLocal * Vec4(b, 1)) - p;
    const Vec3 half(0.5f, 0.5f, 0.02f);
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(p[i]) > half[i]) return false;
            continue;
        }
        float ta = (-half[i] - p[i]) / d[i], tb = (half[i] - p[i]) / d[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

std::string PieceKind(const GameObject& object) {
    KindSearch s;
    s.Visit(object);
    if (!s.trap.empty()) return s.trap;
    if (s.mover) return std::string(kMover);
    if (s.gate) return "gate";
    if (s.boss) return "boss";
    const std::string_view tag = s.tag;
    if (tag == Tags::Enemy) return "enemy group";
    if (tag == Tags::Adding) return "joiner group";
    if (tag == Tags::Less5) return "checkpoint";
    if (tag == Tags::Finish) return "finish line";
    if (tag == Tags::Hit) return "pad_hit";
    if (tag == Tags::Speedup) return "pad_speedup";
    if (tag == Tags::Jump) return "pad_jump";
    return "";
}

float SightDistance(const Camera& camera) {
    // The renderer mixes in fog by the square of its ramp: half the colour goes at sqrt(1/2).
    return camera.fogNear + (camera.fogFar - camera.fogNear) * std::sqrt(0.5f);
}

std::vector<Sighting> FirstSightWatch::Look(const World& world, int width, int height) {
    std::vector<Sighting> found;
    if (world.scenesLoaded() != scene_) {
        scene_ = world.scenesLoaded();
        loadedAt_ = world.time.frameCount;
        seen_.clear();
    }
    // A scene loads at the end of a frame; until its own first frame has run, its interface still
    // shows what the templates say ("LEVEL 1"), not the level.
    if (world.time.frameCount <= loadedAt_) return found;
    // A video over the screen hides the course.
    if (const AdsService* ads = world.GetSystem<AdsService>(); ads && ads->panel()) return found;
    const PlayerManager* pm = PlayerManager::PlayerManagerInstance.get();
    const GameObject* road = pm ? pm->road.get() : nullptr;
    const Camera* camera = Camera::main(world);
    if (!road || !camera || &pm->world() != &world || width <= 0 || height <= 0) return found;

    const Mat4 clip =
        render::WidenedProjection(*camera, static_cast<float>(width) / static_cast<float>(height)) *
        camera->ViewMatrix();
    const Vec3 eye = camera->gameObject()->position();
    const float reach = SightDistance(*camera);
    const float barsBottom = BarsBottom(world, width, height);
    std::vector<const GameObject*> pieces;
    CollectPieces(*road, pieces);
    std::vector<Panel> panels;
    for (const GameObject* piece : pieces) {
        if (PieceKind(*piece) == "gate") GatePanels(*piece, piece, panels);
    }
    std::vector<Vec3> corners;
    for (const GameObject* piece : pieces) {
        if (std::find(seen_.begin(), seen_.end(), piece->handle()) != seen_.end()) continue;
        corners.clear();
        DrawnCorners(*piece, corners);
        if (corners.empty()) continue;
        Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (const Vec3& c : corners) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        const float distance = glm::length(glm::clamp(eye, lo, hi) - eye);
        if (distance > reach) continue;
        bool inView = false, clear = false;
        Vec2 min(static_cast<float>(width), static_cast<float>(height)), max(0, 0);
        for (const Vec3& c : corners) {
            const Vec4 p = clip * Vec4(c, 1);
            if (p.w <= 1e-6f) continue;
            const Vec2 at((p.x / p.w + 1) * 0.5f * static_cast<float>(width),
                          (1 - p.y / p.w) * 0.5f * static_cast<float>(height));
            min = glm::min(min, at);
            max = glm::max(max, at);
            if (std::abs(p.x) <= p.w && std::abs(p.y) <= p.w && std::abs(p.z) <= p.w && at.y >= barsBottom) {
                inView = true;
                // A point a little inside the corner, so a piece standing on a gate's line is not
                // behind its own panel's edge.
                const Vec3 inside = glm::mix(c, 0.5f * (lo + hi), 0.05f);
                if (!clear && std::none_of(panels.begin(), panels.end(), [&](const Panel& g) {
                        return g.piece != piece && Crosses(g, eye, inside);
                    }))
                    clear = true;
            }
        }
        if (!inView) continue;
        seen_.push_back(piece->handle());
        const Vec2 size(static_cast<float>(width), static_cast<float>(height));
        found.push_back({PieceKind(*piece), piece->name, distance, glm::clamp(min, Vec2(0, 0), size),
                         glm::clamp(max, Vec2(0, 0), size), !clear});
    }
    return found;
}

}  // namespace mobrix
