// render_bench: what a frame of level 1 costs the renderer with the squad at 100, 1,000 and 10,000
// members, drawn offscreen (EGL without a window, into a framebuffer object). The level is the
// game's own, played by the session (LevelScene below); the members are made by the squad's own
// MakeStickMan in their RingSlot, and the camera is the level's. Each row gives the frame time (the
// draw and the GPU finishing it) and the counters the renderer reports; draw calls must stay flat
// as the squad grows, since figures are instanced. A table at the end sets the rows against the
// frame with 100 members, measured in the same run.
//
//     ./build/release/bench/render_bench                              # the table
//     ./build/release/bench/render_bench --screenshot=crowd.png --members=1000   # that frame, as a PNG
//     ./build/release/bench/render_bench --screenshot=demo.png        # the Demo scene, as a PNG
//     ./build/release/bench/render_bench --screenshot=a.png --scene=Demo --frames=90 --size=1080x1920
//     ./build/release/bench/render_bench --screenshot=a.png --scene-file=my.json --pose=dance
//
// BM_GatherSquad rows time the CPU half alone (walking the scene into instances and batches).
// With no GL context to be had (no Mesa, no EGL) the drawing rows are skipped with a note and the
// program still exits 0, so CI can run it anywhere.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef MOBRIX_HAVE_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif
#include <GLES3/gl3.h>

#include "BigSquad.h"
#include "app/GameSession.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "render/Frame.h"
#include "render/Renderer.h"

namespace mobrix {
namespace {

// A GLES 3 context with no window: Mesa's surfaceless EGL platform, drawing into an FBO.
class OffscreenGl {
public:
    ~OffscreenGl() {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (rbo_[0]) glDeleteRenderbuffers(2, rbo_);
#ifdef MOBRIX_HAVE_EGL
        if (display_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
            eglTerminate(display_);
        }
#endif
    }

    bool Create(int width, int height, std::string& error) {
#ifdef MOBRIX_HAVE_EGL
        const auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return Fail("EGL has no eglGetPlatformDisplayEXT", error);
        display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
            display_ = EGL_NO_DISPLAY;
            return Fail("no surfaceless EGL display", error);
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        eglChooseConfig(display_, configAttribs, &config, 1, &count);
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                         EGL_NONE};
        context_ = eglCreateContext(display_, count > 0 ? config : nullptr, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT) return Fail("no OpenGL ES 3.0 context", error);
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return Fail("cannot make it current", error);

        glGenRenderbuffers(2, rbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbo_[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Fail("incomplete FBO", error);
        return true;
#else
        (void)width;
        (void)height;
        return Fail("built without EGL", error);
#endif
    }

    static const char* Describe() {
        return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }

private:
    static bool Fail(const char* why, std::string& error) {
        error = why;
        return false;
    }
#ifdef MOBRIX_HAVE_EGL
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
#endif
    GLuint fbo_ = 0;
    GLuint rbo_[2] = {0, 0};
};

constexpr int kWidth = 720, kHeight = 1280;

constexpr double kDt = 1.0 / 60;

// Level 1 (build index 3) as the game plays it, through the session the headless runner uses, with
// content/tests/inputs/level1_good.json as the finger: the run begins at 0.5 s, then the squad is
// filled up to `members` by its own MakeStickMan (each member in its RingSlot; past the game's limit,
// see BigSquad.h) with the number gates made neutral, and the level plays on for a second, so the
// ring has formed and the figures run. What is drawn is that frame, seen by the level's camera.
struct LevelScene {
    std::unique_ptr<GameSession> game;
    int members = 0;

    std::optional<std::string> Start(int wanted, double seconds = 2.2) {
        SessionConfig config;
        config.contentDir = MOBRIX_CONTENT_DIR;
        config.startScene = 3;
        config.script.emplace();
        const int64_t frames = static_cast<int64_t>(seconds / kDt + 0.5);
        if (auto e = config.script->Load(std::string(MOBRIX_CONTENT_DIR) + "/tests/inputs/level1_good.json",
                                         kDt, frames))
            return e;
        game = std::make_unique<GameSession>();
        game->log().Quiet();
        if (auto e = game->Start(config)) return e;
        for (GameObject* root : game->world().sceneRoots())
            NeutralGates(*root);
        PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
        if (!squad) return std::string("level 1 has no squad");
        constexpr int64_t kMade = 72;  // 1.2 s: the run is under way
        for (int64_t i = 0; i < frames; ++i) {
            if (i == kMade) MakeBigSquad(*squad, wanted);
            if (auto e = game->Step()) return e;
        }
        members = squad->gameObject()->childCount() - 1;
        return std::nullopt;
    }
    const World& world() const { return game->world(); }
};

struct Options {
    std::optional<std::string> screenshot;
    std::string scene = "Demo";
    std::optional<std::string> sceneFile;
    std::string pose = "run";  // what every figure is told: "run", "idle", or a trigger ("fight", ...)
    int frames = 60;
    int width = kWidth, height = kHeight;
    std::optional<int> members;  // level 1 with its squad this strong, as the rows draw it
};

// Our own flags come out of argv; the rest goes to Google Benchmark.
Options TakeOptions(int& argc, char** argv) {
    Options o;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* prefix) -> std::optional<std::string> {
            const size_t n = std::strlen(prefix);
            return a.compare(0, n, prefix) == 0 ? std::optional<std::string>(a.substr(n)) : std::nullopt;
        };
        if (auto v = value("--screenshot=")) {
            o.screenshot = *v;
        } else if (auto s = value("--scene=")) {
            o.scene = *s;
        } else if (auto file = value("--scene-file=")) {
            o.sceneFile = *file;
        } else if (auto p = value("--pose=")) {
            o.pose = *p;
        } else if (auto m = value("--members=")) {
            o.members = std::stoi(*m);
        } else if (auto f = value("--frames=")) {
            o.frames = std::stoi(*f);
        } else if (auto z = value("--size=")) {
            std::sscanf(z->c_str(), "%dx%d", &o.width, &o.height);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return o;
}

// Draws `world` once and writes it as a PNG.
int Shoot(const Options& o, const World& world) {
    std::string error;
    render::Renderer renderer;
    if (!renderer.Init(error)) {
        std::fprintf(stderr, "render_bench: %s\n", error.c_str());
        return 1;
    }
    renderer.Draw(world, o.width, o.height);
    const auto pixels = renderer.ReadPixels(o.width, o.height);
    if (!render::Renderer::WritePng(*o.screenshot, pixels, o.width, o.height)) {
        std::fprintf(stderr, "render_bench: cannot write %s\n", o.screenshot->c_str());
        return 1;
    }
    const render::RenderStats& s = renderer.stats();
    std::printf("%s: %dx%d, %d draw calls, %d instances, %d triangles\n", o.screenshot->c_str(), o.width,
                o.height, s.drawCalls, s.instances, s.triangles);
    return 0;
}

// Loads a listed scene from the content folder, runs it for a while with the figures running, and
// writes what the renderer drew.
int Screenshot(const Options& o) {
    OffscreenGl gl;
    std::string error;
    if (!gl.Create(o.width, o.height, error)) {
        std::fprintf(stderr, "render_bench: no GL context: %s\n", error.c_str());
        return 1;
    }
    if (o.members) {
        LevelScene level;
        if (auto e = level.Start(*o.members)) {
            std::fprintf(stderr, "render_bench: %s\n", e->c_str());
            return 2;
        }
        return Shoot(o, level.world());
    }
    ComponentRegistry registry;
    RegisterGame(registry);  // the shared templates hold the game's components
    PrefsStore prefs;
    Log log;
    log.Quiet();
    World world(registry, prefs, log);
    InstallEngineSystems(world);
    Content content(MOBRIX_CONTENT_DIR);
    if (auto err = content.LoadSceneList()) {
        std::fprintf(stderr, "render_bench: %s\n", err->c_str());
        return 2;
    }
    int index = -1;
    for (const SceneInfo& s : content.scenes()) {
        if (s.name == o.scene) index = s.buildIndex;
    }
    if (o.sceneFile) {
        index = 999;
        content.OverrideScene(index, *o.sceneFile);
    }
    content.Attach(world);
    if (index < 0) {
        std::fprintf(stderr, "render_bench: no scene named %s\n", o.scene.c_str());
        return 2;
    }
    if (auto err = world.LoadSceneNow(index)) {
        std::fprintf(stderr, "render_bench: %s\n", err->c_str());
        return 2;
    }
    std::vector<Animator*> animators;
    for (const GameObject* r : world.sceneRoots()) {
        for (Animator* a : r->GetComponentsInChildren<Animator>())
            animators.push_back(a);
    }
    for (int i = 0; i < o.frames; ++i) {
        // No game components yet to start the run: the figures are told what to do here.
        for (Animator* a : animators) {
            if (o.pose == "run" || o.pose == "idle") {
                a->SetBool("run", o.pose == "run");
            } else if (i == 0) {
                a->SetTrigger(o.pose);
            }
        }
        world.Step(1.0f / 60);
    }
    return Shoot(o, world);
}

void BM_DrawSquad(benchmark::State& state, render::Renderer* renderer) {
    LevelScene level;
    if (auto e = level.Start(static_cast<int>(state.range(0)))) {
        state.SkipWithError(e->c_str());
        return;
    }
    for (auto _ : state) {
        renderer->Draw(level.world(), kWidth, kHeight);
        glFinish();
    }
    const render::RenderStats& s = renderer->stats();
    state.counters["figures"] = level.members;
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["triangles"] = s.triangles;
}

// The CPU half alone: walking the scene into instance lists and batches (no GL involved).
void BM_GatherSquad(benchmark::State& state) {
    render::FontAtlas font;
    std::string error;
    if (!font.Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LevelScene level;
    if (auto e = level.Start(static_cast<int>(state.range(0)))) {
        state.SkipWithError(e->c_str());
        return;
    }
    render::FrameBuilder frame;
    for (auto _ : state) {
        frame.Build(level.world(), font.metrics());
        benchmark::DoNotOptimize(frame.instances().data());
    }
    state.counters["figures"] = level.members;
    state.counters["batches"] = static_cast<double>(frame.batches().size());
    const char* const tiers[] = {"full", "middle", "far", "crown"};
    for (const render::Batch& b : frame.batches()) {
        if (b.pass == render::Pass::Figure) state.counters[tiers[static_cast<size_t>(b.lod)]] += b.count;
    }
    state.counters["culled"] = frame.culledFigures();
    state.counters["hidden"] = frame.hiddenFigures();
}
BENCHMARK(BM_GatherSquad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Keeps the console's rows and puts the drawing rows side by side at the end, each as a multiple of
// the frame with 100 figures, measured in the same run.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            if (r.error_occurred || name.rfind("BM_DrawSquad/", 0) != 0) continue;
            // With --benchmark_repetitions, the median of each row stands for it (it comes last).
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            Row& row = rows_[std::stoi(name.substr(name.find('/') + 1))];
            row.ms = r.GetAdjustedRealTime();
            row.drawCalls = CounterOf(r, "draw_calls");
            row.triangles = CounterOf(r, "triangles");
        }
    }
    void PrintTable() const {
        if (rows_.empty()) return;
        const auto base = rows_.find(100);
        std::printf("\nA frame of level 1 with the squad at N members, %dx%d offscreen (same run)\n", kWidth,
                    kHeight);
        std::printf("%8s %10s %11s %11s %12s\n", "figures", "frame ms", "draw calls", "triangles", "x 100's");
        for (const auto& [n, row] : rows_) {
            std::printf("%8d %10.2f %11.0f %11.0f %11.2fx\n", n, row.ms, row.drawCalls, row.triangles,
                        base != rows_.end() && base->second.ms > 0 ? row.ms / base->second.ms : 0.0);
        }
    }

private:
    struct Row {
        double ms = 0, drawCalls = 0, triangles = 0;
    };
    static double CounterOf(const Run& r, const char* name) {
        const auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : it->second.value;
    }
    std::map<int, Row> rows_;
};

}  // namespace
}  // namespace mobrix

int main(int argc, char** argv) {
    using namespace mobrix;
    const Options options = TakeOptions(argc, argv);
    if (options.screenshot) return Screenshot(options);

    // The drawing rows need a GL context; the gathering rows run regardless.
    OffscreenGl gl;
    std::string error;
    render::Renderer renderer;
    if (!gl.Create(kWidth, kHeight, error)) {
        std::printf("render_bench: no GL context (%s): drawing rows skipped\n", error.c_str());
    } else if (!renderer.Init(error)) {
        std::printf("render_bench: the renderer cannot start (%s): drawing rows skipped\n", error.c_str());
    } else {
        std::printf("render_bench: %dx%d offscreen on %s\n", kWidth, kHeight, OffscreenGl::Describe());
        benchmark::RegisterBenchmark("BM_DrawSquad", BM_DrawSquad, &renderer)
            ->Arg(100)
            ->Arg(1000)
            ->Arg(10000)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
