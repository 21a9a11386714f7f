// Tween: timed changes of a transform or of a component's value (moves, turns, scales, jumps,
// colours), and sequences of them, run by the world's TweenSystem.
//
//     auto& tw = Tweens(world());
//     tw.LocalMove(member, slot, 0.5f).SetEase(Ease::OutBack);
//     tw.Rotate(coin, {0, 360, 0}, 4, RotateMode::FullTurnRelative).SetLoops(-1).SetEase(Ease::Linear);
//     tw.ColorTo(Ref(sprite), &Sprite::color, &Sprite::SetColor, Color{1, 0, 0, 1}, 0.3f);
//     auto seq = tw.Sequence();
//     seq.Append(tw.Scale(b, Vec3(1.1f), 0.15f)).Append(tw.Scale(b, Vec3(1), 0.15f)).AppendCallback(fn);
//     Tween pulse = tw.Scale(b, 1.2f, 0.3f).SetLoops(-1, LoopType::Yoyo);  ...  pulse.Kill();
//
// How a tween runs:
// - It is advanced in Stage::AfterRoutines (after Update, routines and delayed calls, before
//   LateUpdate), on game time (world.time.deltaTime: time scale 0 freezes it) unless
//   SetIgnoreTimeScale. The frame that creates it does not advance it: it moves from the next frame.
// - SetDelay waits before the first loop only. The start value is read when the delay is over, so
//   a relative target (SetRelative: end = start + value) or a shortest turn starts from where the
//   object is then.
// - SetLoops(n, type): n loops (1 = once) or -1 for ever. Restart jumps back to the start value at
//   each loop; in Yoyo each loop is one leg, there or back. OnComplete runs once, after the last
//   loop (never for an endless tween), and not at all when the tween is killed.
// - Rotations: Shortest turns along the short arc from the start rotation to an absolute Euler
//   target (relative: start Euler + value). FullTurnRelative interpolates the Euler angles from the
//   start to start + value, so 360 on an axis is one whole visible turn, restarting from the start.
// - Jump: the position goes from start to end while y rises `height` at the middle of each of the
//   `jumps` hops (a parabola per hop); the ease warps the whole jump; it lands exactly on the end.
// - A tween holds a Ref to its target: once the object or component is gone (or being destroyed)
//   the tween is dropped silently and its callbacks never run. An inactive target still moves.
//
// Sequences place tweens on a timeline: Append after everything so far, Join at the same time as
// the previous Append/Insert, Insert at a time, AppendInterval for a gap, AppendCallback for a call.
// A sequence is built on the frame that creates it (later additions are ignored once it runs);
// its children's own loops count (endless as once) but not their time scale settings. It plays
// children only while the playhead crosses them; a child's OnComplete runs each time the playhead
// passes its end going forward, a callback each time the playhead passes it. Killing a sequence
// kills its children; it dies when every one of its tweens has lost its target.
//
// A Tween or Sequence is a small handle (slot + generation): once its tween finished or was killed
// every call on it does nothing, even after the slot is reused. Do not keep one past its World.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Ease.h"
#include "platform/GameObject.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace mobrix {

enum class LoopType : uint8_t { Restart, Yoyo };
enum class RotateMode : uint8_t { Shortest, FullTurnRelative };

class TweenSystem;

// What tweens and sequences share. Every setter returns the handle, for chaining.
template <typename Self>
class TweenControls {
public:
    // count: loops (1 = once, 0 counts as 1) or -1 for ever.
    Self SetLoops(int count, LoopType type = LoopType::Restart) const;
    // Seconds before the first loop.
    Self SetDelay(float seconds) const;
    // Runs on the unscaled clock (menus during a pause).
    Self SetIgnoreTimeScale(bool ignore = true) const;
    Self OnComplete(std::function<void()> callback) const;
    // Stops where it is; OnComplete does not run.
    void Kill() const;
    // Not finished, not killed, target still there (true during the delay).
    bool IsPlaying() const;

protected:
    TweenControls() = default;
    TweenControls(TweenSystem* system, uint32_t index, uint32_t generation)
        : system_(system), index_(index), generation_(generation) {}
    Self self() const { return static_cast<const Self&>(*this); }

    TweenSystem* system_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;

    friend class TweenSystem;
};

class Tween : public TweenControls<Tween> {
public:
    Tween() = default;
    Tween SetEase(Ease ease) const;
    // param: OutBack's overshoot or Flash's number of flashes (see Ease.h).
    Tween SetEase(Ease ease, float param) const;
    // The target is an offset from the start value.
    Tween SetRelative(bool relative = true) const;

private:
    friend class TweenSystem;
    friend class Sequence;
    Tween(TweenSystem* system, uint32_t index, uint32_t generation)
        : TweenControls(system, index, generation) {}
};

class Sequence : public TweenControls<Sequence> {
public:
    Sequence() = default;
    Sequence Append(Tween tween) const;
    Sequence Join(Tween tween) const;
    Sequence Insert(float at, Tween tween) const;
    Sequence AppendInterval(float seconds) const;
    Sequence AppendCallback(std::function<void()> callback) const;
    Sequence InsertCallback(float at, std::function<void()> callback) const;

private:
    friend class TweenSystem;
    Sequence(TweenSystem* system, uint32_t index, uint32_t generation)
        : TweenControls(system, index, generation) {}
};

namespace tween_detail {

// Tweened values travel as Vec4.
inline Vec4 Pack(float v) {
    return {v, 0, 0, 0};
}
inline Vec4 Pack(Vec2 v) {
    return {v.x, v.y, 0, 0};
}
inline Vec4 Pack(Vec3 v) {
    return {v.x, v.y, v.z, 0};
}
inline Vec4 Pack(Color c) {
    return {c.r, c.g, c.b, c.a};
}
template <typename T>
T Unpack(Vec4 v) {
    if constexpr (std::is_same_v<T, float>) {
        return v.x;
    } else if constexpr (std::is_same_v<T, Vec2>) {
        return Vec2(v.x, v.y);
    } else if constexpr (std::is_same_v<T, Vec3>) {
        return Vec3(v.x, v.y, v.z);
    } else {
        return Color{v.x, v.y, v.z, v.w};
    }
}
template <typename T>
inline constexpr bool kTweenable = std::is_same_v<T, float> || std::is_same_v<T, Vec2> ||
                                   std::is_same_v<T, Vec3> || std::is_same_v<T, Color>;

// Reads and writes one value of a resolved target (a GameObject* or Component* as void*).
class Property {
public:
    virtual ~Property() = default;
    virtual Vec4 Read(void* target) = 0;
    virtual void Write(void* target, Vec4 value) = 0;
};

template <typename C, typename T, typename Get, typename Set>
class Accessor final : public Property {
public:
    Accessor(Get get, Set set) : get_(std::move(get)), set_(std::move(set)) {}
    Vec4 Read(void* target) override { return Pack(static_cast<T>(std::invoke(get_, *Cast(target)))); }
    void Write(void* target, Vec4 value) override { std::invoke(set_, *Cast(target), Unpack<T>(value)); }

private:
    static C* Cast(void* p) {
        if constexpr (std::is_base_of_v<Component, C>) {
            return static_cast<C*>(static_cast<Component*>(p));
        } else {
            return static_cast<C*>(static_cast<GameObject*>(p));
        }
    }
    Get get_;
    Set set_;
};

}  // namespace tween_detail

class TweenSystem : public System {
public:
    explicit TweenSystem(World& world);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // Adds the system to the world with its step in Stage::AfterRoutines (once: a second call
    // returns the installed one).
    static TweenSystem& Install(World& world);

    // ---- transforms (world space, or the Local variants: relative to the parent) ----
    Tween Move(Ref<GameObject> target, Vec3 to, float duration);
    Tween LocalMove(Ref<GameObject> target, Vec3 to, float duration);
    // One axis; the others stay free for other code.
    Tween MoveX(Ref<GameObject> target, float to, float duration) {
        return MoveAxis(target, 0, false, to, duration);
    }
    Tween MoveY(Ref<GameObject> target, float to, float duration) {
        return MoveAxis(target, 1, false, to, duration);
    }
    Tween MoveZ(Ref<GameObject> target, float to, float duration) {
        return MoveAxis(target, 2, false, to, duration);
    }
    Tween LocalMoveX(Ref<GameObject> target, float to, float duration) {
        return MoveAxis(target, 0, true, to, duration);
    }
    Tween LocalMoveY(Ref<GameObject> target, float to, float duration) {
        return MoveAxis(target, 1, true, to, duration);
    }
    Tween LocalMoveZ(Ref<GameObject> target, float to, float duration) {
        return MoveAxis(target, 2, true, to, duration);
    }
    // Euler degrees (Math.h order); see the rotation modes above.
    Tween Rotate(Ref<GameObject> target, Vec3 euler, float duration, RotateMode mode = RotateMode::Shortest);
    Tween LocalRotate(Ref<GameObject> target, Vec3 euler, float duration,
                      RotateMode mode = RotateMode::Shortest);
    // Local scale.
    Tween Scale(Ref<GameObject> target, Vec3 to, float duration);
    Tween Scale(Ref<GameObject> target, float to, float duration) {
        return Scale(target, Vec3(to), duration);
    }
    // World position; `height` above the straight path at the middle of each hop.
    Tween Jump(Ref<GameObject> target, Vec3 to, float height, int jumps, float duration);

    // ---- any value of an object or component, through a getter and a setter ----
    // get(C&) returns the value (a data member pointer or a getter); set(C&, T) writes it.
    // T is float, Vec2, Vec3 or Color.
    template <typename T, typename C, typename Get, typename Set>
    Tween To(Ref<C> owner, Get get, Set set, T to, float duration) {
        static_assert(tween_detail::kTweenable<T>, "tweens animate float, Vec2, Vec3 or Color");
        static_assert(std::is_invocable_v<Get&, C&> && std::is_invocable_v<Set&, C&, T>,
                      "get(C&) -> T and set(C&, T)");
        constexpr HandleKind kind =
            std::is_base_of_v<Component, C> ? HandleKind::Component : HandleKind::Object;
        return Custom(
            owner.handle(), kind,
            std::make_unique<tween_detail::Accessor<C, T, Get, Set>>(std::move(get), std::move(set)),
            tween_detail::Pack(to), duration);
    }
    template <typename C, typename Get, typename Set>
    Tween ColorTo(Ref<C> owner, Get get, Set set, Color to, float duration) {
        return To<Color>(owner, std::move(get), std::move(set), to, duration);
    }
    // A Vec2 such as a UI anchored position.
    template <typename C, typename Get, typename Set>
    Tween AnchorPos(Ref<C> owner, Get get, Set set, Vec2 to, float duration) {
        return To<Vec2>(owner, std::move(get), std::move(set), to, duration);
    }
    template <typename C, typename Get, typename Set>
    Tween FloatTo(Ref<C> owner, Get get, Set set, float to, float duration) {
        return To<float>(owner, std::move(get), std::move(set), to, duration);
    }

    // An empty sequence to fill this frame.
    mobrix::Sequence Sequence();

    // Kills every tween on the object or on its components (inside sequences too).
    void KillAll(Ref<GameObject> object);
    // Kills every tween on the component.
    void KillAll(Ref<Component> component);
    // Kills everything.
    void KillAll();

    // The stage: advances every tween by this frame's time. The World calls it.
    void Run();

    // Running tweens and sequences (not counting the tweens inside sequences).
    size_t playingCount() const;
    // Slots the pool ever used; finished slots are reused before new ones are made.
    size_t poolSize() const { return size_ - 1; }

private:
    struct Node;
    struct Child;
    enum class Prop : uint8_t;
    template <typename>
    friend class TweenControls;
    friend class Tween;
    friend class mobrix::Sequence;

    Node& At(uint32_t index) const;
    Node* Find(uint32_t index, uint32_t generation) const;
    uint32_t Alloc();
    void Release(uint32_t index);
    void KillNode(uint32_t index);
    Tween NewTween(Ref<GameObject> target, Prop prop, Vec4 value, float duration);
    Tween MoveAxis(Ref<GameObject> target, int axis, bool local, float to, float duration);
    Tween Custom(Handle owner, HandleKind kind, std::unique_ptr<tween_detail::Property> property, Vec4 to,
                 float duration);
    void AddChild(uint32_t sequence, uint32_t generation, Child child);
    bool IsPlaying(uint32_t index, uint32_t generation) const;

    void* TargetOf(const Node& node) const;
    void Capture(Node& node, void* target);
    void Apply(Node& node, void* target, float eased);
    void AdvanceTween(uint32_t index, float dt);
    void AdvanceSequence(uint32_t index, float dt);
    void Lock(Node& sequence);
    bool SequenceHasTargets(const Node& sequence) const;
    void PlaySpan(uint32_t sequence, double from, double to, bool inclusive);
    bool PlayChild(uint32_t child, double localTime);
    void CompleteChild(Node& child);
    void Finish(uint32_t index);

    World& world_;
    std::vector<std::unique_ptr<Node[]>> chunks_;  // fixed-size blocks: a node never moves
    uint32_t size_ = 1;                            // slot 0 is never used, so a default handle is stale
    uint32_t freeHead_ = 0;
    std::vector<uint32_t> playing_;    // top-level tweens and sequences, in creation order
    std::vector<uint32_t> releasing_;  // slots freed once a frame's pass is over
};

// The world's TweenSystem, which InstallEngineSystems (or TweenSystem::Install) put there; a world
// without one is a set-up mistake and throws std::logic_error.
TweenSystem& Tweens(World& world);

}  // namespace mobrix
