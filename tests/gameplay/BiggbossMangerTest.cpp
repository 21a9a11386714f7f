// The end of a level: the finish merge, the walk to the boss, the count-down exchange, the
// verdict and what a win pays, and the boss following the squad's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/LevelFixture.h"
#include "platform/Analytics.h"
#include "platform/Animator.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// Gives the log lines that begin with prefix, in log order, so a test can compare a whole sequence
// and not just a count. Searching backwards from position 0 can match only at the start of the
// line.
std::vector<std::string> LinesStartingWith(const LevelFixture& level, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : level.log.Lines()) {
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
}

// The figure must carry an Animator, since the result of the lookup is used unchecked.
AnimState StateOf(GameObject* figure) {
    return figure->GetComponent<Animator>()->currentState();
}

// Runs to the finish line; returns the time of the frame the squad met it.
double CrossFinish(LevelFixture& level) {
    level.StartRun();
    level.Touch("Finish");
    // The touch takes effect in this step, so the time returned is that of the frame which handled
    // it.
    level.Step();
    return level.now();
}

// What happened on the way from the finish line to the verdict, frame by frame.
struct BossRun {
    // A time of -1 means the event was not seen. Callers assert that the times they need are at
    // least 0 before they calculate with them.
    double finishAt = -1;
    double mergedAt = -1;   // itsTimeToFight first seen
    double arrivedAt = -1;  // fg first seen set: the first frame at the fight point
    std::vector<double> exchangeAt;
    double verdictAt = -1;
};

// Steps the level from the finish line until the verdict or until `seconds` of game time have
// passed, noting when each stage is first seen. The state is read before each step, so things that
// happen in one frame get the same time. That is what lets a test demand that the first exchange
// and the arrival are equal. On a timeout verdictAt stays -1.
BossRun RunToVerdict(LevelFixture& level, float seconds = 12) {
    BossRun run;
    run.finishAt = CrossFinish(level);
    int bossCount = level.boss->BossCount;
    // These two lines belong to the verdict. WIN and LOST are logged by the countdown and can come
    // earlier, so they must not end the run.
    auto verdictGiven = [&] { return level.CountLines("LOOSE") + level.CountLines("PlayerWin") > 0; };
    for (;;) {
        if (run.mergedAt < 0 && level.squad->itsTimeToFight) run.mergedAt = level.now();
        if (run.arrivedAt < 0 && level.squad->fg == 1) run.arrivedAt = level.now();
        // An exchange is noticed by the boss's counter changing between frames, so several points
        // lost in one frame would count as a single exchange.
        if (level.boss->BossCount != bossCount) {
            bossCount = level.boss->BossCount;
            run.exchangeAt.push_back(level.now());
        }
        if (verdictGiven()) {
            run.verdictAt = level.now();
            break;
        }
        if (level.now() - run.finishAt > seconds) break;
        level.Step();
    }
    return run;
}

// Checks the merge for squads of different sizes: its length, its cues, what stays a child, and
// the sizes it leaves. The lead is already there, so members - 1 have to merge. Up to 30 of them
// go one at a step; beyond that more go together: 90 at three a step take 30 steps, and 49 at two
// a step take 24 full steps and one single.
TEST(BiggbossMangerTest, FinishMergeTakesAStepPerMemberOrAtMostASecondAndGrowsTheLeadAndLabel) {
    struct Case {
        const char* what;
        int members;
        int steps;  // of 0.05 s, one merge cue each
    };
    const Case cases[] = {
        {"a lone member starts its walk at once", 1, 0},
        {"two members", 2, 1},
        {"ten members", 10, 9},
        {"thirty-one members: a member a step, thirty steps", 31, 30},
        // A big squad merges several at a step, so its merge is over within a second and a half.
        {"ninety-one members: three a step", 91, 30},
        {"fifty members: two a step, the last step one", 50, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        setup.fightPoint = Vec3(0, 0, 0);  // no walk: the squad stands where it merged
        setup.scaleMainObj = 1;
        setup.scaleLMainObj = 0.5f;
        LevelFixture level(setup);
        level.StartRun();
        // Sounds from before the finish are dropped, so the cue count below is the merge's alone.
        level.audio->Clear();
        level.Touch("Finish");
        // The touch is handled in the next step, so the finish time lies one frame ahead of now.
        const double finishAt = level.now() + kFrame;
        // The label is a child too, so this is members + 1. Child 1 is the lead, and the merged
        // members start at index 2.
        const int children = level.squadObject().childCount();
        // The time limit keeps a merge that never ends from hanging the test; the duration check
        // after the loop then fails.
        while (!level.squad->itsTimeToFight && level.now() < 5) {
            level.Step();
            EXPECT_FALSE(level.squad->gameState);
            EXPECT_EQ(level.squadObject().childCount(), children) << "merged members stay children";
            // The counter must show the full squad for as long as the merge lasts. It is not
            // checked in the frame that ends the merge, because from then on the fight may change
            // it.
            if (!level.squad->itsTimeToFight) {
                EXPECT_EQ(level.squad->CounterTxt->text, std::to_string(c.members));
            }
        }
        // For example, ten members take 9 steps, or 0.45 s, and thirty-one take 30 steps, or 1.5
        // s. A lone member takes none.
        EXPECT_NEAR(level.now() - finishAt, c.steps * 0.05, 1e-4);
        EXPECT_EQ(level.squad->clildCount, children);
        for (int k = 2; k < children; ++k) {
            EXPECT_FALSE(level.Member(k)->activeSelf()) << k;
            EXPECT_FALSE(level.Member(k)->GetComponent<Animator>()->GetBool("run")) << k;
        }
        EXPECT_TRUE(level.Member(1)->activeSelf());

        const auto merges = level.Heard(AudioEventKind::OneShot, "addingChar");
        ASSERT_EQ(static_cast<int>(merges.size()), c.steps);
        for (const AudioEvent& e : merges) {
            EXPECT_FLOAT_EQ(e.volume, 0.3f);
            EXPECT_FLOAT_EQ(e.pitch, 0.92f);
        }
        const auto walkSound = level.Heard(AudioEventKind::Play, "running");
        ASSERT_FALSE(walkSound.empty());
        EXPECT_NEAR(walkSound.back().time, level.now(), 1e-6);
        EXPECT_FLOAT_EQ(walkSound.back().volume, 0.04f);
        EXPECT_FLOAT_EQ(walkSound.back().pitch, 0.9f);

        level.Step(12);  // the last scale tweens (0.1 s) end
        // scaleMainObj counts 0.5 per merged member; the lead shows it within the boss's bounds
        // (at least 5), a lone member too.
        const float reckoned = 1 + 0.5f * static_cast<float>(c.members - 1);
        // The squad keeps the unclamped number and only the figure is held to the bounds. Ten
        // members give 1 + 0.5 x 9 = 5.5, which is shown as it is if the upper bound allows; two
        // give 1.5, which is shown as the boss's smallest size.
        EXPECT_FLOAT_EQ(level.squad->scaleMainObj, reckoned);
        const float lead = std::clamp(reckoned, level.boss->smallest, level.boss->largest);
        // The label grows by 0.04 for each merged member and has no clamp here: ten members give
        // 0.5 + 0.04 x 9 = 0.86.
        const float tag = 0.5f + 0.04f * static_cast<float>(c.members - 1);
        EXPECT_NEAR(level.Member(1)->localScale().x, lead, 1e-4f);
        EXPECT_NEAR(level.Member(1)->localScale().y, lead, 1e-4f);
        EXPECT_NEAR(level.Member(1)->localScale().z, lead, 1e-4f);
        EXPECT_NEAR(level.label->localScale().x, tag, 1e-4f);
        EXPECT_NEAR(level.label->localScale().z, tag, 1e-4f);
    }
}

TEST(BiggbossMangerTest, TheLabelMovesOntoTheRigPointOrOntoTheLeadWithoutOne) {
    struct Case {
        const char* what;
        bool rig;
    };
    const Case cases[] = {
        {"a figure with the rig: its label anchor", true},
        {"a figure without it: the lead member itself", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = 2;
        setup.memberRig = c.rig;
        setup.fightPoint = Vec3(0, 0, 0);
        LevelFixture level(setup);
        level.Step();
        GameObject* lead = level.Member(1);
        GameObject* target =
            c.rig ? lead->Find("Rig/Bone1_2/Bone2_0/Bone3_0/Bone4_1/Bone5_0/Bone6_0/Bone7_0/LabelAnchor")
                  : lead;
        ASSERT_NE(target, nullptr);
        // The target's place is noted before the finish. That holds only because the fight point
        // is at the origin and the squad does not walk; with a walk the target would have moved
        // on.
        const Vec3 expected = target->position();
        CrossFinish(level);
        // Two members merge in one step of 0.05 s, and the remaining frames let the label finish
        // its move.
        level.Step(20);
        EXPECT_LT(glm::length(level.label->position() - expected), 1e-4f);
    }
}

TEST(BiggbossMangerTest, TheSquadsStrengthIsTheCountItBringsToTheFight) {
    for (const int members : {30, 29, 61}) {
        SCOPED_TRACE(members);
        LevelSetup setup;
        setup.members = members;
        LevelFixture level(setup);
        CrossFinish(level);
        ASSERT_TRUE(level.StepUntil([&] { return level.squad->itsTimeToFight; }, 4));
        // The child count includes the label and strength does not: 30 members give 31 children
        // and a strength of 30.
        EXPECT_EQ(level.squad->clildCount, members + 1);
        EXPECT_FLOAT_EQ(level.squad->strength, static_cast<float>(members));
    }
}

// Follows the countdown exchange by exchange at three frame rates. Each exchange takes one from
// both counters, so their number is the smaller of the two counts: 45 against 30 ends after 30
// with 15 left, and 12 against 30 ends after 12 with the boss at 18.
TEST(BiggbossMangerTest, CountersCountDownTogetherUntilOneSideIsOut) {
    struct Case {
        const char* what;
        int members;
        float frame;
        int exchanges;
        const char* endLine;
        const char* bossText;
        const char* squadText;
    };
    const Case cases[] = {
        {"45 members outlast a boss of 30", 45, 1.0f / 60, 30, "WIN", "0", "15"},
        {"12 members run out against a boss of 30", 12, 1.0f / 60, 12, "LOST", "18", "0"},
        {"fast frames still wait 0.05 s between exchanges", 12, 1.0f / 120, 12, "LOST", "18", "0"},
        {"slow frames exchange once a frame", 45, 0.1f, 30, "WIN", "0", "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.frame = c.frame;
        setup.members = c.members;
        setup.bossCount = 30;
        setup.fightPoint = Vec3(0, 0, 5);
        LevelFixture level(setup);
        const BossRun run = RunToVerdict(level);
        ASSERT_GE(run.arrivedAt, 0);

        // The walk: 5 units at 5 units a second, from the frame after the merge.
        EXPECT_NEAR(run.arrivedAt - run.mergedAt, 1.0, c.frame + 1e-4);
        EXPECT_NEAR(level.squadObject().position().z, 5, 1e-6f);
        EXPECT_NEAR(level.squadObject().position().y, 0.55f, 1e-6f);

        // Asserting the count first also makes sure the list is not empty when its front is read.
        ASSERT_EQ(static_cast<int>(run.exchangeAt.size()), c.exchanges);
        EXPECT_DOUBLE_EQ(run.exchangeAt.front(), run.arrivedAt) << "the first exchange comes on arrival";
        for (size_t i = 1; i < run.exchangeAt.size(); ++i) {
            const double gap = run.exchangeAt[i] - run.exchangeAt[i - 1];
            // An exchange waits for the first frame at or after 0.05 s, so a gap can run over by
            // up to one frame. At 60 frames a second that allows 0.05 to about 0.067 s; at 0.1 s a
            // frame the frame itself sets the lower bound.
            EXPECT_GE(gap, std::max(0.05, double{c.frame}) - 1e-6) << i;
            EXPECT_LE(gap, 0.05 + c.frame + 1e-6) << i;
        }

        std::vector<std::string> expected;
        // The log names the squad's count after each exchange: 45 members against 30 give 44 down
        // to 15, and 12 members give 11 down to 0. The three spaces after the i are part of the
        // line.
        for (int n = c.members - 1; n >= c.members - c.exchanges; --n)
            expected.push_back("i   " + std::to_string(n) + "numberOfStickmans");
        EXPECT_EQ(LinesStartingWith(level, "i   "), expected);
        EXPECT_EQ(level.CountLines(c.endLine), 1);
        EXPECT_EQ(level.CountLines("fg1"), 1);
        EXPECT_EQ(level.boss->BossCounterTxt->text, c.bossText);
        EXPECT_EQ(level.squad->CounterTxt->text, c.squadText);
        // The one extra child is the label. Only the counters fall during the exchange, so figures
        // cannot be used to tell how many members are left.
        EXPECT_EQ(level.squadObject().childCount(), c.members + 1) << "the exchange removes no figure";

        const auto fighting = level.Heard(AudioEventKind::Play, "fighting");
        ASSERT_EQ(fighting.size(), 1u);
        EXPECT_NEAR(fighting[0].time, run.arrivedAt, 1e-6);
        EXPECT_EQ(fighting[0].source, "Squad");
        EXPECT_FLOAT_EQ(fighting[0].volume, 0.1f);
        EXPECT_FLOAT_EQ(fighting[0].pitch, 1.1f);
    }
}

// The verdict and the countdown are one truth: the squad wins exactly when its counter outlasts
// the boss's, whatever the boss's strength field says, and a win always leaves members to pay for.
TEST(BiggbossMangerTest, TheVerdictComesThreeSecondsAfterArrivalAndAgreesWithTheCountdown) {
    // The cases cover a narrow win, a tie, a loss, and strength fields that point the other way.
    // In the two long ones 61 or 60 exchanges are due, with at least 0.05 s between them, so the
    // countdown runs up to about the 3 s mark. The counters must still end on the plain
    // difference: 65 - 61 = 4 for the squad, and 61 - 60 = 1 for the boss.
    struct Case {
        const char* what;
        int members;
        int bossCount;
        float bossStrength;
        bool won;
        const char* squadLeft;  // the squad counter once the fight is over
    };
    const Case cases[] = {
        {"31 members outlast a boss of 30", 31, 30, 50, true, "1"},
        {"30 members against 30: a tie is the boss's", 30, 30, 50, false, "0"},
        {"12 members lose to 30", 12, 30, 50, false, "0"},
        {"40 members lose to a boss of 45, whatever its strength", 40, 45, 0, false, "0"},
        {"a strong boss's field does not stop 50 members beating 45", 50, 45, 1000, true, "5"},
        {"a fight longer than 3 s is settled at the verdict", 65, 61, 50, true, "4"},
        {"...and so is one the boss wins", 60, 61, 50, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = c.members;
        setup.bossCount = c.bossCount;
        setup.bossStrength = c.bossStrength;
        LevelFixture level(setup);
        const BossRun run = RunToVerdict(level);
        ASSERT_GE(run.verdictAt, 0);
        EXPECT_NEAR(run.verdictAt - run.arrivedAt, 3.0, 1e-4);

        const auto& lines = level.log.Lines();
        // The Win line carries the number the squad brought to the fight, not what is left: 31
        // members against 30 log Win31 although the counter ends at 1.
        const std::vector<std::string> winLines{"WIN", "Win" + std::to_string(c.members), "PlayerWin",
                                                "Boss"};
        const std::vector<std::string> lostLines{"LOST", "LOOSE"};
        const auto& expected = c.won ? winLines : lostLines;
        std::vector<std::string> ends;
        for (const std::string& l : lines) {
            // The comparison is case-sensitive, so the Win prefix catches Win31 but not WIN.
            // Collecting all these lines and comparing the whole list also catches a repeated
            // line, or a win and a loss logged together.
            if (l == "WIN" || l == "LOST" || l.rfind("Win", 0) == 0 || l == "PlayerWin" || l == "Boss" ||
                l == "LOOSE")
                ends.push_back(l);
        }
        EXPECT_EQ(ends, expected) << "the countdown's end line, then the verdict's lines";
        EXPECT_EQ(level.squad->CounterTxt->text, c.squadLeft);
        // In a tie both counters end at 0, so the counters alone do not name the winner; the squad
        // needs at least one member left.
        EXPECT_EQ(level.boss->BossCounterTxt->text, c.won ? "0" : std::to_string(c.bossCount - c.members));

        // One verdict, one cue: the squad's win, or its death (the boss dances in silence).
        const auto win = level.Heard(AudioEventKind::Play, "winAudio");
        const auto death = level.Heard(AudioEventKind::Play, "deathAudio");
        ASSERT_EQ(win.size(), c.won ? 1u : 0u);
        ASSERT_EQ(death.size(), c.won ? 0u : 1u);
        // The sizes asserted above make this indexing valid: exactly one of the two lists has an
        // entry.
        const auto& cue = c.won ? win[0] : death[0];
        EXPECT_NEAR(cue.time, run.verdictAt, 1e-6);
        if (!c.won) {
            EXPECT_FLOAT_EQ(death[0].volume, 2);
            EXPECT_FLOAT_EQ(death[0].pitch, 0.92f) << "the pitch the last merge step left";
        }

        // The animators get one more frame to enter the states that the verdict asked for.
        level.Step();
        GameObject* bossFigure = level.boss->gameObject();
        EXPECT_EQ(StateOf(level.Member(1)), c.won ? AnimState::Dance : AnimState::Death);
        EXPECT_EQ(StateOf(bossFigure), c.won ? AnimState::Death : AnimState::Dance);

        // A win shows the win panel and a loss the restart button. Naming them by role lets one
        // set of checks also make sure that the other one stays hidden.
        GameObject& shown = c.won ? *level.screen->winPanel : *level.screen->RestartButton;
        GameObject& hidden = c.won ? *level.screen->RestartButton : *level.screen->winPanel;
        ASSERT_TRUE(level.StepUntil([&] { return shown.activeSelf(); }, 1));
        EXPECT_NEAR(level.now() - run.verdictAt, 0.5, 1e-4);
        EXPECT_FALSE(hidden.activeSelf());
        if (c.won) {
            level.Step(3);
            // The amount is five for each member left, so 31 against 30 pays 5, 50 against 45 pays
            // 25 and 65 against 61 pays 20. It rests on the counter, which is why a win must leave
            // at least one member.
            EXPECT_EQ(level.screen->levelAmount, 5 * std::stoi(c.squadLeft)) << "a win never pays 0";
            EXPECT_EQ(level.squad->CounterTxt->text, c.squadLeft) << "the counters stand after the verdict";
        }
    }
}

TEST(BiggbossMangerTest, AWinPaysTheLevelsCoinsAndShowsTheWinPanelHalfASecondLater) {
    struct Case {
        const char* what;
        int32_t balance;
        int totalCount;
        int32_t paid;
    };
    // In the second case the balance has room for only 10 more and 25 are due. A plain 32-bit sum
    // would overflow, so the payment has to stop at the largest value.
    const Case cases[] = {
        {"the balance grows by totalCount", 100, 25, 125},
        {"a balance at the top stays there", std::numeric_limits<int32_t>::max() - 10, 25,
         std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = 31;
        setup.bossCount = 3;
        setup.totalCount = c.totalCount;
        setup.withAnalytics = true;
        LevelFixture level(setup);
        // The balance is set after the level is built and before the run, so the payment starts
        // from this number and not from whatever the setup left.
        level.prefs.SetInt(SavedKeys::CoinNo, c.balance);
        const BossRun run = RunToVerdict(level);
        ASSERT_GE(run.verdictAt, 0);
        ASSERT_EQ(level.CountLines("PlayerWin"), 1);

        GameObject& panel = *level.screen->winPanel;
        // Steps up to the last frame before the half second is over, checking that nothing is paid
        // or shown early. The small tolerance keeps rounding in the summed frame times from adding
        // a frame here and going past the payment.
        while (level.now() + kFrame < run.verdictAt + 0.5 - 1e-4) {
            level.Step();
            ASSERT_EQ(level.prefs.GetInt(SavedKeys::CoinNo), c.balance);
            ASSERT_FALSE(panel.activeSelf());
        }
        // The saved balance, the coin text and the panel must all change within this one frame.
        level.Step();
        EXPECT_EQ(level.prefs.GetInt(SavedKeys::CoinNo), c.paid);
        EXPECT_EQ(level.screen->CoinAmt->text, std::to_string(c.paid));
        EXPECT_TRUE(panel.activeSelf());
        EXPECT_TRUE(level.squad->win);

        const auto& sent = Analytics(*level.world).sent();
        // Other records may be sent during the level, so the completion is searched for and not
        // expected at a fixed place.
        const bool completed = std::any_of(sent.begin(), sent.end(), [](const AnalyticsRecord& r) {
            return r.kind == AnalyticsRecord::Kind::Progression && r.status == "Complete" &&
                   r.name == "Mobrix Complete1";
        });
        EXPECT_TRUE(completed);
    }
}

// Every resize reckons the squad's size; the boss shows it from the finish line on, and on the
// track keeps the size the level gave it, so it never towers over the run's view.
TEST(BiggbossMangerTest, SetScaleCountsThisFramesDeadAndLateCheckWaitsForThem) {
    for (const bool atFinish : {false, true}) {
        SCOPED_TRACE(atFinish ? "from the finish line" : "on the track");
        LevelSetup setup;
        setup.members = 12;  // 13 children with the label
        LevelFixture level(setup);
        level.Step();
        GameObject& figure = *level.boss->gameObject();
        const Vec3 own = figure.localScale();
        // A child count that is set tells the boss the finish has been reached. Setting it by hand
        // tests the resize without running a merge; 13 is the 12 members and the label.
        if (atFinish) level.squad->clildCount = 13;  // what the finish merge records as it begins

        // A destroyed member remains a child until the frame goes on. SetScale called right after
        // still counts 13 and reckons 0.5 x 13 = 6.5, though only 11 children will be left.
        level.world->Destroy(level.Member(12));
        level.world->Destroy(level.Member(11));
        level.boss->SetScale();
        EXPECT_EQ(level.boss->size, 13);
        EXPECT_FLOAT_EQ(level.boss->scaleMainObj, 6.5f);
        // From the finish on, each resize first puts the figure at 5 and then tweens it to the
        // reckoned size. On the track the figure is left alone.
        EXPECT_EQ(figure.localScale(), atFinish ? Vec3(5) : own) << "set at once before the tween";
        level.Step(7);  // the 0.1 s tween
        EXPECT_NEAR(figure.localScale().x, atFinish ? 6.5f : own.x, 1e-4f);
        EXPECT_EQ(level.squadObject().childCount(), 11);

        // LateCheck counts again one second later, when the two destroyed members are gone: 11
        // children give 0.5 x 11 = 5.5. The jump back to 5 before the tween shows that it takes
        // the same path as SetScale.
        level.boss->LateCheck();
        const double calledAt = level.now();
        ASSERT_TRUE(level.StepUntil([&] { return level.boss->size == 11; }, 2));
        EXPECT_NEAR(level.now() - calledAt, 1.0, 1e-4);
        EXPECT_EQ(figure.localScale(), atFinish ? Vec3(5) : own);
        level.Step(7);
        EXPECT_FLOAT_EQ(level.boss->scaleMainObj, 5.5f);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(figure.localScale()[axis], atFinish ? 5.5f : own[axis], 1e-4f);
    }
}

TEST(BiggbossMangerTest, TheBossTakesTheSquadsSizeAsTheFinishMergeBegins) {
    LevelSetup setup;
    setup.members = 12;
    LevelFixture level(setup);
    level.StartRun();
    GameObject& figure = *level.boss->gameObject();
    const Vec3 own = figure.localScale();
    // The squad's child count has not been recorded yet at this point, so the call may change the
    // boss's numbers but not its figure.
    level.boss->SetScale();  // a gate on the way: reckoned, not shown
    level.Step(10);
    EXPECT_EQ(figure.localScale(), own);
    level.Touch("Finish");
    level.Step();
    // The count is recorded in the frame that meets the finish. It covers all 13 children because
    // merging hides members without removing them.
    EXPECT_EQ(level.squad->clildCount, 13);
    level.Step(7);
    EXPECT_NEAR(figure.localScale().x, 6.5f, 1e-4f) << "0.5 x the 13 children";
}

TEST(BiggbossMangerTest, ASecondBossDestroysItsOwnObjectAndTheCounterShowsThePoints) {
    LevelSetup setup;
    setup.bossCount = 42;
    LevelFixture level(setup);
    // The first boss gets a frame to become the instance before the second is made, so the second
    // is the one that has to go.
    level.Step();
    EXPECT_EQ(level.boss->BossCounterTxt->text, "42");

    GameObject* second = level.world->CreateObject("Boss 2");
    second->AddComponent<BiggbossManger>();
    // Only a reference can tell afterwards that the object is gone; the raw pointer must not be
    // used after the step.
    const Ref<GameObject> secondRef(second);
    level.Step();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(BiggbossManger::instance.get(), level.boss.get());
}

}  // namespace
}  // namespace mobrix

namespace mobrix {
namespace {

// Steers the squad sideways with a finger that is never lifted, then lets it meet the finish. The
// finish has to take control from the drag, or the squad would be held off the fight point and the
// verdict would not come.
TEST(BiggbossMangerTest, AFingerStillHeldFromTheRunDoesNotKeepTheSquadFromTheBoss) {
    LevelSetup setup;
    setup.members = 3;
    setup.fightPoint = {0, 0, 5};
    LevelFixture level(setup);
    level.StartRun();
    // The player keeps steering to the right and never lifts the finger.
    level.pointer.Down(level.ScreenPointOver({0, 0, 2}));
    level.Step();
    level.pointer.Move(level.ScreenPointOver({3, 0, 2}));
    level.Step(30);
    // Without this check the test could pass with a drag that never moved the squad at all.
    ASSERT_GT(level.squadObject().position().x, 0.5f) << "the drag steers during the run";
    level.Touch("Finish");
    ASSERT_TRUE(level.StepUntil([&] { return level.squad->fg == 1; }, 10))
        << "the squad reaches the fight point";
    // The finger still points at x = 3 while the fight point is at x = 0, so arriving at 0 shows
    // that the held drag no longer counts.
    EXPECT_NEAR(level.squadObject().position().x, 0, 1e-4);
    EXPECT_TRUE(
        level.StepUntil([&] { return level.CountLines("LOOSE") + level.CountLines("PlayerWin") > 0; }, 4));
}

}  // namespace
}  // namespace mobrix
