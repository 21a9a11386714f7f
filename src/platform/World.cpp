/*
 * Runs the game loop and owns the object tree. Step starts and updates components, runs delayed
 * calls and routines, then calls EndOfFrame, where queued destructions and a requested scene load
 * take effect. Lists that outlive a callback mostly hold Handles, resolved again before use,
 * because game code may have destroyed the target meanwhile. While building_ is above zero, Awake
 * is held back, so that a copied tree or a loaded scene is complete before its components wake.
 * The update lists are walked by index and freed slots are set to null, so positions hold until
 * EndOfFrame compacts them.
 */
#include "platform/World.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <unordered_map>

namespace mobrix {

// One started routine and what it waits for. Entries live behind unique_ptr, so the reference
// Advance works on stays good when the running routine starts another and routines_ reallocates.
struct World::RoutineEntry {
    Handle owner;
    std::vector<Routine::Handle> stack;  // the routine and the nested routines it awaits, innermost last
    WaitKind kind = WaitKind::None;
    // On the scaled or the unscaled clock, according to kind; Advance sets it and compares it with
    // the same clock.
    double deadline = 0;
    // Frame of the last suspension. Advance resumes only in a later frame, so even a wait of zero
    // seconds lasts one frame.
    uint64_t suspendFrame = 0;
    // Set by StopRoutines; RunRoutines destroys the frames later, when the routine is not running.
    bool cancelled = false;
    bool finished = false;

    // Destroys the innermost frame first, so a nested routine goes before the one awaiting it. On
    // an empty stack it only sets finished.
    void DestroyFrames() {
        while (!stack.empty()) {
            stack.back().destroy();
            stack.pop_back();
        }
        finished = true;
    }
};

namespace {
// One count for every world, so that no two worlds, nor one world at two moments, share a stamp.
std::atomic<uint64_t> gHierarchyStamps{0};
}  // namespace

// Taking a stamp here means that a world never shows stamp 0, so a cache may use 0 for "nothing
// worked out yet".
World::World(const ComponentRegistry& registry, PrefsStore& prefs, Log& log, uint64_t seed)
    : random(seed), seed_(seed), registry_(registry), prefs_(prefs), log_(log) {
    HierarchyChanged();
}

void World::HierarchyChanged() {
    // fetch_add returns the count before the addition: at 7 this world gets 8 and the next change
    // anywhere gets 9. Relaxed order is enough, as only uniqueness matters and no other data is
    // published through the count.
    hierarchyStamp_ = gHierarchyStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Routine frames go first, while the objects their locals may refer to still exist. Stage hooks
// and systems go last, so component destructors still find their systems.
World::~World() {
    tearingDown_ = true;
    for (auto& r : routines_)
        r->DestroyFrames();
    routines_.clear();
    delayed_.clear();
    // Free children before parents, then whatever is left; every handle becomes absent.
    for (auto* list : {&roots_, &survivors_, &templateRoots_}) {
        // DestroyNow takes the entry out of this list, which is what ends the loop.
        while (!list->empty())
            DestroyNow(list->back());
    }
    while (!objects_.empty())
        FreeObject(objects_.back().get());
    stages_.clear();
    systems_.clear();
}

// ---- the frame ----------------------------------------------------------------------------

void World::AddStage(Stage stage, std::function<void(World&)> run) {
    stages_.emplace_back(stage, std::move(run));
}

void World::Step(float realDt) {
    auto runStage = [&](Stage s) {
        // Walks stages_ itself, so a hook must not call AddStage: growing the vector would
        // invalidate this loop.
        for (auto& [stage, run] : stages_) {
            if (stage == s) run(*this);
        }
    };
    time.Advance(realDt);
    RunStarts();
    runStage(Stage::BeforeUpdate);
    // Second round, for components made by the hooks above; without it they would miss this
    // frame's Update.
    RunStarts();
    // The count is fixed before the pass, and an index survives reallocation when an Update adds
    // components. Slots are only nulled during the pass, so the list never gets shorter than n.
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        // A slot can be null here: a scene load at the end of the last frame, or between frames,
        // frees components after the lists were compacted. The started_ test keeps out components
        // attached since RunStarts.
        if (c && c->started_ && c->isActiveAndEnabled() && !c->object_->destroying_) c->Update();
    }
    RunDelayedCalls();
    RunRoutines();
    runStage(Stage::AfterRoutines);
    const size_t m = lateUpdaters_.size();
    for (size_t i = 0; i < m; ++i) {
        Component* c = lateUpdaters_[i];
        if (c && c->started_ && c->isActiveAndEnabled() && !c->object_->destroying_) c->LateUpdate();
    }
    runStage(Stage::Late);
    EndOfFrame();
}

void World::RunStarts() {
    if (pendingStart_.empty()) return;
    std::vector<Handle> list;
    // Swapped out because Start may create components, which append to pendingStart_. Those wait
    // for the next RunStarts: made in the first round they start in the second, made in the second
    // they start next frame.
    list.swap(pendingStart_);
    for (Handle h : list) {
        Component* c = Ref<Component>::FromHandle(h).get();
        if (!c || c->started_ || c->destroying_) continue;
        if (!c->isActiveAndEnabled()) {
            pendingStart_.push_back(h);  // starts on the first frame it is enabled and active
            continue;
        }
        c->started_ = true;
        c->Start();
    }
}

// ---- objects ------------------------------------------------------------------------------

std::vector<GameObject*>& World::RootListOf(const GameObject& object) {
    // Chosen by the flags alone, so a root's template_ and survives_ must agree with the list it
    // is in; DestroyNow looks for it there.
    if (object.template_) return templateRoots_;
    return object.survives_ ? survivors_ : roots_;
}

GameObject* World::NewObject(std::string name, GameObject* parent, bool isTemplate) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), isTemplate));
    GameObject* obj = owned.get();
    obj->handle_ = HandleTable::Allocate(obj, HandleKind::Object);
    // Its place in objects_, which FreeObject needs for its swap-remove; it must be kept right
    // whenever an entry moves.
    obj->worldIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
    ++objectsMade_;
    HierarchyChanged();
    obj->parent_ = parent;
    (parent ? parent->children_ : RootListOf(*obj)).push_back(obj);
    // A root counts as if it stood under an active parent.
    obj->RefreshActive(parent ? parent->activeInHierarchy_ : true);
    return obj;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    // A tree is wholly live or wholly template; a mixed one would put template components into the
    // frame or keep live ones out of it.
    assert(!parent || !parent->template_);
    return NewObject(std::move(name), parent, false);
}

GameObject* World::CreateTemplateObject(std::string name, GameObject* parent) {
    assert(!parent || parent->template_);
    return NewObject(std::move(name), parent, true);
}

void World::AttachComponent(GameObject& object, Component& c) {
    c.object_ = &object;
    c.world_ = this;
    c.handle_ = HandleTable::Allocate(&c, HandleKind::Component);
    // typeid on the reference gives the component's dynamic type. type_ can be null for an
    // unregistered type, and RemapCopy and Relabel then pass the component over.
    c.type_ = registry_.Find(std::type_index(typeid(c)));
    // Template components get a handle and a type but join no pass and never wake.
    if (object.template_) return;
    if (c.hooks_ & Component::kUpdateHook) {
        c.updateIndex_ = updaters_.size();
        updaters_.push_back(&c);
    }
    if (c.hooks_ & Component::kLateUpdateHook) {
        c.lateIndex_ = lateUpdaters_.size();
        lateUpdaters_.push_back(&c);
    }
    // During a build the Awake is left to Awaken, which Copy or DoLoad calls once the tree is
    // complete.
    if (building_ == 0 && object.activeInHierarchy_) AwakenComponent(c);
}

void World::AwakenComponent(Component& c) {
    if (c.awoken_ || c.destroying_) return;
    // Set before Awake runs, so that a walk of the same tree begun from inside it does not wake
    // the component twice. Queuing for Start first also puts it ahead of components its Awake
    // creates.
    c.awoken_ = true;
    pendingStart_.push_back(c.handle_);
    c.Awake();
}

void World::Awaken(GameObject& root) {
    // An inactive subtree is skipped as a whole; OnActivated wakes it when it is switched on.
    if (!root.activeInHierarchy_ || root.template_) return;
    // Reads as absent once root is freed, so the loop over the children stops rather than touching
    // a gone object.
    Ref<GameObject> keep(root);
    // Awake may add components or children, or destroy things: walk by index and re-check.
    for (size_t i = 0; i < root.components_.size(); ++i)
        AwakenComponent(*root.components_[i]);
    for (size_t i = 0; keep && i < root.children_.size(); ++i)
        Awaken(*root.children_[i]);
}

void World::OnActivated(GameObject& object) {
    if (building_ == 0) Awaken(object);
}

// Copies depth first and records an (original, copy) handle pair for each object and component,
// for RemapCopy. The parent must lie outside src: the new object joins its child list and would
// otherwise be met as a child to copy.
GameObject* World::CopyTree(const GameObject& src, GameObject* parent, bool asTemplate,
                            std::vector<std::pair<Handle, Handle>>& map) {
    GameObject* obj = NewObject(src.name, parent, asTemplate);
    obj->tag = src.tag;
    obj->layer = src.layer;
    obj->localPosition_ = src.localPosition_;  // a new object: nothing cached yet
    obj->localRotation_ = src.localRotation_;
    obj->localScale_ = src.localScale_;
    obj->activeSelf_ = src.activeSelf_;
    // Worked out again, because NewObject did it before activeSelf_ was copied.
    obj->RefreshActive(parent ? parent->activeInHierarchy_ : true);
    map.emplace_back(src.handle_, obj->handle_);
    for (const auto& c : src.components_) {
        assert(c->clone_ && "component added without AddComponent<T>");
        Component* raw = obj->AddComponentRaw(c->clone_(*c));
        raw->enabled = c->enabled;
        map.emplace_back(c->handle_, raw->handle_);
    }
    for (const GameObject* child : src.children_)
        CopyTree(*child, obj, asTemplate, map);
    return obj;
}

void World::RemapCopy(const std::vector<std::pair<Handle, Handle>>& pairs) {
    // Index and generation together, so a reused slot is a different key. Index 3 with generation
    // 2 gives 3 * 2^32 + 2 = 12884901890.
    auto key = [](Handle h) { return (uint64_t{h.index} << 32) | h.generation; };
    std::unordered_map<uint64_t, Handle> table;
    table.reserve(pairs.size());
    for (const auto& [from, to] : pairs)
        table.emplace(key(from), to);
    const RefRemap remap = [&](Handle h) {
        auto it = table.find(key(h));
        // A reference to something outside the copied tree is not in the table and keeps its
        // target.
        return it != table.end() ? it->second : h;
    };
    for (const auto& [from, to] : pairs) {
        // The pairs include objects too; only those that resolve to a component with a registered
        // type have fields to remap.
        Component* c = Ref<Component>::FromHandle(to).get();
        if (!c || !c->type_) continue;
        for (const FieldInfo& f : c->type_->fields) {
            if (f.remap) f.remap(*c, remap);
        }
    }
}

GameObject* World::Copy(const GameObject& original, GameObject* parent, bool asTemplate,
                        const std::function<void(GameObject&)>& place) {
    assert(!parent || parent->template_ == asTemplate);
    size_t size = 0;
    // Counts the whole tree before anything is made, so a refused copy leaves nothing half built.
    for (std::vector<const GameObject*> stack{&original}; !stack.empty();) {
        const GameObject* o = stack.back();
        stack.pop_back();
        ++size;
        stack.insert(stack.end(), o->children_.begin(), o->children_.end());
    }
    // Reaching the ceiling is allowed, passing it is not: with 49990 objects and a ceiling of
    // 50000, a tree of 10 is copied and one of 11 is refused.
    if (objects_.size() + size > maxObjects) {
        if (!fullReported_) {
            log_.Line("World: " + std::to_string(objects_.size()) + " objects; a copy of '" + original.name +
                      "' would pass " + std::to_string(maxObjects) + " and is not made");
        }
        fullReported_ = true;
        return nullptr;
    }
    std::vector<std::pair<Handle, Handle>> pairs;
    // A count rather than a flag, since a scene loader may copy templates while DoLoad is
    // building. The inner copy then returns to 1, not 0, and its Awake waits for DoLoad.
    // References are remapped and the place is set before any Awake sees them.
    ++building_;
    GameObject* copy = CopyTree(original, parent, asTemplate, pairs);
    RemapCopy(pairs);
    if (place) place(*copy);
    --building_;
    if (building_ == 0 && !asTemplate) Awaken(*copy);
    return copy;
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
    return Copy(original, parent, false, {});
}

GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    return Copy(original, parent, false, [&](GameObject& o) {
        o.SetPosition(position);
        o.SetRotation(rotation);
    });
}

GameObject* World::CopyTemplate(const GameObject& original, GameObject* parent) {
    return Copy(original, parent, true, {});
}

void World::Destroy(GameObject* object) {
    if (!object || object->destroying_) return;
    // The whole subtree is marked now, so the passes skip it for the rest of this frame, but only
    // its top is queued: freeing that frees the children. A descendant destroyed later in the
    // frame returns early above.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroying_ = true;
        for (auto& c : o->components_)
            c->destroying_ = true;
        for (GameObject* ch : o->children_)
            stack.push_back(ch);
    }
    destroyQueue_.push_back(object->handle_);
}

void World::Destroy(Component* component) {
    if (!component || component->destroying_) return;
    component->destroying_ = true;
    destroyComponentQueue_.push_back(component->handle_);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object || object->template_) return;
    GameObject* root = object;
    while (root->parent_)
        root = root->parent_;
    // An already moved root is no longer in roots_, and erasing the end iterator would be
    // undefined.
    if (root->survives_) return;
    roots_.erase(std::find(roots_.begin(), roots_.end(), root));
    root->survives_ = true;
    survivors_.push_back(root);
    HierarchyChanged();
}

GameObject* World::Find(std::string_view path) const {
    // "Canvas/WinPanel/Next" splits into "Canvas" and "WinPanel/Next"; without a slash the rest is
    // empty.
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const auto* list : {&roots_, &survivors_}) {
        for (GameObject* r : *list) {
            if (r->name != first) continue;
            // Roots may share a name, so a miss under one goes on to the next.
            if (GameObject* hit = r->Find(rest)) return hit;
        }
    }
    return nullptr;
}

void World::AddTemplate(std::string name, GameObject* root) {
    assert(root && root->template_);
    templates_.emplace_back(std::move(name), root->handle_);
}

GameObject* World::FindTemplate(std::string_view name) const {
    for (const auto& [n, h] : templates_) {
        // The first entry of that name decides: a later duplicate is never reached, and a freed
        // template gives nullptr.
        if (n == name) return Ref<GameObject>::FromHandle(h).get();
    }
    return nullptr;
}

// ---- end of frame and destruction -------------------------------------------------------------

void World::EndOfFrame() {
    // Components first: an object destroyed in the same frame frees its components itself.
    std::vector<Handle> comps;
    // Swapped out so that requests made while freeing go to a fresh queue, handled at the end of
    // the next frame.
    comps.swap(destroyComponentQueue_);
    for (Handle h : comps) {
        Component* c = Ref<Component>::FromHandle(h).get();
        if (!c) continue;
        GameObject& o = *c->object_;
        for (size_t i = 0; i < o.components_.size(); ++i) {
            if (o.components_[i].get() == c) {
                FreeComponent(o, i);
                break;
            }
        }
    }
    std::vector<Handle> objs;
    objs.swap(destroyQueue_);
    for (Handle h : objs) {
        if (GameObject* o = Ref<GameObject>::FromHandle(h).get()) DestroyNow(o);
    }
    if (passesHaveGaps_) {
        // Closes the gaps without changing the order: [A, null, B] becomes [A, B] and B's index
        // goes from 2 to 1. FreeComponent relies on these indexes.
        size_t w = 0;
        for (Component* c : updaters_) {
            if (!c) continue;
            c->updateIndex_ = w;
            updaters_[w++] = c;
        }
        updaters_.resize(w);
        w = 0;
        for (Component* c : lateUpdaters_) {
            if (!c) continue;
            c->lateIndex_ = w;
            lateUpdaters_[w++] = c;
        }
        lateUpdaters_.resize(w);
        passesHaveGaps_ = false;
    }
    if (pendingLoad_) {
        const int index = *pendingLoad_;
        // Cleared before loading, so that a LoadScene called from the new scene's Awake is kept
        // for the next end of frame.
        pendingLoad_.reset();
        const auto it = std::find_if(scenes_.begin(), scenes_.end(),
                                     [&](const SceneInfo& s) { return s.buildIndex == index; });
        if (it != scenes_.end()) {
            if (auto err = DoLoad(*it)) loadError_ = std::move(err);
        }
    }
}

void World::DestroyNow(GameObject* object) {
    // A reverse iterator refers to the element before its base, hence std::next(it).base() to
    // erase that same element: for B in [A, B, C], it.base() is at C and std::next(it).base() at
    // B.
    auto& list = object->parent_ ? object->parent_->children_ : RootListOf(*object);
    // From the back: unloads and clean-ups destroy the last entries first.
    if (auto it = std::find(list.rbegin(), list.rend(), object); it != list.rend())
        list.erase(std::next(it).base());
    object->parent_ = nullptr;
    FreeObject(object);
    HierarchyChanged();
}

void World::FreeComponent(GameObject& object, size_t index) {
    Component* c = object.components_[index].get();
    if (!object.template_) {
        // A component without the hook was never given a slot, so its index is trusted only if the
        // slot really holds it. The slot is nulled, not erased, as a pass may be walking the list.
        if (c->updateIndex_ < updaters_.size() && updaters_[c->updateIndex_] == c) {
            updaters_[c->updateIndex_] = nullptr;
            passesHaveGaps_ = true;
        }
        if (c->lateIndex_ < lateUpdaters_.size() && lateUpdaters_[c->lateIndex_] == c) {
            lateUpdaters_[c->lateIndex_] = nullptr;
            passesHaveGaps_ = true;
        }
    }
    // Freed before the erase below deletes the component, so no handle resolves to it during its
    // destructor.
    HandleTable::Free(c->handle_);
    object.components_.erase(object.components_.begin() + static_cast<std::ptrdiff_t>(index));
    HierarchyChanged();
}

void World::FreeObject(GameObject* object) {
    for (GameObject* child : object->children_) {
        // Detached by hand, since the child stays in the list being walked. FreeObject never
        // unlinks the object from its own parent; DestroyNow does that first.
        child->parent_ = nullptr;
        FreeObject(child);
    }
    object->children_.clear();
    while (!object->components_.empty())
        FreeComponent(*object, object->components_.size() - 1);
    HandleTable::Free(object->handle_);
    // Swap-remove from the object list; deleting the last owner frees the object.
    const size_t i = object->worldIndex_;
    // With five objects, freeing index 1 moves the last into slot 1 and drops slot 4. So objects_
    // is not in creation order.
    std::swap(objects_[i], objects_.back());
    objects_[i]->worldIndex_ = i;
    objects_.pop_back();
}

// ---- scenes -----------------------------------------------------------------------------------

void World::SetSceneList(std::vector<SceneInfo> scenes) {
    scenes_ = std::move(scenes);
}

bool World::LoadScene(int buildIndex) {
    const bool known = std::any_of(scenes_.begin(), scenes_.end(),
                                   [&](const SceneInfo& s) { return s.buildIndex == buildIndex; });
    // One request is kept: a second LoadScene in the same frame replaces the first.
    if (known) pendingLoad_ = buildIndex;
    return known;
}

bool World::LoadScene(std::string_view name) {
    for (const SceneInfo& s : scenes_) {
        if (s.name == name) {
            pendingLoad_ = s.buildIndex;
            return true;
        }
    }
    return false;
}

// The error goes to the caller and not into loadError_, which is only for requested loads.
std::optional<std::string> World::LoadSceneNow(int buildIndex) {
    for (const SceneInfo& s : scenes_) {
        if (s.buildIndex == buildIndex) return DoLoad(s);
    }
    return "no scene with build index " + std::to_string(buildIndex) + " in the scene list";
}

// Survivors and templates stay. It shrinks routines_ and delayed_, so it must not run while
// RunRoutines or RunDelayedCalls walks them by index.
void World::UnloadActiveScene() {
    while (!roots_.empty())
        DestroyNow(roots_.back());
    // Routines and delayed calls of the unloaded components end here rather than next frame.
    for (auto& r : routines_) {
        if (!Ref<Component>::FromHandle(r->owner)) r->DestroyFrames();
    }
    std::erase_if(routines_, [](const auto& r) { return r->finished; });
    std::erase_if(delayed_, [](const DelayedCall& d) { return !Ref<Component>::FromHandle(d.owner); });
}

std::optional<std::string> World::DoLoad(const SceneInfo& scene) {
    // Tested before unloading, so that a missing loader leaves the current scene standing.
    if (!loader_) return "no scene loader";
    UnloadActiveScene();
    const size_t survivorsBefore = survivors_.size();
    ++building_;
    std::optional<std::string> err = loader_(*this, scene);
    --building_;
    // Removes what the loader built, survivors included. The previous scene is already gone, so no
    // scene roots remain, while active_ still names the old scene.
    if (err) {
        while (!roots_.empty())
            DestroyNow(roots_.back());
        while (survivors_.size() > survivorsBefore)
            DestroyNow(survivors_.back());
        return err;
    }
    // Set before the Awake calls, so they read the new scene's name and index.
    active_ = scene;
    ++scenesLoaded_;
    loadedAtFrame_ = time.frameCount;
    // The new scene's roots, and its roots that were marked to survive later loads.
    std::vector<GameObject*> built = roots_;
    // built is a copy because an Awake may add roots and reallocate the lists.
    built.insert(built.end(), survivors_.begin() + static_cast<std::ptrdiff_t>(survivorsBefore),
                 survivors_.end());
    for (GameObject* r : built)
        Awaken(*r);
    return std::nullopt;
}

// ---- routines and delayed calls ------------------------------------------------------------

void World::StartRoutine(Component& owner, Routine routine) {
    if (!routine || owner.destroying_ || !owner.object_ || !owner.object_->activeInHierarchy_ ||
        owner.object_->template_) {
        return;  // a routine needs a live, active owner, as it would end at once anyway
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = owner.handle_;
    entry->stack.push_back(routine.Release());
    RoutineEntry* e = entry.get();
    // Listed before its first step, so a StopRoutines called from inside that step finds it.
    routines_.push_back(std::move(entry));
    if (!Advance(*e, true)) e->DestroyFrames();
}

void World::StopRoutines(const Component& owner) {
    // Marked, not destroyed: the caller may be one of these routines, running right now.
    for (auto& r : routines_) {
        if (r->owner == owner.handle_) r->cancelled = true;
    }
}

// Resumes the innermost routine until something waits; true while the entry still has work, false
// once its stack is empty. If A awaits B the stack is [A, B]: B alone is resumed after its waits,
// and when it ends A goes on in the same frame.
bool World::Advance(RoutineEntry& e, bool starting) {
    if (!starting) {
        if (time.frameCount <= e.suspendFrame) return true;
        // The tolerance covers rounding in the summed clock: sixty steps of 1/60 may end a hair
        // under 1 and would cost an extra frame.
        if (e.kind == WaitKind::Seconds && time.time + kTimeEpsilon < e.deadline) return true;
        if (e.kind == WaitKind::RealSeconds && time.unscaledTime + kTimeEpsilon < e.deadline) return true;
    }
    for (;;) {
        Routine::Handle top = e.stack.back();
        top.resume();
        if (top.promise().child) {
            // A nested routine runs at once up to its first wait, like a fresh one.
            e.stack.push_back(std::exchange(top.promise().child, {}));
            continue;
        }
        if (top.done()) {
            top.destroy();
            e.stack.pop_back();
            if (e.stack.empty()) {
                e.finished = true;
                return false;
            }
            continue;  // the caller goes on in the same frame
        }
        const Routine::Wait w = top.promise().wait;
        e.kind = w.kind;
        e.suspendFrame = time.frameCount;
        // A wait of 0.5 seconds begun at 2.0 is due at 2.5 on the chosen clock.
        e.deadline = (w.kind == WaitKind::RealSeconds ? time.unscaledTime : time.time) + w.seconds;
        return true;
    }
}

void World::RunRoutines() {
    // Routines started during this pass lie beyond n; StartRoutine has already run their first
    // step.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->finished) continue;
        Component* owner = Ref<Component>::FromHandle(e->owner).get();
        // An inactive object ends its routines for good rather than pausing them. Only the
        // object's state is tested, so a merely disabled component's routines go on.
        if (e->cancelled || !owner || owner->destroying_ || !owner->object_->activeInHierarchy_) {
            e->DestroyFrames();
            continue;
        }
        if (!Advance(*e, false)) e->finished = true;
    }
    // Entries are erased only here, never while one of them runs.
    for (auto& r : routines_) {
        if (r->cancelled && !r->finished) {
            // Cancelled during this pass after its turn: it must not run again.
            r->DestroyFrames();
        }
    }
    std::erase_if(routines_, [](const auto& r) { return r->finished; });
}

void World::Invoke(Component& owner, std::string_view operation, float delay) {
    const bool known = owner.type_ && owner.type_->FindOperation(operation);
    assert(known && "Invoke of an operation the component's type does not register");
    if (!known) return;
    // The due time is on the scaled clock. The frame is recorded so that a delay of zero still
    // waits for the next frame.
    delayed_.push_back(
        DelayedCall{owner.handle_, std::string(operation), time.time + delay, time.frameCount});
}

void World::CancelInvoke(const Component& owner, std::string_view operation) {
    for (DelayedCall& d : delayed_) {
        // Blanked, not erased, because a delayed call may cancel others while RunDelayedCalls is
        // walking the list. An empty operation matches all of the owner's calls.
        if (d.owner == owner.handle_ && (operation.empty() || d.operation == operation)) d.owner = Handle{};
    }
}

bool World::IsInvoking(const Component& owner, std::string_view operation) const {
    // Cancelled calls and the one now running have a blank owner already and do not count.
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
        return d.owner == owner.handle_ && (operation.empty() || d.operation == operation);
    });
}

void World::RunDelayedCalls() {
    const size_t n = delayed_.size();
    for (size_t i = 0; i < n; ++i) {
        // Copy: the call may schedule more and reallocate the list.
        const DelayedCall d = delayed_[i];
        if (d.owner == Handle{}) continue;
        if (time.frameCount <= d.scheduledFrame || time.time + kTimeEpsilon < d.due) continue;
        // Blanked before the call, so it runs once and the operation can schedule itself again as
        // a new entry.
        delayed_[i].owner = Handle{};
        Component* c = Ref<Component>::FromHandle(d.owner).get();
        if (!c || c->destroying_) continue;
        c->CallOperation(d.operation);
    }
    std::erase_if(delayed_, [](const DelayedCall& d) { return d.owner == Handle{}; });
}

void World::Relabel() {
    // objects_ holds templates as well as live objects, so later copies also carry the new words.
    for (const auto& object : objects_) {
        if (!object) continue;
        for (const auto& c : object->components()) {
            const ComponentType* type = c->type();
            if (!type) continue;
            for (const FieldInfo& f : type->fields)
                if (f.relabel) f.relabel(*c, strings_);
        }
    }
}

}  // namespace mobrix
