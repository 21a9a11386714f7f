#include "platform/EngineComponents.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

void RegisterEngineComponents(ComponentRegistry& registry) {
    registry.Add<Button>("Button");
    // engine components: one line each
}

void InstallEngineSystems(World& world) {
    (void)world;
    // engine systems: one line each
}

}  // namespace mobrix
