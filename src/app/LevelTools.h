// LevelTools: the designers' tools for the levels past the hand-made ones.
//
//     mobrix --write-level 27 content/scenes/level27.json   // the level the game serves, as a file
//     mobrix --prove-levels 27 126                          // generate and prove a range, timed
//
// Both return 0 when done, 2 on bad content or a file that cannot be written; --prove-levels
// returns 1 when a level fell back to the hand-made stand-in.
#pragma once

#include "app/Args.h"
#include "app/Headless.h"

namespace mobrix {

int RunWriteLevel(const Args& args, const RunnerHooks& hooks = {});
int RunProveLevels(const Args& args, const RunnerHooks& hooks = {});

}  // namespace mobrix
