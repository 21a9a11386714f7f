// The renderer's built-in shapes and figure meshes: closed, wound outward, with sound normals, and
// the sizes content authors rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "render/Mesh.h"

namespace mobrix::render {
namespace {

constexpr float kPi = 3.14159265f;

// The enclosed volume by the divergence theorem: exact for a closed surface wound outward, wrong
// (too small, or negative) for one with a hole or a face turned inward.
float SignedVolume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]].position;
        const Vec3 b = m.vertices[m.indices[i + 1]].position;
        const Vec3 c = m.vertices[m.indices[i + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Every index in range, every normal unit length, every face turned the way its vertices' normals
// point. Returns a description of the first fault.
std::string Faults(const MeshData& m) {
    if (m.indices.empty() || m.indices.size() % 3 != 0) return "no whole triangles";
    for (uint16_t i : m.indices) {
        if (i >= m.vertices.size()) return "index out of range";
    }
    for (const Vertex& v : m.vertices) {
        if (std::abs(glm::length(v.normal) - 1) > 1e-4f) return "a normal is not unit length";
    }
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(face) < 1e-7f) continue;  // a sliver at a pole
        if (glm::dot(face, a.normal + b.normal + c.normal) <= 0)
            return "triangle " + std::to_string(i / 3) + " faces in";
    }
    return "";
}

TEST(MeshTest, ClosedShapesEncloseTheirVolumeWoundOutward) {
    struct Case {
        MeshId id;
        float volume;
        float tolerance;  // relative: facets cut a little off round shapes
    };
    const Case cases[] = {
        {MeshId::Cube, 1, 1e-5f},
        {MeshId::Gate, 1 * 1 * 0.04f, 1e-4f},
        {MeshId::Sphere, 4.0f / 3 * kPi * 0.125f, 0.03f},
        {MeshId::Cylinder, kPi * 0.25f * 2, 0.02f},
        {MeshId::Capsule, kPi * 0.25f * 1 + 4.0f / 3 * kPi * 0.125f, 0.03f},
        {MeshId::Cone, kPi * 0.25f / 3, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(MeshName(c.id)));
        const MeshData m = BuildMesh(c.id);
        EXPECT_EQ(Faults(m), "");
        EXPECT_NEAR(SignedVolume(m), c.volume, c.volume * c.tolerance);
    }
}

TEST(MeshTest, FlatShapesFaceTheirWayAndSpanTheirSize) {
    struct Case {
        MeshId id;
        Vec3 facing;
        Vec3 extent;
    };
    const Case cases[] = {
        {MeshId::Plane, {0, 1, 0}, {10, 0, 10}},
        {MeshId::Quad, {0, 0, -1}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(MeshName(c.id)));
        const MeshData m = BuildMesh(c.id);
        EXPECT_EQ(Faults(m), "");
        Vec3 lo(1e9f), hi(-1e9f);
        for (const Vertex& v : m.vertices) {
            EXPECT_EQ(v.normal, c.facing);
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        EXPECT_EQ(hi - lo, c.extent);
        EXPECT_EQ(hi + lo, Vec3(0));
    }
}

TEST(MeshTest, NamesRoundTripAndUnknownNamesDrawACube) {
    for (int i = 0; i < static_cast<int>(MeshId::Count); ++i) {
        const auto id = static_cast<MeshId>(i);
        EXPECT_EQ(MeshIdFromName(MeshName(id)), id);
    }
    EXPECT_EQ(MeshIdFromName("teapot"), MeshId::Cube);
    EXPECT_EQ(MeshIdFromName(""), MeshId::Cube);
    EXPECT_EQ(FigureKindFromName("boss"), FigureKind::Boss);
    EXPECT_EQ(FigureKindFromName("stickman"), FigureKind::Stickman);
}

// Figures stand on the origin, about one unit tall, facing +Z; each limb hangs from its own bone on
// its own side, so the shader's mirroring and pivots find it. So in every tier of detail.
TEST(MeshTest, FiguresStandOnTheGroundWithLimbsOnTheirBones) {
    for (FigureKind kind : {FigureKind::Stickman, FigureKind::Boss}) {
        for (FigureLod lod : {FigureLod::Full, FigureLod::Middle, FigureLod::Far}) {
            SCOPED_TRACE(std::string(kind == FigureKind::Boss ? "boss" : "stickman") + ", tier " +
                         std::to_string(static_cast<int>(lod)));
            const MeshData m = BuildFigure(kind, lod);
            EXPECT_EQ(Faults(m), "");
            EXPECT_GT(SignedVolume(m), 0);
            Vec3 lo(1e9f), hi(-1e9f);
            float footLo = 1e9f, footHi = -1e9f;
            for (const Vertex& v : m.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
                const auto bone = static_cast<FigureBone>(static_cast<int>(v.bone));
                ASSERT_LE(v.bone, static_cast<float>(FigureBone::ShinR));
                const bool left = bone == FigureBone::UpperArmL || bone == FigureBone::ForearmL ||
                                  bone == FigureBone::ThighL || bone == FigureBone::ShinL;
                const bool right = bone == FigureBone::UpperArmR || bone == FigureBone::ForearmR ||
                                   bone == FigureBone::ThighR || bone == FigureBone::ShinR;
                if (left) {
                    EXPECT_LT(v.position.x, 0.02f);
                }
                if (right) {
                    EXPECT_GT(v.position.x, -0.02f);
                }
                if (bone == FigureBone::ShinL) {
                    footLo = std::min(footLo, v.position.z);
                    footHi = std::max(footHi, v.position.z);
                }
            }
            EXPECT_NEAR(lo.y, 0, 0.01f);
            EXPECT_NEAR(hi.y, 1, 0.03f);
            EXPECT_GT(footHi, 0.05f);  // the toes reach forward
            // ... and farther than the heels back (the far tier's open tubes have no rounded toes).
            if (lod != FigureLod::Far) {
                EXPECT_GT(footHi + footLo, 0.03f);
            }
            const FigureJoints j = FigureJointsOf(kind);
            EXPECT_GT(j.shoulder.y, j.elbow.y);
            EXPECT_GT(j.hip.y, j.knee.y);
            EXPECT_LT(j.shoulder.x, 0);  // left side
        }
    }
}

// The crown tier, for a figure of which a crowd leaves only the head and shoulders to be seen, is
// the far tier's head and torso as they are, on the torso's bone: nothing of it moves apart from
// the far figure it stands in for.
TEST(MeshTest, TheCrownTierIsTheFarTiersHeadAndTorsoAlone) {
    for (FigureKind kind : {FigureKind::Stickman, FigureKind::Boss}) {
        SCOPED_TRACE(kind == FigureKind::Boss ? "boss" : "stickman");
        const MeshData crown = BuildFigure(kind, FigureLod::Crown);
        const MeshData far = BuildFigure(kind, FigureLod::Far);
        EXPECT_EQ(Faults(crown), "");
        ASSERT_LT(crown.vertices.size(), far.vertices.size());
        EXPECT_LT(3 * crown.indices.size(), far.indices.size() * 2);
        float top = 0;
        for (size_t i = 0; i < crown.vertices.size(); ++i) {
            EXPECT_EQ(crown.vertices[i].bone, static_cast<float>(FigureBone::Torso));
            EXPECT_EQ(crown.vertices[i].position, far.vertices[i].position) << i;
            top = std::max(top, crown.vertices[i].position.y);
        }
        EXPECT_NEAR(top, 1, 0.03f);
    }
}

// The coarser tiers are the same figure with far fewer triangles: every bone still has its part,
// and the outline (the bounds of each part) stays within a small fraction of the figure's height.
TEST(MeshTest, CoarserTiersKeepEveryPartAtAFractionOfTheTriangles) {
    for (FigureKind kind : {FigureKind::Stickman, FigureKind::Boss}) {
        const MeshData full = BuildFigure(kind, FigureLod::Full);
        struct Part {
            Vec3 lo{1e9f}, hi{-1e9f};
        };
        auto parts = [](const MeshData& m) {
            std::vector<Part> out(static_cast<size_t>(FigureBone::ShinR) + 1);
            for (const Vertex& v : m.vertices) {
                Part& p = out[static_cast<size_t>(v.bone)];
                p.lo = glm::min(p.lo, v.position);
                p.hi = glm::max(p.hi, v.position);
            }
            return out;
        };
        const std::vector<Part> fine = parts(full);
        // The far tier's limbs are open tubes: they lose their rounded ends, about a limb's
        // radius, about two pixels on a figure of 32 pixels, the tallest the tier is drawn.
        const struct {
            FigureLod lod;
            int divisor;      // at most this fraction of the full figure's triangles
            float tolerance;  // figure heights
        } cases[] = {{FigureLod::Middle, 3, 0.04f}, {FigureLod::Far, 9, 0.08f}};
        for (const auto& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.lod));
            const MeshData coarse = BuildFigure(kind, c.lod);
            EXPECT_LE(coarse.triangleCount() * c.divisor, full.triangleCount());
            const std::vector<Part> rough = parts(coarse);
            for (size_t b = 0; b < fine.size(); ++b) {
                ASSERT_LT(rough[b].lo.x, rough[b].hi.x) << "bone " << b << " has no part";
                EXPECT_LT(glm::length(rough[b].lo - fine[b].lo), c.tolerance) << "bone " << b;
                EXPECT_LT(glm::length(rough[b].hi - fine[b].hi), c.tolerance) << "bone " << b;
            }
        }
    }
}

}  // namespace
}  // namespace mobrix::render
