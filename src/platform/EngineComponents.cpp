#include "platform/EngineComponents.h"

#include "platform/Ads.h"
#include "platform/Analytics.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Look.h"
#include "platform/Notifications.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/SceneLink.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "platform/VirtualCamera.h"
#include "platform/World.h"

namespace mobrix {

void RegisterEngineComponents(ComponentRegistry& registry) {
    registry.Add<Button>("Button");
    registry.Add<Camera>("Camera");
    registry.Add<VirtualCamera>("VirtualCamera");
    registry.Add<Animator>("Animator");
    registry.Add<Canvas>("Canvas");
    registry.Add<RectTransform>("RectTransform");
    registry.Add<Text>("Text");
    registry.Add<TextMesh>("TextMesh");
    registry.Add<Image>("Image");
    registry.Add<Material>("Material");
    registry.Add<MeshRenderer>("MeshRenderer");
    registry.Add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    registry.Add<SpriteRenderer>("SpriteRenderer");
    registry.Add<ParticleSystem>("ParticleSystem");
    registry.Add<BoxCollider>("BoxCollider");
    registry.Add<SphereCollider>("SphereCollider");
    registry.Add<CapsuleCollider>("CapsuleCollider");
    registry.Add<Rigidbody>("Rigidbody");
    registry.Add<AudioSource>("AudioSource");
    registry.Add<SceneLink>("SceneLink");
    // engine components: one line each
}

void InstallEngineSystems(World& world) {
    PhysicsSystem::Install(world);  // first: its step leads Stage::BeforeUpdate
    CameraBrain::Install(world);
    AdsService::Install(world);  // before the UI: a video on screen takes the pointer first
    InstallUI(world);            // keep below physics: taps run after the trigger calls, before Update
    AudioSystem::Install(world);
    Device::Install(world);
    TweenSystem::Install(world);  // Stage::AfterRoutines
    AnalyticsService::Install(world);
    NotificationService::Install(world);  // Stage::Late: delivery, then the schedule is written
    // engine systems: one line each
}

}  // namespace mobrix
