// GameComponents: the game's component classes, registered by name so content can use them.
//
//     ComponentRegistry registry;  // knows the engine's own components
//     RegisterGame(registry);      // adds the game's
//
// Every front end (and every game test) calls this once before loading content. A new game
// component adds one line here.
#pragma once

#include "platform/ComponentRegistry.h"

namespace mobrix {

void RegisterGame(ComponentRegistry& registry);

}  // namespace mobrix
