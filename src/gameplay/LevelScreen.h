// LevelScreen: the level screen as the run sees it, the one place where the squad controller
// reaches the screen above it: the lose panel with why the run was lost, the win panel with the
// balance, and the character button that goes once the squad first moves. The level screen
// (UIManager) connects itself on Awake; a scene without one shows nothing.
//
//     if (LevelScreen::showLost) LevelScreen::showLost(PlayerManager::LoseKey(why),
//     PlayerManager::kCheckpointPass);
#pragma once

#include "platform/Sink.h"

namespace mobrix {

struct LevelScreen {
    // The restart button, with the reason on the lose panel: its key in the string table and the
    // number its text may name (the members a checkpoint asks for).
    static inline Sink<void(const char*, int)> showLost;
    // The balance label, then the win panel.
    static inline Sink<void(int)> showWon;
    // The run has begun under the finger: the select-character button goes.
    static inline Sink<void()> runStarted;
};

}  // namespace mobrix
