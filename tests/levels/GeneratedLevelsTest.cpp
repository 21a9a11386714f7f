// The levels after the last hand-made one: drawn by the generator, checked against the designers'
// rules, proven by the autopilots and served by the game. The whole range 27 to 126 is proven by
// the tool (`mobrix --prove-levels 27 126`, README "Levels past the last"); here a spread of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "app/GameSound.h"
#include "app/LevelProof.h"
#include "app/LevelRun.h"
#include "flow/GeneratedLevels.h"
#include "flow/LevelGenerator.h"
#include "flow/UIManager.h"
#include "platform/Content.h"
#include "platform/JsonText.h"
#include "services/Authentication.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = MOBRIX_CONTENT_DIR;

std::vector<SceneInfo> Scenes() {
    Content content(kContent);
    EXPECT_EQ(content.LoadSceneList(), std::nullopt);
    return content.scenes();
}

json Draw(int number, uint64_t seed, int draw) {
    std::string error;
    const auto text = GeneratedLevels::DrawText(kContent, Scenes(), number, seed, draw, error);
    EXPECT_TRUE(text) << error;
    return text ? json::parse(*text) : json();
}

std::string Faults(const json& scene) {
    std::string all;
    for (const std::string& f : CheckLevelRules(scene))
        all += f + "\n";
    return all;
}

// The checker is the designers' guide: every hand-made level keeps it.
TEST(LevelRulesTest, EveryHandMadeLevelKeepsThem) {
    const auto scenes = Scenes();
    const int handMade = GeneratedLevels::LastHandMadeLevel(scenes);
    ASSERT_GE(handMade, 1);
    for (const SceneInfo& s : scenes) {
        if (s.buildIndex < 3 || s.buildIndex > handMade + 2) continue;
        std::string problem;
        const auto scene = ReadJsonFile(kContent / s.file, problem);
        ASSERT_TRUE(scene) << problem;
        EXPECT_EQ(Faults(*scene), "") << s.file;
    }
}

// Each rule, broken once in a generated level, is named with the object that breaks it.
TEST(LevelRulesTest, EachBrokenRuleNamesTheObject) {
    const json good = Draw(40, 1, 0);
    ASSERT_EQ(Faults(good), "");
    const auto courseOf = [](json& scene) -> json& {
        for (json& r : scene["objects"])
            if (r.value("name", "") == "Road") return r["children"][0]["children"];
        throw std::runtime_error("no course");
    };
    const auto first = [](json& c, const std::string& tmpl) -> json& {
        for (json& o : c)
            if (o.value("template", "") == tmpl) return o;
        throw std::runtime_error("no " + tmpl);
    };
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* fault;  // a piece of the fault's line
    };
    const std::vector<Case> cases = {
        {"a row of gates beside the squad's band", [&](json& c) { first(c, "gate_pair")["position"][0] = 3; },
         "miss the squad's band"},
        {"two rows too close",
         [&](json& c) {
             json row = first(c, "gate_pair");
             row["name"] = "Twin";
             row["position"][2] = row["position"][2].get<double>() + 4;
             c.push_back(row);
         },
         "closer to the row before"},
        {"a boulder in the middle",
         [&](json& c) {
             c.push_back({{"template", "trap_rock_kill"}, {"name", "Mid"}, {"position", {0.5, 0, 90}}});
         },
         "'Road/Course/Mid': a static piece"},
        {"a spike pole on the left",
         [&](json& c) {
             c.push_back({{"template", "trap_spike_Rotate"}, {"name", "Pole"}, {"position", {-2.4, 0, 90}}});
         },
         "'Road/Course/Pole'"},
        {"a trap at the start",
         [&](json& c) {
             c.push_back({{"template", "trap_blade"}, {"name", "Early"}, {"position", {2.2, 1.2, 6}}});
         },
         "'Road/Course/Early': a trap within 3 s"},
        {"a wing switch on the good path",
         [&](json& c) {
             c.push_back({{"template", "trap_spikewingRemote"},
                          {"name", "Wing"},
                          {"position", {0, 0, 120}},
                          {"override", {{"Switch", {{"position", {0, 0.05, 0}}}}}}});
         },
         "'Road/Course/Wing': its button is not moved to a lane"},
        {"an enemy group before the gates", [&](json& c) { first(c, "enemy_group")["position"][2] = 10; },
         "before the last row of gates"},
        {"a boss a squad of the starting size beats",
         [&](json& c) { first(c, "boss")["components"][0]["BossCount"] = 12; }, "a BossCount under 30"},
        {"a checkpoint before the gates", [&](json& c) { first(c, "checkpoint_less5")["position"][2] = 5; },
         "a checkpoint before any row"},
        {"no finish line",
         [&](json& c) {
             for (json& o : c)
                 if (o.value("template", "") == "finish_line") o["template"] = "post";
         },
         "no finish line"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        json broken = good;
        k.breakIt(courseOf(broken));
        EXPECT_NE(Faults(broken).find(k.fault), std::string::npos) << Faults(broken);
    }
}

// Levels 27 to 126: each has a draw within the bound that keeps the rules, the same number and
// seed give the same level, and no two levels, nor two seeds of one level, are alike.
TEST(LevelGeneratorTest, LevelsKeepTheRulesRepeatAndDiffer) {
    const auto scenes = Scenes();
    std::set<std::string> seen;
    for (int n = 27; n <= 126; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        std::string error;
        std::optional<std::string> kept;
        for (int d = 0; d < GeneratedLevels::kMaxDraws && !kept; ++d) {
            auto text = GeneratedLevels::DrawText(kContent, scenes, n, 1, d, error);
            ASSERT_TRUE(text) << error;
            if (CheckLevelRules(json::parse(*text)).empty()) kept = text;
        }
        ASSERT_TRUE(kept) << "no draw keeps the rules";
        EXPECT_EQ(GeneratedLevels::DrawText(kContent, scenes, n, 1, 0, error),
                  GeneratedLevels::DrawText(kContent, scenes, n, 1, 0, error));
        EXPECT_TRUE(seen.insert(*kept).second) << "the same as an earlier level";
        EXPECT_NE(GeneratedLevels::DrawText(kContent, scenes, n, 1, 0, error),
                  GeneratedLevels::DrawText(kContent, scenes, n, 2, 0, error));
    }
}

// Later levels ask more: more trap pieces, bigger enemy groups and a smaller margin over the
// boss's count, on average over a stretch of levels.
TEST(LevelGeneratorTest, TheDifficultyRisesWithTheNumber) {
    std::string problem;
    const auto theme = ReadJsonFile(kContent / "scenes/level26.json", problem);
    ASSERT_TRUE(theme) << problem;
    struct Stretch {
        int traps = 0, enemies = 0, margin = 0;
    };
    const auto measure = [&](int from) {
        Stretch s;
        for (int n = from; n < from + 20; ++n) {
            const GeneratedLevel level = GenerateLevel({.number = n, .seed = 1, .draw = 0, .theme = &*theme});
            s.margin += level.goodAtFinishExpected - level.bossCount;
            for (const auto& r : level.scene["objects"]) {
                if (r.value("name", "") != "Road") continue;
                for (const auto& o : r["children"][0]["children"]) {
                    const std::string t = o.value("template", "");
                    if (t.starts_with("trap_") || (t.empty() && o.contains("children"))) ++s.traps;
                    if (t == "enemy_group")
                        s.enemies += o["override"]["Group"]["components"][0]["maxEnemy"].get<int>();
                }
            }
        }
        return s;
    };
    const Stretch early = measure(27), late = measure(200);
    EXPECT_GT(late.traps, early.traps);
    EXPECT_GT(late.enemies, early.enemies);
    EXPECT_LT(late.margin, early.margin);
}

// The casual band a generated level is held to: the curve's 60-75% at first, easing down slowly,
// never under 55%.
TEST(LevelGeneratorTest, TheCasualBandHoldsTheCurveAndNeverFallsUnder55) {
    const CasualBand first = CasualBandFor(27);
    EXPECT_DOUBLE_EQ(first.low, 0.6);
    EXPECT_DOUBLE_EQ(first.high, 0.75);
    double low = first.low;
    for (int n : {40, 80, 126, 200, 1000, 100000}) {
        SCOPED_TRACE("level " + std::to_string(n));
        const CasualBand b = CasualBandFor(n);
        EXPECT_LE(b.low, low) << "the band rises again";
        EXPECT_GE(b.low, 0.55 - 1e-9);
        EXPECT_GT(b.high, b.low);
        low = b.low;
    }
}

TEST(LevelGeneratorTest, BinomialTails) {
    EXPECT_NEAR(BinomialAtMost(2, 6, 0.6), 0.1792, 1e-4);
    EXPECT_NEAR(1 - BinomialAtMost(5, 6, 0.75), 0.75 * 0.75 * 0.75 * 0.75 * 0.75 * 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(BinomialAtMost(-1, 6, 0.5), 0);
    EXPECT_DOUBLE_EQ(BinomialAtMost(6, 6, 0.5), 1);
    EXPECT_NEAR(BinomialAtMost(3, 7, 0.5), 0.5, 1e-12);
}

// The boss's count from where the runs ended: between bad's squad and good's, where casual's runs
// put its share in the band; turned down where nothing in that range can.
TEST(LevelGeneratorTest, TheBossIsSetFromTheRunsAndHeldToTheBand) {
    const CasualBand band{.low = 0.6, .high = 0.75, .runs = 6, .alpha = 0.2};
    struct Case {
        const char* what;
        std::vector<int> casual;
        int good, bad;
        bool accepted;
        int bossFrom, bossTo;  // where the count must lie, when accepted
        const char* why;       // a piece of the reason, when turned down
    };
    const std::vector<Case> cases = {
        // Four of six beat a count from the 5th best (50) to one under the 4th (54).
        {"a spread", {40, 50, 55, 60, 70, 80}, 100, -1, true, 50, 54, ""},
        {"the order of the runs does not matter", {80, 55, 70, 40, 60, 50}, 100, -1, true, 50, 54, ""},
        {"under good's squad, so good wins", {40, 50, 55, 60, 70, 80}, 52, -1, true, 50, 51, ""},
        {"casual beats even the most good beats",
         {70, 72, 75, 80, 81, 90},
         66,
         -1,
         false,
         0,
         0,
         "above 60 to 75%"},
        {"runs that never reached the finish lose",
         {-1, -1, -1, -1, 40, 45},
         80,
         -1,
         false,
         0,
         0,
         "under 60 to 75%"},
        {"a floor of 30", {20, 22, 25, 28, 29, 35}, 80, -1, false, 0, 0, "even against a boss of 30"},
        {"not under what bad brings", {60, 62, 64, 66, 68, 70}, 80, 65, true, 65, 65, ""},
        {"good brings too few for any boss", {60, 62, 64, 66, 68, 70}, 30, -1, false, 0, 0, "good brings 30"},
        {"all alike: no count splits them", {60, 60, 60, 60, 60, 60}, 90, -1, false, 0, 0, "above"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const BossChoice c = ChooseBossCount(k.casual, k.good, k.bad, band);
        EXPECT_EQ(c.accepted, k.accepted) << c.why;
        if (k.accepted) {
            EXPECT_GE(c.bossCount, k.bossFrom);
            EXPECT_LE(c.bossCount, k.bossTo);
            EXPECT_LT(c.bossCount, k.good);
            EXPECT_GE(c.bossCount, std::max(kFewestBossCount, k.bad));
            EXPECT_EQ(c.casualWins, static_cast<int>(std::count_if(k.casual.begin(), k.casual.end(),
                                                                   [&](int x) { return x > c.bossCount; })));
        } else {
            EXPECT_NE(c.why.find(k.why), std::string::npos) << c.why;
        }
    }
    // Where the upper side may not turn a draw down, it is served at the most good beats.
    const BossChoice later = ChooseBossCount({70, 72, 75, 80, 81, 90}, 66, -1, band, false);
    EXPECT_TRUE(later.accepted);
    EXPECT_TRUE(later.above);
    EXPECT_EQ(later.bossCount, 65);
    EXPECT_FALSE(ChooseBossCount({-1, -1, -1, -1, 40, 45}, 80, -1, band, false).accepted)
        << "the lower side still turns it down";
}

// What the proof rests on: the boss's count changes nothing before the finish line, nor the time
// to the verdict, so it can be set after the runs.
TEST(GeneratedLevelsTest, TheBossCountChangesNothingBeforeTheFinish) {
    const auto scenes = Scenes();
    const int handMade = GeneratedLevels::LastHandMadeLevel(scenes);
    std::string error;
    const auto text = GeneratedLevels::DrawText(kContent, scenes, 44, 1, 0, error);
    ASSERT_TRUE(text) << error;
    for (AutopilotMode mode : {AutopilotMode::Good, AutopilotMode::Casual}) {
        std::vector<LevelRunResult> runs;
        for (int boss : {30, 400}) {
            nlohmann::ordered_json scene = nlohmann::ordered_json::parse(*text);
            ASSERT_TRUE(SetBossCount(scene, boss));
            runs.push_back(PlayLevel({.contentDir = kContent,
                                      .buildIndex = GeneratedLevels::BuildIndexFor(44, handMade),
                                      .mode = mode,
                                      .seed = 5,
                                      .limitSeconds = 90,
                                      .afterFrame = {},
                                      .sceneText = SceneText(scene)}));
            ASSERT_EQ(runs.back().error, std::nullopt);
        }
        ASSERT_GT(runs[0].finishMembers, 30)
            << "a run that reaches the finish with more than the smaller boss";
        EXPECT_TRUE(runs[0].won);
        EXPECT_FALSE(runs[1].won);
        EXPECT_EQ(runs[0].finishMembers, runs[1].finishMembers);
        EXPECT_DOUBLE_EQ(runs[0].seconds(), runs[1].seconds());
    }
}

// The casual runs of the proof stop at the finish line, where the counts decide the fight: the
// verdict there is the one the whole run comes to.
TEST(GeneratedLevelsTest, TheVerdictAtTheFinishIsTheFightsVerdict) {
    GeneratedLevels::SetProver(ProveLevel);
    const auto scenes = Scenes();
    const int handMade = GeneratedLevels::LastHandMadeLevel(scenes);
    int won = 0;
    for (int n : {30, 57, 117}) {
        const GeneratedLevels::Served& s = GeneratedLevels::Serve(kContent, scenes, n, 1, nullptr);
        ASSERT_GE(s.draw, 0);
        for (uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE("level " + std::to_string(n) + ", casual seed " + std::to_string(seed));
            LevelRunConfig run{.contentDir = kContent,
                               .buildIndex = GeneratedLevels::BuildIndexFor(n, handMade),
                               .mode = AutopilotMode::Casual,
                               .seed = seed,
                               .limitSeconds = 90,
                               .afterFrame = {},
                               .sceneText = s.text};
            const LevelRunResult whole = PlayLevel(run);
            run.untilFinish = true;
            const LevelRunResult atFinish = PlayLevel(run);
            ASSERT_EQ(whole.error, std::nullopt);
            ASSERT_EQ(atFinish.error, std::nullopt);
            ASSERT_TRUE(whole.decided);
            EXPECT_EQ(atFinish.decided && atFinish.won, whole.won);
            EXPECT_EQ(atFinish.finishMembers, whole.finishMembers);
            won += whole.won ? 1 : 0;
        }
    }
    EXPECT_GT(won, 0);
}

// Served levels are proven: a spread of numbers, each accepted within the bound (not the
// stand-in), keeping the rules, its boss set by the proof.
TEST(GeneratedLevelsTest, ASpreadOfLevelsIsProvenWithinTheBound) {
    GeneratedLevels::SetProver(ProveLevel);
    const auto scenes = Scenes();
    for (int n : {27, 41, 64, 100, 126}) {
        SCOPED_TRACE("level " + std::to_string(n));
        const GeneratedLevels::Served& s = GeneratedLevels::Serve(kContent, scenes, n, 7, nullptr);
        std::string why;
        for (const std::string& r : s.rejected)
            why += r + "\n";
        ASSERT_GE(s.draw, 0) << "fell back:\n" << why;
        EXPECT_EQ(Faults(json::parse(s.text)), "");
    }
}

// When every draw fails, the last hand-made level stands in; nothing is served unproven.
TEST(GeneratedLevelsTest, EveryDrawRejectedServesTheLastHandMadeLevel) {
    int asked = 0;
    GeneratedLevels::SetProver([&](const fs::path&, const std::string&, int, int, uint64_t, int) {
        ++asked;
        GeneratedLevels::Proof refused;
        refused.why = "refused";
        return refused;
    });
    const auto scenes = Scenes();
    const GeneratedLevels::Served& s = GeneratedLevels::Serve(kContent, scenes, 33, 991, nullptr);
    GeneratedLevels::SetProver(ProveLevel);
    EXPECT_EQ(s.draw, -1);
    EXPECT_EQ(static_cast<int>(s.rejected.size()), GeneratedLevels::kMaxDraws);
    EXPECT_GE(asked, 1);
    const int last = GeneratedLevels::LastHandMadeLevel(scenes);
    EXPECT_EQ(s.text, ReadFile(kContent / ("scenes/level" + std::to_string(last) + ".json")));
}

// The proof runs inside the game while the player's world is live: it leaves the player's save,
// analytics and services as they were, and the level screen shows the level's own number.
TEST(GeneratedLevelsTest, ProvingLeavesThePlayersWorldAlone) {
    GeneratedLevels::SetProver(ProveLevel);
    TempFolder dir("mobrix-generated");
    const auto scenes = Scenes();
    const int handMade = GeneratedLevels::LastHandMadeLevel(scenes);
    GameSession game;
    game.log().Quiet();
    SessionConfig config;
    config.contentDir = kContent;
    config.prefsFile = dir / "prefs.json";
    config.analyticsFile = dir / "analytics.jsonl";
    config.startScene = 0;
    config.seed = 4242;  // a seed no other test serves, so this session proves its level
    config.presetPrefs = {{"LevelNo", 3}, {"mobrix.LevelOffset", handMade}};
    config.prepareWorld = [](World& world) { DefineGameSound(world); };
    ASSERT_EQ(game.Start(config), std::nullopt);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(game.Step(), std::nullopt);
    ASSERT_TRUE(Authentication::instance) << "the start screen's services";
    const Ref<Authentication> services = Authentication::instance;
    const std::string prefsBefore = ReadFile(dir / "prefs.json");
    const std::string analyticsBefore = ReadFile(dir / "analytics.jsonl");

    game.world().LoadScene(3);  // as the start button does
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(game.Step(), std::nullopt);
    EXPECT_EQ(game.world().activeSceneBuildIndex(), 3);
    bool served = false;
    for (const std::string& line : game.log().Lines())
        served = served || line.starts_with("Generated level " + std::to_string(handMade + 1) + ": draw");
    EXPECT_TRUE(served) << "the generated level was not served";
    EXPECT_EQ(ReadFile(dir / "prefs.json"), prefsBefore);
    EXPECT_EQ(ReadFile(dir / "analytics.jsonl"), analyticsBefore) << "the proving runs reached the analytics";
    EXPECT_EQ(Authentication::instance, services);
    ASSERT_TRUE(UIManager::instance);
    EXPECT_EQ(&UIManager::instance->world(), &game.world());
    EXPECT_EQ(UIManager::instance->LevelNumber(), handMade + 1);
    ASSERT_TRUE(UIManager::instance->levelNo);
    EXPECT_EQ(UIManager::instance->levelNo->text, std::to_string(handMade + 1));
}

}  // namespace
}  // namespace mobrix
