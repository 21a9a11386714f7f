#include "app/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "app/DesktopNotifier.h"
#include "app/FirstSight.h"
#include "app/GameSession.h"
#include "app/GameSound.h"
#include "app/SdlAudio.h"
#include "app/SessionConfig.h"
#include "platform/Device.h"
#include "platform/FileAccess.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "render/Letterbox.h"
#include "render/Renderer.h"
#include "words/BuildIndices.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

constexpr WindowSize kDefaultWindow{540, 960};
constexpr int kBusAnswerMs = 1000;

// Reminders fall due in the player's time, not the game's.
double EpochSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
// A loop pass shorter than this sleeps the rest, in case the driver claims vsync but never waits.
constexpr double kShortestPass = 0.002;

double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void Sleep(double seconds) {
    if (seconds > 0) SDL_Delay(static_cast<Uint32>(seconds * 1000));
}

}  // namespace

Vec2 PointToCanvas(Vec2 point, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return Vec2(0, 0);
    const Vec2 pixel(point.x * static_cast<float>(drawableWidth) / static_cast<float>(windowWidth),
                     point.y * static_cast<float>(drawableHeight) / static_cast<float>(windowHeight));
    return render::WindowToCanvas(render::FitCanvas(drawableWidth, drawableHeight), drawableHeight, pixel);
}

bool OpenInBrowser(const std::string& address, Log& log) {
    // On Linux SDL starts xdg-open with the address as its one argument (no shell) and does not
    // wait for it, so a browser that is slow to come up never stalls the game.
    if (SDL_OpenURL(address.c_str()) == 0) return true;
    log.Line("Device: cannot open '" + address + "' in a browser (" + SDL_GetError() + ")");
    return false;
}

// The SDL window, its GL context and the renderer drawing into it, torn down in reverse.
struct DesktopGame::Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<render::Renderer> renderer;
    bool sdlUp = false;

    ~Window() {
        renderer.reset();  // its GL objects go while the context is still current
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (sdlUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    std::optional<std::string> Open(WindowSize size) {
        {
            QuietStderr quiet;
            if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
                return std::string("cannot open a window: ") + SDL_GetError();
        }
        sdlUp = true;
        // Without a display SDL falls back to drawing off screen: a game nobody could see or
        // close. Only someone who asks for such a driver by name gets one.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER"))
            return std::string("cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset)");
        if (Create(size)) {
            // Some X servers (Xvfb among them) offer GLES contexts only through EGL, not GLX.
            SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
            if (auto again = Create(size)) return again;
        }
        return std::nullopt;
    }

    std::optional<std::string> Create(WindowSize size) {
        if (window) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("Mobrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                  size.height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) return std::string("cannot open a window: ") + SDL_GetError();
        context = SDL_GL_CreateContext(window);
        if (!context) return std::string("cannot get an OpenGL ES 3.0 context: ") + SDL_GetError();
        return std::nullopt;
    }

    void DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window, &w, &h); }
    // Mouse and touch positions come in these units, which differ from the drawable's on high-DPI.
    void PointSize(int& w, int& h) const { SDL_GetWindowSize(window, &w, &h); }
};

DesktopGame::DesktopGame() = default;

DesktopGame::~DesktopGame() {
    // The game (and with it the sound device) goes before the window and SDL.
    game_.reset();
    window_.reset();
}

std::optional<DesktopGame::Failure> DesktopGame::Open(const Args& args, const RunnerHooks& hooks) {
    SessionConfig config;
    if (auto e = BuildSessionConfig(args, FrontEnd::Window, config)) return Failure{2, *e};
    const bool capture = args.screenshot.has_value() || args.shotAtFirstSight.has_value();
    scripted_ = args.inputFile.has_value();

    // A session bus that accepts and never answers would hold SDL's own D-Bus set-up (under the
    // window's opening) for ever: asked first, on a time limit, and passed over when it is mute.
    if (std::string why; !SessionBusAnswers(kBusAnswerMs, why)) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kMuteBusAddress, 1);
        PrintProblem(*hooks.err, "the session bus does not answer (" + why + "), playing without it");
    }
    window_ = std::make_unique<Window>();
    if (auto e = window_->Open(args.window.value_or(kDefaultWindow))) return Failure{1, *e};
    // Without vsync (or a driver that ignores it) the loop paces itself; see RunDesktop.
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    window_->renderer = std::make_unique<render::Renderer>();
    std::string error;
    if (!window_->renderer->Init(error)) return Failure{1, "cannot draw: " + error};

    game_ = std::make_unique<GameSession>();
    config.registerExtra = hooks.registerExtra;
    std::ostream* err = hooks.err;
    // A screenshot run outpaces real time, so its sounds would only pile up: it stays silent.
    config.prepareWorld = [this, err, capture](World& world) {
        NotificationService& reminders = Notifications(world);
        reminders.SetClock(EpochSeconds, true);
        reminders.SetNotifier(std::make_unique<DesktopNotifier>());
        // The store page opens in the system's browser; the handler lives in the world's device, so
        // the world outlives it.
        if (auto* device = world.GetSystem<Device>())
            device->SetOpenHandler(
                [&world](const std::string& url) { return OpenInBrowser(url, world.log()); });
        if (capture) {
            DefineGameSound(world);
            return;
        }
        std::string why;
        soundOn_ = SetUpGameSound<SdlAudio>(world, why) != nullptr;
        if (!soundOn_) PrintProblem(*err, "no sound device (" + why + "), playing silently");
    };
    if (auto e = game_->Start(config)) return Failure{2, *e};
    return std::nullopt;
}

int64_t DesktopGame::framesRun() const {
    return game_ ? game_->framesRun() : 0;
}

void DesktopGame::HandleEvents() {
    PointerArbiter& pointer = game_->arbiter();
    int w = 0, h = 0, dw = 0, dh = 0;
    window_->PointSize(w, h);
    window_->DrawableSize(dw, dh);
    const auto mouse = [&](PointerPhase phase, Sint32 x, Sint32 y) {
        const Vec2 at(static_cast<float>(x), static_cast<float>(y));
        pointer.Feed({PointerDevice::Mouse, phase, PointToCanvas(at, w, h, dw, dh)});
    };
    // SDL gives a finger's place as a fraction of the window.
    const auto finger = [&](PointerPhase phase, const SDL_TouchFingerEvent& t) {
        const Vec2 at(t.x * static_cast<float>(w), t.y * static_cast<float>(h));
        pointer.Feed({PointerDevice::Touch, phase, PointToCanvas(at, w, h, dw, dh), t.fingerId});
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE) quit_ = true;
                break;
            // The left button of the real mouse only: SDL also turns touches into mouse events,
            // which come as the finger events below as well.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouse(e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up, e.button.x,
                      e.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                mouse(PointerPhase::Move, e.motion.x, e.motion.y);
                break;
            case SDL_FINGERDOWN:
                finger(PointerPhase::Down, e.tfinger);
                break;
            case SDL_FINGERMOTION:
                finger(PointerPhase::Move, e.tfinger);
                break;
            case SDL_FINGERUP:
                finger(PointerPhase::Up, e.tfinger);
                break;
            // Another window takes the focus, or this one is minimised or hidden: the game stands
            // still until it is back (the session lifts a finger held mid-drag).
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        game_->SetForeground(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        game_->SetForeground(true);
                        break;
                    default:
                        break;
                }
                break;
            // A phone's SDL: the app leaves the screen, or is back on it.
            case SDL_APP_WILLENTERBACKGROUND:
                game_->SetForeground(false);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                game_->SetForeground(true);
                break;
            default:
                break;
        }
    }
}

void DesktopGame::Draw() {
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    window_->renderer->Draw(game_->world(), w, h);
}

void DesktopGame::FitSafeArea() {
    // A window has no notch: its whole height is the interface's.
    if (scripted_) return;
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    const render::SafeSpan span = render::SafeSpanOf(w, h);
    game_->world().safeTop = span.top;
    game_->world().safeBottom = span.bottom;
}

bool DesktopGame::Frame(double realSeconds) {
    if (quit_ || failure_) return false;
    // In the background nothing moves: wait for the system's news instead of spinning.
    if (!game_->foreground()) SDL_WaitEventTimeout(nullptr, 100);
    HandleEvents();
    if (quit_) return false;
    FitSafeArea();
    if (auto e = game_->Advance(realSeconds)) {
        failure_ = Failure{2, *e};
        return false;
    }
    // A scene loaded by the last step has not run yet: keep the last picture rather than flash
    // its unstarted state (the level badge and coins of the template).
    if (!game_->world().sceneUnplayed()) {
        Draw();
        SDL_GL_SwapWindow(window_->window);
    }
    return !game_->finished();
}

std::optional<DesktopGame::Failure> DesktopGame::StepUnattended() {
    // Keep the window answering the system; an unattended run takes no live input.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (auto e = game_->Step()) return failure_ = Failure{2, *e};
    return std::nullopt;
}

std::optional<DesktopGame::Failure> DesktopGame::Shoot(const std::string& png) {
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    Draw();
    // Read before the swap: what is drawn now is what the window shows after it.
    const std::vector<uint8_t> rgba = window_->renderer->ReadPixels(w, h);
    SDL_GL_SwapWindow(window_->window);
    if (!render::Renderer::WritePng(png, rgba, w, h)) return Failure{2, "cannot write the screenshot " + png};
    return std::nullopt;
}

std::optional<DesktopGame::Failure> DesktopGame::RunAndCapture(const std::string& png) {
    while (!game_->finished()) {
        if (auto f = StepUnattended()) return f;
    }
    return Shoot(png);
}

std::optional<DesktopGame::Failure> DesktopGame::RunAndShootSights(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Failure{2, "cannot make the folder " + folder.string() + " (" + ec.message() + ")"};
    const std::filesystem::path list = folder / "sights.jsonl";
    FirstSightWatch watch;
    std::string lines;
    while (!game_->finished()) {
        if (auto f = StepUnattended()) return f;
        int w = 0, h = 0;
        window_->DrawableSize(w, h);
        const World& world = game_->world();
        const std::vector<Sighting> seen = watch.Look(world, w, h);
        if (seen.empty()) continue;
        // The level as the player numbers it, past the hand-made ones too.
        const int level = BuildIndices::LevelNumber(world.activeSceneBuildIndex()) +
                          game_->prefs().GetInt(SavedKeys::LevelOffset, 0);
        char name[64];
        std::snprintf(name, sizeof name, "level%02d-f%07lld.png", level,
                      static_cast<long long>(world.time.frameCount));
        if (auto f = Shoot((folder / name).string())) return f;
        for (const Sighting& s : seen) {
            const nlohmann::json line = {{"file", name},
                                         {"level", level},
                                         {"scene", world.activeSceneName()},
                                         {"frame", world.time.frameCount},
                                         {"kind", s.kind},
                                         {"name", s.name},
                                         {"distance", std::round(s.distance * 10) / 10},
                                         {"box", {s.min.x, s.min.y, s.max.x, s.max.y}},
                                         {"throughGate", s.throughGate},
                                         {"view", {w, h}}};
            lines += line.dump() + "\n";
        }
        if (auto e = ReplaceFile(list, lines)) return Failure{2, "cannot write " + list.string() + ": " + *e};
    }
    return std::nullopt;
}

namespace {

int Run(const Args& args, const RunnerHooks& hooks) {
    std::ostream& err = *hooks.err;
    const auto fail = [&](const DesktopGame::Failure& f) {
        PrintProblem(err, f.line);
        return f.code;
    };
    DesktopGame game;
    if (auto f = game.Open(args, hooks)) return fail(*f);
    if (args.screenshot) {
        if (auto f = game.RunAndCapture(args.screenshot->string())) return fail(*f);
        return 0;
    }
    if (args.shotAtFirstSight) {
        if (auto f = game.RunAndShootSights(*args.shotAtFirstSight)) return fail(*f);
        return 0;
    }
    const double step = args.dt;
    double last = Now();
    for (;;) {
        const double start = Now();
        const bool goOn = game.Frame(start - last);
        last = start;
        if (!goOn) break;
        const double spent = Now() - start;
        Sleep((game.vsync() ? kShortestPass : step) - spent);
    }
    if (game.failure()) return fail(*game.failure());
    return 0;
}

}  // namespace

int RunDesktop(const Args& args, const RunnerHooks& hooks) {
    try {
        return Run(args, hooks);
    } catch (const std::exception& e) {
        PrintProblem(*hooks.err, std::string("unexpected error: ") + e.what());
        return 1;
    }
}

}  // namespace mobrix
