/*
 * Takes a session from its configuration to running frames: Start opens the stores, loads the
 * content, builds the world and loads the first scene, and has to succeed before a step is run.
 * Advance turns wall time into fixed steps; each Step applies the script, then either holds still
 * or lets the autopilot act and runs a frame. SetForeground drives the pause through flags that
 * later calls settle: a release owed to the world, away time to discard, and a tap to wait for.
 * Failures travel up as one line of text, with nullopt meaning success.
 */
#include "app/GameSession.h"

#include <string>
#include <utility>

#include "app/LevelProof.h"
#include "flow/GeneratedLevels.h"
#include "flow/LanguageButton.h"
#include "flow/PauseOverlay.h"
#include "flow/SoundToggle.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/EngineComponents.h"
#include "platform/EventRecorder.h"
#include "platform/Notifications.h"
#include "registry/GameComponents.h"
#include "words/Layers.h"

namespace mobrix {

GameSession::GameSession() = default;

GameSession::~GameSession() {
    // The world goes before the content and registry it was built from.
    world_.reset();
}

// Returns nullopt on success. Once the world exists, a failing step resets it before returning, so
// a failed Start leaves no half-built world behind and SetForeground then does nothing.
std::optional<std::string> GameSession::Start(const SessionConfig& config) {
    dt_ = config.dt;
    clock_ = StepClock(dt_);
    frameLimit_ = config.frameLimit;
    script_ = config.script;
    if (config.autopilot) autopilot_.emplace(*config.autopilot, config.seed);
    if (config.dropLogLines) log_.KeepInMemory(false);
    strictFiles_ = config.strictFiles;
    // Opened before the save, because the prefs store reports its own trouble through this log.
    if (config.logFile) {
        if (auto why = log_.TryOpenFile(config.logFile->string()))
            return "cannot write the log file " + config.logFile->string() + " (" + *why + ")";
    }
    if (config.prefsFile) {
        // The run ends here, so the store's reason goes in the one line that says so.
        if (auto problem = prefs_.TryOpen(*config.prefsFile, log_))
            return "cannot use " + config.prefsFile->string() + " as prefs file: " + *problem;
    } else if (config.prefsHome) {
        // The player's own save never stops the game: it then plays from memory (the store has
        // logged why).
        prefs_.Open(*config.prefsHome, log_);
    }
    RegisterGame(registry_);
    if (config.registerExtra) config.registerExtra(registry_);

    content_ = std::make_unique<Content>(config.contentDir);
    if (auto e = content_->LoadSceneList()) return e;
    // Without an index the file replaces the start scene: with startScene 3 and no sceneFileIndex,
    // scene 3 is read from the file.
    if (config.sceneFile)
        content_->OverrideScene(config.sceneFileIndex.value_or(config.startScene), *config.sceneFile);
    if (config.sceneText)
        content_->OverrideSceneText(config.startScene, *config.sceneText, "the proven scene");
    // The levels after the last hand-made one, generated and proven in this process.
    GeneratedLevels::SetProver(ProveLevel);
    content_->SetSceneSource(GeneratedLevels::SceneSource);
    std::vector<SettingsProblem> problems;
    Settings settings = content_->LoadSettings(problems);
    // Still ahead of the world's construction, so there is nothing to reset here. Without
    // strictSettings the problems are kept and logged once the world is up.
    if (!problems.empty() && config.strictSettings) return problems.front().line;

    world_ = std::make_unique<World>(registry_, prefs_, log_, config.seed);
    InstallEngineSystems(*world_);
    SetUpGameLayers(*world_);
    for (const SettingsProblem& p : problems)
        log_.Line("Settings: " + p.line + "; playing on without " + p.without);
    if (auto* device = world_->GetSystem<Device>()) {
        device->SetOffline(config.offline);
        device->SetAttended(config.attended);
    }
    const std::optional<AdsMode> chosen = settings.ads ? ParseAdsMode(*settings.ads) : std::nullopt;
    // The configuration wins over the settings, and Fill is the last resort: with no config.ads, a
    // settings text that ParseAdsMode rejects ends as Fill. This has to read settings.ads before
    // the settings are moved into the world below.
    Ads(*world_).SetMode(config.ads.value_or(chosen.value_or(AdsMode::Fill)));
    Ads(*world_).SetSimulatedViewer(!config.playerClosesAds);
    world_->SetSettings(std::move(settings));
    if (auto e = LanguageButton::Choose(*world_, config.contentDir / "strings", config.language,
                                        config.systemLanguages)) {
        world_.reset();
        return e;
    }
    if (auto e = OpenRecords(config)) {
        world_.reset();
        return e;
    }
    // Set after the save is open, so a preset replaces the stored value, and before the sound
    // setting is applied and the first scene loads, so both see it.
    for (const auto& [key, value] : config.presetPrefs)
        prefs_.SetInt(key, value);
    content_->Attach(*world_);
    if (config.prepareWorld) config.prepareWorld(*world_);
    // The player's sound setting holds from the first sound of the first scene.
    SoundToggle::Apply(*world_);
    if (auto e = world_->LoadSceneNow(config.startScene)) {
        world_.reset();
        return e;
    }
    return std::nullopt;
}

// Within the analytics and notifications groups the first destination set wins. A file named
// outright must open or Start fails; the history and home variants only note the failure and let
// the game play on. The history is appended to, while the analytics and events files start empty.
std::optional<std::string> GameSession::OpenRecords(const SessionConfig& config) {
    AnalyticsService& analytics = Analytics(*world_);
    if (config.analyticsFile) {
        if (auto why = analytics.out().OpenFile(*config.analyticsFile, JsonLines::Mode::Truncate))
            return "cannot write the analytics file " + config.analyticsFile->string() + " (" + *why + ")";
    } else if (config.analyticsHistory) {
        if (analytics.out().OpenFile(*config.analyticsHistory, JsonLines::Mode::Append))
            analytics.MarkSinkFailed();
        analytics.out().RotateAt(kAnalyticsHistoryBytes);
    } else if (config.analyticsStorage) {
        analytics.out().OpenStorage(*config.analyticsStorage, config.analyticsStorageLines);
    }
    NotificationService& reminders = Notifications(*world_);
    if (config.notificationsFile) {
        if (auto why = reminders.KeepIn(*config.notificationsFile))
            return "cannot keep the notifications in " + config.notificationsFile->string() + " (" + *why +
                   ")";
    } else if (config.notificationsHome) {
        if (auto why = reminders.KeepIn(*config.notificationsHome))
            log_.Line("Notifications: " + *why + "; the schedule is kept in memory only");
    } else if (config.notificationsStorage) {
        reminders.KeepInStorage(*config.notificationsStorage);
    }
    if (config.eventsFile) {
        if (auto why =
                EventRecorder::Install(*world_).out().OpenFile(*config.eventsFile, JsonLines::Mode::Truncate))
            return "cannot write the events file " + config.eventsFile->string() + " (" + *why + ")";
    }
    return std::nullopt;
}

void GameSession::Frame(float dt) {
    Pointer input = pointer_.Take();
    // The world last saw a held pointer before the game went to the background, so its first frame
    // afterwards gets the release it missed. If the pointer is down again by then, the debt is
    // dropped, since the hold simply continues.
    if (std::exchange(releaseOwed_, false) && !input.held) input.released = true;
    world_->input = input;
    world_->Step(dt);
}

// framesRun_ also counts steps spent paused, so a script's schedule keeps moving and can bring the
// game back from the background.
std::optional<std::string> GameSession::Step() {
    ++framesRun_;
    if (script_) {
        stepping_ = true;
        auto e = script_->ApplyDue(framesRun_, *this);
        stepping_ = false;
        if (e) return e;
    }
    // Tested after the script, so a pause or return it causes takes effect in this same step.
    if (paused()) {
        HoldStill();
        return std::nullopt;
    }
    if (autopilot_) autopilot_->Act(*world_, arbiter_);
    Frame(static_cast<float>(dt_));
    if (auto e = world_->loadError()) return e;
    return CheckFiles();
}

// Reports at most one failure per session, the first found in the order analytics, events,
// notifications, log. With strictFiles_ the line ends the run as an error; otherwise it is logged
// once and later calls return at once.
std::optional<std::string> GameSession::CheckFiles() {
    if (saidFileFailure_) return std::nullopt;
    std::optional<std::string> line;
    const auto record = [&](const JsonLines& out) {
        if (!line && out.failure())
            line = "cannot write " + out.path().string() + " (" + *out.failure() + ")";
    };
    record(Analytics(*world_).out());
    if (auto* events = world_->GetSystem<EventRecorder>()) record(events->out());
    if (!line) {
        if (auto why = Notifications(*world_).writeFailure())
            line = "cannot write the notifications: " + *why;
    }
    if (!line) {
        if (auto why = log_.failure()) line = "cannot write the log file " + *why;
    }
    if (!line) return std::nullopt;
    saidFileFailure_ = true;
    if (strictFiles_) return line;
    log_.Line("Files: " + *line + "; the game plays on without it");
    return std::nullopt;
}

// An error or finished() drops the steps still due: if 3 are due and the first finishes the
// session, the other 2 are not run.
std::optional<std::string> GameSession::Advance(double realSeconds) {
    if (std::exchange(awayTimeOwed_, false)) realSeconds = 0;
    for (int64_t due = clock_.Advance(realSeconds); due > 0 && !finished(); --due) {
        if (auto e = Step()) return e;
    }
    return std::nullopt;
}

void GameSession::SetForeground(bool foreground) {
    if (!world_ || foreground == foreground_) return;
    foreground_ = foreground;
    Ads(*world_).SetAppState(foreground ? AppState::Foreground : AppState::Background);
    AudioSystem* audio = world_->GetSystem<AudioSystem>();
    if (!foreground) {
        // Whatever holds the pointer lets go: a live finger (the arbiter) or a scripted one.
        arbiter_.LoseFocus();
        // Lifts a held pointer where it is, then discards what that leaves, so the forced release
        // is not mistaken for the player's input later.
        if (const Pointer p = pointer_.Take(); p.held) pointer_.Up(p.position);
        pointer_.Take();
        // Keeps an earlier debt when the game leaves again before a frame has paid it.
        releaseOwed_ = releaseOwed_ || world_->input.held;
        tapBegun_ = false;
        if (audio) audio->SetPaused(true);
        log_.Line("App: in the background at frame " + std::to_string(world_->time.frameCount) +
                  "; the game stands still");
        return;
    }
    // A report from the front end comes between passes, and the next pass's wall time went by
    // away; a scripted one lands inside a step, on the script's own clock.
    if (!stepping_) awayTimeOwed_ = true;
    // A video on screen is the player's to close: it takes the tap, not the overlay.
    if (!waitingForTap_ && !Ads(*world_).panel()) waitingForTap_ = PauseOverlay::ShowIfRunUnderWay();
    // Still waiting from an earlier return also lands here, with the overlay left as it was. Sound
    // stays paused until Resume.
    if (waitingForTap_) {
        log_.Line("App: back at frame " + std::to_string(world_->time.frameCount) +
                  "; waiting for a tap to continue");
    } else {
        Resume();
    }
}

// Takes the pointer even in the background, so input made during the pause does not reach the
// game. Resuming needs a tap begun while waiting: down in one step and up in a later one resumes
// on the second, a press and release within one step resumes at once, and a release alone does
// nothing.
void GameSession::HoldStill() {
    const Pointer p = pointer_.Take();
    if (!foreground_ || !waitingForTap_) return;
    if (p.pressed || p.held) tapBegun_ = true;
    if (tapBegun_ && !p.held) Resume();
}

// Reached from a finished tap or straight from SetForeground when no tap is needed. The tap itself
// was consumed by HoldStill, and the world next moves in the following step.
void GameSession::Resume() {
    waitingForTap_ = false;
    tapBegun_ = false;
    PauseOverlay::Hide();
    if (auto* audio = world_->GetSystem<AudioSystem>()) audio->SetPaused(false);
    log_.Line("App: the game goes on at frame " + std::to_string(world_->time.frameCount));
}

}  // namespace mobrix
