#include "app/GameSession.h"

#include "game/GameComponents.h"
#include "platform/Device.h"
#include "platform/EngineComponents.h"

namespace mobrix {

GameSession::GameSession() = default;

GameSession::~GameSession() {
    // The world goes before the content and registry it was built from.
    world_.reset();
}

std::optional<std::string> GameSession::Start(const SessionConfig& config) {
    if (config.prefsFile) {
        if (!prefs_.Open(*config.prefsFile, log_)) return "cannot use " + config.prefsFile->string() + " as prefs file";
    }
    RegisterGame(registry_);
    if (config.registerExtra) config.registerExtra(registry_);

    content_ = std::make_unique<Content>(config.contentDir);
    if (auto e = content_->LoadSceneList()) return e;
    if (config.sceneFile) content_->OverrideScene(config.startScene, *config.sceneFile);

    world_ = std::make_unique<World>(registry_, prefs_, log_, config.seed);
    InstallEngineSystems(*world_);
    if (auto* device = world_->GetSystem<Device>()) device->SetOffline(config.offline);
    content_->Attach(*world_);
    if (config.prepareWorld) config.prepareWorld(*world_);
    if (auto e = world_->LoadSceneNow(config.startScene)) {
        world_.reset();
        return e;
    }
    return std::nullopt;
}

void GameSession::Frame(float dt) {
    world_->input = pointer_.Take();
    world_->Step(dt);
}

}  // namespace mobrix
