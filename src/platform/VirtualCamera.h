// VirtualCamera and CameraBrain: camera set-ups in the scene, and the system that drives the main
// Camera from the one in charge.
//
//     {"name": "CamRun",    "position": [0, 9, -9], "rotation": [35, 0, 0],
//      "components": [{"type": "VirtualCamera", "priority": 10, "fieldOfView": 60}]},
//     {"name": "CamFinish", "components": [{"type": "VirtualCamera", "priority": 0,
//        "follow": {"ref": "Squad"}, "followOffset": [0, 12, -14], "lookAt": {"ref": "Squad"}}]}
//
//     vCam1->priority = 0;  vCam2->priority = 1;       // the brain blends to vCam2 this frame
//     vCam2->lookAt = squad;  vCam2->fieldOfView = 25;
//
// The brain (installed by InstallEngineSystems, run in Stage::Late after every LateUpdate):
// - the live camera is the active, enabled VirtualCamera with the highest priority; on a tie the
//   one most recently activated or raised (a priority that went up) wins;
// - the main Camera (Camera::main) takes the live camera's pose, field of view and fog range:
//   position is the camera object's own, or follow's position + followOffset (world axes) when
//   follow is set; rotation looks at lookAt (world up kept) when set, else is the camera object's
//   own;
// - when the live camera changes, the main camera blends over the new camera's blendTime (or the
//   brain's, 2 s) with an ease in-out: position lerp, rotation slerp, field of view and fog lerp.
//   The blend starts from the previous virtual camera, followed while it moves, or from the pose
//   the camera had if the previous one is gone or a blend was already running. Blends run on
//   scaled time, so a paused game pauses them;
// - the first live camera, or one after a time without any, is a cut; with no live virtual
//   camera the brain leaves the Camera alone.
// A VirtualCamera joins the brain at Awake, so install the brain before building the scene.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace mobrix {

class Camera;
template <typename T>
class TypeBuilder;

class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<Transform> lookAt;
    Ref<Transform> follow;
    Vec3 followOffset{0, 0, 0};
    float fieldOfView = 60;  // vertical, degrees
    float fogNear = 35;      // the main camera's fog range while this camera is live (Camera.h)
    float fogFar = 110;
    float blendTime = -1;  // seconds to blend when this camera goes live; below 0: the brain's

    void Awake() override;

    struct State {
        Vec3 position{0, 0, 0};
        Quat rotation = Identity();
        float fieldOfView = 60;
        float fogNear = 35;
        float fogFar = 110;
    };
    // The pose and lens this camera gives the main camera now.
    State Evaluate() const;

    static void Describe(TypeBuilder<VirtualCamera>& t);
};

class CameraBrain : public System {
public:
    float blendTime = 2;  // default seconds per blend

    // Adds the brain to the world with its step in Stage::Late.
    static CameraBrain& Install(World& world);

    void Register(VirtualCamera& camera);
    // The step: picks the live camera and moves the main camera.
    void Run(World& world);

    VirtualCamera* live() const { return live_.get(); }
    bool blending() const { return blend_.active; }
    // Camera::main with a per-frame memo (see Camera::main); the const one reads the memo only.
    Camera* MainCamera(World& world);
    const Camera* MainCamera(const World& world) const;

private:
    struct Entry {
        Ref<VirtualCamera> camera;
        int seenPriority = 0;
        bool seenEligible = false;
        uint64_t stamp = 0;  // order of the last activation or raise
    };
    struct Blend {
        bool active = false;
        Ref<VirtualCamera> from;  // followed while alive; else `snapshot`
        VirtualCamera::State snapshot;
        float elapsed = 0;
        float duration = 0;
    };

    VirtualCamera* PickLive();
    // The memo when it still holds for this frame, else nullptr.
    Camera* KeptMain(const World& world) const;

    std::vector<Entry> cameras_;
    uint64_t nextStamp_ = 1;
    Ref<VirtualCamera> live_;
    bool hadLive_ = false;  // a virtual camera was live on the last step: a change blends
    // Scenes loaded when the brain last stepped: a new scene's first camera cuts, it never blends
    // from the cameras of the scene before (gone, and on a clock the new scene may hold still).
    uint64_t scenesSeen_ = 0;
    Blend blend_;
    Ref<Camera> mainMemo_;
    uint64_t mainMemoFrame_ = 0;
};

}  // namespace mobrix
