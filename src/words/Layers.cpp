/*
 * Turns off pairing inside each crowd's own layer; the setting between Members and EnemyMembers is
 * left as it was.
 */
#include "words/Layers.h"

#include "platform/Physics.h"
#include "platform/World.h"

namespace mobrix {

void SetUpGameLayers(World& world) {
    PhysicsSystem* physics = world.GetSystem<PhysicsSystem>();
    if (!physics) return;
    physics->SetLayersCollide(Layers::Members, Layers::Members, false);
    physics->SetLayersCollide(Layers::EnemyMembers, Layers::EnemyMembers, false);
}

}  // namespace mobrix
