#include "render/Mesh.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace mobrix::render {

namespace {

constexpr float kPi = 3.14159265358979f;

constexpr std::array<std::string_view, static_cast<size_t>(MeshId::Count)> kMeshNames = {
    "cube", "sphere", "cylinder", "capsule", "plane", "quad", "gate", "cone"};

// A surface given as a grid of rows x cols vertices (already appended from `base`), stitched into
// quads. The order of the two triangles is chosen once from the surface's own normals, so every
// generator can walk its parameters in whichever direction reads best.
void StitchGrid(MeshData& m, size_t base, int rows, int cols) {
    auto at = [&](int r, int c) { return static_cast<uint16_t>(base + static_cast<size_t>(r * cols + c)); };
    bool flip = false;
    bool decided = false;
    for (int r = 0; r + 1 < rows && !decided; ++r) {
        for (int c = 0; c + 1 < cols && !decided; ++c) {
            const Vertex& a = m.vertices[at(r, c)];
            const Vertex& b = m.vertices[at(r + 1, c)];
            const Vertex& d = m.vertices[at(r + 1, c + 1)];
            const Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::length(n) < 1e-9f) continue;  // a pole: no direction there
            flip = glm::dot(n, a.normal + b.normal + d.normal) < 0;
            decided = true;
        }
    }
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < cols; ++c) {
            uint16_t q[4] = {at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c + 1)};
            if (flip) std::swap(q[1], q[3]);
            m.indices.insert(m.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        }
    }
}

// An orthonormal frame whose y axis is `axis`.
struct Frame {
    Vec3 x, y, z;
};
Frame FrameAlong(Vec3 axis) {
    const Vec3 y = glm::normalize(axis);
    const Vec3 helper = std::abs(y.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    const Vec3 z = glm::normalize(glm::cross(helper, y));
    const Vec3 x = glm::cross(y, z);
    return {x, y, z};
}

void AppendBox(MeshData& m, Vec3 center, Vec3 half, float bone) {
    // Each face: its normal and two in-plane axes.
    const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                              {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const auto& f : faces) {
        const size_t base = m.vertices.size();
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c) {
                const float u = static_cast<float>(c), v = static_cast<float>(r);
                const Vec3 p = f[0] + f[1] * (u * 2 - 1) + f[2] * (v * 2 - 1);
                m.vertices.push_back({center + p * half, f[0], {u, v}, bone});
            }
        }
        StitchGrid(m, base, 2, 2);
    }
}

// A capsule from a to b (the centres of its end caps); with capsule false, a cylinder with flat
// caps instead; a capsule of no cap rings is an open tube (a limb a pixel or two across needs no
// ends). Lengthwise the uv's v runs from a to b.
void AppendRounded(MeshData& m, Vec3 a, Vec3 b, float radius, float bone, int slices, int capRings,
                   bool capsule) {
    const Frame f = FrameAlong(b - a);
    auto ring = [&](Vec3 center, float phi, float v, std::vector<Vertex>& out) {
        for (int s = 0; s <= slices; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
            const Vec3 n = f.x * (std::cos(phi) * std::cos(theta)) + f.y * std::sin(phi) +
                           f.z * (std::cos(phi) * std::sin(theta));
            out.push_back(
                {center + n * radius, n, {static_cast<float>(s) / static_cast<float>(slices), v}, bone});
        }
    };
    std::vector<Vertex> grid;
    int rows = 0;
    if (capsule && capRings == 0) {
        ring(a, 0, 0, grid);
        ring(b, 0, 1, grid);
        rows = 2;
    } else if (capsule) {
        for (int i = 0; i <= capRings; ++i, ++rows) {
            ring(a, -kPi / 2 + kPi / 2 * static_cast<float>(i) / static_cast<float>(capRings), 0, grid);
        }
        for (int i = 0; i <= capRings; ++i, ++rows) {
            ring(b, kPi / 2 * static_cast<float>(i) / static_cast<float>(capRings), 1, grid);
        }
    } else {
        ring(a, 0, 0, grid);
        ring(b, 0, 1, grid);
        rows = 2;
    }
    const size_t base = m.vertices.size();
    m.vertices.insert(m.vertices.end(), grid.begin(), grid.end());
    StitchGrid(m, base, rows, slices + 1);
    if (capsule) return;  // an open tube too
    // Flat caps: a fan from the centre as a grid of two rows (centre repeated, then the rim).
    for (int end = 0; end < 2; ++end) {
        const Vec3 center = end == 0 ? a : b;
        const Vec3 n = end == 0 ? -f.y : f.y;
        const size_t capBase = m.vertices.size();
        for (int s = 0; s <= slices; ++s)
            m.vertices.push_back({center, n, {0.5f, 0.5f}, bone});
        for (int s = 0; s <= slices; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
            const Vec3 d = f.x * std::cos(theta) + f.z * std::sin(theta);
            m.vertices.push_back({center + d * radius,
                                  n,
                                  {0.5f + 0.5f * std::cos(theta), 0.5f + 0.5f * std::sin(theta)},
                                  bone});
        }
        StitchGrid(m, capBase, 2, slices + 1);
    }
}

void AppendSphere(MeshData& m, Vec3 center, float radius, float bone, int slices, int stacks) {
    const size_t base = m.vertices.size();
    for (int i = 0; i <= stacks; ++i) {
        const float phi = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(stacks);
        for (int s = 0; s <= slices; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
            const Vec3 n(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
            m.vertices.push_back({center + n * radius,
                                  n,
                                  {static_cast<float>(s) / static_cast<float>(slices),
                                   static_cast<float>(i) / static_cast<float>(stacks)},
                                  bone});
        }
    }
    StitchGrid(m, base, stacks + 1, slices + 1);
}

void AppendCone(MeshData& m, float radius, float height, int slices) {
    // Side: a grid from the rim up to the apex; normals tilt up by the slope.
    const float slope = radius / height;
    const size_t base = m.vertices.size();
    for (int r = 0; r < 2; ++r) {
        for (int s = 0; s <= slices; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
            const Vec3 d(std::cos(theta), 0, std::sin(theta));
            const Vec3 n = glm::normalize(d + Vec3(0, slope, 0));
            const Vec3 p = r == 0 ? d * radius + Vec3(0, -height / 2, 0) : Vec3(0, height / 2, 0);
            m.vertices.push_back(
                {p, n, {static_cast<float>(s) / static_cast<float>(slices), static_cast<float>(r)}, 0});
        }
    }
    StitchGrid(m, base, 2, slices + 1);
    const size_t capBase = m.vertices.size();
    for (int r = 0; r < 2; ++r) {
        for (int s = 0; s <= slices; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
            const Vec3 p = r == 0 ? Vec3(0, -height / 2, 0)
                                  : Vec3(std::cos(theta) * radius, -height / 2, std::sin(theta) * radius);
            m.vertices.push_back({p, {0, -1, 0}, {0.5f, 0.5f}, 0});
        }
    }
    StitchGrid(m, capBase, 2, slices + 1);
}

// A flat one-sided rectangle of the given normal and axes, centred on the origin.
void AppendRect(MeshData& m, Vec3 normal, Vec3 uAxis, Vec3 vAxis) {
    const size_t base = m.vertices.size();
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            const float u = static_cast<float>(c), v = static_cast<float>(r);
            m.vertices.push_back({uAxis * (u - 0.5f) + vAxis * (v - 0.5f), normal, {u, v}, 0});
        }
    }
    StitchGrid(m, base, 2, 2);
}

float BoneOf(FigureBone b) {
    return static_cast<float>(b);
}

// A figure drawn a thousand times over pays for every vertex and triangle of its mesh once per
// member: the grids above repeat each pole once per slice and each seam twice, and a grid's row at
// a pole makes triangles of no area. A figure has no texture (its shader never reads the uv), so
// the vertices that coincide with an earlier one in place, normal and bone are that one, and
// triangles with two corners in one vertex go; what is drawn is the same surface, the first copy of
// each vertex kept where it was, so a tier that is a prefix of another stays one.
MeshData Welded(MeshData m) {
    constexpr float kSame = 1e-5f;
    const auto same = [](const Vertex& a, const Vertex& b) {
        const Vec3 dp = glm::abs(a.position - b.position), dn = glm::abs(a.normal - b.normal);
        return a.bone == b.bone && std::max({dp.x, dp.y, dp.z}) < kSame &&
               std::max({dn.x, dn.y, dn.z}) < kSame;
    };
    std::vector<Vertex> kept;
    std::vector<uint16_t> to(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        size_t k = 0;
        while (k < kept.size() && !same(kept[k], m.vertices[i]))
            ++k;
        if (k == kept.size()) kept.push_back(m.vertices[i]);
        to[i] = static_cast<uint16_t>(k);
    }
    std::vector<uint16_t> indices;
    indices.reserve(m.indices.size());
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const uint16_t a = to[m.indices[i]], b = to[m.indices[i + 1]], c = to[m.indices[i + 2]];
        if (a != b && b != c && a != c) indices.insert(indices.end(), {a, b, c});
    }
    m.vertices = std::move(kept);
    m.indices = std::move(indices);
    return m;
}

}  // namespace

MeshId MeshIdFromName(std::string_view name) {
    for (size_t i = 0; i < kMeshNames.size(); ++i) {
        if (kMeshNames[i] == name) return static_cast<MeshId>(i);
    }
    return MeshId::Cube;
}

std::string_view MeshName(MeshId id) {
    return kMeshNames[static_cast<size_t>(id)];
}

MeshData BuildMesh(MeshId id) {
    MeshData m;
    switch (id) {
        case MeshId::Cube:
            AppendBox(m, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0);
            break;
        case MeshId::Sphere:
            AppendSphere(m, {0, 0, 0}, 0.5f, 0, 24, 14);
            break;
        case MeshId::Cylinder:
            AppendRounded(m, {0, -1, 0}, {0, 1, 0}, 0.5f, 0, 24, 0, false);
            break;
        case MeshId::Capsule:
            AppendRounded(m, {0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, 0, 24, 6, true);
            break;
        case MeshId::Plane:
            AppendRect(m, {0, 1, 0}, {10, 0, 0}, {0, 0, 10});
            break;
        case MeshId::Quad:
            AppendRect(m, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
            break;
        case MeshId::Gate:
            AppendBox(m, {0, 0, 0}, {0.5f, 0.5f, 0.02f}, 0);
            break;
        case MeshId::Cone:
            AppendCone(m, 0.5f, 1, 24);
            break;
        case MeshId::Count:
            assert(false && "not a mesh");
            break;
    }
    return m;
}

FigureKind FigureKindFromName(std::string_view name) {
    return name == "boss" ? FigureKind::Boss : FigureKind::Stickman;
}

namespace {

struct FigureShape {
    FigureJoints joints;
    Vec3 hand;      // left; the forearm ends there
    Vec3 ankle;     // left; the shin ends there
    float neckTop;  // the torso capsule runs from the pelvis up to here
    Vec3 head;
    float headRadius, torsoRadius, armRadius, legRadius;
};

FigureShape ShapeOf(FigureKind kind) {
    if (kind == FigureKind::Boss) {
        // Broad and heavy: thick limbs, wide shoulders, a smaller head for its size.
        return {
            {{0, 0.46f, 0}, {-0.17f, 0.69f, 0}, {-0.2f, 0.52f, 0}, {-0.085f, 0.45f, 0}, {-0.095f, 0.25f, 0}},
            {-0.21f, 0.36f, 0.02f},
            {-0.095f, 0.06f, 0},
            0.68f,
            {0, 0.87f, 0},
            0.115f,
            0.135f,
            0.06f,
            0.065f};
    }
    return {
        {{0, 0.47f, 0}, {-0.125f, 0.69f, 0}, {-0.14f, 0.53f, 0}, {-0.065f, 0.46f, 0}, {-0.07f, 0.255f, 0}},
        {-0.15f, 0.38f, 0.01f},
        {-0.07f, 0.055f, 0},
        0.7f,
        {0, 0.86f, 0},
        0.125f,
        0.095f,
        0.045f,
        0.054f};
}

}  // namespace

FigureJoints FigureJointsOf(FigureKind kind) {
    return ShapeOf(kind).joints;
}

MeshData BuildFigure(FigureKind kind, FigureLod lod) {
    const FigureShape s = ShapeOf(kind);
    const FigureJoints& j = s.joints;
    MeshData m;
    // Slices around and rings per cap of each part, by tier: the full figure holds up close; the
    // others are for figures a few dozen pixels tall, where limbs are a pixel or two across.
    struct Tessellation {
        int headSlices, headStacks, torsoSlices, torsoRings, limbSlices, limbRings;
    };
    constexpr Tessellation kTiers[] = {
        {14, 9, 12, 3, 8, 2}, {7, 5, 6, 1, 4, 1}, {4, 3, 4, 1, 4, 0}, {4, 3, 4, 1, 4, 0}};
    const Tessellation& t = kTiers[static_cast<size_t>(lod)];
    const int kSlices = t.limbSlices, kRings = t.limbRings;
    AppendSphere(m, s.head, s.headRadius, BoneOf(FigureBone::Torso), t.headSlices, t.headStacks);
    AppendRounded(m, j.pelvis, {0, s.neckTop, 0}, s.torsoRadius, BoneOf(FigureBone::Torso), t.torsoSlices,
                  t.torsoRings, true);
    if (lod == FigureLod::Crown) return Welded(std::move(m));
    for (int side = 0; side < 2; ++side) {
        const Vec3 mirror(side == 0 ? 1 : -1, 1, 1);
        const auto bone = [&](FigureBone left, FigureBone right) { return BoneOf(side == 0 ? left : right); };
        AppendRounded(m, j.shoulder * mirror, j.elbow * mirror, s.armRadius,
                      bone(FigureBone::UpperArmL, FigureBone::UpperArmR), kSlices, kRings, true);
        AppendRounded(m, j.elbow * mirror, s.hand * mirror, s.armRadius * 0.95f,
                      bone(FigureBone::ForearmL, FigureBone::ForearmR), kSlices, kRings, true);
        AppendRounded(m, j.hip * mirror, j.knee * mirror, s.legRadius,
                      bone(FigureBone::ThighL, FigureBone::ThighR), kSlices, kRings, true);
        AppendRounded(m, j.knee * mirror, s.ankle * mirror, s.legRadius * 0.95f,
                      bone(FigureBone::ShinL, FigureBone::ShinR), kSlices, kRings, true);
        // The foot points forward and rides on the shin.
        const Vec3 heel(s.ankle.x * mirror.x, s.legRadius * 0.8f,
                        s.ankle.z - 0.01f);  // the sole on the ground
        AppendRounded(m, heel, heel + Vec3(0, 0, 0.07f), s.legRadius * 0.8f,
                      bone(FigureBone::ShinL, FigureBone::ShinR), kSlices, kRings, true);
    }
    return Welded(std::move(m));
}

}  // namespace mobrix::render
