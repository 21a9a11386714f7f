// PlayerManager: the squad controller, on the squad object (tagged "Player").
//
// Child 0 of the squad object is its label (the counter), children 1.. are the members; the lead
// member is child 1. Each frame it refreshes the counter, steers the squad sideways under the
// finger, scrolls the track toward it and plays the run's one-off cues; it lays members out in a
// ring, creates members on demand, merges them at the finish line and walks them to the boss.
//
// One class, its work kept in a file per phase of the run: PlayerManager.cpp (the frame, the
// contacts, registration), PlayerManagerRun.cpp (steering, the track, the ring, new members, pads,
// joiners), PlayerManagerClash.cpp (an enemy clash), PlayerManagerFinish.cpp (the finish merge and
// the walk to the boss) and PlayerManagerEnd.cpp (the losses, the verdict and the payout).
//
//     PlayerManager::PlayerManagerInstance->MakeStickMan(40);   // an add or multiply gate
//     PlayerManager::PlayerManagerInstance->FormatStickMan();   // re-form the ring
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gameplay/CountPop.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Look.h"
#include "platform/Math.h"
#include "platform/UI.h"

namespace mobrix {

class Animator;
class BiggbossManger;
class enemyManager;

class PlayerManager : public Component {
public:
    static inline Ref<PlayerManager> PlayerManagerInstance;
    // The most coins a win may pay (content/README.md, "Limits").
    static constexpr int kMaxPayout = 1000000;
    // No gate makes the squad bigger than this (content/README.md, "Limits").
    static constexpr int kMaxMembers = 1000;
    // A member count asked for, held to 0 .. kMaxMembers.
    static int SquadSize(int64_t asked);

    // --- Set by the level's content (or left at these defaults).
    Ref<TextMesh> CounterTxt;
    Ref<GameObject> stickMan;  // the member template
    float DistanceFactor = 0.25f;
    float Radius = 2.4f;  // radians between successive ring slots
    float playerSpeed = 10;
    bool newBlue = false;  // when set, one member goes on the next frame
    Ref<Transform> road;
    Ref<GameObject> fightPoint;
    float m_dropInterval = 0.05f;  // seconds between boss exchanges
    int totalCount = 0;            // coins a win pays (0 .. kMaxPayout)
    Ref<SpriteRenderer> labelColor;
    Ref<AudioSource> rampsound;  // may be absent
    float scaleMainObj = 1;      // grows as members merge at the finish
    float scaleLMainObj = 1;
    // The farthest a member may run from the track's middle line, in view of the run camera: a
    // squad whose ring would reach past it with the squad steered to the edge of its band is laid
    // out in a tighter ring of that size (see RingSlot).
    float ringEdge = 2.3f;

    // --- Run state that other components write as well.
    bool gameState = false;  // UIManager (first tap), stickManManager (wipe-out), enemyManager (clash lost)
    float roadSpeed = 2;     // starts as content says; stickManManager (speed-up pad and its end)
    bool win = false;        // UIManager (takes the win over and clears it; sets it again on "next")
    bool firstStickmanGate = false;  // the gate lock: GateManager, stickManManager (subtract gate)
    bool mynessGate = true;          // the subtract-gate latch: stickManManager
    bool jump = false;               // stickManManager (jump pad)
    bool speedups = false;           // stickManManager (speed-up pad)

    // --- The squad's own run state: written here only.
    Ref<Transform> player;
    int numberOfStickmans = 0;  // read by UIManager, GateManager, stickManManager
    bool moveByTouch = false;
    Vec3 mouseStartPos{0, 0, 0};
    Vec3 playerStartPos{0, 0, 0};
    Ref<Camera> camera;
    bool fightO = false;  // the boss walk has begun: the counter is no longer refreshed
    Ref<Transform> enemy;
    bool attack = false;  // a clash is under way
    float m_timeToDrop = 0;
    float strength = 0;
    bool itsTimeToFight = false;  // walking to, or standing at, the boss
    int clildCount = 0;           // the child count when the finish merge began

    // --- One-off flags: each lets its step run once per level attempt.
    int fg = 0;            // 1: the boss fight has been started
    bool audiOnce = true;  // the empty squad's death sound is still to be scheduled
    bool once2 = true;     // the fighting sound is still to be started
    bool once = true;      // the jump cue is still to be played
    bool speeding = true;  // the speed-up cue is still to be played
    bool atFirst = false;  // the first frame's colour set-up is done

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

    void FormatStickMan();
    // Members up to `number` (none when the squad has as many), each made at its ring slot, then
    // the ring re-forms.
    void MakeStickMan(int number);
    void RestartButtnFunc();
    Routine RestartButton();
    void deathdelay();
    void playfootsteps();
    // The finish merge: a member every waitTime, or for a squad of more than kMergeSteps + 1 as
    // many at a time as keep it to kMergeSteps steps (a big squad's merge is waiting, not play).
    Routine MoveTogether(float waitTime);
    static constexpr int kMergeSteps = 30;
    void PlayerWin();
    Routine winButton();
    void Death();
    void CheckWhoWIn();
    // The verdict's rule: the squad wins when its count outlasts the boss's, as the two counters
    // count down together at the fight.
    bool SquadOutlastsBoss() const;
    // Ends a countdown still running at the verdict with the outcome its counts already decide.
    void SettleFight();

    // Why a run is lost, as the lose panel tells the player (see LoseKey).
    enum class LoseReason { SquadEmptied, CheckpointTooSmall, BossStronger };
    // Its text's key in the string table.
    static const char* LoseKey(LoseReason why);

    // The ring slot of the member at child index k, in the squad object's local space, for the
    // squad as it is now: DistanceFactor·√k, angle Radius·k, drawn in so that the outermost
    // member stays within ringEdge of the track's middle at the edge of the steering band.
    Vec3 RingSlot(int k) const;
    // How far from the middle steering may take a squad of this many members: a squad of more
    // than kWideSquad forms a wider ring, which the track's edge leaves less room.
    static constexpr int kWideSquad = 50;
    static float SteeringBand(int members) { return members > kWideSquad ? 0.67f : 1.0f; }
    // The fewest members that pass a "less5" checkpoint; a smaller squad loses the run there.
    static constexpr int kCheckpointPass = 9;

    static void Describe(TypeBuilder<PlayerManager>& t);

private:
    CountPop countPop_;                 // the floating +N / -N at the squad
    std::optional<Vec3> bossBodyRest_;  // where the boss's figure stands between hits
    std::optional<Vec3> bossBodyTilt_;  // and how it leans (local Euler degrees)
    void KnockBack(BiggbossManger& boss);
    // A win's flourish: a burst of confetti over the squad and a short draw-back of the camera.
    void WinFlourish();
    // The frame (PlayerManager.cpp).
    GameObject* Squad() const;
    // The squad object's own source: the running and fighting sounds.
    AudioSource* OwnAudio() const;
    // The controller of the figure at child index k, if it has one.
    Animator* MemberAnimator(int k) const;
    void BadgeColour();

    // The run (PlayerManagerRun.cpp).
    void Steering();
    void ScrollTrack();
    void DropOnDemand();
    void PadCues();
    // Every member to its ring slot over `seconds`, springing past it a little.
    void FormRing(float seconds);
    void SetRunning(bool running);
    // The squad's children when they were last all told to run, and the world's count of made
    // objects then (see SetRunning).
    std::vector<GameObject*> told_;
    uint64_t madeWhenTold_ = 0;
    bool toldRunning_ = false;
    void AbsorbJoiners(Collider& joinerObject);

    // The clash (PlayerManagerClash.cpp).
    // The squad's side of the "enemy" contact.
    void BeginClash(Collider& enemyObject);
    // The squad's side of an enemy clash, run instead of steering while `attack` is set.
    void ClashStep();
    // The enemy group (child 1 of the enemy object) of the clash under way, if there is one.
    enemyManager* ClashGroup() const;

    // The finish and the boss walk (PlayerManagerFinish.cpp).
    void FinishLine();
    // The point of the lead member's rig that the label sits on after the merge.
    GameObject* LabelAnchor(GameObject& lead) const;
    void BossStep();

    // The end of a run: losses, the verdict and the payout (PlayerManagerEnd.cpp).
    void EmptySquadStep();
    void LoseAtCheckpoint();
    // A squad of 8 or fewer with a checkpoint ahead and nothing before it that could grow the
    // squad can no longer win: the loss is told at once instead of at the checkpoint.
    bool CheckpointOutOfReach() const;
    // The first cause of a loss found counts.
    void Lose(LoseReason why);
    // The loss's one sound: `deathAudio` on the shared source, the first time only.
    void LoseCue(std::optional<float> pitch);
    bool loseCuePlayed_ = false;
    std::optional<LoseReason> loseReason_;
    bool restartStarted_ = false;
};

}  // namespace mobrix
