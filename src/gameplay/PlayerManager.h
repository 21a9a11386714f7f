// PlayerManager: the squad controller, on the squad object (tagged "Player").
//
// Child 0 of the squad object is its label (the counter), children 1.. are the members; the lead
// member is child 1. Each frame it refreshes the counter, steers the squad sideways under the
// finger, scrolls the track toward it and plays the run's one-off cues; it lays members out in a
// ring, creates members on demand, merges them at the finish line and walks them to the boss.
//
//     PlayerManager::PlayerManagerInstance->MakeStickMan(40);   // an add or multiply gate
//     PlayerManager::PlayerManagerInstance->FormatStickMan();   // re-form the ring
#pragma once

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Look.h"
#include "platform/Math.h"
#include "platform/UI.h"

namespace mobrix {

class enemyManager;

class PlayerManager : public Component {
public:
    static inline Ref<PlayerManager> PlayerManagerInstance;

    Ref<Transform> player;
    int numberOfStickmans = 0;
    Ref<TextMesh> CounterTxt;
    Ref<GameObject> stickMan;  // the member template
    float DistanceFactor = 0.25f;
    float Radius = 2.4f;  // radians between successive ring slots
    bool moveByTouch = false;
    bool gameState = false;
    Vec3 mouseStartPos{0, 0, 0};
    Vec3 playerStartPos{0, 0, 0};
    float playerSpeed = 10;
    float roadSpeed = 2;
    Ref<Camera> camera;
    bool newBlue = false;
    bool fightO = false;
    bool win = false;
    bool firstStickmanGate = false;
    Ref<Transform> road;
    Ref<Transform> enemy;
    bool attack = false;
    Ref<GameObject> fightPoint;
    int fg = 0;
    float m_timeToDrop = 0;
    float m_dropInterval = 0.05f;
    int totalCount = 0;
    bool audiOnce = true;
    bool once2 = true;
    Ref<SpriteRenderer> labelColor;
    bool mynessGate = true;
    Ref<AudioSource> rampsound;
    bool jump = false;
    bool once = true;
    bool speedups = false;
    bool speeding = true;
    bool atFirst = false;
    float strength = 0;
    bool itsTimeToFight = false;
    float scaleMainObj = 1;
    float scaleLMainObj = 1;
    int clildCount = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

    void FormatStickMan();
    void MakeStickMan(int number);
    void RestartButtnFunc();
    Routine RestartButton();
    void deathdelay();
    void playfootsteps();
    Routine MoveTogether(float waitTime);
    void PlayerWin();
    Routine winButton();
    void Death();
    void CheckWhoWIn();

    // The ring slot of the member at child index k, in the squad object's local space.
    Vec3 RingSlot(int k) const;

    static void Describe(TypeBuilder<PlayerManager>& t);

private:
    void BadgeColour();
    void Steering();
    void BossStep();
    // The squad's side of an enemy clash, run instead of steering while `attack` is set.
    void ClashStep();
    // The enemy group (child 1 of the enemy object) of the clash under way, if there is one.
    enemyManager* ClashGroup() const;
    // The squad's side of the "enemy" and "adding" contacts.
    void BeginClash(Collider& enemyObject);
    void AbsorbJoiners(Collider& joinerObject);
    void FinishLine();
    void LoseAtCheckpoint();
    // Every member to its ring slot over `seconds`, springing past it a little.
    void FormRing(float seconds);
    void SetRunning(bool running);
    // The point of the lead member's rig that the label sits on after the merge.
    GameObject* LabelAnchor(GameObject& lead) const;
    GameObject* Squad() const;
    bool restartStarted_ = false;
};

}  // namespace mobrix
