// The squad controller's side of an enemy clash: the "enemy" contact starts it, and while
// `attack` is set the clash step runs instead of steering until the group is down to one figure.
#include <algorithm>

#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/enemyManager.h"
#include "platform/Collider.h"
#include "platform/Geometry.h"
#include "platform/World.h"

namespace mobrix {

void PlayerManager::BeginClash(Collider& enemyObject) {
    GameObject* object = enemyObject.gameObject();
    GameObject* groupObject = object->GetChild(1);
    enemyManager* group = groupObject ? groupObject->GetComponent<enemyManager>() : nullptr;
    // An enemy object without its group is a broken level: no clash that could never end.
    if (!group) return;
    enemy = object;
    attack = true;
    // The track crawls on and brings the group onto the squad.
    roadSpeed = 0.5f;
    group->AttackThem(Squad());
    if (BiggbossManger* boss = BiggbossManger::instance.get()) boss->LateCheck();
}

void PlayerManager::ClashStep() {
    GameObject* squad = Squad();
    GameObject* enemyObject = enemy.get();
    enemyManager* group = ClashGroup();
    // A group gone with its scene counts as emptied: the clash must not hold the squad forever.
    GameObject* groupObject = group ? group->gameObject() : nullptr;
    const int enemies = groupObject ? groupObject->childCount() : 0;

    if (enemyObject) {
        const Vec3 d(enemyObject->position().x - squad->position().x, 0,
                     enemyObject->position().z - squad->position().z);
        const Quat look = LookRotation(d);
        const float turn = std::clamp(3 * dt(), 0.0f, 1.0f);
        for (int k = 1; k < squad->childCount(); ++k) {
            GameObject* member = squad->GetChild(k);
            member->SetRotation(glm::normalize(glm::slerp(member->rotation(), look, turn)));
        }
    }

    if (enemies >= 2) {
        // Close figures are drawn to the group's first figure; the label too, like a member.
        const Vec3 target = groupObject->GetChild(0)->position();
        const float t = std::clamp(dt(), 0.0f, 1.0f);
        for (int k = 0; k < squad->childCount(); ++k) {
            GameObject* child = squad->GetChild(k);
            const Vec3 at = child->position();
            if (glm::distance(at, target) < 1.5f) {
                child->SetPosition(at + (Vec3(target.x, at.y, target.z) - at) * t);
            }
        }
    } else {
        // The last figure leaves with its group without taking a member.
        attack = false;
        roadSpeed = 2;
        FormatStickMan();
        for (int k = 1; k < squad->childCount(); ++k)
            squad->GetChild(k)->SetRotation(Identity());
        if (enemyObject) enemyObject->SetActive(false);
    }

    if (squad->childCount() == 1) {
        // Once per clash: the group stands down for good, and the restart button needs one routine
        // (the empty-squad step may have started it already this frame).
        if (group && group->attack) group->StopAttacking();
        Lose(LoseReason::SquadEmptied);
        if (!restartStarted_) StartCoroutine(RestartButton());
    }
}

enemyManager* PlayerManager::ClashGroup() const {
    GameObject* groupObject = enemy ? enemy->GetChild(1) : nullptr;
    return groupObject ? groupObject->GetComponent<enemyManager>() : nullptr;
}

}  // namespace mobrix
