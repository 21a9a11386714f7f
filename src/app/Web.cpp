// Web: the game in a browser page (Emscripten, WebGL2), built as mobrix.js + mobrix.wasm by the
// `web` preset and loaded by web/index.html. The page hands the game its query string as a
// command line (?scene=3 is --scene 3; also scene-file, seed, offline, ads and lang) and a canvas with id
// "canvas"; a test may also hand it an input script's text (?input=) and a faster clock (?speed=).
//
//     main()                       // opens the game, then the browser calls the loop every frame
//     WebGame::Frame(realSeconds)  // as DesktopGame::Frame: GameSession::Advance, one draw
//
// The first finger on the canvas (or the left mouse button) is the pointer; the canvas's drawing
// buffer follows its CSS size times the device pixel ratio times the render scale, the browser
// stretching the picture over the canvas; the renderer fills it with the 3D view and fits the 720x1280
// canvas of the game's interface into it. The render scale is the page's (Module.mobrixRenderScale, ?scale=
// in the address) or, without one, starts at 1 and steps down while the page repaints slower than kSlowFps,
// to no fewer drawing pixels than CSS pixels and no less than half: a phone whose GPU cannot fill every
// device pixel in time draws fewer, larger ones rather than stutter. The developer log goes to the console,
// one line per log line; the saved values live in local storage ("mobrix.prefs"), the analytics calls
// ("mobrix.analytics", JSON lines) and the reminder schedule ("mobrix.notifications") beside them; a reminder
// that falls due while the page is open is shown as a browser notification once the player has allowed them
// (the page asks on the first touch). The page learns of the first drawn frame through
// Module.onMobrixFirstFrame and of a failure through Module.onMobrixFail. A hidden page (another tab, a
// minimised window, a locked phone) is the app in the background (GameSession::SetForeground). A window that
// only loses the focus is not: browsers blur a page for many passing reasons (the address bar, a prompt, a
// frame) and may never say it is back, while what the player sees goes on; it only lifts a finger held
// mid-drag. The game's vibration pulses go to the Vibration API where the browser has one.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Args.h"
#include "app/FirstSight.h"
#include "app/GameSession.h"
#include "app/GameSound.h"
#include "app/SessionConfig.h"
#include "app/WebAudio.h"
#include "platform/Device.h"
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

constexpr const char* kCanvas = "#canvas";

// clang-format off
EM_JS(void, mobrix_page_first_frame, (), {
    if (Module.onMobrixFirstFrame) Module.onMobrixFirstFrame();
});

EM_JS(void, mobrix_page_no_webgl2, (), {
    console.error("mobrix: no WebGL2 context");
    if (Module.onMobrixNoWebGL2) Module.onMobrixNoWebGL2();
});

EM_JS(void, mobrix_page_fail_js, (const char* line), {
    const text = UTF8ToString(line);
    console.error("mobrix: " + text);
    if (Module.onMobrixFail) Module.onMobrixFail(text);
});

// clang-format on

// The page's one line for a problem that stops the game, made one line of printable text.
void PageFail(const std::string& line) {
    mobrix_page_fail_js(PrintableLine(line).c_str());
}

// clang-format off
// Where the canvas's top-left corner is in the page's client coordinates.
EM_JS(void, mobrix_canvas_origin, (double* x, double* y), {
    const rect = document.querySelector("#canvas").getBoundingClientRect();
    HEAPF64[x >> 3] = rect.left;
    HEAPF64[y >> 3] = rect.top;
});

// The screen's safe-area insets at the top and bottom, CSS pixels (the page's #safe-area probe
// has them as its padding; 0 where the browser knows of none).
EM_JS(void, mobrix_page_safe_insets, (double* top, double* bottom), {
    const probe = document.getElementById("safe-area");
    const style = probe ? getComputedStyle(probe) : null;
    HEAPF64[top >> 3] = style ? parseFloat(style.paddingTop) || 0 : 0;
    HEAPF64[bottom >> 3] = style ? parseFloat(style.paddingBottom) || 0 : 0;
});

// The test hooks find the game through this.
EM_JS(void, mobrix_page_set_game, (void* game), { Module.mobrixGame = game; });

// A scripted run (?input=...): the script's JSON text, its length first (-1: none).
EM_JS(int, mobrix_page_input_length, (), {
    return Module.mobrixInput ? lengthBytesUTF8(Module.mobrixInput) : -1;
});
EM_JS(void, mobrix_page_input_copy, (char* out, int size), { stringToUTF8(Module.mobrixInput, out, size); });
// How many times faster than the wall clock the game's clock runs (?speed=N, a test's).
EM_JS(double, mobrix_page_speed, (), { return Module.mobrixSpeed > 0 ? Module.mobrixSpeed : 1; });
// The browser's Notification API: 2 allowed, 1 not answered yet (the page asks on the first
// touch), 0 refused, -1 no such API.
EM_JS(int, mobrix_notification_permission, (), {
    if (typeof Notification === "undefined") return -1;
    return Notification.permission === "granted" ? 2 : Notification.permission === "denied" ? 0 : 1;
});

EM_JS(int, mobrix_notification_show, (const char* title, const char* body), {
    try {
        new Notification(UTF8ToString(title), {body: UTF8ToString(body)});
        return 1;
    } catch (e) {
        return 0;
    }
});

// A phone's vibrator, where the browser offers one (it takes a pulse only after a touch).
EM_JS(void, mobrix_page_vibrate, (int milliseconds), {
    if (navigator.vibrate) navigator.vibrate(milliseconds);
});
// The page's render scale, or 0 for the game to choose; and where the game tells it what it uses.
EM_JS(double, mobrix_page_render_scale, (), {
    const s = Number(Module.mobrixRenderScale);
    return s > 0 && s <= 1 ? s : 0;
});
EM_JS(void, mobrix_page_set_render_scale, (double scale), { Module.mobrixRenderScaleNow = scale; });
// First-sight shots (?sights=N, FirstSight.h): the fixed steps the game may run per repaint (0: a
// normal page); the page hears of each sighting (a JSON line) and the game holds still until the
// page lets it go on (Module.mobrixSightHeld back to false).
EM_JS(int, mobrix_page_sights, (), { return Module.mobrixSights > 0 ? Math.floor(Module.mobrixSights) : 0; });
EM_JS(int, mobrix_page_sight_held, (), { return Module.mobrixSightHeld ? 1 : 0; });
EM_JS(void, mobrix_page_sight, (const char* json), {
    Module.mobrixSightHeld = true;
    if (Module.onMobrixSight) Module.onMobrixSight(UTF8ToString(json));
});
// clang-format on

// Reminders through the browser's notifications, once the player has allowed them.
class WebNotifier : public Notifier {
public:
    State Check(std::string& why) override {
        switch (mobrix_notification_permission()) {
            case 2:
                return State::Ready;
            case 1:
                return State::Waiting;
            case 0:
                why = "the player has not allowed this page's notifications";
                return State::Unable;
            default:
                why = "this browser has no notifications";
                return State::Unable;
        }
    }
    bool Show(const std::string& title, const std::string& message) override {
        return mobrix_notification_show(title.c_str(), message.c_str()) != 0;
    }
};

}  // namespace

class WebGame {
public:
    // The canvas's WebGL2 context; false when the browser has none to give.
    bool CreateContext();
    // The renderer, the game and the input; the context comes first.
    std::optional<std::string> Open(const Args& args);
    // One pass of the page's loop; false once the game cannot go on (the page shows why).
    bool Frame(double realSeconds);
    GameSession& game() { return *game_; }
    // The store as one JSON object, valid until the next call (a test hook).
    const char* PrefsJson() {
        prefsJson_ = game_->prefs().ToJson();
        return prefsJson_.c_str();
    }

private:
    void FitCanvas();
    // The automatic render scale: the mean time between repaints over about a second; too slow,
    // and the next second draws fewer pixels.
    void PaceScale(double realSeconds);
    Vec2 ToCanvas(double clientX, double clientY) const;
    void Listen();
    // First-sight mode: up to sights_ fixed steps, stopping at the first that brings a piece into
    // view; then the page shoots the frame while the game holds. False on a failure.
    bool StepToSight();

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* e, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<GameSession> game_;
    WebAudio* audio_ = nullptr;  // owned by the world's AudioSystem
    double speed_ = 1;
    // A scripted run's taps are canvas points of the reference layout, which it keeps.
    bool scripted_ = false;
    int width_ = 0, height_ = 0;  // the drawing buffer, in pixels
    double scale_ = 1;            // drawing pixels per device pixel
    bool autoScale_ = true;
    double pacedSeconds_ = 0;
    int pacedFrames_ = 0;
    double cssWidth_ = 0, cssHeight_ = 0;  // the canvas on the page
    bool drawn_ = false;
    std::string prefsJson_;
    int sights_ = 0;
    FirstSightWatch watch_;
};

bool WebGame::CreateContext() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;  // the letterbox bars are drawn, not the page behind
    attributes.depth = true;
    attributes.stencil = true;
    attributes.antialias = false;  // as the desktop's context; the pixel ratio keeps edges fine
    context_ = emscripten_webgl_create_context(kCanvas, &attributes);
    return context_ > 0 && emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS;
}

std::optional<std::string> WebGame::Open(const Args& args) {
    if (const double fixed = mobrix_page_render_scale(); fixed > 0) {
        scale_ = fixed;
        autoScale_ = false;
    }
    mobrix_page_set_render_scale(scale_);
    FitCanvas();

    renderer_ = std::make_unique<render::Renderer>();
    renderer_->SetAssetsDir("/assets");
    std::string error;
    if (!renderer_->Init(error)) return "cannot draw: " + error;

    // A scripted run (?input=) is replayed as the headless runner replays its file, so both log
    // the same: the script's text becomes a file of the page's own, named as --input names one.
    Args page = args;
    if (const int length = mobrix_page_input_length(); length >= 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        mobrix_page_input_copy(text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        const char* file = "/input.json";
        std::ofstream(file) << text;
        page.inputFile = file;
        scripted_ = true;
    }
    SessionConfig config;
    if (auto e = BuildSessionConfig(page, FrontEnd::Page, config)) return e;
    speed_ = mobrix_page_speed();
    sights_ = mobrix_page_sights();

    game_ = std::make_unique<GameSession>();
    config.prepareWorld = [this](World& world) {
        NotificationService& reminders = Notifications(world);
        reminders.SetClock([] { return emscripten_date_now() / 1000.0; }, true);
        reminders.SetNotifier(std::make_unique<WebNotifier>());
        std::string why;
        audio_ = SetUpGameSound<WebAudio>(world, why);
        if (!audio_) {
            emscripten_log(EM_LOG_WARN, "mobrix: %s",
                           PrintableLine("no sound (" + why + "), playing silently").c_str());
        }
        if (auto* device = world.GetSystem<Device>()) device->SetVibrateHandler(&mobrix_page_vibrate);
    };
    if (auto e = game_->Start(config)) return e;
    Listen();
    return std::nullopt;
}

void WebGame::FitCanvas() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio() * scale_;
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    cssWidth_ = cssW;
    cssHeight_ = cssH;
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(kCanvas, w, h);
}

Vec2 WebGame::ToCanvas(double clientX, double clientY) const {
    if (cssWidth_ <= 0 || cssHeight_ <= 0) return Vec2(0, 0);
    double left = 0, top = 0;
    mobrix_canvas_origin(&left, &top);
    // CSS pixels to drawing-buffer pixels, then through the renderer's letterbox.
    const Vec2 pixel(static_cast<float>((clientX - left) * width_ / cssWidth_),
                     static_cast<float>((clientY - top) * height_ / cssHeight_));
    return render::WindowToCanvas(render::FitCanvas(width_, height_), height_, pixel);
}

// Returning true keeps the browser from scrolling, zooming or making mouse events of a touch.
EM_BOOL WebGame::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    const PointerPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PointerPhase::Down
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PointerPhase::Move
                                                                    : PointerPhase::Up;  // end or cancel
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vec2 at = game.ToCanvas(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
        game.game_->arbiter().Feed({PointerDevice::Touch, phase, at, t.identifier});
    }
    return EM_TRUE;
}

EM_BOOL WebGame::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    PointerPhase phase;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            phase = PointerPhase::Down;
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            phase = PointerPhase::Move;
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            phase = PointerPhase::Up;
            break;
        default:
            return EM_FALSE;
    }
    // The left button only; a move has no button of its own.
    if (phase != PointerPhase::Move && e->button != 0) return EM_FALSE;
    const Vec2 at = game.ToCanvas(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    return game.game_->arbiter().Feed({PointerDevice::Mouse, phase, at}) ? EM_TRUE : EM_FALSE;
}

// A drag that leaves with the focus (another tab, another app) lifts the finger where it was.
EM_BOOL WebGame::OnBlur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebGame*>(self)->game_->arbiter().LoseFocus();
    return EM_FALSE;
}

// A hidden page is an app sent to the background: the game stands still, the ad network hears.
EM_BOOL WebGame::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<WebGame*>(self)->game_->SetForeground(e->hidden == 0);
    return EM_FALSE;
}

void WebGame::Listen() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &WebGame::OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &WebGame::OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &WebGame::OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &WebGame::OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &WebGame::OnMouse);
    // Moves and the release are the window's, so a drag that leaves the canvas still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebGame::OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebGame::OnMouse);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebGame::OnBlur);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebGame::OnVisibility);
}

void WebGame::PaceScale(double realSeconds) {
    constexpr double kSlowFps = 40;
    constexpr double kStep = 0.75;
    if (!autoScale_ || realSeconds <= 0 || realSeconds > 0.5) return;  // a hidden tab, a hitch
    pacedSeconds_ += realSeconds;
    if (++pacedFrames_ < 30 && pacedSeconds_ < 1) return;
    const double fps = pacedFrames_ / pacedSeconds_;
    pacedSeconds_ = 0;
    pacedFrames_ = 0;
    const double lowest = std::max(0.5, 1 / std::max(1.0, emscripten_get_device_pixel_ratio()));
    if (fps >= kSlowFps || scale_ <= lowest) return;
    scale_ = std::max(lowest, scale_ * kStep);
    mobrix_page_set_render_scale(scale_);
}

bool WebGame::Frame(double realSeconds) {
    PaceScale(realSeconds);
    FitCanvas();
    if (!scripted_) {
        // The canvas covers the whole screen; the interface's bars keep clear of a notch and a home bar.
        double top = 0, bottom = 0;
        mobrix_page_safe_insets(&top, &bottom);
        const double ratio = static_cast<double>(height_) / std::max(1.0, cssHeight_);
        const render::SafeSpan span = render::SafeSpanOf(width_, height_, static_cast<float>(top * ratio),
                                                         static_cast<float>(bottom * ratio));
        game_->world().safeTop = span.top;
        game_->world().safeBottom = span.bottom;
    }
    if (audio_) audio_->Tick(realSeconds);
    if (sights_ > 0) {
        if (mobrix_page_sight_held()) return true;  // the last frame stays on the screen
        if (!StepToSight()) return false;
    } else if (auto e = game_->Advance(realSeconds * speed_)) {
        PageFail(*e);
        return false;
    }
    // A lost context (the page's message offers a reload) draws nothing until it is back.
    if (emscripten_is_webgl_context_lost(context_)) return true;
    // A scene the last step loaded has not run yet: the canvas keeps the last picture.
    if (game_->world().sceneUnplayed()) return true;
    renderer_->Draw(game_->world(), width_, height_);
    if (!drawn_) {
        drawn_ = true;
        mobrix_page_first_frame();
    }
    return true;
}

bool WebGame::StepToSight() {
    for (int i = 0; i < sights_ && !game_->finished(); ++i) {
        if (auto e = game_->Step()) {
            PageFail(*e);
            return false;
        }
        const World& world = game_->world();
        const std::vector<Sighting> seen = watch_.Look(world, width_, height_);
        if (seen.empty()) continue;
        nlohmann::json pieces = nlohmann::json::array();
        for (const Sighting& s : seen)
            pieces.push_back({{"kind", s.kind},
                              {"name", s.name},
                              {"distance", std::round(s.distance * 10) / 10},
                              {"box", {s.min.x, s.min.y, s.max.x, s.max.y}},
                              {"throughGate", s.throughGate}});
        const int level = BuildIndices::LevelNumber(world.activeSceneBuildIndex()) +
                          game_->prefs().GetInt(SavedKeys::LevelOffset, 0);
        const nlohmann::json line = {{"level", level},
                                     {"scene", world.activeSceneName()},
                                     {"frame", world.time.frameCount},
                                     {"view", {width_, height_}},
                                     {"pieces", pieces}};
        renderer_->Draw(world, width_, height_);
        mobrix_page_sight(line.dump().c_str());
        return true;
    }
    return true;
}

namespace {

struct Loop {
    WebGame* game;
    double last = -1;
};

void RunFrame(void* arg) {
    auto& loop = *static_cast<Loop*>(arg);
    const double now = emscripten_get_now() / 1000.0;
    const double real = loop.last < 0 ? 0 : now - loop.last;
    loop.last = now;
    bool goOn = false;
    try {
        goOn = loop.game->Frame(real);
    } catch (const std::exception& e) {
        PageFail(std::string("unexpected error: ") + e.what());
    }
    if (!goOn) emscripten_cancel_main_loop();
}

}  // namespace

}  // namespace mobrix

// The test hooks: the store as one JSON object, and a value set as the game sets one.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mobrix_prefs_json(mobrix::WebGame* game) {
    return game->PrefsJson();
}

extern "C" EMSCRIPTEN_KEEPALIVE void mobrix_set_pref(mobrix::WebGame* game, const char* key, int value) {
    game->game().prefs().SetInt(key, value);
}

// The frames the world has stepped: they stand still while the game is paused.
extern "C" EMSCRIPTEN_KEEPALIVE double mobrix_world_frames(mobrix::WebGame* game) {
    return static_cast<double>(game->game().world().time.frameCount);
}

extern "C" EMSCRIPTEN_KEEPALIVE int mobrix_paused(mobrix::WebGame* game) {
    return game->game().paused() ? 1 : 0;
}

int main(int argc, char** argv) {
    using namespace mobrix;
    Args args;
    if (auto err = ParseArgs(std::vector<std::string>(argv + 1, argv + argc), args)) {
        PageFail(*err);
        return 2;
    }
    // The page's game: it lives as long as the page does, so it is never freed.
    auto* game = new WebGame();
    if (!game->CreateContext()) {
        mobrix_page_no_webgl2();
        return 1;
    }
    try {
        if (auto err = game->Open(args)) {
            PageFail(*err);
            return 1;
        }
    } catch (const std::exception& e) {
        PageFail(std::string("unexpected error: ") + e.what());
        return 1;
    }
    mobrix_page_set_game(game);
    // Called by the browser before each repaint (requestAnimationFrame); main returns at once.
    emscripten_set_main_loop_arg(&RunFrame, new Loop{game}, 0, EM_FALSE);
    return 0;
}
