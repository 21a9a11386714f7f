// The autopilot and what it reads: the labels as the screen shows them, the course of a shipped
// level as a player sees it (checked against what the game's components hold), the trap watch's
// forecast of a trap's motion, and the autopilot playing through the session: a whole game
// unattended, a lost level retried, a drag cut short and taken up again, the same run for the
// same seed. Each level of the scene list is played to its verdict in tests/levels/.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CourseView.h"
#include "app/Curve.h"
#include "app/GameSession.h"
#include "app/GameSound.h"
#include "app/LevelRun.h"
#include "app/TrapWatch.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/enemyManager.h"
#include "platform/Ads.h"
#include "platform/SceneDump.h"

namespace mobrix {
namespace {

const std::filesystem::path kContent = MOBRIX_CONTENT_DIR;
constexpr int kLevelOne = 3, kLevelTwo = 4, kStartScreen = 0;
// Level 4 has a bit of everything the autopilot reads: gates of each kind, traps, a group, a pad.
constexpr int kLevelFour = 6;

// ---- labels and the course ---------------------------------------------------------------------

TEST(GateLabelTest, ReadsTheSignAndNumberTheGateShows) {
    struct Case {
        const char* text;
        GateLabel label;
    };
    const Case cases[] = {
        {"12", {GateKind::Add, 12}},
        {"+12", {GateKind::Add, 12}},
        {"X3", {GateKind::Multiply, 3}},
        {"x3", {GateKind::Multiply, 3}},
        {"\u00D73", {GateKind::Multiply, 3}},
        {"-6", {GateKind::Subtract, 6}},
        {"0", {GateKind::Add, 0}},
        // What a gate shows before its first frame, and what no gate shows.
        {"+", {}},
        {"", {}},
        {"X", {}},
        {"\u00D7", {}},
        {"\xC3", {}},
        {"-", {}},
        {"3a", {}},
        {"--3", {}},
        {"X-2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseGateLabel(c.text), c.label);
    }
}

TEST(GateLabelTest, TheSquadAfterAGate) {
    EXPECT_EQ(AfterGate({GateKind::Add, 8}, 10), 18);
    EXPECT_EQ(AfterGate({GateKind::Multiply, 3}, 12), 36);
    // The game makes nobody for a multiplier of 0 or 1.
    EXPECT_EQ(AfterGate({GateKind::Multiply, 1}, 12), 12);
    EXPECT_EQ(AfterGate({GateKind::Multiply, 0}, 12), 12);
    EXPECT_EQ(AfterGate({GateKind::Subtract, 5}, 12), 7);
    EXPECT_EQ(AfterGate({GateKind::Subtract, 20}, 12), 0);
    EXPECT_EQ(AfterGate({}, 12), 12);
}

TEST(CourseViewTest, TrapsAreWhatKillsAMember) {
    for (const char* killer : {"Hammer", "sliderobs", "circle_spike", "blade", "rock_kill", "deathCube"})
        EXPECT_TRUE(IsKillingTrap(killer)) << killer;
    // Switches, the rock recycler and the other pieces of a level kill nobody.
    for (const char* harmless : {"spike_gate", "obstacleRemote", "spikewingRemote", "rock_fall", "doorclose",
                                 "CameraSwitcher", "GateManager", "MeshRenderer"})
        EXPECT_FALSE(IsKillingTrap(harmless)) << harmless;
}

// What the screen shows of level 4 is what its components hold.
TEST(CourseViewTest, LevelFourAsAPlayerSeesIt) {
    GameSession game;
    game.log().Quiet();
    SessionConfig config;
    config.contentDir = kContent;
    config.startScene = kLevelFour;
    ASSERT_EQ(game.Start(config), std::nullopt);
    // The labels are written on the first frame.
    game.Frame(1.0f / 60);
    game.Frame(1.0f / 60);
    const CourseView view = ReadCourse(game.world());
    ASSERT_TRUE(view.present);

    EXPECT_EQ(view.squad.count, 8);
    EXPECT_EQ(view.squad.members.size(), 8u);
    EXPECT_FALSE(view.squad.running) << "it waits for the first tap";
    EXPECT_NEAR(view.squad.x, 0, 1e-5);

    std::vector<GateManager*> gates;
    for (GameObject* root : game.world().sceneRoots())
        for (GateManager* g : root->GetComponentsInChildren<GateManager>())
            gates.push_back(g);
    ASSERT_EQ(view.gates.size(), gates.size());
    ASSERT_EQ(view.gates.size(), 6u);
    for (const GateView& seen : view.gates) {
        const auto held = std::find_if(gates.begin(), gates.end(), [&](GateManager* g) {
            return g->gameObject()->handle() == seen.object;
        });
        ASSERT_NE(held, gates.end());
        const GateKind kind = (*held)->mSign == 3   ? GateKind::Add
                              : (*held)->mSign == 1 ? GateKind::Multiply
                                                    : GateKind::Subtract;
        EXPECT_EQ(seen.label, (GateLabel{kind, (*held)->randomNumber})) << (*held)->gameObject()->Path();
        // In the course's frame, where the level file puts it (the track has not moved yet).
        const Vec3 at = (*held)->gameObject()->position();
        EXPECT_NEAR((seen.x0 + seen.x1) / 2, at.x, 1e-3);
        EXPECT_NEAR((seen.z0 + seen.z1) / 2, at.z, 0.2);
    }

    std::multiset<std::string> traps;
    for (const TrapView& t : view.traps)
        traps.insert(t.kind);
    EXPECT_EQ(traps, (std::multiset<std::string>{"Hammer", "circle_spike"}));

    ASSERT_EQ(view.enemies.size(), 1u);
    const enemyManager* group = game.world().Find("Road/Course/Enemies/Group")->GetComponent<enemyManager>();
    EXPECT_EQ(view.enemies[0].count, group->x);
    EXPECT_TRUE(view.joiners.empty());

    std::multiset<std::string> bands;
    for (const BandView& b : view.bands)
        bands.insert(b.tag);
    EXPECT_EQ(bands, (std::multiset<std::string>{"Finish", "speedup"}));
    ASSERT_TRUE(view.boss);
    const auto* boss = game.world().Find("Road/Course/Boss")->GetComponent<BiggbossManger>();
    EXPECT_EQ(view.boss->count, boss->BossCount) << "what its counter shows";
}

// ---- the trap watch ----------------------------------------------------------------------------

// A box of these half sizes at `centre`, turned `yaw` degrees about the vertical.
ColliderShape Box(Vec3 centre, float yaw, Vec3 half) {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = centre;
    s.halfSize = half;
    const glm::mat3 r = glm::mat3_cast(FromEulerDegrees({0, yaw, 0}));
    Vec3 extent{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        s.axes[i] = r[i];
        extent += glm::abs(s.axes[i]) * half[i];
    }
    s.bounds = {centre - extent, centre + extent};
    return s;
}

struct Motion {
    const char* what;
    std::function<ColliderShape(double)> at;
    TrapWatch::Motion kind;
    double period;  // for a repeating one
};

const Motion kMotions[] = {
    {"a trap that stands",
     [](double) {
         return Box({2.3f, 0.3f, 95}, 0, {1.3f, 0.3f, 1.3f});
     },
     TrapWatch::Motion::Still, 0},
    {"a slider across the track, 2.4 s there and back",
     [](double t) {
         return Box({1.8f * static_cast<float>(std::sin(6.2831853 * t / 2.4)), 0.4f, 50}, 0,
                    {0.6f, 0.4f, 0.3f});
     },
     TrapWatch::Motion::Repeating, 2.4},
    {"a spinning blade, a turn a second",
     [](double t) {
         return Box({2.3f, 0.3f, 95}, static_cast<float>(360 * t), {1.5f, 0.3f, 0.2f});
     },
     TrapWatch::Motion::Repeating, 1.0},
    {"a hammer swinging 90 degrees, 1 s a leg",
     [](double t) {
         return Box({-3.35f, 0.4f, 130}, static_cast<float>(45 - 45 * std::cos(3.14159265 * t)),
                    {1.7f, 0.3f, 0.3f});
     },
     TrapWatch::Motion::Repeating, 2.0},
};

TEST(TrapWatchTest, ForetellsWhereARepeatingOrStandingTrapWillBe) {
    const double dt = 1.0 / 60;
    for (const Motion& m : kMotions) {
        SCOPED_TRACE(m.what);
        TrapWatch watch;
        double t = 0;
        for (; t < 6; t += dt)
            watch.See(m.at(t), t);
        const double now = t - dt;
        EXPECT_EQ(watch.motion(), m.kind);
        if (m.kind == TrapWatch::Motion::Repeating) {
            EXPECT_NEAR(watch.period(), m.period, 2.5 * dt);
        }
        for (double ahead : {0.3, 0.95, 1.7, 3.1}) {
            const ColliderShape want = m.at(now + ahead), got = watch.At(now + ahead);
            EXPECT_NEAR(glm::length(got.center - want.center), 0, 0.12) << ahead << " s ahead";
            // Turned as it will be: the box's long axis, either way round.
            const float along = std::abs(glm::dot(got.axes[0], want.axes[0]));
            EXPECT_GT(along, 0.99f) << ahead << " s ahead";
        }
    }
}

TEST(TrapWatchTest, ATrapItCannotReadIsExpectedAnywhereItHasBeen) {
    const double dt = 1.0 / 60;
    // Faster and faster to the right: nothing repeats.
    const auto speeding = [](double t) {
        return Box({0.3f * static_cast<float>(t * t), 0.4f, 40}, 0, {0.5f, 0.4f, 0.3f});
    };
    TrapWatch early, late;
    double earlyNow = 0, lateNow = 0;
    for (double t = 0; t < 1; t += dt)
        early.See(speeding(earlyNow = t), t);
    for (double t = 0; t < 6; t += dt)
        late.See(speeding(lateNow = t), t);
    // Too little seen yet, and a motion that does not come back: both the box around all of it.
    for (const auto& [w, now] : {std::pair{&early, earlyNow}, std::pair{&late, lateNow}}) {
        const ColliderShape later = w->At(now + 2);
        EXPECT_NEAR(later.bounds.min.x, w->reach().min.x, 1e-5);
        EXPECT_NEAR(later.bounds.max.x, w->reach().max.x, 1e-5);
        EXPECT_LE(later.bounds.min.x, speeding(0).bounds.min.x);
        EXPECT_GE(later.bounds.max.x, speeding(now).bounds.max.x);
    }
    EXPECT_EQ(late.motion(), TrapWatch::Motion::Irregular);
    // Now is where it was seen last.
    EXPECT_NEAR(late.At(lateNow).center.x, speeding(lateNow).center.x, 1e-5);
}

TEST(TrapWatchTest, AMotionThatChangesIsReadAgain) {
    const double dt = 1.0 / 60;
    TrapWatch watch;
    double t = 0;
    // A slider that stops at one end, say, when a switch holds it. Two of its periods must be
    // seen before it is read.
    for (; t < 6; t += dt)
        watch.See(
            Box({1.8f * static_cast<float>(std::sin(6.2831853 * t / 2.4)), 0.4f, 50}, 0, {0.6f, 0.4f, 0.3f}),
            t);
    ASSERT_EQ(watch.motion(), TrapWatch::Motion::Repeating);
    // Held there: at first it is expected anywhere along its rail, then where it stands; it is
    // called still once the sliding has left what the watch keeps in mind.
    for (; t < 6.2; t += dt)
        watch.See(Box({-1.8f, 0.4f, 50}, 0, {0.6f, 0.4f, 0.3f}), t);
    EXPECT_LT(watch.At(t + 1.3).bounds.min.x, -2.3f);
    EXPECT_GT(watch.At(t + 1.3).bounds.max.x, 2.3f);
    for (; t < 8.5; t += dt)
        watch.See(Box({-1.8f, 0.4f, 50}, 0, {0.6f, 0.4f, 0.3f}), t);
    EXPECT_NEAR(watch.At(t + 1.3).center.x, -1.8f, 1e-5);
    for (; t < 6 + TrapWatch::kMemorySeconds + 4.5; t += dt)
        watch.See(Box({-1.8f, 0.4f, 50}, 0, {0.6f, 0.4f, 0.3f}), t);
    EXPECT_EQ(watch.motion(), TrapWatch::Motion::Still);
    EXPECT_NEAR(watch.At(t + 1.3).center.x, -1.8f, 1e-5);
}

// ---- the autopilot at play ---------------------------------------------------------------------

// A game over the shipped content played by the autopilot, as the runner plays it.
class Played {
public:
    Played(int scene, AutopilotMode mode, uint64_t seed = 1,
           const std::function<void(SessionConfig&)>& more = {}) {
        game.log().Quiet();
        SessionConfig config;
        config.contentDir = kContent;
        config.startScene = scene;
        config.seed = seed;
        config.autopilot = mode;
        config.prepareWorld = [](World& w) { DefineGameSound(w); };
        if (more) more(config);
        error = game.Start(config);
    }
    // Steps until `done` holds after a step, at most `seconds` of game time; false if it never did.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int k = 0; k < static_cast<int>(seconds * 60); ++k) {
            if (auto e = game.Step()) {
                ADD_FAILURE() << *e;
                return false;
            }
            if (done()) return true;
        }
        return false;
    }
    const Autopilot& pilot() const { return *game.autopilot(); }
    int scene() const { return game.world().activeSceneBuildIndex(); }
    const PlayerManager* squad() const {
        const PlayerManager* pm = PlayerManager::PlayerManagerInstance.get();
        return pm && &pm->world() == &game.world() ? pm : nullptr;
    }

    GameSession game;
    std::optional<std::string> error;
};

TEST(AutopilotTest, PlaysAWholeGameUnattended) {
    // From the start screen: its start button, level 1 held, steered and won, continue on the win
    // panel, and on into level 2.
    Played p(kStartScreen, AutopilotMode::Good);
    ASSERT_EQ(p.error, std::nullopt);
    ASSERT_TRUE(
        p.RunUntil([&] { return p.scene() == kLevelTwo && p.pilot().presses("HoldToPlay") == 2; }, 160))
        << "at build index " << p.scene();
    EXPECT_EQ(p.pilot().presses("OnClickStart"), 1);
    EXPECT_EQ(p.pilot().presses("Claim") + p.pilot().presses("nextLevel"), 1)
        << "one way on from the win panel";
    EXPECT_EQ(p.pilot().presses("Restart"), 0);
    EXPECT_EQ(p.game.prefs().GetInt("LevelNo"), kLevelTwo);
    EXPECT_GT(p.game.prefs().GetInt("CoinNo"), 0) << "the win paid";
    EXPECT_TRUE(p.squad() && p.squad()->gameState) << "level 2 is under way";
}

// From the start screen (where the ad service starts) until level 2 loads, the win panel's
// buttons pressed on the way.
struct WinPanelWay {
    bool movedOn = false;
    int claims = 0, continues = 0;
    int coins = 0, bossCoins = 0, members = 0;
};
WinPanelWay LeaveTheWinPanel(uint64_t seed, const std::function<void(SessionConfig&)>& more = {}) {
    Played p(kStartScreen, AutopilotMode::Good, seed, more);
    EXPECT_EQ(p.error, std::nullopt);
    WinPanelWay way;
    way.movedOn = p.RunUntil(
        [&] {
            if (const PlayerManager* squad = p.squad();
                squad && squad->totalCount > 0 && squad->numberOfStickmans > 0) {
                way.bossCoins = squad->totalCount;
                if (!squad->gameState) way.members = squad->numberOfStickmans;
            }
            return p.scene() == kLevelTwo;
        },
        160);
    way.claims = p.pilot().presses("Claim");
    way.continues = p.pilot().presses("nextLevel");
    way.coins = p.game.prefs().GetInt("CoinNo");
    return way;
}

TEST(AutopilotTest, TakesOneWayOffTheWinPanelAsItsSeedChooses) {
    // The wheel's video or continue, never both: both would count the reward in twice.
    std::set<std::string> taken;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const WinPanelWay way = LeaveTheWinPanel(seed);
        ASSERT_TRUE(way.movedOn) << "seed " << seed;
        EXPECT_EQ(way.claims + way.continues, 1) << "seed " << seed;
        taken.insert(way.claims ? "claim" : "continue");
    }
    EXPECT_EQ(taken, (std::set<std::string>{"claim", "continue"})) << "the seed never chose one of them";
}

TEST(AutopilotTest, ContinuesWhenTheWheelsVideoNeverComes) {
    // No video to watch: the claim goes unanswered, and a while later the player continues.
    uint64_t claimingSeed = 0;
    for (uint64_t seed = 1; seed <= 6 && !claimingSeed; ++seed)
        if (LeaveTheWinPanel(seed).claims) claimingSeed = seed;
    ASSERT_NE(claimingSeed, 0u);
    const WinPanelWay way = LeaveTheWinPanel(claimingSeed, [](SessionConfig& c) { c.ads = AdsMode::NoFill; });
    ASSERT_TRUE(way.movedOn);
    EXPECT_EQ(way.claims, 1);
    EXPECT_EQ(way.continues, 1);
    EXPECT_EQ(way.coins, way.bossCoins + 5 * way.members) << "the reward without the wheel's multiplier";
}

TEST(AutopilotTest, ClosesTheVideoItWatchedWhereAPlayerClosesIt) {
    // In the window nobody but the player closes a video: the autopilot does, once it has ended.
    uint64_t claimingSeed = 0;
    for (uint64_t seed = 1; seed <= 6 && !claimingSeed; ++seed)
        if (LeaveTheWinPanel(seed).claims) claimingSeed = seed;
    ASSERT_NE(claimingSeed, 0u);
    Played p(kStartScreen, AutopilotMode::Good, claimingSeed,
             [](SessionConfig& c) { c.playerClosesAds = true; });
    ASSERT_EQ(p.error, std::nullopt);
    ASSERT_TRUE(p.RunUntil([&] { return p.pilot().presses("HoldToPlay") == 2; }, 160))
        << "level 2 never started";
    EXPECT_EQ(p.scene(), kLevelTwo);
    EXPECT_EQ(p.pilot().presses("nextLevel"), 0) << "the claim was answered";
    const AdsService* ads = p.game.world().GetSystem<AdsService>();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->panel(), nullptr) << "the video is still on screen";
}

TEST(AutopilotTest, RetriesALostLevel) {
    Played p(kLevelOne, AutopilotMode::Bad);
    ASSERT_EQ(p.error, std::nullopt);
    ASSERT_TRUE(p.RunUntil([&] { return p.pilot().presses("HoldToPlay") == 2; }, 90));
    EXPECT_EQ(p.pilot().presses("Restart"), 1);
    EXPECT_EQ(p.pilot().presses("nextLevel"), 0);
    EXPECT_EQ(p.scene(), kLevelOne);
    EXPECT_EQ(p.game.prefs().GetInt("LevelNo", kLevelOne), kLevelOne) << "a loss moves nobody on";
}

TEST(AutopilotTest, TakesANewGripWhenItsDragIsCutShort) {
    // The window loses the focus mid-run: the drag lifts where it was. The autopilot finds the
    // squad no longer following, puts its finger down again and goes on to win.
    Played p(kLevelOne, AutopilotMode::Good);
    ASSERT_EQ(p.error, std::nullopt);
    const auto squad = [&] { return p.squad(); };
    ASSERT_TRUE(
        p.RunUntil([&] { return squad() && squad()->gameState && p.game.world().time.time > 2; }, 10));
    ASSERT_NE(squad(), nullptr);
    ASSERT_TRUE(squad()->moveByTouch);
    ASSERT_TRUE(p.game.arbiter().LoseFocus());
    int pressesAfter = 0;
    ASSERT_TRUE(p.RunUntil(
        [&] {
            pressesAfter += p.game.world().input.pressed ? 1 : 0;
            const PlayerManager* pm = squad();
            return pm && pm->win;
        },
        90))
        << "the level was not won";
    EXPECT_GE(pressesAfter, 1);
}

TEST(AutopilotTest, TheSameSeedPlaysTheSameGame) {
    const auto play = [](uint64_t seed) {
        Played p(kLevelTwo, AutopilotMode::Good, seed);
        EXPECT_EQ(p.error, std::nullopt);
        p.RunUntil([] { return false; }, 25);
        return DumpScene(p.game.world()).dump();
    };
    EXPECT_EQ(play(7), play(7));
}

// ---- the casual player ---------------------------------------------------------------------

// Where the squad stood, frame by frame, over the first seconds of a level.
std::vector<float> SquadPath(int buildIndex, AutopilotMode mode, uint64_t seed, double seconds) {
    std::vector<float> path;
    const LevelRunResult r = PlayLevel({.contentDir = kContent,
                                        .buildIndex = buildIndex,
                                        .mode = mode,
                                        .seed = seed,
                                        .limitSeconds = seconds,
                                        .afterFrame = [&](const World& world) {
                                            const PlayerManager* pm =
                                                PlayerManager::PlayerManagerInstance.get();
                                            if (pm && &pm->world() == &world)
                                                path.push_back(pm->gameObject()->position().x);
                                        }});
    EXPECT_EQ(r.error, std::nullopt);
    return path;
}

TEST(CasualAutopilotTest, ItsSlipsComeFromItsSeed) {
    // The same seed slips the same way; another seed elsewhere; and its play is not good's.
    const std::vector<float> once = SquadPath(kLevelFour, AutopilotMode::Casual, 3, 20);
    ASSERT_GT(once.size(), 600u);
    EXPECT_EQ(SquadPath(kLevelFour, AutopilotMode::Casual, 3, 20), once);
    EXPECT_NE(SquadPath(kLevelFour, AutopilotMode::Casual, 4, 20), once);
    EXPECT_NE(SquadPath(kLevelFour, AutopilotMode::Good, 3, 20), once);
}

// Levels where an ordinary player loses now and then (the hard ones of the curve), and seeds.
constexpr int kHardLevels[] = {24};
constexpr uint64_t kHardSeeds[] = {3, 4, 5};

TEST(CasualAutopilotTest, WinsSomeLosesSomeAndDoesWorseThanGood) {
    int casualWins = 0, casualRuns = 0, casualFinish = 0, goodFinish = 0;
    for (const int level : kHardLevels) {
        for (const uint64_t seed : kHardSeeds) {
            SCOPED_TRACE("level " + std::to_string(level) + ", seed " + std::to_string(seed));
            std::string error;
            const CurveRun casual = PlayCurveRun(kContent, level, seed, AutopilotMode::Casual, error);
            const CurveRun good = PlayCurveRun(kContent, level, seed, AutopilotMode::Good, error);
            ASSERT_EQ(error, "");
            ASSERT_TRUE(casual.decided && good.decided);
            EXPECT_TRUE(good.won);
            ++casualRuns;
            casualWins += casual.won ? 1 : 0;
            casualFinish += std::max(0, casual.finish);
            goodFinish += std::max(0, good.finish);
        }
    }
    EXPECT_GT(casualWins, 0) << "the casual player never wins";
    EXPECT_LT(casualWins, casualRuns) << "the casual player never loses";
    EXPECT_LT(casualFinish, goodFinish) << "the casual player brings as many to the finish as good";
}

}  // namespace
}  // namespace mobrix
