/*
 * Picks one virtual camera per step and writes its pose, field of view and fog range onto the main
 * Camera, blending when the pick changes. Virtual cameras register with the brain as they wake;
 * each step scans that list, evaluates the winner and mixes it with a starting state while a blend
 * runs. Blend state carries over between steps, so the scene check and the pick come before it is
 * advanced. A tagged main camera, once looked up, is remembered for the rest of the frame while it
 * qualifies.
 */
#include "platform/VirtualCamera.h"

#include <memory>

#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Geometry.h"

namespace mobrix {

// ---- VirtualCamera ----------------------------------------------------------------------------

void VirtualCamera::Awake() {
    if (CameraBrain* brain = world().GetSystem<CameraBrain>()) brain->Register(*this);
}

// follow is applied before lookAt, so the view direction runs from the offset position, not from
// this object's own. The cutoff compares a squared length: 1e-12 means a distance of 1e-6.
VirtualCamera::State VirtualCamera::Evaluate() const {
    State s;
    s.position = follow ? follow->position() + followOffset : transform()->position();
    s.rotation = transform()->rotation();
    if (lookAt) {
        const Vec3 to = lookAt->position() - s.position;
        // A target on the camera itself gives no direction: keep the camera's own rotation.
        if (glm::dot(to, to) > 1e-12f) s.rotation = LookRotation(to);
    }
    s.fieldOfView = fieldOfView;
    s.fogNear = fogNear;
    s.fogFar = fogFar;
    return s;
}

void VirtualCamera::Describe(TypeBuilder<VirtualCamera>& t) {
    t.Field("priority", &VirtualCamera::priority)
        .Field("lookAt", &VirtualCamera::lookAt)
        .Field("follow", &VirtualCamera::follow)
        .Field("followOffset", &VirtualCamera::followOffset)
        .Field("fieldOfView", &VirtualCamera::fieldOfView)
        .Field("fogNear", &VirtualCamera::fogNear)
        .Field("fogFar", &VirtualCamera::fogFar)
        .Field("blendTime", &VirtualCamera::blendTime);
}

// ---- CameraBrain ------------------------------------------------------------------------------

CameraBrain& CameraBrain::Install(World& world) {
    CameraBrain& brain = world.AddSystem(std::make_unique<CameraBrain>());
    world.AddStage(Stage::Late, [&brain](World& w) { brain.Run(w); });
    return brain;
}

// The entry starts as not seen eligible, so the first scan that finds the camera active stamps it
// as newly activated.
void CameraBrain::Register(VirtualCamera& camera) {
    cameras_.push_back(Entry{Ref<VirtualCamera>(camera)});
}

Camera* CameraBrain::KeptMain(const World& world) const {
    // Kept for the rest of the frame only while it still qualifies; an untagged fallback is never
    // kept, since a tagged camera appearing would outrank it.
    if (mainMemoFrame_ != world.time.frameCount) return nullptr;
    Camera* memo = mainMemo_.get();
    return memo && memo->isActiveAndEnabled() && memo->gameObject()->CompareTag("MainCamera") ? memo
                                                                                              : nullptr;
}

Camera* CameraBrain::MainCamera(World& world) {
    if (Camera* kept = KeptMain(world)) return kept;
    Camera* found = Camera::FindMain(world);
    // An untagged fallback is stored as null, so the next call searches again even within this
    // frame.
    mainMemo_ = found && found->gameObject()->CompareTag("MainCamera") ? found : nullptr;
    mainMemoFrame_ = world.time.frameCount;
    return found;
}

const Camera* CameraBrain::MainCamera(const World& world) const {
    if (const Camera* kept = KeptMain(world)) return kept;
    return Camera::FindMain(world);
}

// Scans and compacts the list in one pass: survivors move down to index kept, which never passes
// i, so no unread entry is overwritten. A stamp changes only on activation or a priority increase
// between two scans. With A and B both at priority 10, the first scan stamps them 1 and 2 and B
// wins; if one scan then sees A at 5 and a later one at 10, A gets stamp 3 and takes over.
VirtualCamera* CameraBrain::PickLive() {
    VirtualCamera* best = nullptr;
    uint64_t bestStamp = 0;
    size_t kept = 0;
    for (size_t i = 0; i < cameras_.size(); ++i) {
        Entry e = cameras_[i];
        VirtualCamera* v = e.camera.get();
        if (!v) continue;  // destroyed: drops out of the list
        const bool eligible = v->isActiveAndEnabled();
        if (eligible && (!e.seenEligible || v->priority > e.seenPriority)) e.stamp = nextStamp_++;
        e.seenEligible = eligible;
        e.seenPriority = v->priority;
        cameras_[kept++] = e;
        if (eligible && (!best || v->priority > best->priority ||
                         (v->priority == best->priority && e.stamp > bestStamp))) {
            best = v;
            bestStamp = e.stamp;
        }
    }
    cameras_.resize(kept);
    return best;
}

void CameraBrain::Run(World& world) {
    if (world.scenesLoaded() != scenesSeen_) {
        scenesSeen_ = world.scenesLoaded();
        live_ = nullptr;
        hadLive_ = false;
        blend_ = Blend{};
    }
    VirtualCamera* next = PickLive();
    Camera* cam = MainCamera(world);
    if (!cam) return;
    if (!next) {
        live_ = nullptr;
        hadLive_ = false;
        blend_ = Blend{};
        return;
    }
    Transform& camObj = *cam->transform();
    if (next != live_.get()) {
        const float duration = next->blendTime >= 0 ? next->blendTime : blendTime;
        // hadLive_ is tested rather than live_, because live_ reads null once its camera is
        // destroyed, and that change must still blend.
        if (!hadLive_ || duration <= 0) {
            blend_ = Blend{};
        } else {
            const bool wasBlending = blend_.active;
            VirtualCamera* prev = live_.get();
            blend_.active = true;
            blend_.elapsed = 0;
            blend_.duration = duration;
            // A blend that interrupts another starts from the main camera's mid-blend pose;
            // following prev would jump to its full pose.
            blend_.from = wasBlending ? nullptr : prev;
            blend_.snapshot = {camObj.position(), camObj.rotation(), cam->fieldOfView, cam->fogNear,
                               cam->fogFar};
        }
        live_ = next;
    }
    hadLive_ = true;

    VirtualCamera::State out = next->Evaluate();
    if (blend_.active) {
        blend_.elapsed += world.time.deltaTime;
        const float t = blend_.elapsed / blend_.duration;
        if (t >= 1) {
            blend_ = Blend{};
        } else {
            // Refreshing the snapshot each step means that if from is destroyed mid-blend, its
            // last state stays as the start.
            if (VirtualCamera* from = blend_.from.get()) blend_.snapshot = from->Evaluate();
            const VirtualCamera::State& a = blend_.snapshot;
            // Smoothstep: 0.5 s into a 2 s blend, t is 0.25 and e is 0.0625 * 2.5 = 0.15625.
            const float e = t * t * (3 - 2 * t);
            out.position = glm::mix(a.position, out.position, e);
            out.rotation = glm::normalize(glm::slerp(a.rotation, out.rotation, e));
            out.fieldOfView = glm::mix(a.fieldOfView, out.fieldOfView, e);
            out.fogNear = glm::mix(a.fogNear, out.fogNear, e);
            out.fogFar = glm::mix(a.fogFar, out.fogFar, e);
        }
    }
    camObj.SetPosition(out.position);
    camObj.SetRotation(out.rotation);
    cam->fieldOfView = out.fieldOfView;
    cam->fogNear = out.fogNear;
    cam->fogFar = out.fogFar;
}

}  // namespace mobrix
