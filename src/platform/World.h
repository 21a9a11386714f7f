// World: the running game. It owns every object, runs the frame, loads scenes, and keeps the
// clocks, the pointer, the routines and delayed calls, the log, the store and the random source.
//
//     ComponentRegistry registry;  RegisterGame(registry);
//     PrefsStore prefs;            Log log;
//     World world(registry, prefs, log);
//     world.SetSceneLoader(loader);                 // builds a scene by build index (Content.h)
//     world.LoadScene(3);                           // happens at the end of the next frame...
//     world.LoadSceneNow(3);                        // ...or at once, before the first frame
//     for (;;) { world.input = tracker.Take(); world.Step(1.0f / 60); }
//
// One frame, World::Step(dt), in this order (game rules depend on it, keep it):
//   1. the clocks advance (scaled by timeScale; the unscaled clock by dt)
//   2. Start() of components that have not started and are enabled and active
//   3. stage hooks before Update: the physics step and its trigger-enter calls, then the UI's
//      button taps from this frame's pointer (see AddStage)
//   4. Start() of components created by those calls
//   5. Update() of every enabled, active, started component, in creation order
//   6. delayed calls that are due, then routines that are due, each in the order scheduled
//   7. stage hooks after routines (tweens)
//   8. LateUpdate(), in creation order; then late stage hooks (cameras)
//   9. end of frame: destroyed objects and components leave (children first, detached from
//      their parents); then a requested scene load happens
// Components created during a frame first run Start() on the next frame (or at step 4).
// Counts read during a frame still include objects destroyed in it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Settings.h"
#include "platform/Strings.h"
#include "platform/Time.h"

namespace mobrix {

class PrefsStore;

struct SceneInfo {
    int buildIndex = -1;
    std::string name;
    std::string file;  // relative to the content folder
};

// Builds the scene with the given build index into the world; returns an error text on failure.
using SceneLoader = std::function<std::optional<std::string>(World&, const SceneInfo&)>;

// Where a stage hook runs in the frame (see the order above); hooks of one stage run in the order
// they were added.
enum class Stage { BeforeUpdate, AfterRoutines, Late };

// A subsystem the World owns (physics, tweens, sound, UI): one of each type, found by type.
class System {
public:
    virtual ~System() = default;
};

class World {
public:
    World(const ComponentRegistry& registry, PrefsStore& prefs, Log& log, uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time time;
    Pointer input;
    // The screen's safe area from top to bottom, in canvas pixels: on a screen taller than the
    // 720x1280 reference it reaches past the canvas (the top above 0, the bottom below 1280). The
    // interface's top and bottom bars keep to it (UI.h); the front end sets it to its screen. The
    // reference canvas by default (headless, scripted runs).
    float safeTop = 0;
    float safeBottom = kCanvasHeight;
    Random random;
    // The seed the world was made with: what the game draws from it is the same on every front end.
    uint64_t seed() const { return seed_; }

    const ComponentRegistry& registry() const { return registry_; }
    PrefsStore& prefs() const { return prefs_; }
    Log& log() const { return log_; }
    // The settings outside the code (Settings.h); a value missing or bad in the file is unset.
    const Settings& settings() const { return settings_; }
    void SetSettings(Settings settings) { settings_ = std::move(settings); }
    // The player's words in the chosen language (Strings.h); empty until the session loads them.
    StringTable& strings() { return strings_; }
    const StringTable& strings() const { return strings_; }
    // Reads every text given by key anew from the table, in live objects and templates alike (the
    // player picked another language).
    void Relabel();

    // ---- the frame ----
    void Step(float realDt);
    // A subsystem's per-frame work at a fixed point of the frame (physics, UI taps, tweens, cameras).
    void AddStage(Stage stage, std::function<void(World&)> run);
    // Subsystems, one per type, owned by the world and destroyed after every object.
    template <typename S>
    S& AddSystem(std::unique_ptr<S> system) {
        S& ref = *system;
        systems_.emplace_back(std::type_index(typeid(S)), std::move(system));
        return ref;
    }
    template <typename S>
    S* GetSystem() const {
        for (const auto& [type, sys] : systems_) {
            if (type == std::type_index(typeid(S))) return static_cast<S*>(sys.get());
        }
        return nullptr;
    }

    // ---- objects ----
    // A new active object, a root of the active scene or the last child of `parent`.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // A new template object (outside every scene, never awake), a root or a child of a template.
    GameObject* CreateTemplateObject(std::string name, GameObject* parent = nullptr);
    // The most objects a world holds, templates included (content/README.md, "Limits"): a copy
    // that would pass it is not made. Content is held far below it; only copies made at run time
    // (figures, members) can reach it.
    static constexpr size_t kMaxObjects = 50000;
    // This world's ceiling: kMaxObjects for the game; a benchmark that measures more raises it.
    size_t maxObjects = kMaxObjects;

    // A deep copy of `original` (a template or a live object) with its components and field values;
    // references inside the copied tree point into the copy. Awake runs before this returns.
    // nullptr, with one log line the first time, when the copy would pass maxObjects.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    // A template copy of a template (content: a template built on another, then overridden).
    GameObject* CopyTemplate(const GameObject& original, GameObject* parent = nullptr);
    // At the end of the frame: the object with its children, or one component.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    // Roots of the active scene, then the roots that survive scene loads.
    const std::vector<GameObject*>& sceneRoots() const { return roots_; }
    const std::vector<GameObject*>& survivingRoots() const { return survivors_; }
    // An object of the active scene or the surviving ones by path ("Canvas/WinPanel/Next").
    GameObject* Find(std::string_view path) const;
    size_t objectCount() const { return objects_.size(); }
    // How many objects this world has made so far (templates and copies included): while it stands
    // still, no object can have taken a gone one's address.
    uint64_t objectsMade() const { return objectsMade_; }
    // Changes whenever an object is made, freed, moved in the tree (parent, sibling order, the
    // scene roots) or gains or loses a component; never the same in two worlds. What is worked out
    // from the shape of the tree (the UI's canvases) is good while it stands still.
    uint64_t hierarchyStamp() const { return hierarchyStamp_; }

    // ---- templates (content prefabs) by name ----
    void AddTemplate(std::string name, GameObject* root);
    GameObject* FindTemplate(std::string_view name) const;

    // ---- scenes ----
    void SetSceneList(std::vector<SceneInfo> scenes);
    const std::vector<SceneInfo>& sceneList() const { return scenes_; }
    void SetSceneLoader(SceneLoader loader) { loader_ = std::move(loader); }
    // Requests a load at the end of this frame; false if the scene is not in the list.
    bool LoadScene(int buildIndex);
    bool LoadScene(std::string_view name);
    // Loads at once (before the first frame, or from a front end between frames).
    std::optional<std::string> LoadSceneNow(int buildIndex);
    int activeSceneBuildIndex() const { return active_.buildIndex; }
    const std::string& activeSceneName() const { return active_.name; }
    // Scenes loaded so far, the first one and reloads of the same build index included: a watcher
    // tells a new scene from the old one by it.
    uint64_t scenesLoaded() const { return scenesLoaded_; }
    // True from a load until the first frame after it has run: the new scene's components have
    // not started (its texts still say what the templates say), so a front end shows the
    // previous picture a frame longer instead of drawing it.
    bool sceneUnplayed() const { return time.frameCount == loadedAtFrame_; }
    // Set when a requested load failed; the front end reports it and stops.
    const std::optional<std::string>& loadError() const { return loadError_; }

    // ---- routines and delayed calls (Component has the usual entry points) ----
    void StartRoutine(Component& owner, Routine routine);
    void StopRoutines(const Component& owner);
    void Invoke(Component& owner, std::string_view operation, float delay);
    void CancelInvoke(const Component& owner, std::string_view operation);
    bool IsInvoking(const Component& owner, std::string_view operation) const;
    size_t routineCount() const { return routines_.size(); }

private:
    friend class GameObject;

    struct RoutineEntry;
    struct DelayedCall {
        Handle owner;
        std::string operation;
        double due;
        uint64_t scheduledFrame;
    };

    GameObject* NewObject(std::string name, GameObject* parent, bool isTemplate);
    void AttachComponent(GameObject& object, Component& c);
    void Awaken(GameObject& root);
    void AwakenComponent(Component& c);
    void RunStarts();
    void RunDelayedCalls();
    void RunRoutines();
    bool Advance(RoutineEntry& entry, bool starting);
    void EndOfFrame();
    void DestroyNow(GameObject* object);
    void FreeObject(GameObject* object);
    void FreeComponent(GameObject& object, size_t index);
    void UnloadActiveScene();
    GameObject* CopyTree(const GameObject& src, GameObject* parent, bool asTemplate,
                         std::vector<std::pair<Handle, Handle>>& map);
    void RemapCopy(const std::vector<std::pair<Handle, Handle>>& pairs);
    GameObject* Copy(const GameObject& original, GameObject* parent, bool asTemplate,
                     const std::function<void(GameObject&)>& place);
    void OnActivated(GameObject& object);
    std::vector<GameObject*>& RootListOf(const GameObject& object);
    void HierarchyChanged();
    std::optional<std::string> DoLoad(const SceneInfo& scene);

    uint64_t seed_ = 1;
    const ComponentRegistry& registry_;
    PrefsStore& prefs_;
    Log& log_;
    Settings settings_;
    StringTable strings_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    uint64_t objectsMade_ = 0;
    uint64_t hierarchyStamp_ = 0;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> survivors_;
    std::vector<GameObject*> templateRoots_;
    std::vector<std::pair<std::string, Handle>> templates_;
    // The components of each pass, in creation order; nulls compacted at the end of a frame.
    std::vector<Component*> updaters_;
    std::vector<Component*> lateUpdaters_;
    bool passesHaveGaps_ = false;
    std::vector<Handle> pendingStart_;
    std::vector<Handle> destroyQueue_;
    std::vector<Handle> destroyComponentQueue_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<DelayedCall> delayed_;
    std::vector<std::pair<Stage, std::function<void(World&)>>> stages_;
    std::vector<std::pair<std::type_index, std::unique_ptr<System>>> systems_;

    std::vector<SceneInfo> scenes_;
    SceneLoader loader_;
    SceneInfo active_;
    uint64_t scenesLoaded_ = 0;
    uint64_t loadedAtFrame_ = 0;
    std::optional<int> pendingLoad_;
    std::optional<std::string> loadError_;
    int building_ = 0;
    bool tearingDown_ = false;
    bool fullReported_ = false;  // the object ceiling was logged
};

}  // namespace mobrix
