// GameSetup: the game's component types, registered by name so content can use them.
//
//     ComponentRegistry registry;  // knows the engine's own components
//     RegisterGame(registry);      // adds the game's
//
// Every front end calls this once before loading content.
#pragma once

#include "platform/ComponentRegistry.h"

namespace mobrix {

void RegisterGame(ComponentRegistry& registry);

}  // namespace mobrix
