// The squad controller's run: steering under the finger, the scrolling track, the ring and new
// members, removal on demand, the pads' one-off cues and the joiners.
#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/AudioManager.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/addingManager.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Geometry.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "words/AnimParams.h"
#include "words/Operations.h"
#include "words/Tags.h"

namespace mobrix {

void PlayerManager::Steering() {
    const Pointer& input = world().input;
    const Plane ground(Vec3(0, 1, 0), Vec3(0, 0, 0));
    float distance = 0;

    if (input.pressed && gameState) {
        if (LevelScreen::runStarted) LevelScreen::runStarted();
        moveByTouch = true;
        if (camera) {
            const Ray ray = camera->ScreenPointToRay(input.position);
            if (ground.Raycast(ray, distance)) {
                mouseStartPos = ray.GetPoint(distance + 1);
                playerStartPos = Squad()->position();
            }
        }
    }

    if (input.released) {
        // A tap that goes down and up in one frame leaves no drag behind.
        moveByTouch = false;
    } else if (moveByTouch && camera && !itsTimeToFight) {
        // On the walk to the boss the walk owns the squad's position: a finger still held from the
        // run would otherwise pull it off its line and it would never reach the fight point.
        const Ray ray = camera->ScreenPointToRay(input.position);
        if (ground.Raycast(ray, distance)) {
            const Vec3 p = ray.GetPoint(distance + 1);
            // A big squad's ring is wider: a narrower band keeps it on the track.
            const float band = SteeringBand(numberOfStickmans);
            const float target = std::clamp(playerStartPos.x + (p.x - mouseStartPos.x), -band, band);
            const float t = std::clamp(dt() * playerSpeed, 0.0f, 1.0f);
            Vec3 position = Squad()->position();
            position.x += (target - position.x) * t;
            Squad()->SetPosition(position);
        }
    }
}

void PlayerManager::ScrollTrack() {
    // The track comes to the squad; the vector is given in the road's own axes.
    if (road) road->Translate(road->TransformDirection(road->forward() * (dt() * roadSpeed)));
    SetRunning(true);
}

void PlayerManager::DropOnDemand() {
    // Never the label (child 0) nor the lead member (child 1).
    GameObject* squad = Squad();
    const int count = squad->childCount();
    if (count > 2) world().Destroy(squad->GetChild(world().random.Range(2, count)));
    newBlue = false;
}

void PlayerManager::PadCues() {
    if (jump && once) {
        once = false;
        if (AudioSource* ownAudio = OwnAudio()) ownAudio->Stop();
        AudioManager::Cue(&AudioManager::jump, 0.1f, 2, PlayMode::Over);
        Invoke(Operations::playfootsteps, 1);
    }

    if (speedups && speeding) {
        speeding = false;
        AudioManager::Cue(&AudioManager::speedup, 1.2f, 1, PlayMode::Over);
    }
}

void PlayerManager::playfootsteps() {
    if (AudioSource* ownAudio = OwnAudio()) ownAudio->Play();
}

Vec3 PlayerManager::RingSlot(int k) const {
    // The outermost slot is the last member's; past the edge the whole ring is drawn in alike,
    // so a big squad stays a round crowd in view instead of running off the side of the screen.
    const int members = Squad()->childCount() - 1;
    const float outer = DistanceFactor * std::sqrt(static_cast<float>(std::max(members, 1)));
    const float room = ringEdge - SteeringBand(members);
    const float spacing = outer > room && room > 0 ? DistanceFactor * room / outer : DistanceFactor;
    const float root = std::sqrt(static_cast<float>(k));
    return {spacing * root * std::cos(Radius * static_cast<float>(k)), -0.55f,
            spacing * root * std::sin(Radius * static_cast<float>(k))};
}

void PlayerManager::FormRing(float seconds) {
    GameObject* squad = Squad();
    auto& tweens = Tweens(world());
    for (int k = 1; k < squad->childCount(); ++k) {
        tweens.LocalMove(squad->GetChild(k), RingSlot(k), seconds).SetEase(Ease::OutBack);
    }
}

void PlayerManager::FormatStickMan() {
    FormRing(0.5f);
}

int PlayerManager::SquadSize(int64_t asked) {
    return static_cast<int>(std::clamp<int64_t>(asked, 0, kMaxMembers));
}

void PlayerManager::MakeStickMan(int number) {
    GameObject* squad = Squad();
    if (stickMan) {
        for (int i = numberOfStickmans, end = std::min(number, kMaxMembers); i < end; ++i) {
            GameObject* member = world().Instantiate(*stickMan, squad->position(), Identity(), squad);
            if (!member) break;  // the world is full
            // Straight into its slot of the ring: a gate that multiplies a big squad would otherwise
            // pile hundreds of members on one point until the ring's tween spread them.
            member->SetLocalPosition(RingSlot(squad->childCount() - 1));
            member->tag = Tags::Blue;
            member->name = "clone   " + std::to_string(i);
        }
    }
    FormatStickMan();
}

void PlayerManager::SetRunning(bool running) {
    // The track scrolls every frame and asks for "run" each time: when the squad is the very same
    // figures that were told last time (the same children, and no object made since, so none of
    // them can be a new one at a gone one's address), they run already.
    GameObject* squad = Squad();
    const std::vector<GameObject*>& children = squad->children();
    if (running && toldRunning_ && madeWhenTold_ == world().objectsMade() && children == told_) return;
    for (int k = 1; k < squad->childCount(); ++k) {
        if (Animator* anim = MemberAnimator(k)) anim->SetBool(AnimParams::Run, running);
    }
    // Only "run" on is remembered: the boss walk sets the lead running again after "off".
    toldRunning_ = running;
    if (running) {
        told_ = children;
        madeWhenTold_ = world().objectsMade();
    } else {
        told_.clear();
    }
}

void PlayerManager::AbsorbJoiners(Collider& joinerObject) {
    addingManager::JoinSquad(*this, *joinerObject.gameObject());
}

}  // namespace mobrix
