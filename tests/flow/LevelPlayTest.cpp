// Levels played to the end by scripted fingers, as the headless runner plays them. The scripts were
// laid down on two courses kept beside them (content/tests/scripted_level1.json and
// scripted_level2.json, each standing in for build index 3), so the shipped levels can be re-laid
// without them: content/tests/inputs/level1_good.json steers through the add and multiply gates and
// around the subtract gates and the traps, and must win whatever numbers the gates draw (a table of
// seeds); level1_bad.json steers into everything and must lose; level1_restart.json loses, then
// taps the restart button and must be back at the start of the level with the saved level
// unchanged. And the road from the start screen of a fresh install, played by the autopilot on the
// shipped levels: the start button, level 1 won and continued, level 2 the same, and on to level 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Args.h"
#include "app/Headless.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = MOBRIX_CONTENT_DIR;

// The balance a returning player brings: a win must add to it, a loss must leave it.
constexpr int kCoinsBefore = 100;
constexpr int kLevelOne = 3;

// The courses the scripts were laid down on.
const fs::path kScripted = kContent / "tests";

// The coins a win of this scene pays: the squad's `totalCount` as the level file sets it.
int TotalCountOf(const fs::path& sceneFile) {
    const json scene = json::parse(ReadFile(sceneFile));
    for (const json& object : scene["objects"]) {
        for (const json& c : object.value("components", json::array())) {
            if (c["type"] == "PlayerManager") return c["totalCount"].get<int>();
        }
    }
    ADD_FAILURE() << sceneFile << " has no PlayerManager";
    return 0;
}

// How many rows of gates the level's course holds (each a "gate_pair").
int GateRowsOf(const fs::path& sceneFile) {
    const std::string text = ReadFile(sceneFile);
    int rows = 0;
    for (size_t at = text.find("\"gate_pair\""); at != std::string::npos;
         at = text.find("\"gate_pair\"", at + 1))
        ++rows;
    return rows;
}

// An object of a scene dump by its path of names, or nullptr.
const json* FindIn(const json& objects, const std::string& path) {
    static const json kNone = json::array();
    const json* level = &objects;
    const json* found = nullptr;
    std::istringstream names(path);
    for (std::string name; std::getline(names, name, '/');) {
        if (found) level = found->contains("children") ? &found->at("children") : &kNone;
        const auto at =
            std::find_if(level->begin(), level->end(), [&](const json& o) { return o.at("name") == name; });
        if (at == level->end()) return nullptr;
        found = &*at;
    }
    return found;
}

struct Played {
    int code = -1;
    std::string err;
    json prefs;
    json scene;  // the scene dump: "scene" (build index and name), "objects", "surviving"
    std::vector<std::string> log;

    int Count(const std::string& line) const {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
    bool Has(const std::string& line) const { return Count(line) > 0; }
    bool HasStarting(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    // The lines appear in this order (others may come between them).
    bool InOrder(std::initializer_list<std::string> lines) const {
        auto at = log.begin();
        for (const std::string& line : lines) {
            at = std::find(at, log.end(), line);
            if (at == log.end()) return false;
            ++at;
        }
        return true;
    }
    bool Shown(const std::string& path) const {
        const json* o = FindIn(scene.at("objects"), path);
        return o && o->at("activeInHierarchy").get<bool>();
    }
};

class LevelPlayTest : public ::testing::Test {
protected:
    // Runs the scripted course with the input script through the headless runner, in-process, from
    // a save holding kCoinsBefore coins with build index 3 as the saved level.
    Played Play(const std::string& course, const std::string& script, uint64_t seed, double seconds) {
        return Run({"--scene-file", (kScripted / course).string(), "--input",
                    (kContent / "tests" / "inputs" / script).string()},
                   seed, seconds, json{{"CoinNo", kCoinsBefore}, {"LevelNo", kLevelOne}});
    }

    // Runs the headless runner with `what` (the scene and the player) and the save `saved`.
    Played Run(std::vector<std::string> what, uint64_t seed, double seconds, const json& saved) {
        const fs::path log = dir_ / "run.log", prefs = dir_ / "prefs.json";
        fs::remove(log);
        WriteFile(prefs, saved.dump());
        std::vector<std::string> argv = {"--headless",   "--seconds", std::to_string(seconds), "--log",
                                         log.string(),   "--prefs",   prefs.string(),          "--dump-prefs",
                                         "--dump-scene", "--seed",    std::to_string(seed)};
        argv.insert(argv.end(), what.begin(), what.end());
        Args args;
        const auto bad = ParseArgs(argv, args);
        Played p;
        if (bad) {
            ADD_FAILURE() << *bad;
            return p;
        }
        std::ostringstream out, err;
        RunnerHooks hooks;
        hooks.out = &out;
        hooks.err = &err;
        p.code = RunHeadless(args, hooks);
        p.err = err.str();
        p.log = Lines(ReadFile(log));
        if (p.code == 0) {
            const json dump = json::parse(out.str());
            p.prefs = dump["prefs"];
            p.scene = dump["scene"];
        }
        return p;
    }

    TempFolder dir_{"mobrix-levelplay"};
};

struct WinCase {
    const char* course;
    const char* script;
    uint64_t seed;
    double seconds;  // a little past the win panel
};

void PrintTo(const WinCase& c, std::ostream* os) {
    *os << c.script << " on " << c.course << ", seed " << c.seed;
}

class LevelWinTest : public LevelPlayTest, public ::testing::WithParamInterface<WinCase> {};

// Each seed draws other gate numbers and group sizes; steering well must win with all of them.
const WinCase kWins[] = {
    {"scripted_level1.json", "level1_good.json", 1, 66}, {"scripted_level1.json", "level1_good.json", 2, 66},
    {"scripted_level1.json", "level1_good.json", 3, 66}, {"scripted_level1.json", "level1_good.json", 4, 66},
    {"scripted_level1.json", "level1_good.json", 5, 66}, {"scripted_level2.json", "level2_good.json", 1, 62},
    {"scripted_level2.json", "level2_good.json", 2, 62},
};

TEST_P(LevelWinTest, SteeringWellReachesTheBossWithThirtyAndWins) {
    const WinCase& c = GetParam();
    const Played p = Play(c.course, c.script, c.seed, c.seconds);
    ASSERT_EQ(p.code, 0) << p.err;

    EXPECT_TRUE(p.InOrder({"Level is3", "Level is....1"}));
    // Through a multiply gate and an add gate (each logs its kind), never into a subtract gate.
    EXPECT_TRUE(p.InOrder({"msign  1", "msign  3"}));
    EXPECT_FALSE(p.Has("collied"));
    // Each row of gates changes the squad once at most, however slowly the squad crosses it.
    const auto fired = std::count_if(p.log.begin(), p.log.end(), [](const std::string& l) {
        return l.rfind("msign", 0) == 0 || l == "collied";
    });
    EXPECT_LE(fired, GateRowsOf(kScripted / c.course));
    // The enemy group clashed with the squad member for member.
    EXPECT_TRUE(p.HasStarting(" name  "));
    // More at the fight than the boss's 30: the countdown and the verdict both say so.
    EXPECT_TRUE(p.InOrder({"fg1", "WIN", "PlayerWin"}));
    EXPECT_FALSE(p.Has("LOOSE"));

    EXPECT_EQ(p.prefs.at("CoinNo"), kCoinsBefore + TotalCountOf(kScripted / c.course));
    EXPECT_EQ(p.prefs.at("LevelNo"), kLevelOne) << "the next level is saved only when the player continues";
    EXPECT_TRUE(p.Shown("Canvas/WinPanel"));
    EXPECT_FALSE(p.Shown("Canvas/RestartButton"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, LevelWinTest, ::testing::ValuesIn(kWins), [](const auto& row) {
    std::string course = fs::path(row.param.course).stem().string();
    std::erase_if(course, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return course + "Seed" + std::to_string(row.param.seed);
});

TEST_F(LevelPlayTest, SteeringIntoTheSubtractGateAndTheTrapsLosesLevelOne) {
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Played p = Play("scripted_level1.json", "level1_bad.json", seed, 32);
        ASSERT_EQ(p.code, 0) << p.err;
        EXPECT_TRUE(p.InOrder({"Level is3", "Level is....1", "collied"}));
        const json* squad = FindIn(p.scene.at("objects"), "Player");
        ASSERT_NE(squad, nullptr);
        EXPECT_TRUE(p.Has("LOOSE") || squad->at("childCount") == 1) << "neither lost at the boss nor emptied";
        EXPECT_TRUE(p.Shown("Canvas/RestartButton"));
        EXPECT_FALSE(p.Shown("Canvas/WinPanel"));
        EXPECT_FALSE(p.Has("PlayerWin"));
        EXPECT_EQ(p.prefs.at("CoinNo"), kCoinsBefore);
        EXPECT_EQ(p.prefs.at("LevelNo"), kLevelOne);
    }
}

TEST_F(LevelPlayTest, RestartAfterALossReplaysLevelOneFromItsStart) {
    const Played p = Play("scripted_level1.json", "level1_restart.json", 1, 30);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.Count("Level is3"), 2);
    EXPECT_TRUE(p.InOrder({"Level is3", "collied", "Level is3", "Level is....1"}));
    EXPECT_EQ(p.scene.at("scene").at("buildIndex"), 3);
    EXPECT_EQ(p.prefs.at("LevelNo"), kLevelOne);
    EXPECT_EQ(p.prefs.at("CoinNo"), kCoinsBefore);
    // A fresh attempt: the start panel, no lose panel, the squad of ten back.
    EXPECT_TRUE(p.Shown("Canvas/InitialPanel"));
    EXPECT_FALSE(p.Shown("Canvas/RestartButton"));
    const json* squad = FindIn(p.scene.at("objects"), "Player");
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->at("childCount"), 11);
}

TEST_F(LevelPlayTest, FromTheStartScreenBothLevelsAreWonAndPlayGoesOnAsLevelThree) {
    for (uint64_t seed : {1, 2}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Some seconds into level 3: the first two levels and their panels take 65 to 80 s (the
        // autopilot watches the wheel's video on some wins, as its seed chooses).
        const Played p = Run({"--scene", "0", "--autopilot", "good"}, seed, 90, json::object());
        ASSERT_EQ(p.code, 0) << p.err;
        // Each win counts the reward in with seven coins, then the sequencer loads what follows.
        EXPECT_TRUE(p.InOrder({"Level is3", "Level is....1", "PlayerWin", "INside1", "Level is4",
                               "Level is....2", "PlayerWin", "INside1", "Level is5", "Level is....3"}));
        EXPECT_EQ(p.Count("INside1"), 2 * 7);
        EXPECT_FALSE(p.HasStarting("Level is6"));
        EXPECT_EQ(p.prefs.at("LevelNo"), kLevelOne + 2);
        EXPECT_EQ(p.prefs.value("mobrix.LevelOffset", 0), 0);
        EXPECT_EQ(p.scene.at("scene").at("buildIndex"), kLevelOne + 2);
        const json* label = FindIn(p.scene.at("objects"), "Canvas/TopBar/LevelPill/LevelNo");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->at("components").at(1).at("fields").at("text"), "3");
        EXPECT_FALSE(p.Shown("Canvas/InitialPanel")) << "the autopilot's finger started the run";
        // Both wins paid the level's coins, then the count-ups added 5 for each member left.
        const int paid = TotalCountOf(kContent / "scenes" / "level1.json") +
                         TotalCountOf(kContent / "scenes" / "level2.json");
        const int rewards = p.prefs.at("CoinNo").get<int>() - paid;
        EXPECT_GT(rewards, 0);
        EXPECT_EQ(rewards % 5, 0);
    }
}

}  // namespace
}  // namespace mobrix
