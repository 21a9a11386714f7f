// Mesh: the shapes the renderer knows, built on the CPU once at start-up.
//
//     MeshData cube = BuildMesh(MeshId::Cube);
//     MeshId id = MeshIdFromName("cylinder");        // unknown names draw as a cube
//     MeshData body = BuildFigure(FigureKind::Stickman);
//     MeshData far = BuildFigure(FigureKind::Stickman, FigureLod::Far);   // the same rig, few triangles
//
// Sizes match what content authors expect of a game editor's built-in shapes: cube 1 on a side,
// sphere 1 across, cylinder and capsule 1 across and 2 tall, all centred on the origin; plane
// 10 x 10 in XZ facing +Y; quad 1 x 1 in XY facing -Z (toward a camera behind it); gate a thin
// 1 x 1 panel. Figures stand on the origin, 1 tall, facing +Z; every vertex of a figure carries the
// bone it hangs from (FigureBone), so the vertex shader can pose thousands of them in one draw.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace mobrix::render {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    float bone = 0;  // FigureBone for figures, 0 elsewhere
};

struct MeshData {
    std::vector<Vertex> vertices;
    // Triangles wound so that (b - a) x (c - a) points out of the shape. Our world is left-handed,
    // so seen from outside they turn clockwise on screen: the renderer's front faces are GL_CW.
    std::vector<uint16_t> indices;

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
};

enum class MeshId : uint8_t { Cube, Sphere, Cylinder, Capsule, Plane, Quad, Gate, Cone, Count };

// "cube", "sphere", ... ; any other name is a cube (a visible placeholder beats a hole).
MeshId MeshIdFromName(std::string_view name);
std::string_view MeshName(MeshId id);
MeshData BuildMesh(MeshId id);

// Bones of the figure rig. Arms and legs have two segments; the forearm and shin hang from the
// upper arm and thigh; the arms ride on the torso.
enum class FigureBone : uint8_t {
    Torso,  // with the head
    UpperArmL,
    ForearmL,
    UpperArmR,
    ForearmR,
    ThighL,
    ShinL,
    ThighR,
    ShinR,
};

enum class FigureKind : uint8_t { Stickman, Boss, Count };

// How finely a figure is built. Full, Middle and Far have the same parts on the same bones and
// the same joints, so a pose looks the same in each: only the roundness of the parts goes. Full is
// about 1,200 triangles, Middle under a third of that, Far under a ninth. Crown is Far's head and
// torso alone, for a figure deep in a crowd of which nothing else shows (Frame.h picks the tier).
enum class FigureLod : uint8_t { Full, Middle, Far, Crown, Count };

// "boss" or anything else (a stick figure).
FigureKind FigureKindFromName(std::string_view name);
MeshData BuildFigure(FigureKind kind, FigureLod lod = FigureLod::Full);

// The joints the rig turns about, in figure space (feet on the origin); the renderer hands them to
// the figure shader, so a mesh and its pose always agree. Left side; the right is mirrored in x.
struct FigureJoints {
    Vec3 pelvis;  // the torso leans about it
    Vec3 shoulder;
    Vec3 elbow;
    Vec3 hip;
    Vec3 knee;
};
FigureJoints FigureJointsOf(FigureKind kind);

}  // namespace mobrix::render
