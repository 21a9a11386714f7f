// Autopilot: a player for unattended runs. Before each frame it looks at the world as the last
// frame left it (CourseView: the squad, the gates and their numbers, the traps and how they move,
// the enemy and joiner groups and their counters) and moves one finger on the screen: down, move
// and up through the session's pointer, as a person's finger would. It never moves an object.
//
//     Autopilot pilot(AutopilotMode::Good);
//     for (;;) {
//         pilot.Act(game.world(), game.arbiter());   // GameSession::Step does this when asked
//         game.Frame(dt);
//     }
//
// Good plays to win: it takes the gate that leaves the bigger squad, steers around traps where
// their motion will be when the squad gets there, and into joiner groups. Bad plays to lose: the
// gate that leaves the smaller squad, into the traps. Casual plays to win as an ordinary player
// does (CasualPlay below): it sees what comes later and acts on it a moment after, its finger
// lands beside where it meant and swings past before it settles, it sometimes takes the nearer
// gate when the better one is across the track, and it misjudges a moving trap's timing; every
// slip is drawn from the seed, so a casual run repeats exactly too. All three press the screen's
// buttons as a player does, after a moment's look, choosing only among the buttons in view,
// interactable and not covered where a finger goes: hold-to-play (the same finger then steers),
// the start screen's start, the win panel's wheel video or continue, retry on the lose panel, two
// gift boxes one after the other, a rating or not now on the rate dialog, the special character's
// video or no thanks, back on the scenes between levels, and a video's close once it has played
// to the end. Where a screen offers more than one way on, the seed chooses; a screen that does
// not answer a press (no network, no video) gets another of its ways a while later. So a whole
// game plays itself. Other buttons (skip, the character screen's shop, the cubes) it leaves alone.
//
// How it steers: the squad follows a drag sideways, keeping the offset it had from the finger when
// the drag began. The autopilot remembers where its finger came down and where the squad stood
// then, and puts the finger where the squad will settle on the x it aims at. If the squad does not
// go where the drag should take it (something moved it), it lifts the finger and takes a new grip.
//
// What it aims at is worked out a few times a second: the next thing on the track that the squad
// has not passed, and whatever comes soon after it (too soon to move between them), scored for
// every x across the track by the squad size it would leave. Deterministic: the same world gives
// the same moves, so a run repeats exactly for a given seed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CourseView.h"
#include "app/TrapWatch.h"
#include "platform/Handle.h"
#include "platform/Input.h"
#include "platform/UI.h"
#include "platform/World.h"

namespace mobrix {

enum class AutopilotMode : uint8_t { Good, Bad, Casual };

// How an ordinary player falls short of `good`: the casual autopilot's slips, all in one place.
// Each draw comes from the autopilot's seed, once per thing it meets (a row of gates, a trap, a
// move of the finger), so a run repeats exactly for its seed.
struct CasualPlay {
    // Seconds from a change in what it means to do to its finger moving (a person's reaction).
    double reaction = 0.3;
    // How far ahead it looks, in seconds of running at the track's speed (good: 70 units, ~14 s).
    float sightSeconds = 2.5f;
    // Where the finger lands: off the aim by a draw of this spread (course units, about 1 sd).
    float aimError = 0.16f;
    // A move of the finger goes past its aim by this part of the move, then settles back...
    float overshoot = 0.3f;
    // ... over this many seconds.
    double settle = 0.35;
    // The better gate of a row, when it lies more than this across from the squad (course units)...
    float lazyReach = 0.7f;
    // ... is passed over for the best nearer one this often (0 to 1).
    double lazyChance = 0.35;
    // Its guess of where a moving trap will be is off in time by up to this (seconds, either way).
    double trapTiming = 0.3;
};

// Handles in an order, for keeping what it knows of each thing it has seen.
struct HandleOrder {
    bool operator()(Handle a, Handle b) const {
        return a.index != b.index ? a.index < b.index : a.generation < b.generation;
    }
};

// "good", "bad" or "casual".
std::optional<AutopilotMode> AutopilotModeNamed(std::string_view name);

class Autopilot {
public:
    // The moment a player takes to see a button before tapping it (seconds of real time).
    static constexpr double kReaction = 0.5;

    // The seed draws its choices where a screen offers more than one way on (the same seed, the
    // same choices), and casual's slips from a stream of their own.
    explicit Autopilot(AutopilotMode mode, uint64_t seed = 1, const CasualPlay& casual = {})
        : mode_(mode), choices_(seed), slips_(seed ^ 0x5DEECE66DULL), casual_(casual) {}

    // Looks at the world and moves the finger for the coming frame.
    void Act(const World& world, PointerArbiter& pointer);

    AutopilotMode mode() const { return mode_; }
    // The squad x it steers toward, while it steers.
    std::optional<float> aim() const { return steering_ ? std::optional<float>(aim_) : std::nullopt; }
    // How many times it pressed a button bound to this operation ("HoldToPlay", "nextLevel", ...).
    int presses(std::string_view operation) const;
    // Every operation it pressed a button of, with how many times.
    const std::map<std::string, int, std::less<>>& allPresses() const { return presses_; }

private:
    enum class Finger : uint8_t { Up, Steering, Tapping };

    void NewScene(const World& world);
    bool Buttons(const World& world, PointerArbiter& pointer);
    // A video on screen: nothing else can be pressed; once it has played to the end, its close.
    bool Video(const World& world, PointerArbiter& pointer);
    // A whole number below n, from the choices' own stream.
    uint64_t Draw(uint64_t n);
    // A number in [0, 1), from the slips' own stream.
    double Slip();
    void Watch(const World& world);
    void Steer(const World& world, PointerArbiter& pointer, bool plan);
    // Notes when a gate fires (the counter jumps in a row of gates): the lock is on from then.
    void SeeGatesFire(double now);
    float Plan(const CourseView& view, double now, float dt);
    // Casual's finger: its plan a reaction late, off by its aim error, past it for a moment.
    float CasualFinger(float planned, double now, float squadX);
    // The screen point on `row` whose drag point (the ground under it, a unit further along the
    // ray, as the steering takes it) has this x; clamped to the screen's width.
    std::optional<Vec2> ScreenFor(const World& world, float dragX, float row) const;
    void Down(PointerArbiter& pointer, Vec2 at);
    void Up(PointerArbiter& pointer);

    AutopilotMode mode_;
    Handle squad_;  // the squad of the scene it is playing
    int64_t frames_ = 0;
    Finger finger_ = Finger::Up;
    Vec2 at_{0, 0};
    // The grip: where the drag began (its ground point) and where the squad stood then.
    Vec3 gripPoint_{0, 0, 0};
    float gripSquadX_ = 0;
    bool steering_ = false;  // the finger on the run is the steering one (hold-to-play was pressed)
    float aim_ = 0;
    double offSince_ = -1;  // since when the squad has not gone where the drag should take it
    // Buttons: since when each has been in view, and what was pressed.
    std::map<Handle, double, HandleOrder> inView_;
    // Each screen's way through it (an index into its ways, -1 before one is chosen), how far
    // along it, and the last press; new with each scene.
    struct ScreenState {
        int way = -1;
        int step = 0;
        double lastPress = 0;
        Handle pressed;
    };
    std::vector<ScreenState> screens_;
    uint64_t scene_ = 0;
    uint64_t choices_;
    double lastVideo_ = -1;  // when a video was last on screen
    double videoOver_ = -1;  // since when the one on screen has played to its end
    std::map<std::string, int, std::less<>> presses_;
    UIDrawList ui_;
    // The track, as last seen: where it was and how fast it came.
    Vec3 origin_{0, 0, 0};
    double originTime_ = -1;
    float roadSpeed_ = 0;
    CourseView view_;
    int lastCount_ = -1;       // the squad's counter at the last look
    double lastLook_ = 0;      // and when that was
    double lockedUntil_ = -1;  // the gates' lock, as far as it can be told
    std::map<Handle, TrapWatch, HandleOrder> traps_;
    // Casual's slips.
    uint64_t slips_;
    CasualPlay casual_;
    std::map<Handle, bool, HandleOrder> lazyRows_;      // per row of gates: takes the nearer one
    std::map<Handle, double, HandleOrder> trapTiming_;  // per trap: how far off its timing is
    std::vector<std::pair<double, float>> planned_;     // plans, with when the finger acts on them
    float meant_ = 0;                                   // the plan the finger acts on now
    float landError_ = 0;                               // where the finger lands off it
    float swing_ = 0;                                   // the overshoot of the last move
    double swingUntil_ = -1;                            // and until when it lasts
};

}  // namespace mobrix
