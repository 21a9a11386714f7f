// The difficulty curve's figures: a run's line read back as it was written, the table's medians
// and counts taken over the runs they are about, and a real lost run named where it was lost.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/Curve.h"
#include "platform/Content.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

const std::filesystem::path kContent = MOBRIX_CONTENT_DIR;

TEST(CurveTest, ARunsLineReadsBackAsWritten) {
    const CurveRun run{.level = 12,
                       .seed = 40,
                       .decided = true,
                       .won = false,
                       .seconds = 31.25,
                       .finish = 22,
                       .needs = 30,
                       .lostAt = "Boss",
                       .mostTakenAt = "Arrow2"};
    const std::optional<CurveRun> back = FromJsonLine(ToJsonLine(run));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->level, 12);
    EXPECT_EQ(back->seed, 40u);
    EXPECT_TRUE(back->decided);
    EXPECT_FALSE(back->won);
    EXPECT_DOUBLE_EQ(back->seconds, 31.25);
    EXPECT_EQ(back->finish, 22);
    EXPECT_EQ(back->needs, 30);
    EXPECT_EQ(back->lostAt, "Boss");
    EXPECT_EQ(back->mostTakenAt, "Arrow2");
    for (const char* bad : {"", "{", "[1, 2]", R"({"level": 1})", R"({"level": "one", "seed": 1})"})
        EXPECT_FALSE(FromJsonLine(bad)) << bad;
}

TEST(CurveTest, TheTableCountsEachLevelOverItsOwnRuns) {
    // Level 2: three wins and two losses, one run that never reached the finish (its -1 is no
    // squad of its own) and one that never got a verdict (no time of its own).
    const auto run = [](int level, bool won, int finish, double seconds, std::string lostAt = "",
                        std::string taken = "", bool decided = true) {
        return CurveRun{level, 1, decided, won, seconds, finish, 30, std::move(lostAt), std::move(taken)};
    };
    const std::vector<CurveRun> runs = {
        run(2, true, 40, 30),
        run(1, true, 50, 20),
        run(2, false, -1, 10, "Arrow1", "Arrow1"),
        run(2, true, 60, 32),
        run(2, false, 20, 29, "Boss", "Gates3"),
        run(2, true, 44, 31),
        run(2, false, 10, 0, "no verdict", "", false),
    };
    const std::vector<CurveRow> rows = Summarize(runs);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].level, 1);
    EXPECT_EQ(rows[0].runs, 1);
    const CurveRow& two = rows[1];
    EXPECT_EQ(two.level, 2);
    EXPECT_EQ(two.runs, 6);
    EXPECT_EQ(two.wins, 3);
    EXPECT_DOUBLE_EQ(two.winRate(), 0.5);
    EXPECT_DOUBLE_EQ(two.medianFinish, 40) << "10, 20, 40, 44, 60: the runs that reached the finish";
    EXPECT_DOUBLE_EQ(two.medianSeconds, 30) << "10, 29, 30, 31, 32: the decided runs";
    EXPECT_EQ(two.needs, 30);
    ASSERT_EQ(two.lossesAt.size(), 3u);
    EXPECT_EQ(two.bossShortAt, (std::vector<std::pair<std::string, int>>{{"Gates3", 1}}));
    std::ostringstream table;
    PrintCurveTable(table, rows);
    EXPECT_NE(table.str().find("| 2 | 6 | 50% | 40 | 30 | 30.0 |"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("Boss 1 (most taken at Gates3 1)"), std::string::npos) << table.str();
}

TEST(CurveTest, ALostRunIsNamedByTheCourseObjectThatLostIt) {
    // The bad player loses level 2 somewhere on its course: the name is one the level file gives.
    std::string error;
    const CurveRun run = PlayCurveRun(kContent, 2, 1, AutopilotMode::Bad, error);
    ASSERT_EQ(error, "");
    ASSERT_TRUE(run.decided);
    ASSERT_FALSE(run.won);
    const std::string level = ReadFile(kContent / "scenes" / "level2.json");
    EXPECT_NE(level.find("\"" + run.lostAt + "\""), std::string::npos) << run.lostAt;
    const size_t boss = level.find("\"BossCount\": ");
    ASSERT_NE(boss, std::string::npos);
    EXPECT_EQ(run.needs, std::stoi(level.substr(boss + 13)) + 1) << "more members than the boss's count";
    std::string none;
    PlayCurveRun(kContent, -1, 1, AutopilotMode::Casual, none);
    EXPECT_NE(none, "") << "a level the list lacks (and no generated one) is an error, not a run";
}

}  // namespace
}  // namespace mobrix
