// One whole game, unattended: the good autopilot plays from the start screen on a fresh save
// (a new prefs file) through every level of the scene list and each interlude the levels lead to,
// pressing the screens' buttons as a player does, until play comes round to the first level's
// build index again, where the levels past the last hand-made one begin: that level is a generated
// one (not the first level's course), and winning it leads on to the next, generated as well. Every step of
// the way (a scene loaded, the gift boxes or the rate dialog shown) is checked against the routes the game's
// design gives, written out below on their own: the scene that comes next, the saved "LevelNo" and
// "MatIndexNo" at that moment, and the coins, "CoinNo": each won level pays its boss's coins and the reward
// the win panel shows (5 per member left, times the wheel's multiplier when its video was watched), each gift
// box opened 500, nothing else.
//
// It runs over the shipped scene list, however many levels it holds, and, while that list ends
// before build index 28, over a list of its own that puts a level scene at every build index from
// 3 to 28 (the shipped levels taking turns), so every route is walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "app/GameSound.h"
#include "characters/Reward5X.h"
#include "flow/UIManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/Content.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = MOBRIX_CONTENT_DIR;

// ---- the routes, by the build index b of the level just won ----

enum class After { NextLevel, SpecialOffer, GiftBoxes, CharacterScreen, RateDialog };

struct Route {
    After after = After::NextLevel;
    int offered = -1;  // "MatIndexNo" written on the way (-1: left as it was)
};

Route RouteAfter(int b) {
    static const std::map<int, Route> routes = {
        {5, {After::SpecialOffer, 3}},  {8, {After::SpecialOffer, 4}},  {11, {After::SpecialOffer, 5}},
        {14, {After::SpecialOffer, 6}}, {17, {After::SpecialOffer, 7}}, {20, {After::SpecialOffer, 8}},
        {10, {After::GiftBoxes, 3}},    {18, {After::GiftBoxes, 3}},    {22, {After::GiftBoxes, 3}},
        {27, {After::GiftBoxes, 3}},    {9, {After::CharacterScreen}},  {7, {After::RateDialog}},
        {12, {After::RateDialog}},
    };
    const auto at = routes.find(b);
    return at == routes.end() ? Route{} : at->second;
}

constexpr int kStartScreen = 0, kCharacterScreen = 1, kSpecialOffer = 2, kFirstLevel = 3;
constexpr int kCoinsPerMember = 5, kCoinsPerBox = 500;

// ---- what the run showed ----

struct Step {
    enum Kind { Scene, GiftBoxes, RateDialog } kind = Scene;
    int buildIndex = 0;
    int levelNo = 0, coinNo = 0, matIndexNo = 0, levelOffset = 0;
    // A level left with a win: what it paid and showed; the gift boxes opened since the last step.
    bool won = false;
    int bossCoins = 0, members = 0, multiplier = 1, shownReward = -1, boxes = 0;
    // A level scene: what stands on its course, by name and place, as it was built.
    std::string course;
};

std::string CourseOf(const World& world) {
    std::ostringstream out;
    if (const GameObject* course = world.Find("Road/Course")) {
        for (const GameObject* c : course->children())
            out << c->name << "@" << c->localPosition().x << "," << c->localPosition().z << ";";
    }
    return out.str();
}

std::string Describe(const std::vector<Step>& trail) {
    std::ostringstream out;
    for (const Step& s : trail) {
        out << "  "
            << (s.kind == Step::Scene       ? "scene "
                : s.kind == Step::GiftBoxes ? "gift boxes over "
                                            : "rate dialog over ")
            << s.buildIndex << ": LevelNo " << s.levelNo << ", CoinNo " << s.coinNo << ", MatIndexNo "
            << s.matIndexNo << ", offset " << s.levelOffset;
        if (s.won)
            out << " (won before it: boss " << s.bossCoins << ", " << s.members << " members x"
                << s.multiplier << ", shown " << s.shownReward << ")";
        if (s.boxes) out << " (" << s.boxes << " gift boxes opened before it)";
        out << "\n";
    }
    return out.str();
}

bool Shown(const Ref<GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

struct WholeRun {
    std::optional<std::string> error;
    std::vector<Step> trail;
    std::map<std::string, int, std::less<>> presses;  // the autopilot's, by operation
    bool cameRound = false;  // play came back to the first level's build index after the last level
};

int BoxPresses(const Autopilot& pilot) {
    return pilot.presses("OnClicktButton(1)") + pilot.presses("OnClicktButton(2)") +
           pilot.presses("OnClicktButton(3)");
}

// The levels in play order: build index 3 and each next one while the list has it.
int LastLevel(const fs::path& content) {
    Content list(content);
    if (list.LoadSceneList()) return kFirstLevel - 1;
    int last = kFirstLevel - 1;
    const auto listed = [&](int b) {
        return std::any_of(list.scenes().begin(), list.scenes().end(),
                           [&](const SceneInfo& s) { return s.buildIndex == b; });
    };
    while (listed(last + 1))
        ++last;
    return last;
}

WholeRun PlayWholeGame(const fs::path& content, uint64_t seed) {
    WholeRun run;
    TempFolder dir("mobrix-wholegame");
    GameSession game;
    game.log().Quiet();
    game.log().KeepInMemory(false);
    SessionConfig config;
    config.contentDir = content;
    config.prefsFile = dir / "prefs.json";
    config.startScene = kStartScreen;
    config.seed = seed;
    config.autopilot = AutopilotMode::Good;
    config.prepareWorld = [](World& world) { DefineGameSound(world); };
    if (auto e = game.Start(config)) {
        run.error = e;
        return run;
    }
    const World& world = game.world();
    const PrefsStore& prefs = game.prefs();
    const auto keys = [&](Step::Kind kind) {
        Step s;
        s.kind = kind;
        s.buildIndex = world.activeSceneBuildIndex();
        s.levelNo = prefs.GetInt("LevelNo", kFirstLevel);
        s.coinNo = prefs.GetInt("CoinNo", 0);
        s.matIndexNo = prefs.GetInt("MatIndexNo", 0);
        s.levelOffset = prefs.GetInt("mobrix.LevelOffset", 0);
        if (kind == Step::Scene) s.course = CourseOf(world);
        return s;
    };
    run.trail.push_back(keys(Step::Scene));
    // What the scene in play showed: its win, then its panels.
    Step won;
    bool winSeen = false, winTaken = false, giftSeen = false, rateSeen = false;
    int boxesBefore = 0;  // the autopilot's box presses before this step
    uint64_t loads = world.scenesLoaded();
    // Every level has four minutes, the interludes included, and the two past the last as well.
    const int64_t frames = int64_t{60} * 240 * std::max(1, LastLevel(content) - kFirstLevel + 4);
    for (int64_t k = 0; k < frames; ++k) {
        if (auto e = game.Step()) {
            run.error = e;
            return run;
        }
        const auto mark = [&](Step s) {
            if (winSeen) {
                s.won = true;
                s.bossCoins = won.bossCoins;
                s.members = won.members;
                s.multiplier = won.multiplier;
                s.shownReward = won.shownReward;
            }
            s.boxes = BoxPresses(*game.autopilot()) - boxesBefore;
            boxesBefore += s.boxes;
            run.trail.push_back(s);
        };
        if (world.scenesLoaded() != loads) {
            loads = world.scenesLoaded();
            mark(keys(Step::Scene));
            winSeen = winTaken = giftSeen = rateSeen = false;
            const Step& last = run.trail.back();
            const int firstLevelSeen =
                static_cast<int>(std::count_if(run.trail.begin(), run.trail.end(), [](const Step& s) {
                    return s.kind == Step::Scene && s.buildIndex == kFirstLevel && s.won;
                }));
            if (last.buildIndex == kFirstLevel && firstLevelSeen > 0) run.cameRound = true;
            // The first level past the last hand-made one won: the next has loaded.
            if (run.cameRound && last.buildIndex == kFirstLevel + 1) {
                run.presses = game.autopilot()->allPresses();
                return run;
            }
            continue;
        }
        const UIManager* screen = UIManager::instance.get();
        if (!screen || &screen->world() != &world) continue;
        const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
        if (!winTaken && Shown(screen->winPanel) && squad && &squad->world() == &world) {
            winSeen = winTaken = true;
            won.bossCoins = squad->totalCount;
            won.members = squad->numberOfStickmans;
        }
        if (winSeen) {
            const Reward5X* wheel = Reward5X::instance.get();
            won.multiplier = wheel && &wheel->world() == &world && wheel->multi ? wheel->PointerStopedAt : 1;
            if (screen->levelAmoutText) won.shownReward = std::atoi(screen->levelAmoutText->text.c_str());
        }
        if (!giftSeen && Shown(screen->giftpanel)) {
            giftSeen = true;
            mark(keys(Step::GiftBoxes));
            winSeen = false;  // paid and checked at the panel
        }
        if (!rateSeen && Shown(screen->RateUsPanel)) {
            rateSeen = true;
            mark(keys(Step::RateDialog));
            winSeen = false;
        }
    }
    return run;
}

// The trail against the routes; every mismatch, one line each.
std::vector<std::string> Check(const std::vector<Step>& trail, int lastLevel) {
    std::vector<std::string> faults;
    const auto fault = [&](size_t at, const std::string& what) {
        faults.push_back("step " + std::to_string(at) + ": " + what);
    };
    const auto nextAfter = [&](int b) { return b + 1 <= lastLevel ? b + 1 : kFirstLevel; };
    if (trail.empty() || trail[0].buildIndex != kStartScreen) {
        fault(0, "the game did not open on the start screen");
        return faults;
    }
    int coins = 0;
    int level = kFirstLevel;    // the level scene due next
    int levelNo = kFirstLevel;  // "LevelNo" as it must stand
    int offered = 0;            // "MatIndexNo" as it must stand
    int offset = 0;             // "mobrix.LevelOffset"
    int levelsWon = 0;
    bool rounded = false;     // play has come round past the last level
    std::string firstCourse;  // the first level's course, as the run met it first
    size_t i = 1;
    const auto keysAre = [&](size_t at, const Step& s) {
        if (s.levelNo != levelNo)
            fault(at, "LevelNo " + std::to_string(s.levelNo) + ", expected " + std::to_string(levelNo));
        if (s.coinNo != coins)
            fault(at, "CoinNo " + std::to_string(s.coinNo) + ", expected " + std::to_string(coins));
        if (s.matIndexNo != offered)
            fault(at, "MatIndexNo " + std::to_string(s.matIndexNo) + ", expected " + std::to_string(offered));
        if (s.levelOffset != offset)
            fault(at,
                  "level offset " + std::to_string(s.levelOffset) + ", expected " + std::to_string(offset));
    };
    while (i < trail.size()) {
        // A level scene: lost and retried any number of times, then won.
        const Step& start = trail[i];
        if (start.kind != Step::Scene || start.buildIndex != level) {
            fault(i, "scene " + std::to_string(start.buildIndex) + ", expected level scene " +
                         std::to_string(level));
            return faults;
        }
        keysAre(i, start);
        if (level == kFirstLevel && !rounded) firstCourse = start.course;
        if (level == kFirstLevel && rounded && start.course == firstCourse)
            fault(i, "the level after the last is the first level's course again, not a new level");
        ++i;
        while (i < trail.size() && trail[i].kind == Step::Scene && trail[i].buildIndex == level &&
               !trail[i].won) {
            keysAre(i, trail[i]);  // a retry changes nothing saved
            ++i;
        }
        if (i >= trail.size()) break;
        const Step& left = trail[i];
        if (!left.won) {
            fault(i, "level scene " + std::to_string(level) + " left without a win");
            return faults;
        }
        // The win: the boss's coins, and the reward counted in from the win panel.
        const int reward = kCoinsPerMember * left.members * left.multiplier;
        if (left.shownReward != reward)
            fault(i, "the win panel showed " + std::to_string(left.shownReward) + " coins for " +
                         std::to_string(left.members) + " members x" + std::to_string(left.multiplier) +
                         ", expected " + std::to_string(reward));
        coins += left.bossCoins + reward;
        ++levelsWon;
        const int b = level;
        const Route route = RouteAfter(b);
        const int next = nextAfter(b);
        if (route.after != After::RateDialog) {
            levelNo = next;
            if (next != b + 1) offset += b + 1 - next;
        }
        if (route.offered >= 0) offered = route.offered;
        const auto expect = [&](Step::Kind kind, int buildIndex, const char* what) {
            if (i >= trail.size()) return false;
            const Step& s = trail[i];
            if (s.kind != kind || s.buildIndex != buildIndex) {
                fault(i, std::string("expected ") + what + " after level scene " + std::to_string(b));
                return false;
            }
            keysAre(i, s);
            return true;
        };
        switch (route.after) {
            case After::NextLevel:
                break;
            case After::SpecialOffer:
                if (!expect(Step::Scene, kSpecialOffer, "the special-character offer")) return faults;
                ++i;
                break;
            case After::CharacterScreen:
                if (!expect(Step::Scene, kCharacterScreen, "the character screen")) return faults;
                ++i;
                break;
            case After::GiftBoxes:
                if (!expect(Step::GiftBoxes, b, "the gift boxes")) return faults;
                ++i;
                if (i < trail.size()) coins += kCoinsPerBox * trail[i].boxes;
                break;
            case After::RateDialog:
                if (!expect(Step::RateDialog, b, "the rate dialog (LevelNo still the level won)"))
                    return faults;
                ++i;
                levelNo = next;
                if (next != b + 1) offset += b + 1 - next;
                break;
        }
        level = next;
        if (rounded) {
            // The second level past the last: generated too, in the next build index.
            if (i < trail.size()) {
                if (trail[i].buildIndex != kFirstLevel + 1)
                    fault(i, "expected build index " + std::to_string(kFirstLevel + 1) +
                                 " after the first level past the last, scene " +
                                 std::to_string(trail[i].buildIndex));
                keysAre(i, trail[i]);
            }
            if (i + 1 != trail.size()) fault(i, "the run went on past the second level after the last");
            return faults;
        }
        // Past the last level: the first level's build index again, with the number counting on.
        if (level == kFirstLevel && levelsWon > 0) rounded = true;
    }
    fault(trail.size(), "the run stopped before the two levels past the last were won");
    return faults;
}

// A content folder of the test's own: the shipped one, with a scene list that has a level at
// every build index from 3 to 28, the shipped level scenes taking turns.
void WriteEveryRouteContent(const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(kContent)) {
        if (entry.path().filename() != "scenes.json")
            fs::create_directory_symlink(entry.path(), to / entry.path().filename());
    }
    json list = json::parse(ReadFile(kContent / "scenes.json"));
    const int lastShipped = LastLevel(kContent);
    std::vector<json> levels, others;
    for (const json& s : list["scenes"]) {
        const int b = s["index"].get<int>();
        (b >= kFirstLevel && b <= lastShipped ? levels : others).push_back(s);
    }
    json scenes = json::array();
    for (const json& s : others)
        if (s["index"].get<int>() < kFirstLevel || s["index"].get<int>() > 28) scenes.push_back(s);
    for (int b = kFirstLevel; b <= 28 && !levels.empty(); ++b) {
        json s = levels[static_cast<size_t>(b - kFirstLevel) % levels.size()];
        s["index"] = b;
        s["name"] = "Level" + std::to_string(b - 2);
        scenes.push_back(s);
    }
    list["scenes"] = scenes;
    WriteFile(to / "scenes.json", list.dump(1));
}

void ExpectWholeGame(const fs::path& content, uint64_t seed) {
    const WholeRun run = PlayWholeGame(content, seed);
    ASSERT_EQ(run.error, std::nullopt) << Describe(run.trail);
    const std::vector<std::string> faults = Check(run.trail, LastLevel(content));
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all << "the run:\n" << Describe(run.trail);
    EXPECT_TRUE(run.cameRound) << "play did not come round to the first level\n" << Describe(run.trail);
    std::cout << "the autopilot pressed:";
    for (const auto& [operation, times] : run.presses)
        std::cout << " " << operation << " " << times;
    std::cout << "\n";
}

TEST(WholeGame, ShippedScenesFromAFreshSave) {
    ASSERT_GE(LastLevel(kContent), kFirstLevel) << "no level scene at build index 3";
    ExpectWholeGame(kContent, 1);
}

TEST(WholeGame, EveryRouteOverALevelAtEachBuildIndex) {
    // Once the shipped list has them all, the run above walks every route itself.
    if (LastLevel(kContent) >= 28)
        GTEST_SKIP() << "the shipped scene list has a level at every build index to 28";
    TempFolder dir("mobrix-every-route");
    WriteEveryRouteContent(dir / "content");
    ASSERT_EQ(LastLevel(dir / "content"), 28);
    ExpectWholeGame(dir / "content", 2);
}

}  // namespace
}  // namespace mobrix
