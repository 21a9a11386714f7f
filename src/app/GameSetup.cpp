#include "app/GameSetup.h"

namespace mobrix {

void RegisterGame(ComponentRegistry& /*registry*/) {}

}  // namespace mobrix
