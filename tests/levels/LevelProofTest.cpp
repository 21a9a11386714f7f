// Every level of the scene list, played by the autopilot as a player plays it: `good` must win
// each one, within the time from the first tap to the verdict that content/tests/level_rules.json
// asks of a level, and `bad` must lose each one. The levels are read from content/scenes.json
// when the tests are listed; the build relinks this program when the list changes, so a level added
// to the list is played without a change here. A level is a scene of build index 3 or more
// with a squad on it (the demo and sample scenes have none).
//
// A level listed under "lengthNotYetKept" in the rules may take longer for now (its time is
// printed); once it keeps the length, the test asks for it to leave the list.
//
// And the difficulty curve, kept roughly: the casual player (an ordinary player's slips) plays each
// level on a few seeds, and its share of wins must lie within "farBy" of the win rate the rules give
// the level (the figure scripts/difficulty.sh measured over many seeds). A few seeds cannot tell
// 70% from 80%; they do tell a level that became impossible, or a gentle one that turned hard.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "app/LevelRun.h"
#include "gameplay/PlayerManager.h"
#include "platform/Content.h"
#include "support/TestFiles.h"
#include "words/BuildIndices.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = MOBRIX_CONTENT_DIR;

struct Level {
    int buildIndex;
    std::string name;
};

struct Case {
    Level level;
    AutopilotMode mode;
    uint64_t seed;
};

void PrintTo(const Level& l, std::ostream* os) {
    *os << l.name;
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.level.name << (c.mode == AutopilotMode::Good ? " good" : " bad") << ", seed " << c.seed;
}

// The good player must win whatever the gates draw: a few seeds. One loss is proof enough of bad.
constexpr uint64_t kGoodSeeds[] = {1, 2, 3};
constexpr uint64_t kBadSeeds[] = {1};

bool HasSquad(int buildIndex) {
    GameSession game;
    game.log().Quiet();
    SessionConfig config;
    config.contentDir = kContent;
    config.startScene = buildIndex;
    if (game.Start(config)) return true;  // a level that fails to load is played, and fails loudly
    const PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    return squad && &squad->world() == &game.world();
}

std::vector<Case> Cases() {
    Content content(kContent);
    std::vector<Case> cases;
    if (content.LoadSceneList()) return cases;  // LevelProof.SceneListReads names the problem
    for (const SceneInfo& scene : content.scenes()) {
        if (scene.buildIndex < BuildIndices::FirstLevel || !HasSquad(scene.buildIndex)) continue;
        const Level level{scene.buildIndex, scene.name};
        for (uint64_t seed : kGoodSeeds)
            cases.push_back({level, AutopilotMode::Good, seed});
        for (uint64_t seed : kBadSeeds)
            cases.push_back({level, AutopilotMode::Bad, seed});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.level.name;
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name + (info.param.mode == AutopilotMode::Good ? "_good_seed" : "_bad_seed") +
           std::to_string(info.param.seed);
}

struct Rules {
    double min = 0, max = 0;
    json notYetKept = json::object();
};

Rules ReadRules() {
    const json rules = json::parse(ReadFile(kContent / "tests" / "level_rules.json"));
    return {rules.at("goodRunSeconds").at("min").get<double>(),
            rules.at("goodRunSeconds").at("max").get<double>(),
            rules.value("lengthNotYetKept", json::object())};
}

TEST(LevelProof, SceneListReads) {
    Content content(kContent);
    EXPECT_EQ(content.LoadSceneList(), std::nullopt);
    EXPECT_FALSE(Cases().empty()) << "no level with a squad in the scene list";
}

class LevelProofTest : public ::testing::TestWithParam<Case> {};

TEST_P(LevelProofTest, PlaysToItsVerdict) {
    const Case& c = GetParam();
    const LevelRunResult run = PlayLevel({.contentDir = kContent,
                                          .buildIndex = c.level.buildIndex,
                                          .mode = c.mode,
                                          .seed = c.seed,
                                          .afterFrame = {}});
    ASSERT_EQ(run.error, std::nullopt);
    ASSERT_GE(run.tapAt, 0) << "the autopilot never started the run";
    ASSERT_TRUE(run.decided) << "no verdict within the run's limit";
    std::ostringstream seconds;
    seconds.precision(1);
    seconds << std::fixed << run.seconds();
    RecordProperty("seconds", seconds.str());
    if (c.mode == AutopilotMode::Bad) {
        EXPECT_FALSE(run.won) << c.level.name << ": bad play won";
        std::cout << c.level.name << ": lost in " << seconds.str() << " s\n";
        return;
    }
    ASSERT_TRUE(run.won) << c.level.name << ": good play lost (" << run.finishMembers << " at the finish)";
    const Rules rules = ReadRules();
    const bool keeps = run.seconds() >= rules.min && run.seconds() <= rules.max;
    if (rules.notYetKept.contains(c.level.name)) {
        EXPECT_FALSE(keeps) << c.level.name << " now takes " << seconds.str() << " s, within " << rules.min
                            << " to " << rules.max
                            << ": take it off \"lengthNotYetKept\" in level_rules.json";
        std::cout << c.level.name << ": won in " << seconds.str() << " s (the rule is " << rules.min << " to "
                  << rules.max << " s; listed as not yet kept)\n";
    } else {
        EXPECT_TRUE(keeps) << c.level.name << ": won in " << seconds.str()
                           << " s from the first tap to the verdict; "
                           << "a level takes " << rules.min << " to " << rules.max << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelProofTest, ::testing::ValuesIn(Cases()), CaseName);

std::vector<Level> Levels() {
    std::vector<Level> levels;
    for (const Case& c : Cases())
        if (levels.empty() || levels.back().buildIndex != c.level.buildIndex) levels.push_back(c.level);
    return levels;
}

std::string LevelName(const ::testing::TestParamInfo<Level>& info) {
    std::string name = info.param.name;
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
}

class CasualCurveTest : public ::testing::TestWithParam<Level> {};

TEST_P(CasualCurveTest, WinsAboutAsOftenAsTheCurveSays) {
    const Level& level = GetParam();
    const json casual = json::parse(ReadFile(kContent / "tests" / "level_rules.json")).at("casual");
    const json& rates = casual.at("winRate");
    ASSERT_TRUE(rates.contains(level.name))
        << level.name << " has no casual win rate in level_rules.json: measure it with scripts/difficulty.sh";
    const double rate = rates.at(level.name).get<double>(), farBy = casual.at("farBy").get<double>();
    const int seeds = casual.at("seeds").get<int>();
    int wins = 0;
    std::ostringstream runs;
    for (int seed = 1; seed <= seeds; ++seed) {
        const LevelRunResult run = PlayLevel({.contentDir = kContent,
                                              .buildIndex = level.buildIndex,
                                              .mode = AutopilotMode::Casual,
                                              .seed = static_cast<uint64_t>(seed),
                                              .afterFrame = {}});
        ASSERT_EQ(run.error, std::nullopt);
        ASSERT_TRUE(run.decided) << "seed " << seed << ": no verdict";
        wins += run.won ? 1 : 0;
        runs << " seed " << seed << (run.won ? " won" : " lost") << " (" << run.finishMembers
             << " at the finish)";
    }
    const double share = static_cast<double>(wins) / seeds;
    EXPECT_LE(std::abs(share - rate), farBy + 1e-9)
        << level.name << ": the casual player won " << wins << " of " << seeds << ", far from the curve's "
        << rate << ":" << runs.str();
}

INSTANTIATE_TEST_SUITE_P(Levels, CasualCurveTest, ::testing::ValuesIn(Levels()), LevelName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CasualCurveTest);
// A scene list without levels leaves the suite empty: SceneListReads fails then instead.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelProofTest);

}  // namespace
}  // namespace mobrix
