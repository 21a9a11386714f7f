#include "app/GameSession.h"

#include "game/GameComponents.h"
#include "platform/Analytics.h"
#include "platform/Device.h"
#include "platform/EventRecorder.h"
#include "platform/Notifications.h"
#include "platform/EngineComponents.h"

namespace mobrix {

GameSession::GameSession() = default;

GameSession::~GameSession() {
    // The world goes before the content and registry it was built from.
    world_.reset();
}

std::optional<std::string> GameSession::Start(const SessionConfig& config) {
    dt_ = config.dt;
    clock_ = StepClock(dt_);
    frameLimit_ = config.frameLimit;
    script_ = config.script;
    if (config.autopilot) autopilot_.emplace(*config.autopilot);
    if (config.prefsFile) {
        // The run ends here, so the store's reason goes in the one line that says so.
        if (auto problem = prefs_.TryOpen(*config.prefsFile, log_))
            return "cannot use " + config.prefsFile->string() + " as prefs file: " + *problem;
    }
    RegisterGame(registry_);
    if (config.registerExtra) config.registerExtra(registry_);

    content_ = std::make_unique<Content>(config.contentDir);
    if (auto e = content_->LoadSceneList()) return e;
    if (config.sceneFile) content_->OverrideScene(config.sceneFileIndex.value_or(config.startScene), *config.sceneFile);
    std::vector<SettingsProblem> problems;
    Settings settings = content_->LoadSettings(problems);
    if (!problems.empty() && config.strictSettings) return problems.front().line;

    world_ = std::make_unique<World>(registry_, prefs_, log_, config.seed);
    InstallEngineSystems(*world_);
    for (const SettingsProblem& p : problems)
        log_.Line("Settings: " + p.line + "; playing on without " + p.without);
    if (auto* device = world_->GetSystem<Device>()) device->SetOffline(config.offline);
    const std::optional<AdsMode> chosen = settings.ads ? ParseAdsMode(*settings.ads) : std::nullopt;
    Ads(*world_).SetMode(config.ads.value_or(chosen.value_or(AdsMode::Fill)));
    Ads(*world_).SetSimulatedViewer(!config.playerClosesAds);
    world_->SetSettings(std::move(settings));
    if (auto e = OpenRecords(config)) {
        world_.reset();
        return e;
    }
    content_->Attach(*world_);
    if (config.prepareWorld) config.prepareWorld(*world_);
    if (auto e = world_->LoadSceneNow(config.startScene)) {
        world_.reset();
        return e;
    }
    return std::nullopt;
}

void GameSession::SetForeground(bool foreground) {
    if (world_) Ads(*world_).SetAppState(foreground ? AppState::Foreground : AppState::Background);
}

std::optional<std::string> GameSession::OpenRecords(const SessionConfig& config) {
    AnalyticsService& analytics = Analytics(*world_);
    if (config.analyticsFile) {
        if (auto why = analytics.out().OpenFile(*config.analyticsFile, JsonLines::Mode::Truncate))
            return "cannot write the analytics file " + config.analyticsFile->string() + " (" + *why + ")";
    } else if (config.analyticsHistory) {
        if (analytics.out().OpenFile(*config.analyticsHistory, JsonLines::Mode::Append)) analytics.MarkSinkFailed();
    }
    NotificationService& reminders = Notifications(*world_);
    if (config.notificationsFile) {
        if (auto why = reminders.KeepIn(*config.notificationsFile))
            return "cannot keep the notifications in " + config.notificationsFile->string() + " (" + *why + ")";
    } else if (config.notificationsHome) {
        if (auto why = reminders.KeepIn(*config.notificationsHome))
            log_.Line("Notifications: " + *why + "; the schedule is kept in memory only");
    }
    if (config.eventsFile) {
        if (auto why = EventRecorder::Install(*world_).out().OpenFile(*config.eventsFile, JsonLines::Mode::Truncate))
            return "cannot write the events file " + config.eventsFile->string() + " (" + *why + ")";
    }
    return std::nullopt;
}

void GameSession::Frame(float dt) {
    world_->input = pointer_.Take();
    world_->Step(dt);
}

std::optional<std::string> GameSession::Step() {
    ++framesRun_;
    if (script_) {
        if (auto e = script_->ApplyDue(framesRun_, *this)) return e;
    }
    if (autopilot_) autopilot_->Act(*world_, arbiter_);
    Frame(static_cast<float>(dt_));
    return world_->loadError();
}

std::optional<std::string> GameSession::Advance(double realSeconds) {
    for (int64_t due = clock_.Advance(realSeconds); due > 0 && !finished(); --due) {
        if (auto e = Step()) return e;
    }
    return std::nullopt;
}

}  // namespace mobrix
