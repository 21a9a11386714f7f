// Layers: the game's collision layers (GameObject::layer, set on objects in content) and which of
// them never pair. Figures of one crowd touch each other all the time and no rule of the game
// reads those contacts (stickManManager reacts to enemies, pads and gates; enemy figures have no
// handler at all), so each crowd's layer ignores itself: a squad of thousands costs the physics
// step about what its gates and traps cost, and a multiplying gate no longer fills the pair set.
//
//     "layer": 8 on content/templates/member.json (members and joiners), 9 on enemy_member.json
//     SetUpGameLayers(world);   // after InstallEngineSystems, before the first scene wakes
//
// Everything else stays on layer 0, which pairs with every layer.
#pragma once

namespace mobrix {

class World;

namespace Layers {

inline constexpr int Default = 0;
inline constexpr int Members = 8;       // the squad's members and the joiners that wait for it ("blue")
inline constexpr int EnemyMembers = 9;  // the figures of enemy groups ("red")

}  // namespace Layers

// Enters the game's rules in the world's PhysicsSystem (nothing without one): Members ignore
// Members, EnemyMembers ignore EnemyMembers.
void SetUpGameLayers(World& world);

}  // namespace mobrix
