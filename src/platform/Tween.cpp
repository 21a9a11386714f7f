/*
 * Animates properties of objects and components from a pool of nodes, which the Tween and Sequence
 * handles address by index and generation. Making a tween fills a node and puts its index on the
 * playing list. Run then advances the listed nodes in the AfterRoutines stage: it reads the start
 * value once the delay has passed, writes eased values and calls the completion callback. A
 * sequence takes over its child tweens and plays them from one timeline. Killing only marks a
 * node; its slot returns to the free list at the end of a Run.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/Component.h"
#include "platform/Time.h"

namespace mobrix {

namespace {

// Nodes live in chunks of 512 that do not move when the pool grows, so a Node reference held
// across a callback stays valid even if the callback makes more tweens.
constexpr uint32_t kChunkBits = 9;
constexpr uint32_t kChunkSize = 1u << kChunkBits;

// Height of a jump at progress p, as a share of the jump height: one parabola per hop, 1 at the
// middle of each, 0 on the ground before the start and past the end (an overshooting ease).
float Hop(float p, int jumps) {
    // Written as a negated comparison so that a NaN progress gives 0 too.
    if (!(p > 0) || p >= 1) return 0;
    // With two jumps, p = 0.25 gives x = 0.5 and the full height, while p = 0.5 gives x = 1, u = 0
    // and a touch of the ground.
    const float x = p * static_cast<float>(jumps);
    const float u = x - std::floor(x);
    return 4 * u * (1 - u);
}

// Where a tween is within its loops: the fraction of the current leg, and whether it is over.
struct LoopPoint {
    // Linear; the ease is applied by the caller.
    float fraction;
    bool done;
};

}  // namespace

// What a tween writes. All but Custom treat the target as a GameObject; Custom hands the raw
// target to its property object.
enum class TweenSystem::Prop : uint8_t {
    Position,
    LocalPosition,
    Rotation,
    LocalRotation,
    LocalScale,
    Jump,
    Custom
};

// One entry of a sequence's timeline.
struct TweenSystem::Child {
    enum class Kind : uint8_t { Tween, Callback, Interval };
    enum class Place : uint8_t { Append, Join, Insert };
    Kind kind = Kind::Interval;
    Place place = Place::Append;
    float param = 0;  // Insert: the time; Interval: the length
    // Index and generation name the child's node and matter for Kind::Tween only.
    uint32_t index = 0;
    uint32_t generation = 0;
    std::function<void()> callback;
    double at = 0;  // on the timeline, fixed when the sequence starts
    // For a tween, its delay plus all its loops; 0 for the other kinds.
    double length = 0;
};

struct TweenSystem::Node {
    enum class Kind : uint8_t { Free, Tween, Sequence };

    // Raised by each kill and kept when the slot is reused, so handles to an earlier tween in this
    // slot no longer match.
    uint32_t generation = 1;
    // 0 ends the free list, since index 0 stands for no node.
    uint32_t nextFree = 0;
    Kind kind = Kind::Free;
    bool alive = false;       // false once finished or killed, until the slot is released
    bool inSequence = false;  // played by its sequence, not on its own
    bool started = false;     // tween: start value read; sequence: playhead placed
    bool relative = false;
    bool unscaled = false;
    bool locked = false;  // sequence: timeline fixed
    Prop prop = Prop::Position;
    int8_t axis = -1;  // a single-axis move, or -1
    RotateMode rotateMode = RotateMode::Shortest;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Default;
    HandleKind targetKind = HandleKind::Object;
    Handle target;
    int loops = 1;
    int jumps = 1;
    float delay = 0;
    float duration = 0;
    float easeParam = 0;
    float height = 0;
    // Run compares this with the current frame, to leave a new node still until the next one.
    uint64_t createdFrame = 0;
    double elapsed = 0;  // since the first advance, delay included
    Vec4 value{0};       // as given
    Vec4 from{0};        // read at the start
    Vec4 to{0};
    Quat fromRot = Identity();
    Quat toRot = Identity();
    std::function<void()> onComplete;
    std::unique_ptr<tween_detail::Property> custom;
    // sequence
    std::vector<Child> children;
    double length = 0;  // of one loop
    int64_t leg = 0;    // the playhead: the loop it is in and the time into it
    double pos = 0;

    // Endless tweens inside a sequence play once: the timeline needs an end.
    int LoopCount(bool insideSequence) const {
        if (loops < 0) return insideSequence ? 1 : -1;
        return std::max(loops, 1);
    }

    // Maps time since the delay to a place within the loops. With a duration of 2 and three yoyo
    // loops, t = 2.5 lies in leg 1 at 0.25, which is flipped to 0.75 because odd legs run
    // backwards; from t = 6 the tween is done.
    LoopPoint PointAt(double t, bool insideSequence) const {
        int n = LoopCount(insideSequence);
        // An endless tween without a duration has no leg to divide by and would never finish, so
        // it counts as one loop.
        if (duration <= 0 && n < 0) n = 1;
        // An even number of yoyo legs ends back at the start value, any other case at the end
        // value.
        const float endFraction = loopType == LoopType::Yoyo && n % 2 == 0 ? 0.0f : 1.0f;
        const double d = duration;
        if (d <= 0 || (n > 0 && t >= d * n - kTimeEpsilon)) return {endFraction, true};
        const double k = std::floor(t / d);
        // The clamp absorbs rounding in the subtraction.
        double f = std::clamp((t - k * d) / d, 0.0, 1.0);
        if (loopType == LoopType::Yoyo && (static_cast<int64_t>(k) & 1) != 0) f = 1 - f;
        return {static_cast<float>(f), false};
    }
};

// ---- handles ----------------------------------------------------------------------------------

template <typename Self>
Self TweenControls<Self>::SetLoops(int count, LoopType type) const {
    // As in the other setters, an empty or stale handle changes nothing and is still returned, so
    // a chain of calls goes on. A count of 0 becomes 1, and a negative one becomes -1, endless.
    if (auto* n = system_ ? system_->Find(index_, generation_) : nullptr) {
        n->loops = count < 0 ? -1 : std::max(count, 1);
        n->loopType = type;
    }
    return self();
}

template <typename Self>
Self TweenControls<Self>::SetDelay(float seconds) const {
    if (auto* n = system_ ? system_->Find(index_, generation_) : nullptr) n->delay = std::max(seconds, 0.0f);
    return self();
}

template <typename Self>
Self TweenControls<Self>::SetIgnoreTimeScale(bool ignore) const {
    // Has no effect on a tween inside a sequence, where the sequence's own flag picks the clock.
    if (auto* n = system_ ? system_->Find(index_, generation_) : nullptr) n->unscaled = ignore;
    return self();
}

template <typename Self>
Self TweenControls<Self>::OnComplete(std::function<void()> callback) const {
    if (auto* n = system_ ? system_->Find(index_, generation_) : nullptr) n->onComplete = std::move(callback);
    return self();
}

template <typename Self>
void TweenControls<Self>::Kill() const {
    // The generation must be checked here, because KillNode takes a bare index and would hit
    // whatever tween now uses the slot.
    if (system_ && system_->Find(index_, generation_)) system_->KillNode(index_);
}

template <typename Self>
bool TweenControls<Self>::IsPlaying() const {
    return system_ && system_->IsPlaying(index_, generation_);
}

// The member functions are defined in this file, so the two handle types are instantiated here for
// other files to link against.
template class TweenControls<Tween>;
template class TweenControls<Sequence>;

Tween Tween::SetEase(Ease ease) const {
    // Choosing an ease also resets its parameter, so a custom parameter must be given in the same
    // call or a later one.
    return SetEase(ease, DefaultEaseParam(ease));
}

Tween Tween::SetEase(Ease ease, float param) const {
    if (auto* n = system_ ? system_->Find(index_, generation_) : nullptr) {
        n->ease = ease;
        n->easeParam = param;
    }
    return *this;
}

Tween Tween::SetRelative(bool relative) const {
    // Read when the tween starts; a change after that has no effect.
    if (auto* n = system_ ? system_->Find(index_, generation_) : nullptr) n->relative = relative;
    return *this;
}

Sequence Sequence::Append(Tween tween) const {
    // A negative time is Insert's mark for placing at the end.
    return Insert(-1, tween);
}

Sequence Sequence::Join(Tween tween) const {
    // Indices have meaning only within one system: a tween from another world would name an
    // unrelated node here, so it is ignored.
    if (!system_ || tween.system_ != system_) return *this;
    TweenSystem::Child c;
    c.kind = TweenSystem::Child::Kind::Tween;
    c.place = TweenSystem::Child::Place::Join;
    c.index = tween.index_;
    c.generation = tween.generation_;
    system_->AddChild(index_, generation_, std::move(c));
    return *this;
}

Sequence Sequence::Insert(float at, Tween tween) const {
    if (!system_ || tween.system_ != system_) return *this;
    TweenSystem::Child c;
    c.kind = TweenSystem::Child::Kind::Tween;
    c.place = at < 0 ? TweenSystem::Child::Place::Append : TweenSystem::Child::Place::Insert;
    c.param = std::max(at, 0.0f);
    c.index = tween.index_;
    c.generation = tween.generation_;
    system_->AddChild(index_, generation_, std::move(c));
    return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
    if (!system_) return *this;
    TweenSystem::Child c;
    c.kind = TweenSystem::Child::Kind::Interval;
    c.param = std::max(seconds, 0.0f);
    system_->AddChild(index_, generation_, std::move(c));
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> callback) const {
    return InsertCallback(-1, std::move(callback));
}

Sequence Sequence::InsertCallback(float at, std::function<void()> callback) const {
    if (!system_) return *this;
    TweenSystem::Child c;
    c.kind = TweenSystem::Child::Kind::Callback;
    c.place = at < 0 ? TweenSystem::Child::Place::Append : TweenSystem::Child::Place::Insert;
    c.param = std::max(at, 0.0f);
    c.callback = std::move(callback);
    system_->AddChild(index_, generation_, std::move(c));
    return *this;
}

// ---- the pool ---------------------------------------------------------------------------------

TweenSystem::TweenSystem(World& world) : world_(world) {}
TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Install(World& world) {
    // A second call returns the system already there, which keeps the stage from being added twice
    // and tweens from running at double speed.
    if (auto* installed = world.GetSystem<TweenSystem>()) return *installed;
    TweenSystem& system = world.AddSystem(std::make_unique<TweenSystem>(world));
    world.AddStage(Stage::AfterRoutines, [&system](World&) { system.Run(); });
    return system;
}

TweenSystem& Tweens(World& world) {
    if (auto* installed = world.GetSystem<TweenSystem>()) return *installed;
    throw std::logic_error("Tweens: the world has no TweenSystem (InstallEngineSystems installs it)");
}

TweenSystem::Node& TweenSystem::At(uint32_t index) const {
    // Index 1000 lies in chunk 1, slot 488.
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
}

TweenSystem::Node* TweenSystem::Find(uint32_t index, uint32_t generation) const {
    // size_ is one past the highest index handed out so far.
    if (index == 0 || index >= size_) return nullptr;
    Node& n = At(index);
    return n.alive && n.generation == generation ? &n : nullptr;
}

uint32_t TweenSystem::Alloc() {
    uint32_t index;
    if (freeHead_ != 0) {
        index = freeHead_;
        freeHead_ = At(index).nextFree;
    } else {
        if (size_ >= chunks_.size() * kChunkSize) chunks_.push_back(std::make_unique<Node[]>(kChunkSize));
        index = size_++;
    }
    Node& n = At(index);
    // The generation has to outlive the reset below. Starting again at 1 would let old handles
    // match the new tween.
    const uint32_t generation = n.generation;
    std::vector<Child> children = std::move(n.children);  // keeps its capacity for the next sequence
    n = Node{};
    n.generation = generation;
    n.children = std::move(children);
    n.alive = true;
    n.createdFrame = world_.time.frameCount;
    return index;
}

// Returns a dead node's slot to the free list. A sequence also releases its children, because Run
// drops them from the playing list and nothing else would free them; that must happen before the
// child list is cleared.
void TweenSystem::Release(uint32_t index) {
    Node& n = At(index);
    if (n.kind == Node::Kind::Sequence) {
        for (const Child& c : n.children) {
            if (c.kind == Child::Kind::Tween) Release(c.index);
        }
    }
    n.kind = Node::Kind::Free;
    n.alive = false;
    // Dropped now rather than at reuse, so objects captured by the callback are not kept alive by
    // an idle slot.
    n.onComplete = nullptr;
    n.custom.reset();
    n.children.clear();
    n.nextFree = freeHead_;
    freeHead_ = index;
}

// Marks a node dead, together with a sequence's children. No onComplete runs here; Finish takes it
// out first and calls it afterwards. A child's slot stays taken until its sequence is released, so
// the bare child index still names the same tween, and one killed earlier returns at the alive
// test.
void TweenSystem::KillNode(uint32_t index) {
    Node& n = At(index);
    if (!n.alive) return;
    n.alive = false;
    ++n.generation;  // every handle to it goes stale now; the slot is released after the frame's pass
    if (n.kind == Node::Kind::Sequence) {
        for (const Child& c : n.children) {
            if (c.kind == Child::Kind::Tween) KillNode(c.index);
        }
    }
}

bool TweenSystem::IsPlaying(uint32_t index, uint32_t generation) const {
    const Node* n = Find(index, generation);
    if (!n) return false;
    // Turns false as soon as the target is gone, even before the next Run kills the node.
    return n->kind == Node::Kind::Sequence ? SequenceHasTargets(*n) : TargetOf(*n) != nullptr;
}

size_t TweenSystem::playingCount() const {
    size_t count = 0;
    for (uint32_t i : playing_) {
        const Node& n = At(i);
        // A sequence counts as one, whatever the number of its children.
        if (n.alive && !n.inSequence) ++count;
    }
    return count;
}

// ---- making tweens ----------------------------------------------------------------------------

Tween TweenSystem::NewTween(Ref<GameObject> target, Prop prop, Vec4 value, float duration) {
    const uint32_t index = Alloc();
    Node& n = At(index);
    n.kind = Node::Kind::Tween;
    n.prop = prop;
    n.target = target.handle();
    n.value = value;
    n.duration = std::max(duration, 0.0f);
    n.easeParam = DefaultEaseParam(n.ease);
    // Listed at once, even if a sequence takes the tween over later; Run then drops the entry.
    playing_.push_back(index);
    return Tween(this, index, n.generation);
}

Tween TweenSystem::Move(Ref<GameObject> target, Vec3 to, float duration) {
    return NewTween(target, Prop::Position, Vec4(to, 0), duration);
}

Tween TweenSystem::LocalMove(Ref<GameObject> target, Vec3 to, float duration) {
    return NewTween(target, Prop::LocalPosition, Vec4(to, 0), duration);
}

Tween TweenSystem::MoveAxis(Ref<GameObject> target, int axis, bool local, float to, float duration) {
    // The goal sits in x whichever axis is meant, and Capture stores the start value the same way.
    Tween t = NewTween(target, local ? Prop::LocalPosition : Prop::Position, Vec4(to, 0, 0, 0), duration);
    At(t.index_).axis = static_cast<int8_t>(axis);
    return t;
}

Tween TweenSystem::Rotate(Ref<GameObject> target, Vec3 euler, float duration, RotateMode mode) {
    Tween t = NewTween(target, Prop::Rotation, Vec4(euler, 0), duration);
    At(t.index_).rotateMode = mode;
    return t;
}

Tween TweenSystem::LocalRotate(Ref<GameObject> target, Vec3 euler, float duration, RotateMode mode) {
    Tween t = NewTween(target, Prop::LocalRotation, Vec4(euler, 0), duration);
    At(t.index_).rotateMode = mode;
    return t;
}

Tween TweenSystem::Scale(Ref<GameObject> target, Vec3 to, float duration) {
    return NewTween(target, Prop::LocalScale, Vec4(to, 0), duration);
}

Tween TweenSystem::Jump(Ref<GameObject> target, Vec3 to, float height, int jumps, float duration) {
    Tween t = NewTween(target, Prop::Jump, Vec4(to, 0), duration);
    Node& n = At(t.index_);
    n.height = height;
    // Fewer than one hop would flatten the arc, so 0 becomes 1.
    n.jumps = std::max(jumps, 1);
    return t;
}

// The property is given the raw pointer that owner resolves to, so it must expect the type that
// kind names.
Tween TweenSystem::Custom(Handle owner, HandleKind kind, std::unique_ptr<tween_detail::Property> property,
                          Vec4 to, float duration) {
    Tween t = NewTween(nullptr, Prop::Custom, to, duration);
    Node& n = At(t.index_);
    n.target = owner;
    n.targetKind = kind;
    n.custom = std::move(property);
    return t;
}

mobrix::Sequence TweenSystem::Sequence() {
    const uint32_t index = Alloc();
    Node& n = At(index);
    n.kind = Node::Kind::Sequence;
    playing_.push_back(index);
    return mobrix::Sequence(this, index, n.generation);
}

void TweenSystem::AddChild(uint32_t sequence, uint32_t generation, Child child) {
    Node* s = Find(sequence, generation);
    // Once the sequence has begun to advance its times are fixed, and later additions are ignored.
    if (!s || s->kind != Node::Kind::Sequence || s->locked) return;
    if (child.kind == Child::Kind::Tween) {
        Node* t = Find(child.index, child.generation);
        // A tween belongs to one sequence at most, because that sequence releases its slot. A
        // sequence cannot be a child.
        if (!t || t->kind != Node::Kind::Tween || t->inSequence) return;
        // The sequence plays it from now on, from its own start.
        t->inSequence = true;
        t->started = false;
        t->elapsed = 0;
    }
    s->children.push_back(std::move(child));
}

// ---- killing ----------------------------------------------------------------------------------

void TweenSystem::KillAll(Ref<GameObject> object) {
    const GameObject* o = object.get();
    if (!o) return;
    // Scans the pool, not the playing list, so children of sequences are reached too. A sequence
    // itself is passed over; it ends on its next advance if no child has a target left.
    for (uint32_t i = 1; i < size_; ++i) {
        const Node& n = At(i);
        if (!n.alive || n.kind != Node::Kind::Tween) continue;
        void* p = HandleTable::Resolve(n.target, n.targetKind);
        if (!p) continue;
        // A tween on a component counts as belonging to the object that carries it.
        const GameObject* owner = n.targetKind == HandleKind::Object
                                      ? static_cast<GameObject*>(p)
                                      : static_cast<Component*>(p)->gameObject();
        if (owner == o) KillNode(i);
    }
}

void TweenSystem::KillAll(Ref<Component> component) {
    if (!component) return;
    for (uint32_t i = 1; i < size_; ++i) {
        const Node& n = At(i);
        // Stops only tweens aimed at the component itself; those on its object go on.
        if (n.alive && n.kind == Node::Kind::Tween && n.targetKind == HandleKind::Component &&
            n.target == component.handle())
            KillNode(i);
    }
}

void TweenSystem::KillAll() {
    // Free slots are not alive, so KillNode returns at once for them.
    for (uint32_t i = 1; i < size_; ++i)
        KillNode(i);
}

// ---- the frame --------------------------------------------------------------------------------

void TweenSystem::Run() {
    const Time& time = world_.time;
    const size_t count = playing_.size();
    // Entries that stay are moved down in place. kept never passes r, so no unread entry is
    // overwritten: if the second of four finishes, the others end up at 0, 1 and 2.
    size_t kept = 0;
    // By index: callbacks may start tweens, which appends to the list.
    for (size_t r = 0; r < count; ++r) {
        const uint32_t index = playing_[r];
        Node& n = At(index);
        if (n.inSequence) continue;  // its sequence plays it and owns its slot
        // A tween does not move on the frame that made it.
        if (n.alive && n.createdFrame != time.frameCount) {
            // At timeScale 0 deltaTime is 0, so just the unscaled tweens move.
            const float dt = n.unscaled ? time.unscaledDeltaTime : time.deltaTime;
            if (n.kind == Node::Kind::Sequence) {
                AdvanceSequence(index, dt);
            } else {
                AdvanceTween(index, dt);
            }
        }
        // Tested again after the advance, which may have finished or killed the node.
        if (!n.alive) {
            releasing_.push_back(index);
            continue;
        }
        playing_[kept++] = index;
    }
    // Started by callbacks during this pass: they wait for the next frame.
    for (size_t r = count; r < playing_.size(); ++r) {
        const uint32_t index = playing_[r];
        const Node& n = At(index);
        if (n.inSequence) continue;
        if (!n.alive) {
            releasing_.push_back(index);
            continue;
        }
        playing_[kept++] = index;
    }
    playing_.resize(kept);
    // Freed only now, when no list entry or running callback can still refer to the slots.
    for (uint32_t index : releasing_)
        Release(index);
    releasing_.clear();
}

void* TweenSystem::TargetOf(const Node& n) const {
    void* p = HandleTable::Resolve(n.target, n.targetKind);
    if (!p) return nullptr;
    // The owner is needed only for the destroying test. The caller gets p itself, since a custom
    // property may work on the component.
    const GameObject* owner = n.targetKind == HandleKind::Object ? static_cast<GameObject*>(p)
                                                                 : static_cast<Component*>(p)->gameObject();
    // An object being destroyed is as good as gone: its tweens must not complete this frame.
    return owner && !owner->destroying() ? p : nullptr;
}

// Reads the start value when motion begins, not when the tween is made, so a delayed tween sets
// off from wherever its target is by then. The started flag keeps later loops on the same start
// and end values.
void TweenSystem::Capture(Node& n, void* target) {
    n.started = true;
    if (n.prop == Prop::Custom) {
        n.from = n.custom->Read(target);
        n.to = n.relative ? n.from + n.value : n.value;
        return;
    }
    const GameObject& o = *static_cast<GameObject*>(target);
    switch (n.prop) {
        case Prop::Position:
        case Prop::LocalPosition:
        case Prop::LocalScale:
        case Prop::Jump: {
            const Vec3 now = n.prop == Prop::LocalPosition ? o.localPosition()
                             : n.prop == Prop::LocalScale  ? o.localScale()
                                                           : o.position();
            n.from = n.axis < 0 ? Vec4(now, 0) : Vec4(now[n.axis], 0, 0, 0);
            // From x = 3, a value of 2 leads to 2, or to 5 when relative.
            n.to = n.relative ? n.from + n.value : n.value;
            break;
        }
        case Prop::Rotation:
        case Prop::LocalRotation: {
            const Quat q = n.prop == Prop::Rotation ? o.rotation() : o.localRotation();
            const Vec3 euler = EulerDegrees(q);
            const Vec3 angles(n.value);
            // Shortest keeps quaternions and may not turn more than half a circle. Otherwise the
            // angles are added to the start angles, relative or not, and blended as numbers, so
            // from 0 a value of 720 makes two full turns.
            if (n.rotateMode == RotateMode::Shortest) {
                n.fromRot = q;
                n.toRot = FromEulerDegrees(n.relative ? euler + angles : angles);
            } else {
                n.from = Vec4(euler, 0);
                n.to = Vec4(euler + angles, 0);
            }
            break;
        }
        case Prop::Custom:
            break;
    }
}

// Writes the value at eased progress e, which an overshooting ease may take outside 0 to 1; the
// blends then go past their ends. Capture must have run before.
void TweenSystem::Apply(Node& n, void* target, float e) {
    if (n.prop == Prop::Custom) {
        n.custom->Write(target, glm::mix(n.from, n.to, e));
        return;
    }
    GameObject& o = *static_cast<GameObject*>(target);
    switch (n.prop) {
        case Prop::Position:
        case Prop::LocalPosition:
        case Prop::LocalScale: {
            // Starts from the present value so that a single-axis move leaves the other two axes
            // alone. Two tweens can then move x and y of one object together.
            Vec3 v = n.prop == Prop::Position        ? o.position()
                     : n.prop == Prop::LocalPosition ? o.localPosition()
                                                     : o.localScale();
            if (n.axis < 0) {
                v = Vec3(glm::mix(n.from, n.to, e));
            } else {
                v[n.axis] = glm::mix(n.from.x, n.to.x, e);
            }
            if (n.prop == Prop::Position) {
                o.SetPosition(v);
            } else if (n.prop == Prop::LocalPosition) {
                o.SetLocalPosition(v);
            } else {
                o.SetLocalScale(v);
            }
            break;
        }
        case Prop::Rotation:
        case Prop::LocalRotation: {
            Quat q;
            if (n.rotateMode == RotateMode::Shortest) {
                // glm's slerp takes the short arc; the ends are set exactly.
                q = e <= 0 ? n.fromRot : e >= 1 ? n.toRot : glm::slerp(n.fromRot, n.toRot, e);
            } else {
                q = FromEulerDegrees(Vec3(glm::mix(n.from, n.to, e)));
            }
            if (n.prop == Prop::Rotation) {
                o.SetRotation(q);
            } else {
                o.SetLocalRotation(q);
            }
            break;
        }
        case Prop::Jump: {
            Vec3 p(glm::mix(n.from, n.to, e));
            // The hop rides on the straight path between the ends: one jump of height 2 adds 2 at
            // e = 0.5 and nothing at either end.
            p.y += n.height * Hop(e, n.jumps);
            o.SetPosition(p);
            break;
        }
        case Prop::Custom:
            break;
    }
}

void TweenSystem::AdvanceTween(uint32_t index, float dt) {
    Node& n = At(index);
    void* target = TargetOf(n);
    if (!target) {
        // A tween that lost its target ends without calling onComplete.
        KillNode(index);
        return;
    }
    n.elapsed += dt;
    if (n.elapsed + kTimeEpsilon < n.delay) return;
    if (!n.started) Capture(n, target);
    // The slack above can let a tween start a hair before its delay is over, hence the lower bound
    // of 0.
    const LoopPoint p = n.PointAt(std::max(0.0, n.elapsed - n.delay), false);
    Apply(n, target, Evaluate(n.ease, p.fraction, n.easeParam));
    // If the write led to the tween being killed, Finish would still run its callback, so alive is
    // tested again.
    if (p.done && n.alive) Finish(index);
}

void TweenSystem::Finish(uint32_t index) {
    Node& n = At(index);
    std::function<void()> callback = std::move(n.onComplete);
    KillNode(index);  // first, so the callback sees it finished and may start the next tween
    if (callback) callback();
}

// ---- sequences --------------------------------------------------------------------------------

void TweenSystem::Lock(Node& s) {
    // end is where an append goes and lastStart where a join goes. Append a tween of 2 s, join one
    // of 3 s, append a callback: both tweens start at 0 and the callback sits at 3.
    double end = 0;
    double lastStart = 0;
    for (Child& c : s.children) {
        switch (c.kind) {
            case Child::Kind::Interval:
                end += c.param;
                break;
            case Child::Kind::Callback:
                c.at = c.place == Child::Place::Insert ? c.param : end;
                // An insert beyond the end stretches the timeline. Callbacks and intervals leave
                // lastStart alone, so a join after them still lines up with the last tween.
                end = std::max(end, c.at);
                break;
            case Child::Kind::Tween: {
                const Node& t = At(c.index);
                // The delay counts once and the duration per loop: a delay of 0.5 and two loops of
                // 1 s take 2.5 s.
                c.length = static_cast<double>(t.delay) + static_cast<double>(t.duration) * t.LoopCount(true);
                c.at = c.place == Child::Place::Append ? end
                       : c.place == Child::Place::Join ? lastStart
                                                       : c.param;
                lastStart = c.at;
                end = std::max(end, c.at + c.length);
                break;
            }
        }
    }
    s.length = end;
    s.locked = true;
}

// True while at least one child tween can still be played, so losing one of several targets does
// not end the sequence.
bool TweenSystem::SequenceHasTargets(const Node& s) const {
    bool any = false;
    for (const Child& c : s.children) {
        if (c.kind != Child::Kind::Tween) continue;
        any = true;
        const Node& t = At(c.index);
        if (t.alive && t.generation == c.generation && TargetOf(t)) return true;
    }
    return !any;  // only callbacks and intervals: nothing to lose
}

void TweenSystem::AdvanceSequence(uint32_t index, float dt) {
    Node& s = At(index);
    // Fixed on the first advance, even if the sequence's own delay is still running. Children's
    // delays, durations and loops are read here, so setting them later does not move the timeline.
    if (!s.locked) Lock(s);
    if (!SequenceHasTargets(s)) {
        KillNode(index);
        return;
    }
    s.elapsed += dt;
    if (s.elapsed + kTimeEpsilon < s.delay) return;
    const double t = std::max(0.0, s.elapsed - s.delay);
    const double d = s.length;
    // A timeline without length plays once, which also keeps d = 0 out of the division below.
    const int loops = d > kTimeEpsilon ? s.LoopCount(false) : 1;
    const bool done = loops > 0 && t >= d * loops - kTimeEpsilon;
    // The finished case: the end of the last loop. Otherwise both are replaced below; with a
    // length of 2, t = 5 gives leg 2, pos 1.
    int64_t leg = loops - 1;
    double pos = d;
    if (!done) {
        leg = static_cast<int64_t>(std::floor(t / d));
        pos = std::clamp(t - static_cast<double>(leg) * d, 0.0, d);
    }
    bool inclusive = !s.started;  // the very first moment plays what sits at time 0
    s.started = true;
    // Walks the playhead from where the last frame left it to the new place, one leg at a time.
    // With a length of 2, going from 1.5 in leg 0 to 0.3 in leg 1 plays 1.5 to 2, then 0 to 0.3,
    // so callbacks near the seam are not lost.
    for (;;) {
        const bool last = s.leg >= leg;
        const double to = last ? pos : d;
        if (s.loopType == LoopType::Yoyo && s.leg % 2 != 0) {
            // On a backward leg the playhead counts from the far end: with a length of 2, pos 0.5
            // is 1.5 on the timeline.
            PlaySpan(index, d - s.pos, d - to, inclusive);
        } else {
            PlaySpan(index, s.pos, to, inclusive);
        }
        // A callback in the span may have killed the sequence.
        if (!s.alive) return;
        s.pos = to;
        if (last) break;
        // A frame longer than several loops plays only the last two.
        s.leg = std::max(s.leg + 1, leg - 1);
        s.pos = 0;
        // A restarted loop begins afresh at 0; a yoyo turn was already played at the turning point.
        inclusive = s.loopType == LoopType::Restart;
    }
    if (done) Finish(index);
}

// Plays the sequence's timeline from a to b (backwards when b < a): every child the span touches
// takes its value at b, every callback inside it runs. The span is (a, b], or [a, b] when
// inclusive; bounds have kTimeEpsilon of slack, like waits.
void TweenSystem::PlaySpan(uint32_t index, double a, double b, bool inclusive) {
    Node& s = At(index);
    const double eps = kTimeEpsilon;
    if (b >= a) {
        // The previous span already took what lay up to a plus the slack, so this one begins
        // strictly after that. A callback at 1.0 runs in the span that ends at 1.0 and not again
        // in the next.
        const double lo = inclusive ? a - eps : a + eps;
        const double hi = b + eps;
        auto afterLo = [&](double x) { return inclusive ? x >= lo : x > lo; };
        // alive is tested on each step because a callback may kill the sequence. The list itself
        // cannot grow, since the timeline is locked.
        for (size_t k = 0; k < s.children.size() && s.alive; ++k) {
            Child& c = s.children[k];
            if (c.kind == Child::Kind::Interval) continue;
            if (c.kind == Child::Kind::Callback) {
                if (afterLo(c.at) && c.at <= hi && c.callback) c.callback();
                continue;
            }
            const Node& t = At(c.index);
            // A child killed on its own is passed over while the rest play on.
            if (!t.alive || t.generation != c.generation) continue;
            const double end = c.at + c.length;
            if (c.at > hi || !afterLo(end)) continue;
            const bool ends = end <= hi;
            // A child that ends in this span gets its exact length, not the overshoot. Placed at 1
            // with length 0.5, it is played at 0.5 when the span runs to 1.6, and lands on its end
            // value.
            if (!PlayChild(c.index, ends ? c.length : b - c.at)) continue;
            if (ends) CompleteChild(At(c.index));
        }
    } else {
        const double hi = inclusive ? a + eps : a - eps;
        const double lo = b - eps;
        auto beforeHi = [&](double x) { return inclusive ? x <= hi : x < hi; };
        // Taken from last to first, so where two children write the same property, the one added
        // earlier has the last word, as fits time running backwards.
        for (size_t k = s.children.size(); k-- > 0 && s.alive;) {
            Child& c = s.children[k];
            if (c.kind == Child::Kind::Interval) continue;
            if (c.kind == Child::Kind::Callback) {
                if (beforeHi(c.at) && c.at >= lo && c.callback) c.callback();
                continue;
            }
            const Node& t = At(c.index);
            if (!t.alive || t.generation != c.generation) continue;
            if (c.at + c.length < lo || !beforeHi(c.at)) continue;
            // A child whose start is reached is set to its beginning. onComplete is not called on
            // the way back.
            PlayChild(c.index, c.at >= lo ? 0 : b - c.at);
        }
    }
}

// Sets a child to time u since its place on the timeline, its delay included. Returns false when
// the child is dead, so the caller does not complete it.
bool TweenSystem::PlayChild(uint32_t index, double u) {
    Node& t = At(index);
    void* target = TargetOf(t);
    if (!target) {
        // Only this child ends; AdvanceSequence decides whether the sequence still has something
        // to play.
        KillNode(index);
        return false;
    }
    u = std::max(u, 0.0);
    if (u + kTimeEpsilon < t.delay) {
        // Rewound into its delay (a restarted or yoyo sequence): back to its start value.
        if (t.started) Apply(t, target, 0);
        return t.alive;
    }
    // Read on first play and kept, so a restarted loop returns to the same start value, and a
    // relative move does not creep further with each loop.
    if (!t.started) Capture(t, target);
    const LoopPoint p = t.PointAt(std::max(0.0, u - t.delay), true);
    Apply(t, target, Evaluate(t.ease, p.fraction, t.easeParam));
    return t.alive;
}

// Unlike Finish, leaves the child alive, as the next loop plays it again; its onComplete therefore
// runs each time the child is played forward to its end.
void TweenSystem::CompleteChild(Node& t) {
    if (!t.alive || !t.onComplete) return;
    // Moved out while it runs, so the callback may replace it or kill the tween safely; put back for
    // the sequence's next loop.
    const uint32_t generation = t.generation;
    std::function<void()> callback = std::move(t.onComplete);
    t.onComplete = nullptr;
    callback();
    // Put back only if the same tween is still there and the callback set no new one, which would
    // otherwise be overwritten.
    if (t.alive && t.generation == generation && !t.onComplete) t.onComplete = std::move(callback);
}

}  // namespace mobrix
