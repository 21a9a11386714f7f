// The squad controller's frame: set-up, the order of the per-frame work, the contact handler and
// the registration. Each step lives with its phase of the run (see PlayerManager.h).
#include "gameplay/PlayerManager.h"

#include <string>

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "words/BuildIndices.h"
#include "words/Operations.h"
#include "words/Tags.h"

namespace mobrix {

// Drives the squad from the child list of the squad object: until the boss walk begins, the count
// is taken from that list again each frame. Update looks for a loss first, then refreshes the
// count, then either fights or steers, and after that moves the track, the boss walk and the cues
// according to the flags as they then stand. Trigger contacts come in separately and hand over
// through the same state: an enemy contact sets attack, and Update runs the clash step until that
// step clears it.
void PlayerManager::Awake() {
    PlayerManagerInstance = this;
}

void PlayerManager::Start() {
    player = transform();
    // Child 0 is the label, so a squad object with 6 children has 5 members.
    numberOfStickmans = Squad()->childCount() - 1;
    if (CounterTxt) CounterTxt->SetText(std::to_string(numberOfStickmans));
    camera = Camera::main(world());
    BadgeColour();
}

// Falls back to this component's own object while player is unset, as it is until Start stores it,
// so the helpers below also work before then.
GameObject* PlayerManager::Squad() const {
    return player ? player.get() : transform();
}

AudioSource* PlayerManager::OwnAudio() const {
    return gameObject()->GetComponent<AudioSource>();
}

// k counts the label as 0, so the lead member is 1. Gives null for a missing figure as well as for
// one without an Animator, so callers test the result.
Animator* PlayerManager::MemberAnimator(int k) const {
    GameObject* figure = Squad()->GetChild(k);
    return figure ? figure->GetComponent<Animator>() : nullptr;
}

void PlayerManager::BadgeColour() {
    GameObject* squad = Squad();
    // With only the label left there is no child 1 to take a colour from.
    if (squad->childCount() < 2 || !labelColor) return;
    GameObject* body = squad->GetChild(1)->GetChild(1);
    auto* renderer = body ? body->GetComponent<RendererBase>() : nullptr;
    if (renderer && renderer->material) labelColor->color = renderer->material->color;
}

void PlayerManager::Update() {
    GameObject* squad = Squad();

    // Members dress themselves on their own first frame, which may come after ours.
    if (!atFirst) {
        atFirst = true;
        BadgeColour();
    }

    // Runs on every frame the squad stays empty; audiOnce and restartStarted_ keep its sound and
    // restart routine from being started again.
    if (squad->childCount() == 1) EmptySquadStep();
    // Nine children are eight members, one short of kCheckpointPass. The cheap tests come first
    // because the last one walks the whole road tree. The loss clears gameState and sets
    // loseReason_, so it is not declared twice.
    if (gameState && !fightO && !loseReason_ && squad->childCount() <= 9 && CheckpointOutOfReach())
        LoseAtCheckpoint();

    // From the boss walk on, numberOfStickmans is counted down without removing children, as
    // SettleFight does; a recount here would undo that.
    if (!fightO) {
        numberOfStickmans = squad->childCount() - 1;
        if (CounterTxt) CounterTxt->SetText(std::to_string(numberOfStickmans));
        countPop_.Refresh(world(), squad->childCount() > 0 ? squad->GetChild(0) : nullptr, numberOfStickmans);
    }

    // When ClashStep clears attack, steering resumes on the next frame, not this one.
    if (attack) {
        ClashStep();
    } else {
        Steering();
    }

    // Tested after the loss checks, which clear gameState, so a loss found above can stop the
    // track in the same frame.
    if (gameState) ScrollTrack();
    if (newBlue) DropOnDemand();
    if (itsTimeToFight) BossStep();
    PadCues();
}

// The checkpoint test counts children afresh, because numberOfStickmans may date from the last
// Update: 8 members lose, 9 pass.
void PlayerManager::OnTriggerEnter(Collider& other) {
    const std::string& tag = other.tag();
    if (tag == Tags::Enemy) BeginClash(other);
    // CheckpointOutOfReach applies the same scene test when it counts joiners as hope; the two
    // must agree.
    if (tag == Tags::Adding && world().activeSceneBuildIndex() >= BuildIndices::JoinersFrom)
        AbsorbJoiners(other);
    // The squad object's first child is its counter, the rest are the members.
    if (tag == Tags::Less5 && Squad()->childCount() - 1 < kCheckpointPass) LoseAtCheckpoint();
    if (tag == Tags::Finish) FinishLine();
    if (tag == Tags::Hit) FormRing(1.0f);
}

void PlayerManager::Describe(TypeBuilder<PlayerManager>& t) {
    t.Field("player", &PlayerManager::player)
        .Field("numberOfStickmans", &PlayerManager::numberOfStickmans)
        .Field("CounterTxt", &PlayerManager::CounterTxt)
        .Field("stickMan", &PlayerManager::stickMan)
        .Field("DistanceFactor", &PlayerManager::DistanceFactor)
        .Field("Radius", &PlayerManager::Radius)
        .Field("moveByTouch", &PlayerManager::moveByTouch)
        .Field("gameState", &PlayerManager::gameState)
        .Field("mouseStartPos", &PlayerManager::mouseStartPos)
        .Field("playerStartPos", &PlayerManager::playerStartPos)
        .Field("playerSpeed", &PlayerManager::playerSpeed)
        .Field("roadSpeed", &PlayerManager::roadSpeed)
        .Field("camera", &PlayerManager::camera)
        .Field("newBlue", &PlayerManager::newBlue)
        .Field("fightO", &PlayerManager::fightO)
        .Field("win", &PlayerManager::win)
        .Field("firstStickmanGate", &PlayerManager::firstStickmanGate)
        .Field("road", &PlayerManager::road)
        .Field("enemy", &PlayerManager::enemy)
        .Field("attack", &PlayerManager::attack)
        .Field("fightPoint", &PlayerManager::fightPoint)
        .Field("fg", &PlayerManager::fg)
        .Field("m_timeToDrop", &PlayerManager::m_timeToDrop)
        .Field("m_dropInterval", &PlayerManager::m_dropInterval)
        .Field("totalCount", &PlayerManager::totalCount, 0, kMaxPayout)
        .Field("audiOnce", &PlayerManager::audiOnce)
        .Field("once2", &PlayerManager::once2)
        .Field("labelColor", &PlayerManager::labelColor)
        .Field("mynessGate", &PlayerManager::mynessGate)
        .Field("rampsound", &PlayerManager::rampsound)
        .Field("jump", &PlayerManager::jump)
        .Field("once", &PlayerManager::once)
        .Field("speedups", &PlayerManager::speedups)
        .Field("speeding", &PlayerManager::speeding)
        .Field("atFirst", &PlayerManager::atFirst)
        .Field("strength", &PlayerManager::strength)
        .Field("itsTimeToFight", &PlayerManager::itsTimeToFight)
        .Field("scaleMainObj", &PlayerManager::scaleMainObj)
        .Field("scaleLMainObj", &PlayerManager::scaleLMainObj)
        .Field("clildCount", &PlayerManager::clildCount)
        .Field("ringEdge", &PlayerManager::ringEdge);
    // Invoke picks its target by name: EmptySquadStep schedules deathdelay through the same
    // constant used here, so the two must stay in step.
    t.Operation("FormatStickMan", &PlayerManager::FormatStickMan)
        .Operation("RestartButtnFunc", &PlayerManager::RestartButtnFunc)
        .Operation("RestartButton", &PlayerManager::RestartButton)
        .Operation(Operations::deathdelay, &PlayerManager::deathdelay)
        .Operation(Operations::playfootsteps, &PlayerManager::playfootsteps)
        .Operation("PlayerWin", &PlayerManager::PlayerWin)
        .Operation("winButton", &PlayerManager::winButton)
        .Operation("Death", &PlayerManager::Death)
        .Operation(Operations::CheckWhoWIn, &PlayerManager::CheckWhoWIn);
}

}  // namespace mobrix
