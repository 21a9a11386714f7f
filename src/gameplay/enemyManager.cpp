#include "gameplay/enemyManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/PlayerManager.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Geometry.h"
#include "platform/World.h"
#include "words/AnimParams.h"

namespace mobrix {

namespace {

// Figures within this distance of the one they run at are drawn in to it.
constexpr float kReach = 1.5f;
// Figures further away run to it at this speed (units per second): a clash must not wait for the
// crawling track to bring a squad in another lane within reach, which it never does.
constexpr float kRunSpeed = 4;

}  // namespace

void enemyManager::Start() {
    x = world().random.Range(minEnemy, maxEnemy);
    GameObject* group = gameObject();
    if (stickMan) {
        // Half a turn: the figures look back along the track, at the squad coming toward them.
        const Quat facingSquad = FromEulerDegrees(Vec3(0, 180, 0));
        for (int k = 0; k < x; ++k) {
            GameObject* figure = world().Instantiate(*stickMan, group->position(), facingSquad, group);
            if (!figure) break;  // the world is full
            figure->name = "enemy clone   " + std::to_string(k);
        }
    }
    // Drawn once: the counter keeps the starting size through the clash.
    if (CounterTxt) CounterTxt->SetText(std::to_string(group->childCount()));
    FormatStickMan();
}

Vec3 enemyManager::SpiralSlot(int k) const {
    const float root = std::sqrt(static_cast<float>(k));
    return {DistanceFactor * root * std::cos(Radius * static_cast<float>(k)), -0.6f,
            DistanceFactor * root * std::sin(Radius * static_cast<float>(k))};
}

void enemyManager::FormatStickMan() {
    GameObject* group = gameObject();
    for (int k = 0; k < group->childCount(); ++k)
        group->GetChild(k)->SetLocalPosition(SpiralSlot(k));
}

void enemyManager::Update() {
    GameObject* group = gameObject();
    GameObject* squad = enemy.get();
    if (!attack || group->childCount() < 2 || !squad) return;

    const Quat look = LookRotation(squad->position() - group->position());
    const float turn = std::clamp(3 * dt(), 0.0f, 1.0f);
    GameObject* lead = squad->childCount() >= 2 ? squad->GetChild(1) : nullptr;
    const Vec3 leadAt = lead ? lead->position() : Vec3(0);
    const float close = std::clamp(2 * dt(), 0.0f, 1.0f);

    for (int k = 0; k < group->childCount(); ++k) {
        GameObject* figure = group->GetChild(k);
        figure->SetRotation(glm::normalize(glm::slerp(figure->rotation(), look, turn)));
        if (!lead) continue;
        const Vec3 at = figure->position();
        const float distance = glm::distance(at, leadAt);
        if (distance < kReach) {
            figure->SetPosition(at + (leadAt - at) * close);
        } else {
            figure->SetPosition(at +
                                (leadAt - at) * (std::min(kRunSpeed * dt(), distance - kReach) / distance));
        }
    }
}

void enemyManager::AttackThem(Transform* enemyForce) {
    enemy = enemyForce;
    attack = true;
    SetRunning(true);
}

void enemyManager::StopAttacking() {
    attack = false;
    // The track stops: the squad this group fought, else the live one.
    PlayerManager* squad = enemy ? enemy->GetComponent<PlayerManager>() : nullptr;
    if (!squad) squad = PlayerManager::PlayerManagerInstance.get();
    if (squad) squad->gameState = false;
    SetRunning(false);
    Log("evemy  ");
}

void enemyManager::SetRunning(bool running) {
    GameObject* group = gameObject();
    for (int k = 0; k < group->childCount(); ++k) {
        if (auto* anim = group->GetChild(k)->GetComponent<Animator>())
            anim->SetBool(AnimParams::Run, running);
    }
}

void enemyManager::Describe(TypeBuilder<enemyManager>& t) {
    t.Field("CounterTxt", &enemyManager::CounterTxt)
        .Field("stickMan", &enemyManager::stickMan)
        .Field("DistanceFactor", &enemyManager::DistanceFactor)
        .Field("Radius", &enemyManager::Radius)
        .Field("enemy", &enemyManager::enemy)
        .Field("attack", &enemyManager::attack)
        .Field("minEnemy", &enemyManager::minEnemy, 0, kMaxFigures)
        .Field("maxEnemy", &enemyManager::maxEnemy, 0, kMaxFigures)
        .Field("x", &enemyManager::x);
    t.Operation("FormatStickMan", &enemyManager::FormatStickMan)
        .Operation("StopAttacking", &enemyManager::StopAttacking);
}

}  // namespace mobrix
