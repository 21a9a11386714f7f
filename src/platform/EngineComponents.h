// EngineComponents: the engine's own component classes and subsystems, in one list.
//
//     ComponentRegistry registry;   // already knows the engine's components (calls RegisterEngineComponents)
//     World world(registry, prefs, log);
//     InstallEngineSystems(world);  // physics, tweens, sound, UI...: each adds itself and its stages
//
// A new engine subsystem adds one line to each function.
#pragma once

namespace mobrix {

class ComponentRegistry;
class World;

void RegisterEngineComponents(ComponentRegistry& registry);
void InstallEngineSystems(World& world);

}  // namespace mobrix
