// Animator: an animation controller. Game code sets bool and trigger parameters by name; a small
// state machine, chosen in content, turns them into a state the renderer poses figures from, and
// plays authored transform clips (AnimationClip.h).
//
//     {"type": "Animator", "controller": "prop", "clips": [{"name": "spike_left", "target": "./Spike",
//       "keys": {"localPosition": [[0, 0, 0, 0], [0.5, -1.2, 0, 0]]}}]}
//
//     member->GetComponent<Animator>()->SetBool("run", true);
//     lead->GetComponent<Animator>()->SetTrigger("dance");
//     if (anim->currentState() == AnimState::Run) pose.Run(anim->stateTime());   // the renderer
//
// Controllers (`controller`) and their states. Triggers are checked in the order listed and enter
// their state from any state that is not final; a trigger is consumed by the transition it makes:
//
//   figure   Idle <-> Run while the bool "run" is true / false
//            "death" -> Death (final), "less5" -> Less5 (final), "dance" -> Dance, "fight" -> Fight
//   boss     "death" -> Death (final), "dance" -> Dance, "fight" -> Fight
//   prop     "rot", "obstcle_down", "spike_left", "spike_right", "spike_gate_left",
//            "spike_gate_right" -> Clip (final): plays the clip of that name once and holds its end
//            pose. A trigger whose clip the content does not bind makes no transition.
//   giftbox  "open" -> Open (final)
//
// - A trigger stays set until a transition consumes it (ResetTrigger clears it). In a final state
//   triggers stay set and do nothing. A trigger for the state already running is consumed and the
//   state goes on (stateTime keeps counting): game code may fire "fight" every frame.
// - Every state plays the clip named after the parameter that enters it ("run", "fight", "open",
//   ...) if the content binds one; Idle plays `defaultClip`. A clip loops or holds as its `loop` says;
//   one that ended is no longer written, so other code may move its target again.
// - The work happens in Update, once per frame, on scaled time: transitions first (a state entered
//   this frame is at stateTime 0), else the state's time advances by the frame's deltaTime; then
//   the clip is written. The first Update enters Idle.
// - A disabled Animator (or one on an inactive object) freezes: no transitions, no time, the
//   animated transforms stay as they are. Parameters set meanwhile are kept; a trigger set while
//   disabled fires on the first Update after it is enabled again.
// - Parameters are by name and need no declaration; a name the controller does not use is kept
//   and does nothing. GetBool of a name never set is false.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnimationClip.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

enum class AnimatorController : uint8_t { Figure, Boss, Prop, Giftbox };
enum class AnimState : uint8_t { Idle, Run, Fight, Dance, Death, Less5, Open, Clip };

class Animator : public Component {
    // What every frame's Update reads, next to the component's own flags.
    AnimState state_ = AnimState::Idle;
    bool entered_ = false;
    bool clipDone_ = false;
    bool pending_ = true;  // a parameter changed, or the last look moved: look again
    AnimatorController lookedFor_ = static_cast<AnimatorController>(255);  // none yet
    int clip_ = -1;                                                        // index into clips, or -1
    float time_ = 0;
    uint32_t lookedClips_ = 0;
    // The names the controllers read (Animator.cpp) keep their values here, by index, so setting
    // and reading them never searches; params_ still lists them, for parameters().
    std::array<bool, 16> known_{};
    uint16_t present_ = 0;  // which of them params_ lists

public:
    AnimatorController controller = AnimatorController::Prop;
    std::vector<AnimationClip> clips;
    std::string defaultClip;  // the clip Idle plays, from the first frame
    std::vector<std::string>
        startBools;  // bools that are true from the first frame (a scene's idle crowd runs)

    Animator() = default;
    // A copy (Instantiate) starts afresh, as a new figure would: fields only, no state or parameters.
    Animator(const Animator& other)
        : Component(other),
          controller(other.controller),
          clips(other.clips),
          defaultClip(other.defaultClip),
          startBools(other.startBools) {}

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const { return GetBool(name); }

    // A bool or trigger by name; a trigger reads true while it waits for its transition.
    struct Param {
        std::string name;
        bool value = false;
    };
    // Every parameter: the controller's own from Awake on, then others in the order first set.
    const std::vector<Param>& parameters() const;

    AnimState currentState() const { return state_; }
    // "Idle", "Run", ... or, in a prop's Clip state, the clip's name.
    std::string_view stateName() const;
    // Seconds of scaled game time since the state was entered.
    float stateTime() const { return time_; }
    // The clip the state plays, or nullptr.
    const AnimationClip* currentClip() const;
    const AnimationClip* FindClip(std::string_view name) const;

    void Awake() override;
    void Update() override;

    static void Describe(TypeBuilder<Animator>& t);

private:
    // Where a present parameter's value is kept, or nullptr for one never set.
    bool* Slot(std::string_view name);
    const bool* Slot(std::string_view name) const;
    // The value of a parameter, made present (false) if it was not.
    bool& Make(std::string_view name);
    int ClipIndex(std::string_view name) const;
    void Enter(AnimState state, int clip);
    bool Transition();
    void WriteClip();

    mutable std::vector<Param> params_;  // the values of known names are brought in on reading
};

// `controller` in content: "figure", "boss", "prop" or "giftbox".
template <>
struct FieldCodec<AnimatorController> {
    static constexpr bool kScalar = true;
    static void Read(AnimatorController& v, const Json& j, const RefResolver&);
    static Json Write(const AnimatorController& v);
};

}  // namespace mobrix
