// enemyManager: an enemy group, the ring of red figures standing on the track. It is child 1 of
// the enemy object (tagged "enemy"); its figures are its own children from child 0. On its first
// frame it draws its size from minEnemy .. maxEnemy - 1, creates that many copies of `stickMan`
// facing the oncoming squad, lays them out in the spiral and shows the size on its counter. Once
// the squad meets the enemy object, the figures turn toward the squad and run at the lead member:
// the ones near it are drawn in, the others run to it from wherever they stand, so the two sides
// meet even when the squad is in another lane (the member's contact removes both figures).
//
//     group->AttackThem(squadObject);   // the squad's "enemy" contact: the clash begins
//     group->StopAttacking();           // the squad is gone: the figures stand, the run stops
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/UI.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class enemyManager : public Component {
public:
    // The most figures a group may ask for (content/README.md, "Limits").
    static constexpr int kMaxFigures = 1000;

    Ref<TextMesh> CounterTxt;
    Ref<GameObject> stickMan;  // the enemy figure template, tagged "red"
    float DistanceFactor = 0.25f;
    float Radius = 2.4f;   // radians between successive spiral slots
    Ref<Transform> enemy;  // the squad object, once the clash has begun
    bool attack = false;
    int minEnemy = 5;   // included
    int maxEnemy = 11;  // excluded
    int x = 0;          // the size drawn on the first frame

    void Start() override;
    void Update() override;

    void AttackThem(Transform* enemyForce);
    void StopAttacking();
    void FormatStickMan();

    // The spiral slot of the figure at child index k, in the group's local space.
    Vec3 SpiralSlot(int k) const;

    static void Describe(TypeBuilder<enemyManager>& t);

private:
    void SetRunning(bool running);
};

}  // namespace mobrix
