// BigSquad: a squad past the game's own limits, for the benchmarks that measure 10,000 members.
//
// The game holds a squad to PlayerManager::kMaxMembers and a world to World::kMaxObjects (a member
// is 14 objects). A benchmark goes past both: it lifts the world's ceiling and has the squad's own
// MakeStickMan make the members in batches of at most kMaxMembers, so each one is made (template
// copy, ring slot, tag) as the game makes it.
//
//     MakeBigSquad(*squad, 10000);  // the squad's object: its label, then 10,000 members
//     for (GameObject* root : world.sceneRoots()) NeutralGates(*root);   // +0, x1, -0
#pragma once

#include <algorithm>
#include <limits>

#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/World.h"

namespace mobrix {

inline void MakeBigSquad(PlayerManager& squad, int members) {
    squad.world().maxObjects = std::numeric_limits<size_t>::max();
    const int before = squad.gameObject()->childCount() - 1;
    for (int left = members - before; left > 0;) {
        const int batch = std::min(left, PlayerManager::kMaxMembers);
        // MakeStickMan makes the members from numberOfStickmans up to the count asked for.
        squad.numberOfStickmans = PlayerManager::kMaxMembers - batch;
        squad.MakeStickMan(PlayerManager::kMaxMembers);
        left -= batch;
    }
    squad.numberOfStickmans = squad.gameObject()->childCount() - 1;
}

// Every number gate under `o` made neutral, so a big squad keeps its size down the track.
inline void NeutralGates(GameObject& o) {
    if (auto* gate = o.GetComponent<GateManager>()) {
        // The draw is from [min, max): +0 for an add gate, x1 for a multiply gate, -0 for a subtract one.
        gate->minPlayers = gate->mSign == 1 ? 1 : 0;
        gate->maxPlayers = gate->minPlayers + 1;
    }
    for (GameObject* child : o.children())
        NeutralGates(*child);
}

}  // namespace mobrix
