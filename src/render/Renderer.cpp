/*
 * Draws one frame of a World with OpenGL ES 3: sky, solid meshes, figures, ground shadows,
 * see-through meshes, labels and last the screen interface. Init builds the programs, meshes,
 * textures and buffers and needs a current GL context; Draw draws nothing until it has succeeded.
 * Each Draw has the FrameBuilder turn the World into batches and instance lists, streams them into
 * buffers and issues the calls, counting them in RenderStats. Figures and shadows go several to a
 * GL instance, so their meshes, records, attributes and shaders must agree on the number of
 * copies. The passes share GL state, so their order matters.
 */
#include "render/Renderer.h"

#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <glm/gtc/packing.hpp>
#include <string>
#include <vector>

#include "platform/FileAccess.h"
#include "platform/Input.h"
#include "platform/World.h"
#include "render/Font.h"
#include "render/Frame.h"
#include "render/Letterbox.h"
#include "render/Mesh.h"
#include "render/Shaders.h"
#include "render/Textures.h"

#ifndef MOBRIX_RENDER_ASSETS_DIR
// The build can define its own folder; this relative fallback is resolved against the working
// directory. SetAssetsDir overrides either.
#define MOBRIX_RENDER_ASSETS_DIR "assets"
#endif

namespace mobrix::render {

namespace {

constexpr const char* kFontFile = "DejaVuSans-Bold.ttf";

// The look: a bright sky, a pale horizon the track fades into, dark bars outside the canvas.
constexpr float kBars[3] = {0.06f, 0.07f, 0.09f};
constexpr float kHorizon[3] = {0.80f, 0.92f, 1.0f};
constexpr float kZenith[3] = {0.30f, 0.62f, 0.95f};

// Toward the sun: high, a little left and behind the camera, so the faces the camera sees are lit.
const Vec3 kLightDir = glm::normalize(Vec3(-0.35f, 0.85f, -0.45f));

// Returns a shader the caller owns, or 0 with the driver's log in `error`, cut to fit the buffer.
// On failure the shader object is already deleted, so there is nothing left to free.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns a program the caller owns, or 0 with `error` prefixed by `name`. The fragment shader is
// not compiled once the vertex shader has failed, so the first message is the one kept.
GLuint Link(const char* vertex, const char* fragment, const char* name, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        error = std::string(name) + ": " + error;
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion and frees it along with the program, so
    // neither outcome of the link leaves shaders to track.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string(name) + ": link: " + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Byte offsets into the instance buffers, as GL wants them.
const void* Offset(size_t bytes) {
    // With a buffer bound to GL_ARRAY_BUFFER, GL takes the pointer argument as an offset into that
    // buffer, so this value is never dereferenced.
    return reinterpret_cast<const void*>(bytes);
}

// Points attributes 4..9 at Instance records starting at instance `first` of the bound buffer.
void PointInstances(size_t first) {
    // OpenGL ES 3.0 has no base instance for instanced draws, so a batch reaches its first record
    // by shifting every pointer. With `first` = 10 each attribute begins 10 records in.
    constexpr GLsizei stride = sizeof(Instance);
    const size_t base = first * sizeof(Instance);
    // A 4x4 matrix fills four consecutive locations, one for each column. The offsets start at the
    // record's first byte, so the model matrix has to stay the first member of Instance.
    for (GLuint i = 0; i < 4; ++i) {
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + i * 4 * sizeof(float)));
    }
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + offsetof(Instance, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + offsetof(Instance, extra)));
}

void EnableInstanceAttributes(GLuint firstLocation, GLuint count) {
    for (GLuint i = firstLocation; i < firstLocation + count; ++i) {
        glEnableVertexAttribArray(i);
        // A divisor of 1 steps the attribute once per instance instead of once per vertex. The
        // setting belongs to the bound vertex array, so doing it at set-up is enough.
        glVertexAttribDivisor(i, 1);
    }
}

// Points attributes 1..4 at QuadInstance records of the bound buffer.
void PointQuadInstances() {
    // The record is read as four vec4s in a row from its first byte, so a change to QuadInstance's
    // layout has to be made here and in the label and UI shaders together.
    constexpr GLsizei stride = sizeof(QuadInstance);
    for (GLuint i = 0; i < 4; ++i) {
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, stride, Offset(i * 4 * sizeof(float)));
    }
}

// Grows a stream buffer when needed and writes `bytes` at its start.
void UploadStream(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        // The extra half keeps a slowly growing frame from reallocating every time: 1000 bytes
        // needed reserves 1500. The new store loses the old contents, which are rewritten below
        // anyway, and the buffer keeps its name, so vertex arrays that refer to it stay correct.
        capacity = bytes + bytes / 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Plain GL names with no destructor: copying one copies the names, and Renderer::Impl::Release is
// what frees them.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;  // of the whole mesh, every copy
    int copies = 1;          // figures or shadows the mesh stands for in one instance
    int copyTriangles = 0;   // of one copy
};

// Figures and shadows to an instance: as many as the attributes hold.
constexpr int kFigureCopies = kMostFigureCopies;
// More copies mean fewer GL instances for the same crowd. Init generates the vertex shaders from
// these same constants, so meshes, attributes and shaders change together.
constexpr int kShadowCopies = kMostShadowCopies;

// A figure's Instance as its copy's attributes read it: the model matrix's rows (its last row is
// 0 0 0 1), then the seconds in the pose (its bits), the pose over the phase in 24 bits, and the
// colour as four half floats.
struct FigureRecord {
    Vec4 rows[3];
    uint32_t pose[4];
};
// That is 64 bytes, 48 for the rows and 16 for the pose words. Padding would shift the offsets and
// stride that PointFigureRecords computes.
static_assert(sizeof(FigureRecord) == 16 * sizeof(float), "records are uploaded as they are");

// glm indexes a matrix by column first, so row i gathers component i of all four columns, and the
// translation ends up in each row's w.
FigureRecord RecordOf(const Instance& f) {
    FigureRecord r{};
    for (int i = 0; i < 3; ++i)
        r.rows[i] = {f.model[0][i], f.model[1][i], f.model[2][i], f.model[3][i]};
    // Copies the float's bits unchanged; converting the value to an integer would drop its
    // fraction.
    std::memcpy(&r.pose[0], &f.extra.y, sizeof(float));
    // Adding a half before truncating rounds to the nearest pose, so 1.9999 still becomes 2. The
    // clamp keeps the result within the 8 bits it gets below.
    const auto pose = static_cast<uint32_t>(std::clamp(f.extra.x + 0.5f, 0.0f, 255.0f));
    // A phase of 0.5 becomes 8388608. A phase of exactly 1 gives 16777216, which needs a 25th bit
    // and would spill into the pose's lowest bit, so the next line holds it at 0xFFFFFF.
    const auto phase = static_cast<uint32_t>(std::clamp(f.extra.z, 0.0f, 1.0f) * 16777216.0f);
    r.pose[1] = pose << 24 | std::min<uint32_t>(phase, 0xFFFFFF);
    // Half floats keep colour values above 1, which 8-bit channels would cut off, and still fit
    // two channels to a word.
    r.pose[2] = glm::packHalf2x16(Vec2(f.color.x, f.color.y));
    r.pose[3] = glm::packHalf2x16(Vec2(f.color.z, f.color.w));
    return r;
}

// A blob shadow's Instance (a ground quad) as its copy's attribute reads it: its centre, then its
// width.
Vec4 ShadowRecordOf(const Instance& s) {
    // Just the translation and the x scale survive, so any rotation or separate depth in the
    // shadow's matrix is dropped.
    return {s.model[3][0], s.model[3][1], s.model[3][2], s.model[0][0]};
}

// `copies` of a figure mesh in one, copy k's bones offset by 16 k (the shader splits them).
MeshData Copies(const MeshData& one, int copies) {
    // FigureBone runs from 0 to 8, so steps of 16 cannot overlap: bone 3 of copy 2 is stored as
    // 35, which splits back into 2 and 3.
    MeshData many;
    many.vertices.reserve(one.vertices.size() * static_cast<size_t>(copies));
    many.indices.reserve(one.indices.size() * static_cast<size_t>(copies));
    for (int k = 0; k < copies; ++k) {
        // Indices are 16 bits wide, so all the copies together must stay within 65536 vertices.
        // Check this before raising the copy count or the detail of a figure.
        const auto base = static_cast<uint16_t>(many.vertices.size());
        for (Vertex v : one.vertices) {
            v.bone += 16.0f * static_cast<float>(k);
            many.vertices.push_back(v);
        }
        for (const uint16_t i : one.indices)
            many.indices.push_back(static_cast<uint16_t>(base + i));
    }
    return many;
}

// Points the attributes of each copy at the records from `first` of the bound buffer: an
// instance takes `copies` records in a row.
void PointFigureRecords(size_t first, int copies) {
    // The stride spans a whole group of records. With 4 copies it is 256 bytes, and copy c of
    // instance i reads record first + 4 * i + c.
    const auto stride = static_cast<GLsizei>(copies * sizeof(FigureRecord));
    for (int c = 0; c < copies; ++c) {
        const size_t base = (first + static_cast<size_t>(c)) * sizeof(FigureRecord);
        const auto at = static_cast<GLuint>(kFigureFirstLocation + kFigureLocationsPerCopy * c);
        for (GLuint row = 0; row < 3; ++row)
            glVertexAttribPointer(at + row, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + row * sizeof(Vec4)));
        // The integer form hands the words over bit for bit; glVertexAttribPointer would convert
        // them to floats and ruin the packed values.
        glVertexAttribIPointer(at + 3, 4, GL_UNSIGNED_INT, stride,
                               Offset(base + offsetof(FigureRecord, pose)));
    }
}

// Same grouping as PointFigureRecords with one vec4 to a copy: for 8 copies the stride is 128
// bytes and copy 3 starts at byte 48.
void PointShadowRecords(size_t first, int copies) {
    const auto stride = static_cast<GLsizei>(copies * sizeof(Vec4));
    for (int c = 0; c < copies; ++c)
        glVertexAttribPointer(static_cast<GLuint>(kShadowFirstLocation + c), 4, GL_FLOAT, GL_FALSE, stride,
                              Offset((first + static_cast<size_t>(c)) * sizeof(Vec4)));
}

// `capacity` is the size in bytes of the buffer's current store. The two must change together, or
// UploadStream would skip a reallocation it needs.
struct StreamBuffer {
    GLuint id = 0;
    size_t capacity = 0;
};

// Uniform locations, looked up once per program; a program lacking one gets -1, which GL ignores.
struct Uniforms {
    GLint viewProj = -1, lightDir = -1, cameraPos = -1, fogColor = -1, fogRange = -1, texture = -1,
          joints = -1;
    GLint cameraRight = -1, cameraUp = -1, atlas = -1, canvasSize = -1, canvasOrigin = -1;
    GLint inverseViewProj = -1, hasCamera = -1, horizon = -1, zenith = -1;
    GLint count = -1;

    // A program of 0 leaves every location at -1, the state before Init. Locations belong to one
    // linked program, so they are looked up again whenever the programs are rebuilt.
    explicit Uniforms(GLuint p = 0) {
        if (!p) return;
        const auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
        viewProj = at("uViewProj");
        lightDir = at("uLightDir");
        cameraPos = at("uCameraPos");
        fogColor = at("uFogColor");
        fogRange = at("uFogRange");
        texture = at("uTexture");
        joints = at("uJoints");
        cameraRight = at("uCameraRight");
        cameraUp = at("uCameraUp");
        atlas = at("uAtlas");
        canvasSize = at("uCanvasSize");
        canvasOrigin = at("uCanvasOrigin");
        inverseViewProj = at("uInverseViewProj");
        hasCamera = at("uHasCamera");
        horizon = at("uHorizon");
        zenith = at("uZenith");
        count = at("uCount");
    }
};

}  // namespace

// Holds the GL names the renderer owns, with 0 meaning none. The destructor frees them through
// Release, so the context they were made in must still be current when a set-up Renderer is
// destroyed.
struct Renderer::Impl {
    std::string assetsDir = MOBRIX_RENDER_ASSETS_DIR;
    // Set as the last step of a successful Init and cleared first by Release; Draw returns early
    // while it is false.
    bool ready = false;

    GLuint meshProgram = 0, figureProgram = 0, shadowProgram = 0, labelProgram = 0, uiProgram = 0,
           skyProgram = 0;
    Uniforms meshU, figureU, shadowU, labelU, uiU, skyU;
    std::array<GpuMesh, static_cast<size_t>(MeshId::Count)> meshes{};
    // By kind, then tier of detail.
    std::array<std::array<GpuMesh, static_cast<size_t>(FigureLod::Count)>,
               static_cast<size_t>(FigureKind::Count)>
        figures{};
    // By kind. These come from the same shape data as the figure meshes, so the shader bends limbs
    // exactly where the mesh has them.
    std::array<FigureJoints, static_cast<size_t>(FigureKind::Count)> joints{};
    std::array<GLuint, static_cast<size_t>(TextureId::Count)> textures{};
    GLuint atlas = 0;
    GLuint quadVbo = 0;
    GpuMesh shadowQuads;  // kShadowCopies ground quads
    GLuint labelVao = 0, uiVao = 0, skyVao = 0;
    // The frame's figures and shadows as their copies read them, with room past the end for the
    // last instance's unused copies.
    std::vector<FigureRecord> figureRecords;
    std::vector<Vec4> shadowRecords;
    // meshInstances holds whole Instance records, the figure and shadow buffers the packed
    // records, and the last two QuadInstance records.
    StreamBuffer meshInstances, figureInstances, shadowInstances, labelInstances, uiInstances;

    FontAtlas font;
    // Draw rebuilds this first; UseLit, UploadRecords, DrawScene and DrawUi read their camera and
    // lists from it and must run after that.
    FrameBuilder frame;

    ~Impl() { Release(); }
    bool Init(std::string& error);
    void Release();
    // instanceBuffer 0: a mesh whose instances are given otherwise (figures).
    GpuMesh Upload(const MeshData& data, GLuint instanceBuffer);
    // The frame's figures, from the first figure batch's first instance, and its shadows into
    // their buffers as records; returns that first instance.
    int UploadRecords();
    // A quad of corners 0..1 drawn once for each QuadInstance of `instanceBuffer`.
    GLuint QuadVao(GLuint instanceBuffer);
    void Draw(const World& world, int width, int height, RenderStats& stats);
    void DrawScene(RenderStats& stats);
    // The canvas at its place `v` in a framebuffer of width x height; what falls outside it still
    // draws (backdrops bleed over the whole screen).
    void DrawUi(RenderStats& stats, const Viewport& v, int width, int height);
    void UseLit(GLuint program, const Uniforms& u, const Mat4& viewProj);
};

// The vertex array remembers each attribute's buffer and format, so a draw later binds just the
// vao. The attribute locations 0 to 3 are fixed here and have to match the vertex shaders.
GpuMesh Renderer::Impl::Upload(const MeshData& data, GLuint instanceBuffer) {
    GpuMesh m;
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(Vertex, bone)));
    glGenBuffers(1, &m.ibo);
    // Unlike GL_ARRAY_BUFFER, the index buffer binding is stored in the vertex array, so it has to
    // be made while m.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // An attribute pointer captures the buffer bound at the time of the call, so the instance
    // buffer is bound before PointInstances. Locations 0 to 3 keep pointing at m.vbo.
    if (instanceBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        EnableInstanceAttributes(4, 6);
        PointInstances(0);
    }
    glBindVertexArray(0);
    return m;
}

// quadVbo and the instance buffer must exist before this is called, since the vertex array records
// both names. The corners advance per vertex, locations 1 to 4 per instance.
GLuint Renderer::Impl::QuadVao(GLuint instanceBuffer) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    EnableInstanceAttributes(1, 4);
    PointQuadInstances();
    glBindVertexArray(0);
    return vao;
}

bool Renderer::Impl::Init(std::string& error) {
    // Dropping earlier objects first lets Init be called again on the same renderer without
    // leaking them.
    Release();
    // Loaded before any GL object is made, so a missing font leaves nothing to undo.
    if (!font.Load(assetsDir + "/" + kFontFile, error)) return false;
    struct ProgramSource {
        GLuint* program;
        const char* vertex;
        const char* fragment;
        const char* name;
    };
    // These strings have to outlive `programs`, which keeps their c_str() pointers until the loop
    // has linked them.
    const std::string figureVertex = FigureVertexSource(kFigureCopies);
    const std::string shadowVertex = ShadowVertexSource(kShadowCopies);
    const ProgramSource programs[] = {
        {&meshProgram, kMeshVertex, kLitFragment, "mesh shader"},
        {&figureProgram, figureVertex.c_str(), kFigureFragment, "figure shader"},
        {&shadowProgram, shadowVertex.c_str(), kShadowFragment, "shadow shader"},
        {&labelProgram, kLabelVertex, kLabelFragment, "label shader"},
        {&uiProgram, kUiVertex, kUiFragment, "UI shader"},
        {&skyProgram, kSkyVertex, kSkyFragment, "sky shader"}};
    for (const ProgramSource& p : programs) {
        *p.program = Link(p.vertex, p.fragment, p.name, error);
        if (!*p.program) {
            Release();
            return false;
        }
    }
    meshU = Uniforms(meshProgram);
    figureU = Uniforms(figureProgram);
    shadowU = Uniforms(shadowProgram);
    labelU = Uniforms(labelProgram);
    uiU = Uniforms(uiProgram);
    skyU = Uniforms(skyProgram);

    // The buffers are named before the meshes because the vertex arrays below record those names.
    // Each starts with room for 64 Instance records, and UploadStream enlarges it under the same
    // name.
    for (StreamBuffer* b :
         {&meshInstances, &figureInstances, &shadowInstances, &labelInstances, &uiInstances}) {
        glGenBuffers(1, &b->id);
        glBindBuffer(GL_ARRAY_BUFFER, b->id);
        b->capacity = 64 * sizeof(Instance);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b->capacity), nullptr, GL_STREAM_DRAW);
    }
    for (size_t i = 0; i < meshes.size(); ++i)
        meshes[i] = Upload(BuildMesh(static_cast<MeshId>(i)), meshInstances.id);
    for (size_t i = 0; i < figures.size(); ++i) {
        for (size_t lod = 0; lod < figures[i].size(); ++lod) {
            const MeshData one = BuildFigure(static_cast<FigureKind>(i), static_cast<FigureLod>(lod));
            GpuMesh& m = figures[i][lod];
            // Passing 0 leaves out the Instance attributes. Figures read packed records instead,
            // attached below once the vertex array is bound again.
            m = Upload(Copies(one, kFigureCopies), 0);
            m.copies = kFigureCopies;
            // Taken from the single copy, so the statistics count what each figure really adds.
            m.copyTriangles = one.triangleCount();
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, figureInstances.id);
            EnableInstanceAttributes(kFigureFirstLocation, kFigureLocationsPerCopy * kFigureCopies);
            PointFigureRecords(0, kFigureCopies);
            glBindVertexArray(0);
        }
        joints[i] = FigureJointsOf(static_cast<FigureKind>(i));
    }

    const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};  // a triangle strip
    glGenBuffers(1, &quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    {
        // The ground quads of kShadowCopies shadows: each corner with the copy it belongs to.
        std::vector<float> corners3;
        std::vector<uint16_t> indices;
        for (int k = 0; k < kShadowCopies; ++k) {
            const auto base = static_cast<uint16_t>(corners3.size() / 3);
            for (int c = 0; c < 4; ++c)
                corners3.insert(corners3.end(), {corners[2 * c], corners[2 * c + 1], static_cast<float>(k)});
            // The strip's two triangles written as a list, so that separate quads can share one
            // draw. For copy 1 `base` is 4 and the indices are 4 5 6 6 5 7.
            for (const int i : {0, 1, 2, 2, 1, 3})
                indices.push_back(static_cast<uint16_t>(base + i));
        }
        GpuMesh& m = shadowQuads;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners3.size() * sizeof(float)),
                     corners3.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), Offset(0));
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                     indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(indices.size());
        m.copies = kShadowCopies;
        m.copyTriangles = 2;
        // Location 0 has already captured m.vbo, so this new binding affects the shadow records
        // alone.
        glBindBuffer(GL_ARRAY_BUFFER, shadowInstances.id);
        EnableInstanceAttributes(kShadowFirstLocation, kShadowCopies);
        PointShadowRecords(0, kShadowCopies);
        glBindVertexArray(0);
    }
    labelVao = QuadVao(labelInstances.id);
    uiVao = QuadVao(uiInstances.id);
    // No attributes are attached: the sky is drawn as three vertices without any vertex data.
    glGenVertexArrays(1, &skyVao);

    for (size_t i = 0; i < textures.size(); ++i) {
        const TextureData t = BuildTexture(static_cast<TextureId>(i));
        glGenTextures(1, &textures[i]);
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.rgba.data());
        // Has to follow the upload of level 0. The minifying filter set below reads the smaller
        // levels, and without them the texture would be incomplete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    // The atlas has one byte per pixel, so its rows need not be multiples of 4. With an alignment
    // of 4, a width of 510 would be read as 512 bytes a row and the glyphs would come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps filtering at the atlas's edge from mixing in texels from the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindVertexArray(0);

    // GL keeps an error until it is read, so one query covers all the set-up above. An error
    // already pending when Init was called also makes it fail here.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while setting up the renderer";
        Release();
        return false;
    }
    ready = true;
    return true;
}

// Frees whatever exists, at any stage of set-up: each name is tested before it is deleted and set
// to 0 afterwards, so a second call in a row makes no GL calls.
void Renderer::Impl::Release() {
    ready = false;
    for (GLuint* p : {&meshProgram, &figureProgram, &shadowProgram, &labelProgram, &uiProgram, &skyProgram}) {
        if (*p) glDeleteProgram(*p);
        *p = 0;
    }
    auto freeMesh = [](GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = GpuMesh{};
    };
    for (GpuMesh& m : meshes)
        freeMesh(m);
    for (auto& tiers : figures) {
        for (GpuMesh& m : tiers)
            freeMesh(m);
    }
    for (GLuint& t : textures) {
        if (t) glDeleteTextures(1, &t);
        t = 0;
    }
    if (atlas) glDeleteTextures(1, &atlas);
    atlas = 0;
    freeMesh(shadowQuads);
    for (GLuint* vao : {&labelVao, &uiVao, &skyVao}) {
        if (*vao) glDeleteVertexArrays(1, vao);
        *vao = 0;
    }
    for (StreamBuffer* b :
         {&meshInstances, &figureInstances, &shadowInstances, &labelInstances, &uiInstances}) {
        // The capacity returns to 0 with the name, so it cannot claim room that a new buffer does
        // not have.
        if (b->id) glDeleteBuffers(1, &b->id);
        *b = StreamBuffer{};
    }
    if (quadVbo) glDeleteBuffers(1, &quadVbo);
    quadVbo = 0;
}

// glUniform calls write to the program in use, so glUseProgram comes first, and `u` has to hold
// the locations of that same program.
void Renderer::Impl::UseLit(GLuint program, const Uniforms& u, const Mat4& viewProj) {
    const FrameCamera& cam = frame.camera();
    glUseProgram(program);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(u.lightDir, 1, &kLightDir[0]);
    glUniform3fv(u.cameraPos, 1, &cam.position[0]);
    // The fog has the sky's horizon colour, so distant ground merges into the sky instead of
    // ending at a visible edge.
    glUniform3fv(u.fogColor, 1, kHorizon);
    glUniform2f(u.fogRange, cam.fog.x, cam.fog.y);
    glUniform1i(u.texture, 0);
}

void Renderer::Impl::Draw(const World& world, int width, int height, RenderStats& stats) {
    // Cleared before the early return, so a skipped frame reports zeros and not the previous
    // frame's counts.
    stats = RenderStats{};
    if (!ready || width <= 0 || height <= 0) return;
    // The 3D view fills the whole framebuffer, widened to its shape; the screen interface keeps
    // the 720x1280 canvas's layout, fitted in the middle.
    frame.Build(world, font.metrics(), static_cast<float>(width) / static_cast<float>(height));
    const Viewport v = FitCanvas(width, height);
    // glClear obeys the scissor box, so a test left on by other code would leave part of the
    // screen uncleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(kBars[0], kBars[1], kBars[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Alpha has its own source factor of 1 so that the framebuffer stays opaque: drawing 0.5 over
    // 1 gives 0.5 + 1 * 0.5 = 1. Using the source alpha there as well would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // With the depth test off GL writes no depth either, so the sky fills the screen and
    // everything drawn later covers it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const FrameCamera& cam = frame.camera();
    const Mat4 inverseViewProj = glm::inverse(cam.projection * cam.view);
    glUseProgram(skyProgram);
    glUniformMatrix4fv(skyU.inverseViewProj, 1, GL_FALSE, &inverseViewProj[0][0]);
    glUniform3fv(skyU.cameraPos, 1, &cam.position[0]);
    glUniform1f(skyU.hasCamera, cam.valid ? 1.0f : 0.0f);
    glUniform3fv(skyU.horizon, 1, kHorizon);
    glUniform3fv(skyU.zenith, 1, kZenith);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;

    // Without a valid camera the scene is left out, while the sky and the interface are still
    // drawn.
    if (frame.camera().valid) DrawScene(stats);
    DrawUi(stats, v, width, height);

    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // glClear obeys the depth mask too; with writes off, the next frame would begin with this
    // frame's depth values.
    glDepthMask(GL_TRUE);
}

int Renderer::Impl::UploadRecords() {
    const auto& instances = frame.instances();
    // Begins as an empty range, which the figure batches widen. If there are none, `first` is not
    // below `end`, no instance is converted and 0 is returned.
    size_t first = instances.size(), end = 0;
    for (const Batch& b : frame.batches()) {
        if (b.pass != Pass::Figure) continue;
        first = std::min(first, static_cast<size_t>(b.first));
        end = std::max(end, static_cast<size_t>(b.first + b.count));
    }
    figureRecords.clear();
    for (size_t i = first; i < end; ++i)
        figureRecords.push_back(RecordOf(instances[i]));
    // Every GL instance reads a full group of records. With 4 copies, 5 figures take two instances
    // and 8 records, 3 more than there are, so copies - 1 spare records cover the worst case for
    // the last batch.
    figureRecords.resize(figureRecords.size() + kFigureCopies - 1, FigureRecord{});
    shadowRecords.clear();
    for (const Instance& shadow : frame.shadows())
        shadowRecords.push_back(ShadowRecordOf(shadow));
    shadowRecords.resize(shadowRecords.size() + kShadowCopies - 1, Vec4(0));
    UploadStream(figureInstances.id, figureInstances.capacity, figureRecords.data(),
                 figureRecords.size() * sizeof(FigureRecord));
    UploadStream(shadowInstances.id, shadowInstances.capacity, shadowRecords.data(),
                 shadowRecords.size() * sizeof(Vec4));
    return first < end ? static_cast<int>(first) : 0;
}

void Renderer::Impl::DrawScene(RenderStats& stats) {
    const FrameCamera& cam = frame.camera();
    const Mat4 viewProj = cam.projection * cam.view;
    const auto& instances = frame.instances();
    // Batches index the frame's whole instance list, so it is uploaded complete and b.first can be
    // used directly for meshes. Figures read their own buffer, whose records start at firstFigure.
    UploadStream(meshInstances.id, meshInstances.capacity, instances.data(),
                 instances.size() * sizeof(Instance));
    const int firstFigure = UploadRecords();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // our meshes wind outward in a left-handed world (Mesh.h)
    glActiveTexture(GL_TEXTURE0);

    // Draws the batches of one pass in the order the frame lists them, which the see-through pass
    // depends on for blending.
    auto drawBatches = [&](Pass pass) {
        // Starts at 0 on each call, so UseLit runs again for every pass that has batches. The
        // shadows switch programs before the see-through pass, so the mesh program cannot be
        // assumed to be still in use.
        GLuint current = 0;
        for (const Batch& b : frame.batches()) {
            if (b.pass != pass) continue;
            const bool figure = pass == Pass::Figure;
            const GLuint program = figure ? figureProgram : meshProgram;
            const Uniforms& u = figure ? figureU : meshU;
            if (program != current) {
                UseLit(program, u, viewProj);
                current = program;
            }
            // b.shape is a figure kind in the figure pass and a mesh id in the others; b.lod
            // counts for figures alone.
            const GpuMesh& mesh = figure ? figures[b.shape][static_cast<size_t>(b.lod)] : meshes[b.shape];
            if (figure) {
                const FigureJoints& j = joints[b.shape];
                // The order has to match the way the figure shader indexes uJoints. It is set for
                // each batch because the kind can change between batches that share the program.
                const Vec3 list[5] = {j.pelvis, j.shoulder, j.elbow, j.hip, j.knee};
                glUniform3fv(u.joints, 5, &list[0][0]);
            }
            glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(b.texture)]);
            glBindVertexArray(mesh.vao);
            if (figure) {
                glBindBuffer(GL_ARRAY_BUFFER, figureInstances.id);
                // The figure buffer holds no records before firstFigure, so the index is shifted:
                // with firstFigure = 40, a batch starting at 60 begins at record 20.
                PointFigureRecords(static_cast<size_t>(b.first - firstFigure), mesh.copies);
                // The instance count below is rounded up: 10 figures at 4 copies make (10 + 3) / 4
                // = 3 instances, or 12 copies. The true count goes to the shader so that it can
                // tell the 2 spare copies apart.
                glUniform1i(u.count, b.count);
                glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                        (b.count + mesh.copies - 1) / mesh.copies);
                stats.instances += b.count;
                stats.triangles += mesh.copyTriangles * b.count;
            } else {
                glBindBuffer(GL_ARRAY_BUFFER, meshInstances.id);
                PointInstances(static_cast<size_t>(b.first));
                glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, b.count);
                stats.instances += b.count;
                stats.triangles += mesh.indexCount / 3 * b.count;
            }
            ++stats.drawCalls;
        }
    };
    // Solid things come first with depth writes on, so the blended passes that follow are hidden
    // wherever something solid stands in front.
    drawBatches(Pass::Opaque);
    drawBatches(Pass::Figure);

    // Blob shadows on the ground under the figures, then see-through things far to near.
    glEnable(GL_BLEND);
    // Blended surfaces still test depth but do not store it, so one of them cannot block another
    // that is drawn after it.
    glDepthMask(GL_FALSE);
    // See-through shapes show their far sides too, and the shadow and label quads draw whichever
    // way they are wound.
    glDisable(GL_CULL_FACE);
    const auto& shadows = frame.shadows();
    if (!shadows.empty()) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values pull the quads slightly toward the viewer in depth, so they win over the
        // ground they lie on instead of flickering against it.
        glPolygonOffset(-1, -2);
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(shadowU.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        const auto n = static_cast<int>(shadows.size());
        glUniform1i(shadowU.count, n);
        // Shadow records are always drawn from the start of their buffer, so the pointers set in
        // Init remain right and need no shifting as the figures' do.
        glBindVertexArray(shadowQuads.vao);
        glDrawElementsInstanced(GL_TRIANGLES, shadowQuads.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                (n + shadowQuads.copies - 1) / shadowQuads.copies);
        glDisable(GL_POLYGON_OFFSET_FILL);
        ++stats.drawCalls;
        stats.instances += n;
        stats.triangles += 2 * n;
    }
    drawBatches(Pass::Transparent);

    const auto& labels = frame.labels();
    if (!labels.empty()) {
        // Writing to the buffer is enough, since labelVao already points at its start and the
        // buffer's name never changes while it grows.
        UploadStream(labelInstances.id, labelInstances.capacity, labels.data(),
                     labels.size() * sizeof(QuadInstance));
        glUseProgram(labelProgram);
        glUniformMatrix4fv(labelU.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        // The camera's own axes let the labels be laid out parallel to the screen, whichever way
        // the camera looks.
        glUniform3fv(labelU.cameraRight, 1, &cam.right[0]);
        glUniform3fv(labelU.cameraUp, 1, &cam.up[0]);
        glUniform1i(labelU.atlas, 0);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glBindVertexArray(labelVao);
        const auto n = static_cast<GLsizei>(labels.size());
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
        ++stats.drawCalls;
        stats.instances += n;
        stats.triangles += 2 * n;
    }
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawUi(RenderStats& stats, const Viewport& v, int width, int height) {
    const auto& ui = frame.ui();
    if (ui.empty()) return;
    UploadStream(uiInstances.id, uiInstances.capacity, ui.data(), ui.size() * sizeof(QuadInstance));
    // The interface covers the scene regardless of depth, and its quads cover one another in list
    // order.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glUseProgram(uiProgram);
    // The framebuffer in canvas pixels, and the canvas's top-left corner in it (y down).
    const float scale = static_cast<float>(v.width) / kCanvasWidth;
    // For 1920 x 1080 the scale is 608 / 720 = 0.844, so the framebuffer measures about 2274 x
    // 1279 canvas pixels, and the canvas begins about 777 from the left.
    glUniform2f(uiU.canvasSize, static_cast<float>(width) / scale, static_cast<float>(height) / scale);
    glUniform2f(uiU.canvasOrigin, static_cast<float>(v.x) / scale,
                static_cast<float>(height - v.y - v.height) / scale);
    glUniform1i(uiU.atlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glBindVertexArray(uiVao);
    const auto n = static_cast<GLsizei>(ui.size());
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
    ++stats.drawCalls;
    stats.instances += n;
    stats.triangles += 2 * n;
}

// ---- the public face ------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// std::unique_ptr needs the complete Impl to destroy it, so the destructor is defined here, after
// that type.
Renderer::~Renderer() = default;

void Renderer::SetAssetsDir(std::string dir) {
    // Takes effect at the next Init, which loads the font from this folder; a font already loaded
    // stays in use.
    impl_->assetsDir = std::move(dir);
}

bool Renderer::Init(std::string& error) {
    return impl_->Init(error);
}

void Renderer::Draw(const World& world, int width, int height) {
    impl_->Draw(world, width, height, stats_);
}

const RenderStats& Renderer::stats() const {
    return stats_;
}

// Returns RGBA bytes with the top row first, the layout WritePng takes, or nothing for a size that
// is not positive. Call it after Draw and before the buffers are swapped, since a swap can leave
// the back buffer's contents undefined.
std::vector<uint8_t> Renderer::ReadPixels(int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first.
    std::vector<uint8_t> swap(row);
    // Swaps rows from both ends inward. For 5 rows, 0 trades with 4 and 1 with 3, and the middle
    // row stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = pixels.data() + static_cast<size_t>(y) * row;
        uint8_t* b = pixels.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return pixels;
}

bool Renderer::WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // A buffer larger than the picture is accepted and the surplus ignored; one that is too short
    // would have the encoder read past its end.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return false;
    }
    // Encoded in memory, then written whole through FileAccess: never through a link or onto a
    // device, and a full disk is a failure rather than a cut picture.
    std::string png;
    // stb_image_write may deliver the file in several pieces, so each one is appended. The lambda
    // captures nothing, so it converts to the plain function pointer the library takes, and the
    // string travels as the context argument.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) == 0) return false;
    return !ReplaceFile(path, png);
}

}  // namespace mobrix::render
