// LevelProof: the proof a generated level passes before the game serves it, played headless in a
// world of its own inside the running game: `good` wins it within the designers' 25 to 45 s, and
// `bad` loses it, and the `casual` player's share of wins over a few runs is not far from the band
// the curve gives the level's number (CasualBandFor, flow/LevelGenerator.h). The proving world keeps its save
// in memory and has no analytics, records or services of its own; the game's singletons are set aside while
// it runs and put back after, so the player's world neither sees it nor is touched by it.
//
//     GeneratedLevels::SetProver(ProveLevel);   // GameSession::Start does this
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "flow/GeneratedLevels.h"

namespace mobrix {

GeneratedLevels::Proof ProveLevel(const std::filesystem::path& contentDir, const std::string& sceneText,
                                  int buildIndex, int number, uint64_t seed, int draw);

}  // namespace mobrix
