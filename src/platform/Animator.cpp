/*
 * Plays clips under a small state machine driven by named bools. The setters store parameter
 * values and flag a change; Update then takes at most one table transition, advances the clip time
 * and writes the pose to the clip's target. Which triggers count, and in what priority, comes from
 * a fixed table per controller. Awake creates that table's parameters, and the first Update enters
 * Idle before it looks for a transition. Names the tables use have fixed value slots, while other
 * names are searched for in a list.
 */
#include "platform/Animator.h"

#include <array>
#include <span>

#include "platform/GameObject.h"

namespace mobrix {

namespace {

struct TriggerRow {
    std::string_view trigger;
    AnimState state;
};

struct ControllerTable {
    std::string_view name;
    std::span<const TriggerRow> triggers;  // in the order they are checked
    bool runBool;                          // Idle <-> Run on the bool "run"
};

constexpr TriggerRow kFigureTriggers[] = {{"death", AnimState::Death},
                                          {"less5", AnimState::Less5},
                                          {"dance", AnimState::Dance},
                                          {"fight", AnimState::Fight}};
constexpr TriggerRow kBossTriggers[] = {
    {"death", AnimState::Death}, {"dance", AnimState::Dance}, {"fight", AnimState::Fight}};
// These triggers share the one state Clip. Transition looks for a clip with the trigger's own
// name, so "spike_left" plays the clip called "spike_left".
constexpr TriggerRow kPropTriggers[] = {{"rot", AnimState::Clip},
                                        {"obstcle_down", AnimState::Clip},
                                        {"spike_left", AnimState::Clip},
                                        {"spike_right", AnimState::Clip},
                                        {"spike_gate_left", AnimState::Clip},
                                        {"spike_gate_right", AnimState::Clip}};
constexpr TriggerRow kGiftboxTriggers[] = {{"open", AnimState::Open}};

// Indexed by AnimatorController.
constexpr std::array<ControllerTable, 4> kControllers = {{{"figure", kFigureTriggers, true},
                                                          {"boss", kBossTriggers, false},
                                                          {"prop", kPropTriggers, false},
                                                          {"giftbox", kGiftboxTriggers, false}}};

// The enum value is the array index, so the rows of kControllers must stay in the enum's order.
const ControllerTable& TableOf(AnimatorController c) {
    return kControllers[static_cast<size_t>(c)];
}

// States that Transition never leaves. A trigger raised in one of them stays set and unused.
bool IsFinal(AnimState s) {
    return s == AnimState::Death || s == AnimState::Less5 || s == AnimState::Open || s == AnimState::Clip;
}

constexpr std::string_view kStateNames[] = {"Idle",  "Run",   "Fight", "Dance",
                                            "Death", "Less5", "Open",  "Clip"};

}  // namespace

// ---- parameters ---------------------------------------------------------------------------------

namespace {

// Every name a controller's table reads, each with a value slot of its own in every Animator:
// setting or reading them never searches, and a squad sets "run" on each figure every frame.
constexpr std::string_view kKnownNames[] = {"run",
                                            "death",
                                            "less5",
                                            "dance",
                                            "fight",
                                            "rot",
                                            "obstcle_down",
                                            "spike_left",
                                            "spike_right",
                                            "spike_gate_left",
                                            "spike_gate_right",
                                            "open"};
// present_ needs the same limit: it is a 16-bit mask with one bit per name.
static_assert(std::size(kKnownNames) <= 16, "Animator::known_ holds them all");

int KnownIndex(std::string_view name) {
    for (size_t i = 0; i < std::size(kKnownNames); ++i) {
        if (kKnownNames[i] == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// A known name exists once its bit in present_ is set: "fight" has index 4, so bit 4 (value 16) is
// tested and the value is in known_[4]. Null means the parameter was never made, which is not the
// same as false.
bool* Animator::Slot(std::string_view name) {
    if (const int k = KnownIndex(name); k >= 0)
        return (present_ >> k & 1u) != 0 ? &known_[static_cast<size_t>(k)] : nullptr;
    for (Param& p : params_) {
        if (p.name == name) return &p.value;
    }
    return nullptr;
}

const bool* Animator::Slot(std::string_view name) const {
    return const_cast<Animator*>(this)->Slot(name);
}

// A new parameter starts false. For a name outside kKnownNames the returned reference points into
// params_, so it holds only until another parameter is added; the slots in known_ stay put.
bool& Animator::Make(std::string_view name) {
    if (bool* v = Slot(name)) return *v;
    // Known names get a list entry too, which gives parameters() the order of creation. The value
    // in that entry is out of date until parameters() copies the slot into it.
    params_.push_back(Param{std::string(name), false});
    if (const int k = KnownIndex(name); k >= 0) {
        present_ = static_cast<uint16_t>(present_ | 1u << k);
        return known_[static_cast<size_t>(k)];
    }
    return params_.back().value;
}

const std::vector<Animator::Param>& Animator::parameters() const {
    for (Param& p : params_) {
        if (const int k = KnownIndex(p.name); k >= 0) p.value = known_[static_cast<size_t>(k)];
    }
    return params_;
}

void Animator::SetBool(std::string_view name, bool value) {
    bool& v = Make(name);
    if (v != value) pending_ = true;  // the state machine has something to look at
    v = value;
}

bool Animator::GetBool(std::string_view name) const {
    const bool* v = Slot(name);
    return v && *v;
}

void Animator::SetTrigger(std::string_view name) {
    SetBool(name, true);
}

// Unlike SetTrigger, this does not create a missing parameter.
void Animator::ResetTrigger(std::string_view name) {
    if (bool* v = Slot(name)) {
        if (*v) pending_ = true;
        *v = false;
    }
}

// ---- states -------------------------------------------------------------------------------------

std::string_view Animator::stateName() const {
    if (state_ == AnimState::Clip && clip_ >= 0) return clips[static_cast<size_t>(clip_)].name;
    return kStateNames[static_cast<size_t>(state_)];
}

const AnimationClip* Animator::currentClip() const {
    return clip_ >= 0 && static_cast<size_t>(clip_) < clips.size() ? &clips[static_cast<size_t>(clip_)]
                                                                   : nullptr;
}

int Animator::ClipIndex(std::string_view name) const {
    // Without this test an empty defaultClip would match a clip that was left unnamed.
    if (name.empty()) return -1;
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

const AnimationClip* Animator::FindClip(std::string_view name) const {
    const int i = ClipIndex(name);
    return i < 0 ? nullptr : &clips[static_cast<size_t>(i)];
}

void Animator::Awake() {
    // The controller's own parameters are there from the start, in its table's order.
    const ControllerTable& table = TableOf(controller);
    params_.reserve(params_.size() + table.triggers.size() + 1);
    if (table.runBool) Make("run");
    for (const TriggerRow& row : table.triggers)
        Make(row.trigger);
    // SetBool raises pending_, so the first Update acts on these: "dance" on a figure enters Idle
    // and then Dance in the same frame.
    for (const std::string& name : startBools)
        SetBool(name, true);
}

void Animator::Enter(AnimState state, int clip) {
    state_ = state;
    clip_ = clip;
    time_ = 0;
    clipDone_ = false;
}

// Takes at most one step and returns whether a state was entered. Triggers come before the run
// bool and earlier rows before later ones, so a figure in Idle with "death", "fight" and "run" all
// set goes to Death.
bool Animator::Transition() {
    if (IsFinal(state_)) return false;
    const ControllerTable& table = TableOf(controller);
    for (const TriggerRow& row : table.triggers) {
        bool* value = Slot(row.trigger);
        if (!value || !*value) continue;
        const int clip = ClipIndex(row.trigger);
        if (row.state == AnimState::Clip && clip < 0) continue;  // nothing to play: stays set
        *value = false;
        // The trigger is used up by now, but later rows still get their turn: a figure in Dance
        // with "dance" and "fight" set enters Fight in this same look.
        if (row.state == state_) continue;  // already there: the state goes on
        Enter(row.state, clip);
        return true;
    }
    if (table.runBool) {
        // Index 0 holds only while "run" is the first entry of kKnownNames.
        const bool run = known_[0];  // "run"
        // Only Idle and Run follow the bool; Fight and Dance are not left through it, whatever its
        // value.
        if (state_ == AnimState::Idle && run) {
            Enter(AnimState::Run, ClipIndex("run"));
            return true;
        }
        if (state_ == AnimState::Run && !run) {
            Enter(AnimState::Idle, ClipIndex(defaultClip));
            return true;
        }
    }
    return false;
}

void Animator::WriteClip() {
    const AnimationClip* clip = currentClip();
    if (!clip || clipDone_) return;
    // An unset target is this object; a target that is gone is skipped, never this object instead.
    Transform* target = clip->target.handle() == Handle{} ? transform() : clip->target.get();
    if (target) clip->Apply(*target, time_);
    // Tested after Apply so that the end pose is written: with a duration of 0.5 and time_ at 0.6,
    // Apply clamps to 0.5, and only then does clipDone_ stop further writes. From there on the
    // clip no longer overrides changes made to the target.
    if (clip->Finished(time_)) clipDone_ = true;
}

void Animator::Update() {
    bool entered = false;
    if (!entered_) {
        entered_ = true;
        Enter(AnimState::Idle, ClipIndex(defaultClip));
        entered = true;
    }
    // A transition depends only on the state, the parameters, the controller and the clips: when
    // none of them changed since a look that made none, looking again would make none either.
    if (pending_ || controller != lookedFor_ || clips.size() != lookedClips_) {
        lookedFor_ = controller;
        // The count matters for a trigger left set because its clip was missing: adding a clip
        // brings a new look without another SetTrigger.
        lookedClips_ = static_cast<uint32_t>(clips.size());
        // One step a frame: with "dance" and "fight" both raised in Idle, a figure enters Dance
        // now and Fight on the next frame. The look after that finds nothing and clears pending_.
        const bool moved = Transition();
        pending_ = moved;  // a new state may take the next trigger on the next frame
        if (moved) entered = true;
    }
    // A state just entered is written at time 0 on its first frame; adding dt here would skip the
    // clip's starting pose.
    if (!entered) time_ += dt();
    WriteClip();
}

// ---- content ------------------------------------------------------------------------------------

void FieldCodec<AnimatorController>::Read(AnimatorController& v, const Json& j, const RefResolver&) {
    std::string names;
    // The matching index becomes the enum value. Names are gathered along the way for the error
    // text, and v keeps its old value when nothing matches.
    for (size_t i = 0; i < kControllers.size(); ++i) {
        if (j.is_string() && j.get<std::string>() == kControllers[i].name) {
            v = static_cast<AnimatorController>(i);
            return;
        }
        names += (i ? ", \"" : "\"") + std::string(kControllers[i].name) + "\"";
    }
    throw FieldError("expected a controller (" + names + "), got " +
                     (j.is_string() ? "\"" + j.get<std::string>() + "\"" : detail::TypeOf(j)));
}

Json FieldCodec<AnimatorController>::Write(const AnimatorController& v) {
    return std::string(TableOf(v).name);
}

void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("clips", &Animator::clips)
        .Field("defaultClip", &Animator::defaultClip)
        .Field("startBools", &Animator::startBools);
}

}  // namespace mobrix
