// game_audit: whole games played by the good autopilot from a fresh save, one per seed, with two
// things a player judges the game by checked on the way:
//   - every fight at a boss: the countdown's end ("WIN" or "LOST") and the verdict ("PlayerWin" or
//     "LOOSE") must agree, and a won level must show a reward above 0;
//   - every level scene loaded by the game's own flow: its first frame's main camera (position and
//     field of view) must be the one the same level shows on its first frame when opened directly
//     (`--scene N`).
// It prints one line per finding and a summary per seed; the exit status is 1 when anything
// disagreed. A tool, not a test: a whole game takes a while.
//
//     build/debug/tests/game_audit 1 2 3 4 5
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/GameSound.h"
#include "flow/UIManager.h"
#include "platform/Camera.h"
#include "platform/World.h"

namespace mobrix {
namespace {

constexpr int kFirstLevel = 3;

struct View {
    Vec3 position{0};
    float fieldOfView = 0;
};

std::optional<View> MainView(const World& world) {
    const Camera* cam = Camera::main(world);
    if (!cam) return std::nullopt;
    return View{cam->transform()->position(), cam->fieldOfView};
}

SessionConfig Config(int startScene, uint64_t seed, bool autopilot) {
    SessionConfig config;
    config.contentDir = MOBRIX_CONTENT_DIR;
    config.startScene = startScene;
    config.seed = seed;
    if (autopilot) config.autopilot = AutopilotMode::Good;
    config.prepareWorld = [](World& world) { DefineGameSound(world); };
    return config;
}

// The first frame of each level opened directly, by build index. Taken before a whole game starts:
// the game's components keep their live instance in statics, so one session runs at a time.
std::map<int, std::optional<View>> DirectViews() {
    std::map<int, std::optional<View>> views;
    for (int b = kFirstLevel;; ++b) {
        GameSession game;
        game.log().Quiet();
        if (game.Start(Config(b, 1, false))) break;  // past the last level scene
        if (!game.Step()) views[b] = MainView(game.world());
    }
    return views;
}

const std::map<int, std::optional<View>>& Direct() {
    static const std::map<int, std::optional<View>> views = DirectViews();
    return views;
}

bool Same(const View& a, const View& b) {
    return glm::length(a.position - b.position) < 1e-4f && std::abs(a.fieldOfView - b.fieldOfView) < 1e-4f;
}

struct Tally {
    int fights = 0, wins = 0, disagreements = 0, zeroPays = 0, levelLoads = 0, cameraMismatches = 0;
};

Tally PlayWholeGame(uint64_t seed) {
    Tally tally;
    Direct();
    GameSession game;
    game.log().Quiet();
    if (auto e = game.Start(Config(0, seed, true))) {
        std::cout << "seed " << seed << ": " << *e << "\n";
        tally.disagreements++;
        return tally;
    }
    const World& world = game.world();
    size_t seen = 0;
    std::optional<std::string> countdown;  // the fight's end line, until its verdict
    bool wonHere = false;
    int shownReward = 0;
    int lastLevel = kFirstLevel;
    bool wonFirstLevel = false;
    uint64_t loads = world.scenesLoaded();
    for (int64_t k = 0; k < int64_t{60} * 240 * 28; ++k) {
        if (auto e = game.Step()) {
            std::cout << "seed " << seed << ": " << *e << "\n";
            break;
        }
        const auto& lines = game.log().Lines();
        for (; seen < lines.size(); ++seen) {
            const std::string& line = lines[seen];
            if (line == "WIN" || line == "LOST") countdown = line;
            if (line == "PlayerWin" || line == "LOOSE") {
                const bool won = line == "PlayerWin";
                tally.fights++;
                tally.wins += won;
                if (!countdown || (*countdown == "WIN") != won) {
                    tally.disagreements++;
                    std::cout << "seed " << seed << ", build index " << world.activeSceneBuildIndex()
                              << ": countdown " << countdown.value_or("unfinished") << ", verdict " << line
                              << "\n";
                }
                countdown.reset();
                wonHere = wonHere || won;
            }
        }
        if (const UIManager* screen = UIManager::instance.get();
            wonHere && screen && &screen->world() == &world)
            shownReward = std::max(shownReward, screen->levelAmount);
        if (world.scenesLoaded() == loads) continue;
        loads = world.scenesLoaded();
        if (wonHere && shownReward <= 0) {
            tally.zeroPays++;
            std::cout << "seed " << seed << ", build index " << lastLevel << ": a win paying " << shownReward
                      << "\n";
        }
        wonFirstLevel = wonFirstLevel || (wonHere && lastLevel == kFirstLevel);
        wonHere = false;
        shownReward = 0;
        const int b = world.activeSceneBuildIndex();
        if (b < kFirstLevel || b > 39) continue;
        if (b == kFirstLevel && wonFirstLevel && lastLevel != kFirstLevel) break;  // came round
        lastLevel = b;
        // The first frame of the level the flow loaded.
        if (auto e = game.Step()) {
            std::cout << "seed " << seed << ": " << *e << "\n";
            break;
        }
        tally.levelLoads++;
        const auto flowView = MainView(world);
        const auto at = Direct().find(b);
        const std::optional<View> direct = at == Direct().end() ? std::nullopt : at->second;
        if (!flowView || !direct || !Same(*flowView, *direct)) {
            tally.cameraMismatches++;
            std::cout << "seed " << seed << ", build index " << b
                      << ": first frame's camera differs from --scene " << b << "\n";
        }
    }
    std::cout << "seed " << seed << ": " << tally.fights << " fights (" << tally.wins << " won), "
              << tally.disagreements << " verdicts against the countdown, " << tally.zeroPays
              << " wins paying 0; " << tally.levelLoads << " level loads, " << tally.cameraMismatches
              << " first frames with another camera\n";
    return tally;
}

}  // namespace
}  // namespace mobrix

int main(int argc, char** argv) {
    std::vector<uint64_t> seeds;
    for (int i = 1; i < argc; ++i)
        seeds.push_back(std::strtoull(argv[i], nullptr, 10));
    if (seeds.empty()) seeds = {1};
    bool clean = true;
    for (const uint64_t seed : seeds) {
        const mobrix::Tally t = mobrix::PlayWholeGame(seed);
        clean = clean && t.disagreements == 0 && t.zeroPays == 0 && t.cameraMismatches == 0;
    }
    return clean ? 0 : 1;
}
