/*
 * Holds the GLSL ES 3.00 source for the renderer's passes: meshes, figures, blob shadows, labels,
 * screen UI and sky. Most shaders are fixed strings, but the vertex shaders of figures and shadows
 * are assembled at run time, because the number of copies packed into one instance is a parameter.
 * Those two bodies use names such as uViewProj, uCount, kOutOfView and iRow0 that the generated
 * text in front of them declares, so a body does not compile on its own. A vertex shader and the
 * fragment shader linked with it share their varyings by name, type and qualifier, so a change to
 * one side has to be made on the other.
 */
#include "render/Shaders.h"

#include <functional>
#include <string>

namespace mobrix::render {

// ---- instanced draws: meshes take one Instance per instance, figures and shadows several -------
//
// The GLSL that opens each of their vertex shaders: the version, the Instance's fields (for
// meshes the attributes at 4-9, as the renderer points them; for figures and shadows read from the
// instance texture), the camera, and the instance's model matrix and normals.

#define MOBRIX_INSTANCE_FUNCTIONS                                                           \
    "mat4 InstanceModel() {\n"                                                              \
    "    return mat4(iModel0, iModel1, iModel2, iModel3);\n"                                \
    "}\n"                                                                                   \
    "// Rotation and scale only, no shear: the inverse transpose is the matrix with each\n" \
    "// column divided by its squared length.\n"                                            \
    "vec3 NormalToWorld(mat4 m, vec3 n) {\n"                                                \
    "    mat3 r = mat3(m);\n"                                                               \
    "    vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));\n"              \
    "    return r * (n / max(s2, vec3(1e-8)));\n"                                           \
    "}\n"

// The version directive has to be the first thing in the source, so this macro must open the
// string. The matrix arrives as four columns, which is the order mat4() takes them in. Meshes use
// iExtra as texture scale (xy) and offset (zw). Normals are divided by the squared column lengths
// so that stretching tilts them the right way: with x scaled by 2, (1, 1, 0) becomes (0.25, 1, 0)
// and then (0.5, 1, 0), leaning toward y. The 1e-8 floor keeps an axis scaled to zero from
// dividing by zero, and the result is not unit length until the fragment shader normalises it.
#define MOBRIX_INSTANCE_PRELUDE               \
    "#version 300 es\n"                       \
    "precision highp float;\n"                \
    "layout(location = 4) in vec4 iModel0;\n" \
    "layout(location = 5) in vec4 iModel1;\n" \
    "layout(location = 6) in vec4 iModel2;\n" \
    "layout(location = 7) in vec4 iModel3;\n" \
    "layout(location = 8) in vec4 iColor;\n"  \
    "layout(location = 9) in vec4 iExtra;\n"  \
    "uniform mat4 uViewProj;\n" MOBRIX_INSTANCE_FUNCTIONS

// ---- meshes -----------------------------------------------------------------------------------

const char* const kMeshVertex = MOBRIX_INSTANCE_PRELUDE R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;

void main() {
    mat4 model = InstanceModel();
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = NormalToWorld(model, aNormal);
    vUv = aUv * iExtra.xy + iExtra.zw;
    vColor = iColor;
    gl_Position = uViewProj * world;
}
)";

// ---- figures: the rig, posed per instance ---------------------------------------------------
//
// iExtra = (pose id, seconds in the pose, phase 0..1). Bones as FigureBone: 0 torso and head,
// 1/2 left upper arm and forearm, 3/4 right, 5/6 left thigh and shin, 7/8 right. uJoints holds the
// left-side joints of the mesh (pelvis, shoulder, elbow, hip, knee); the right side mirrors x.
// Angles: a limb's X angle swings it forward (its lower end toward +Z); the arms' spread raises
// them sideways; lean tips the torso forward; pitch tips the whole figure back about its feet.

// The body of the figure shader; FigureVertexSource puts before it the attributes of its copies
// and ReadFigure, which sets iRow0..2 (the model matrix's rows), iColor and iExtra (pose, seconds
// in it, phase) from the copy's attributes.
const char* const kFigureVertexBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in float aBone;  // the bone, plus 16 times the copy it belongs to
uniform vec3 uJoints[5];
out vec3 vWorld;
out vec3 vNormal;
flat out vec4 vColor;

const float TAU = 6.2831853;

// Swings -Y toward +Z by a.
mat3 RotX(float a) {
    float c = cos(a), s = sin(a);
    return mat3(1.0, 0.0, 0.0, 0.0, c, -s, 0.0, s, c);
}
// Swings -Y toward -X by a (outward for the left side).
mat3 RotZ(float a) {
    float c = cos(a), s = sin(a);
    return mat3(c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0);
}

struct Pose {
    float armL, armR, foreL, foreR, spread;
    float legL, legR, kneeL, kneeR;
    float lean, roll, pitch, lift;
};

// Every pose swings on one cycle: its angle, then its sine and cosine, worked out once. (The
// branches below run for every vertex whichever pose it has, on a software rasteriser as on a
// GPU's lanes, so what they hold is plain arithmetic; the trigonometry is kept out of them.)
Pose Posed(int id, float t, float phase) {
    float rate = id == 1 ? TAU * 2.3 : id == 2 ? TAU * 2.5 : id == 3 ? TAU * 1.6 : 2.0;
    float shift = id == 1 ? phase * 0.8 : id == 0 ? phase * TAU : phase;
    float a = rate * t + shift;
    float s = sin(a), c = cos(a);
    Pose p = Pose(0.0, 0.0, 0.15, 0.15, 0.12, 0.0, 0.0, 0.0, 0.0, 0.02, 0.0, 0.0, 0.0);
    if (id == 1) {  // run
        p.legL = 0.8 * s;
        p.legR = -0.8 * s;
        p.kneeL = -0.25 - 1.0 * max(0.0, -c);
        p.kneeR = -0.25 - 1.0 * max(0.0, c);
        p.armL = -0.75 * s;
        p.armR = 0.75 * s;
        p.foreL = p.foreR = 1.25;
        p.spread = 0.12;
        p.lean = 0.2;
        p.lift = 0.035 * abs(c);
    } else if (id == 2) {  // fight: alternate punches from a boxer's stance
        float l = max(0.0, s);
        float r = max(0.0, -s);
        p.armL = 0.55 + 1.0 * l;
        p.armR = 0.55 + 1.0 * r;
        p.foreL = 1.7 * (1.0 - l);
        p.foreR = 1.7 * (1.0 - r);
        p.spread = 0.18;
        p.legL = 0.35;
        p.kneeL = -0.35;
        p.legR = -0.25;
        p.kneeR = -0.2;
        p.lean = 0.22;
        p.lift = -0.02 + 0.02 * s * c;  // 0.01 sin(2a)
    } else if (id == 3) {  // dance: arms up and waving, a bounce, a sway
        p.spread = 2.55 + 0.25 * s;
        p.foreL = 0.4 + 0.35 * s;
        p.foreR = 0.4 - 0.35 * s;
        p.legL = 0.3 * max(0.0, s);
        p.kneeL = -0.6 * max(0.0, s);
        p.legR = 0.3 * max(0.0, -s);
        p.kneeR = -0.6 * max(0.0, -s);
        p.roll = 0.12 * s;
        p.lean = 0.0;
        p.lift = 0.05 * abs(s);
    } else if (id == 4) {  // death: falls backwards over half a second, then lies
        float f = clamp(t / 0.5, 0.0, 1.0);
        f = f * f;
        p.pitch = 1.5708 * f;
        p.lift = 0.06 * f;
        p.spread = 0.2 + 0.9 * f;
        p.armL = p.armR = -0.2 * f;
        p.foreL = p.foreR = 0.2;
        p.legL = 0.15 * f;
        p.legR = -0.1 * f;
        p.lean = -0.15 * f;
    } else if (id == 5) {  // less5: drops to its knees and slumps
        float f = smoothstep(0.0, 0.4, t);
        p.kneeL = p.kneeR = -1.5708 * f;
        p.legL = p.legR = 0.1 * f;
        p.lift = -(uJoints[4].y - 0.05) * f;
        p.lean = 0.5 * f;
        p.armL = p.armR = 0.3 * f;
        p.foreL = p.foreR = 0.3;
        p.spread = 0.1;
    } else {  // idle: breathing
        p.spread = 0.12 + 0.03 * s;
        p.lift = 0.004 * s;
    }
    return p;
}

void Turn(inout vec3 pos, inout vec3 n, vec3 pivot, mat3 r) {
    pos = pivot + r * (pos - pivot);
    n = r * n;
}

// A vertex goes through the same four turns whatever its bone, each by the angles its bone is
// given (none: the identity): the lower limb about its elbow or knee, the upper limb about its
// shoulder or hip, the torso (arms and head with it) about the pelvis, the whole about the feet.
void main() {
    int bone = int(aBone + 0.5);
    int copy = bone / 16;
    bone -= copy * 16;
    if (!ReadFigure(copy)) {
        vWorld = vNormal = vec3(0.0);
        vColor = vec4(0.0);
        gl_Position = kOutOfView;
        return;
    }
    Pose p = Posed(int(iExtra.x + 0.5), iExtra.y, iExtra.z);
    bool left = bone == 1 || bone == 2 || bone == 5 || bone == 6;
    bool arm = bone >= 1 && bone <= 4;
    bool leg = bone >= 5;
    bool lower = bone == 2 || bone == 4 || bone == 6 || bone == 8;
    vec3 side = left ? vec3(1.0) : vec3(-1.0, 1.0, 1.0);
    float lowerAngle = arm ? (left ? p.foreL : p.foreR) : (left ? p.kneeL : p.kneeR);
    lowerAngle = lower ? lowerAngle : 0.0;
    vec3 lowerPivot = (arm ? uJoints[2] : uJoints[4]) * side;
    float upperAngle = arm ? (left ? p.armL : p.armR) : leg ? (left ? p.legL : p.legR) : 0.0;
    float upperSpread = arm ? (left ? p.spread : -p.spread) : 0.0;
    vec3 upperPivot = (arm ? uJoints[1] : uJoints[3]) * side;
    float roll = leg ? 0.0 : p.roll;
    float lean = leg ? 0.0 : -p.lean;

    vec3 pos = aPos;
    vec3 n = aNormal;
    Turn(pos, n, lowerPivot, RotX(lowerAngle));
    Turn(pos, n, upperPivot, RotZ(upperSpread) * RotX(upperAngle));
    Turn(pos, n, uJoints[0], RotZ(roll) * RotX(lean));
    Turn(pos, n, vec3(0.0), RotX(p.pitch));
    pos.y += p.lift;

    vec4 local = vec4(pos, 1.0);
    vec4 world = vec4(dot(iRow0, local), dot(iRow1, local), dot(iRow2, local), 1.0);
    // Rotation and scale only, no shear: the inverse transpose is the matrix with each column
    // divided by its squared length.
    mat3 r = transpose(mat3(iRow0.xyz, iRow1.xyz, iRow2.xyz));
    vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
    vWorld = world.xyz;
    vNormal = r * (n / max(s2, vec3(1e-8)));
    vColor = iColor;
    gl_Position = uViewProj * world;
}
)";

// One sun and a sky-and-ground ambient, a soft rim so figures stand out from the track, and fog
// toward the horizon colour far down the track. Figures have no texture and one colour each: their
// shader takes the colour flat and reads no texture, which spares the rasteriser two varyings to
// set up on each of a crowd's triangles.
#define MOBRIX_LIT_FRAGMENT_BODY                                                                        \
    "precision highp float;\n"                                                                          \
    "in vec3 vWorld;\n"                                                                                 \
    "in vec3 vNormal;\n"                                                                                \
    "#ifdef MOBRIX_FIGURE\n"                                                                            \
    "flat in vec4 vColor;\n"                                                                            \
    "#else\n"                                                                                           \
    "in vec2 vUv;\n"                                                                                    \
    "in vec4 vColor;\n"                                                                                 \
    "uniform sampler2D uTexture;\n"                                                                     \
    "#endif\n"                                                                                          \
    "uniform vec3 uLightDir;\n"                                                                         \
    "uniform vec3 uCameraPos;\n"                                                                        \
    "uniform vec3 uFogColor;\n"                                                                         \
    "uniform vec2 uFogRange;\n"                                                                         \
    "out vec4 fragColor;\n"                                                                             \
    "\n"                                                                                                \
    "void main() {\n"                                                                                   \
    "    vec3 n = normalize(vNormal);\n"                                                                \
    "    if (!gl_FrontFacing) n = -n;\n"                                                                \
    "#ifdef MOBRIX_FIGURE\n"                                                                            \
    "    vec4 base = vColor;\n"                                                                         \
    "#else\n"                                                                                           \
    "    vec4 base = texture(uTexture, vUv) * vColor;\n"                                                \
    "#endif\n"                                                                                          \
    "    float sun = max(dot(n, uLightDir), 0.0);\n"                                                    \
    "    vec3 ambient = mix(vec3(0.50, 0.47, 0.45), vec3(0.66, 0.72, 0.82), 0.5 + 0.5 * n.y);\n"        \
    "    vec3 color = base.rgb * (ambient + vec3(1.0, 0.96, 0.88) * 0.55 * sun);\n"                     \
    "    vec3 toEye = normalize(uCameraPos - vWorld);\n"                                                \
    "    color += vec3(0.16) * pow(1.0 - max(dot(n, toEye), 0.0), 3.0);\n"                              \
    "    float fog = clamp((length(vWorld - uCameraPos) - uFogRange.x) / (uFogRange.y - uFogRange.x), " \
    "0.0, 1.0);\n"                                                                                      \
    "    color = mix(color, uFogColor, fog * fog);\n"                                                   \
    "    fragColor = vec4(color, base.a);\n"                                                            \
    "}\n"

// The variant for kMeshVertex: MOBRIX_FIGURE stays undefined, so it always samples uTexture, and a
// plain white texture leaves the colour as it is. uLightDir points toward the sun, since surfaces
// facing along it are lit. uFogRange is the start and end distance from the camera, and the two
// must differ because their difference is a divisor. The fog amount is squared to come in gently:
// with a range of 20 to 60, a point 40 away has fog 0.5 and takes a quarter of the fog colour. Fog
// leaves alpha untouched, so see-through meshes stay see-through.
const char* const kLitFragment = "#version 300 es\n" MOBRIX_LIT_FRAGMENT_BODY;
// The define sits between the version directive, which must come first, and the body whose #ifdef
// tests it. This variant belongs with FigureVertexSource: that shader writes vColor as flat and
// has no vUv, so linking it with kLitFragment would fail.
const char* const kFigureFragment = "#version 300 es\n#define MOBRIX_FIGURE\n" MOBRIX_LIT_FRAGMENT_BODY;

// ---- blob shadows ---------------------------------------------------------------------------

// The body of the shadow shader; ShadowVertexSource puts before it the attributes of its copies
// and ReadShadow, which sets iShadow (the centre on the ground, then the width) from the copy's.
const char* const kShadowVertexBody = R"(
layout(location = 0) in vec3 aCorner;  // the corner (0..1, 0..1) and the copy it belongs to
out vec2 vOffset;

void main() {
    if (!ReadShadow(int(aCorner.z + 0.5))) {
        vOffset = vec2(0.0);
        gl_Position = kOutOfView;
        return;
    }
    vOffset = aCorner.xy * 2.0 - 1.0;
    vec3 at = iShadow.xyz + vec3(aCorner.x - 0.5, 0.0, aCorner.y - 0.5) * vec3(iShadow.w, 1.0, iShadow.w);
    gl_Position = uViewProj * vec4(at, 1.0);
}
)";

// vOffset runs from -1 to 1 across the quad, so r is 1 on the circle that touches its edges. Alpha
// is 0.34 out to r = 0.25, 0.17 at r = 0.625 and zero from r = 1, which leaves the quad's corners
// empty and hides its square shape. Nothing is discarded, so the fade relies on alpha blending
// being on.
const char* const kShadowFragment = R"(#version 300 es
precision highp float;
in vec2 vOffset;
out vec4 fragColor;

void main() {
    float r = length(vOffset);
    float a = (1.0 - smoothstep(0.25, 1.0, r)) * 0.34;
    fragColor = vec4(0.04, 0.06, 0.12, a);
}
)";

// ---- distance-field glyphs, shared by labels and the UI --------------------------------------

#define MOBRIX_GLYPH_FUNCTION                                                        \
    "vec4 Glyph(sampler2D atlas, vec2 uv, vec4 color, float outline) {\n"            \
    "    float d = texture(atlas, uv).r;\n"                                          \
    "    float w = max(fwidth(d) * 0.75, 1e-4);\n"                                   \
    "    float fill = smoothstep(0.5 - w, 0.5 + w, d);\n"                            \
    "    if (outline <= 0.0) return vec4(color.rgb, color.a * fill);\n"              \
    "    float edge = 0.5 - outline;\n"                                              \
    "    float rim = smoothstep(edge - w, edge + w, d);\n"                           \
    "    vec3 dark = vec3(0.06, 0.08, 0.16);\n"                                      \
    "    return vec4(mix(dark, color.rgb, fill), color.a * max(fill, rim * 0.9));\n" \
    "}\n"

const char* const kLabelVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iAnchor;
layout(location = 2) in vec4 iRect;
layout(location = 3) in vec4 iUv;
layout(location = 4) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vUv;
out vec4 vColor;
out float vOutline;

void main() {
    vec2 offset = mix(iRect.xy, iRect.zw, aCorner);
    vec3 world = iAnchor.xyz + uCameraRight * offset.x + uCameraUp * offset.y;
    vUv = vec2(mix(iUv.x, iUv.z, aCorner.x), mix(iUv.w, iUv.y, aCorner.y));
    vColor = iColor;
    vOutline = iAnchor.w;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Glyph treats 0.5 in the atlas as the letter's edge and uses fwidth to keep the ramp about a
// pixel wide at whatever size the text is drawn. The outline is measured in those distance-field
// units, not pixels: with 0.2 the rim starts at 0.3, so a sample of 0.4 is outside the letter but
// inside the rim and comes out dark at 0.9 of the colour's alpha. It has to stay below 0.5, or the
// rim reaches samples of zero and tints the whole quad. Nearly clear pixels are discarded, so they
// cannot write depth over what lies behind.
const char* const kLabelFragment =
    "#version 300 es\n"
    "precision highp float;\n"
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in float vOutline;\n"
    "uniform sampler2D uAtlas;\n"
    "out vec4 fragColor;\n" MOBRIX_GLYPH_FUNCTION
    "void main() {\n"
    "    fragColor = Glyph(uAtlas, vUv, vColor, vOutline);\n"
    "    if (fragColor.a < 0.01) discard;\n"
    "}\n";

// ---- screen UI: canvas pixels, y down, into the letterboxed viewport -------------------------

const char* const kUiVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iRect;
layout(location = 2) in vec4 iUv;
layout(location = 3) in vec4 iColor;
layout(location = 4) in vec4 iParams;
uniform vec2 uCanvasSize;
uniform vec2 uCanvasOrigin;  // where the canvas's corner sits in the view, in canvas pixels
out vec2 vLocal;
out vec2 vSize;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;

void main() {
    vec2 p = mix(iRect.xy, iRect.zw, aCorner);
    // iParams.w: a turn about the quad's centre, counter-clockwise on screen (y runs down).
    vec2 c = (iRect.xy + iRect.zw) * 0.5;
    float cs = cos(iParams.w), sn = sin(iParams.w);
    vec2 d = p - c;
    p = c + vec2(d.x * cs + d.y * sn, -d.x * sn + d.y * cs);
    vSize = iRect.zw - iRect.xy;
    vLocal = aCorner * vSize;
    vUv = mix(iUv.xy, iUv.zw, aCorner);
    vColor = iColor;
    vParams = iParams;
    p += uCanvasOrigin;
    gl_Position = vec4(p.x / uCanvasSize.x * 2.0 - 1.0, 1.0 - p.y / uCanvasSize.y * 2.0, 0.0, 1.0);
}
)";

// vParams.x picks the shape: 0 rounded box, 1 glyph, 2 ellipse, 3 plain quad, 4 star, 5 star rim.
// Shapes compute a distance d, negative inside, and coverage fades across about one screen pixel
// around d = 0. The corner radius is capped at half the shorter side, so a 300 x 100 panel asking
// for 80 gets 50 and becomes a pill. The ellipse distance is only approximate, but dividing by
// fwidth(d) evens out its edge. For a 100-pixel star, mode 5 has rim = 5 and draws a band 10
// pixels wide inside the outline. vLocal is taken before the quad is turned, so shapes turn with
// it.
const char* const kUiFragment =
    "#version 300 es\n"
    "precision highp float;\n"
    "in vec2 vLocal;\n"
    "in vec2 vSize;\n"
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in vec4 vParams;\n"
    "uniform sampler2D uAtlas;\n"
    "out vec4 fragColor;\n" MOBRIX_GLYPH_FUNCTION R"(
// Signed distance in pixels to a box with rounded corners (negative inside).
float RoundedBox(vec2 p, vec2 size, float r) {
    vec2 q = abs(p - size * 0.5) - (size * 0.5 - vec2(r));
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Signed distance in pixels to a five-pointed star of outer radius r, one point up; p from its
// centre, y up; rf sets how deep the notches between the points are.
float Star(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

// The star fills the element: its points reach 0.81 r below the centre, so it sits a little low.
float StarInBox(vec2 local, vec2 size) {
    float r = 0.55 * min(size.x, size.y);
    vec2 p = vec2(local.x - 0.5 * size.x, 0.5 * size.y - local.y + 0.095 * r);
    return Star(p, r, 0.45);
}

void main() {
    int mode = int(vParams.x + 0.5);
    if (mode == 1) {
        fragColor = Glyph(uAtlas, vUv, vColor, vParams.z);
    } else {
        float d = -1.0;
        if (mode == 0) d = RoundedBox(vLocal, vSize, min(vParams.y, 0.5 * min(vSize.x, vSize.y)));
        if (mode == 2) d = (length(vLocal / vSize * 2.0 - 1.0) - 1.0) * 0.5 * min(vSize.x, vSize.y);
        if (mode == 4) d = StarInBox(vLocal, vSize);
        if (mode == 5) {
            // An unlit star: only a rim inside the outline.
            float rim = 0.05 * min(vSize.x, vSize.y);
            d = abs(StarInBox(vLocal, vSize) + rim) - rim;
        }
        float aa = max(fwidth(d), 1e-3);
        float coverage = mode == 3 ? 1.0 : clamp(0.5 - d / aa, 0.0, 1.0);
        // A touch lighter at the top: panels and buttons read as raised.
        float shade = 1.06 - 0.12 * clamp(vLocal.y / max(vSize.y, 1.0), 0.0, 1.0);
        fragColor = vec4(min(vColor.rgb * shade, vec3(1.0)), vColor.a * coverage);
    }
    if (fragColor.a < 0.003) discard;
}
)";

// ---- sky: by the height of the view direction, so its horizon meets the fogged ground ---------

const char* const kSkyVertex = R"(#version 300 es
precision highp float;
out vec2 vClip;
void main() {
    vClip = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(vClip, 1.0, 1.0);
}
)";

// Each pixel's far-plane point is taken back to world space, and the y of the unit vector from the
// camera to it is the sine of its elevation. Dividing by 0.6 puts the full zenith colour at about
// 37 degrees up; a sine of 0.3 gives the halfway mix, and anything below the horizon clamps to
// uHorizon. uInverseViewProj and uCameraPos must come from the same camera as the frame's other
// draws, and uHorizon has to equal uFogColor for distant ground to melt into the sky.
const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vClip;
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPos;
uniform float uHasCamera;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
    float height = vClip.y * 0.5 + 0.5;  // without a camera: up the screen
    if (uHasCamera > 0.5) {
        vec4 far = uInverseViewProj * vec4(vClip, 1.0, 1.0);
        height = normalize(far.xyz / far.w - uCameraPos).y / 0.6;
    }
    fragColor = vec4(mix(uHorizon, uZenith, smoothstep(0.0, 1.0, height)), 1.0);
}
)";

// ---- figures and shadows, several to an instance -------------------------------------------

namespace {

// What opens a grouped shader: the version, the count of the batch's figures, and the place
// where a copy past its end goes (outside the view, where its triangles are dropped unseen).
std::string GroupedPrelude() {
    // kOutOfView has x = 2 with w = 1, beyond the clip range of -w to w. All the vertices of a
    // dropped copy land on that one point, so its triangles have no area as well as being outside
    // the view. The bodies use uViewProj and kOutOfView, and the generated read functions use
    // uCount, so this text has to come before both.
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "uniform mat4 uViewProj;\n"
           "uniform int uCount;\n"
           "const vec4 kOutOfView = vec4(2.0, 2.0, 2.0, 1.0);\n";
}

// if (copy == 0) { lines of copy 0 } else if ... : a copy's own attributes, chosen by its number.
std::string ChooseCopy(int copies, const std::function<std::string(int)>& lines) {
    // The copies' attributes are separate named inputs, since GLSL ES 3.00 does not allow arrays
    // of vertex inputs, so picking one by number takes a chain of branches. copies must be at
    // least 1: with 0 the chain is empty and the variables it should fill are never assigned.
    std::string out;
    for (int c = 0; c < copies; ++c) {
        out += c == 0 ? "    " : " else ";
        // The last copy gets no test, so the chain ends in a plain else and some branch always
        // assigns the variables. Two copies give "if (copy == 0) {...} else {...}", and a single
        // copy gives a bare block.
        if (c + 1 < copies) out += "if (copy == " + std::to_string(c) + ") ";
        out += "{\n" + lines(c) + "    }";
    }
    return out + "\n";
}

}  // namespace

// Builds the figure vertex shader for a mesh that repeats the figure copies times, with aBone
// holding bone + 16 * copy. The value passed here must match both that mesh and the way the
// instance attributes are laid out. Figures are numbered instance by instance: with 4 copies and
// uCount = 10, three instances are needed, and in instance 2 copy 1 is figure 9 and is drawn,
// while copy 2 would be number 10 and is dropped. The text is put together in the order GLSL
// needs, with declarations before their use.
std::string FigureVertexSource(int copies) {
    std::string s = GroupedPrelude();
    for (int c = 0; c < copies; ++c) {
        const std::string k = std::to_string(c);
        // Each copy fills four consecutive locations, three matrix rows and then the pose, so
        // kFigureLocationsPerCopy must be at least 4 or neighbouring copies would overlap. The
        // range also has to stay clear of locations 0, 1 and 3, which the body uses, and below the
        // context's attribute limit, which ES 3.0 guarantees to be no less than 16.
        const int at = kFigureFirstLocation + kFigureLocationsPerCopy * c;
        // The matrix travels as rows because the last row of an affine transform is always 0, 0,
        // 0, 1 and can be left out. That saves one location per copy, and the body rebuilds the
        // position with one dot product per row.
        for (int row = 0; row < 3; ++row)
            s += "layout(location = " + std::to_string(at + row) + ") in vec4 iRow" + std::to_string(row) +
                 "_" + k + ";\n";
        // The pose is an integer attribute because its words are bit patterns. It has to be set up
        // with glVertexAttribIPointer; the float version would not deliver the bits unchanged.
        s += "layout(location = " + std::to_string(at + 3) + ") in uvec4 iPose_" + k + ";\n";
    }
    // ReadFigure fills these globals for the body's main, which must call it before using them and
    // must stop when it returns false, as they are then unset. The second pose word holds the pose
    // id in its top 8 bits and the phase in the lower 24: 0x02800000 is pose 2, the fight, with
    // phase 8388608 / 16777216 = 0.5. The first word is the bits of a float, the seconds in the
    // pose. The last two words each hold two half floats, red and green, then blue and alpha.
    s += "vec4 iRow0, iRow1, iRow2, iColor, iExtra;\n"
         "bool ReadFigure(int copy) {\n"
         "    if (gl_InstanceID * " +
         std::to_string(copies) +
         " + copy >= uCount) return false;\n"
         "    uvec4 pose;\n" +
         ChooseCopy(copies,
                    [](int c) {
                        const std::string k = std::to_string(c);
                        // A branch only copies the raw inputs. The unpacking comes once after the
                        // chain, on the local pose, so it is not repeated for each copy.
                        return "        iRow0 = iRow0_" + k + ";\n        iRow1 = iRow1_" + k +
                               ";\n        iRow2 = iRow2_" + k + ";\n        pose = iPose_" + k + ";\n";
                    }) +
         // FigureRecord: the seconds in the pose, the pose over the phase's 24 bits, the colour as
         // four half floats.
         "    iExtra = vec4(float(pose.y >> 24), uintBitsToFloat(pose.x), float(pose.y & 0xFFFFFFu) / "
         "16777216.0, "
         "0.0);\n"
         "    iColor = vec4(unpackHalf2x16(pose.z), unpackHalf2x16(pose.w));\n"
         "    return true;\n"
         "}\n";
    // The body goes last because its main calls ReadFigure. Its turns run from the limb's end
    // inward: elbow or knee, shoulder or hip, pelvis, then the whole figure about its feet. The
    // pivots in uJoints are rest-pose positions, so turning the upper limb first would carry the
    // elbow away from its pivot and tear the arm. Lift is added after the turns and so moves
    // straight up in the figure's own space. In the death pose, for example, f is 0.25 at 0.25
    // seconds, a pitch of about 22 degrees, and reaches 90 degrees at half a second.
    return s + kFigureVertexBody;
}

// Builds the shadow vertex shader in the same way as the figure one, but a copy needs just one
// vec4: the centre in xyz and the width in w. The copy number comes from aCorner.z, so the quad
// mesh must contain as many copies as are asked for here. Each quad lies flat at the height of
// iShadow.y: a centre at x = 3 with width 2 spans x from 2 to 4, and z likewise.
std::string ShadowVertexSource(int copies) {
    std::string s = GroupedPrelude();
    // Each copy takes one location, so the last one used is kShadowFirstLocation + copies - 1.
    // Location 0 belongs to aCorner and must stay outside that range.
    for (int c = 0; c < copies; ++c)
        s += "layout(location = " + std::to_string(kShadowFirstLocation + c) + ") in vec4 iShadow_" +
             std::to_string(c) + ";\n";
    // uCount is the number of shadows in this batch, not of instances. Without this test, the
    // spare copies of a partly filled last instance would draw from whatever their attributes
    // happen to read.
    s += "vec4 iShadow;\n"
         "bool ReadShadow(int copy) {\n"
         "    if (gl_InstanceID * " +
         std::to_string(copies) + " + copy >= uCount) return false;\n" +
         ChooseCopy(copies, [](int c) { return "        iShadow = iShadow_" + std::to_string(c) + ";\n"; }) +
         "    return true;\n"
         "}\n";
    return s + kShadowVertexBody;
}

}  // namespace mobrix::render
