// The finish camera of each shipped level, played. For the squad sizes at the top and the bottom
// of every band (and at the largest the level's gates can give, and a lone member), the squad meets the
// finish line, merges, walks to the boss and hears the verdict; from the moment the rig has blended over to
// the finish camera until well after the verdict, every corner of the merged figure and of the boss, with
// room for their poses, and both counters, whole and big enough to read, project inside the screen below the
// level's top bar. And each level played by the good autopilot logs the switch once, between its last gate
// and the countdown at the boss.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSession.h"
#include "game/ContentRun.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "obstacles/CameraSwitcher.h"
#include "platform/Camera.h"
#include "platform/Look.h"
#include "platform/UI.h"
#include "platform/VirtualCamera.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

constexpr double kDt = kFrame;

// A figure's room in its own space (feet on the origin, facing +Z, 1 tall): arms up in the dance,
// fists out in the fight, lying on its back after the death.
const Vec3 kPoseMin{-0.45f, 0, -1.05f};
const Vec3 kPoseMax{0.45f, 1.15f, 0.45f};

struct LevelCase {
    const char* name;
    int scene;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

const LevelCase kLevels[] = {
    {"Level1", 3},
    {"Level2", 4},
};

// The most members the level's gates can give: each pair of gates, in the order the squad meets
// them, at its best gate with its best draw. Traps and enemy groups only take members away, and
// these levels have no joiners, so no run ends with more.
int LargestSquad(World& world, int start) {
    std::map<float, std::vector<const GateManager*>> pairs;  // by distance down the track
    for (GameObject* root : world.sceneRoots()) {
        for (const GateManager* gate : root->GetComponentsInChildren<GateManager>(true))
            pairs[gate->transform()->parent()->position().z].push_back(gate);
    }
    int n = start;
    for (const auto& [z, gates] : pairs) {
        int best = n;
        for (const GateManager* g : gates) {
            const int draw = g->maxPlayers - 1;                             // the bounds are [min, max)
            if (g->mSign == 3) best = std::max(best, n + draw + draw % 2);  // an odd draw goes one up
            if (g->mSign == 1) best = std::max(best, n * draw);
        }
        n = best;
    }
    return n;
}

// The squad at `members`, as the gates would have left it (the boss resized to it).
void SetSquadSize(ContentRun& s, int members) {
    PlayerManager& squad = *PlayerManager::PlayerManagerInstance;
    GameObject& squadObject = *squad.gameObject();
    for (int k = squadObject.childCount() - 1; k > members; --k)
        s.world().Destroy(squadObject.GetChild(k));
    s.Frames(1);
    squad.MakeStickMan(members);
    BiggbossManger::instance->SetScale();
    s.Frames(1);
}

struct Framing {
    int framesChecked = 0;
    std::string firstMiss;  // empty: everything was on screen in every frame checked
    float top = 0;          // the screen's top as the player sees it: below the level's top bar
};

void CheckOnScreen(const Camera& camera, const std::string& what, Vec3 p, Framing& f, double t) {
    if (!f.firstMiss.empty()) return;
    const Vec3 s = camera.WorldToScreenPoint(p);
    if (s.z > camera.nearClip && s.x >= 0 && s.x <= kCanvasWidth && s.y >= f.top && s.y <= kCanvasHeight)
        return;
    std::ostringstream out;
    out << what << " at t=" << t << " s projects to (" << s.x << ", " << s.y << ", depth " << s.z << ")";
    f.firstMiss = out.str();
}

// The least line height, in canvas pixels, at which a counter reads: the smallest text of the
// level's own screen (the SKINS caption) is 30.
constexpr float kReadable = 30;

// A counter (a 3D label, laid in the camera's plane about its object) is read whole: its line of
// digits, about 0.6 of its height wide per digit, lies on screen, and (`sized`) is tall enough to read.
void CheckCounter(const Camera& camera, const std::string& what, const TextMesh& counter, Framing& f,
                  double t, bool sized = true) {
    const GameObject& o = *counter.gameObject();
    const float height = counter.characterSize * std::abs(o.lossyScale().y);
    const float width = 0.6f * height * static_cast<float>(std::max<size_t>(counter.text.size(), 2));
    const Vec3 up = camera.transform()->up() * (height / 2),
               right = camera.transform()->right() * (width / 2);
    for (const Vec3& corner : {o.position() + up + right, o.position() + up - right,
                               o.position() - up + right, o.position() - up - right})
        CheckOnScreen(camera, what, corner, f, t);
    if (!f.firstMiss.empty() || !sized) return;
    const float pixels =
        camera.WorldToScreenPoint(o.position() - up).y - camera.WorldToScreenPoint(o.position() + up).y;
    if (pixels >= kReadable) return;
    std::ostringstream out;
    out << what << " at t=" << t << " s is " << pixels << " px tall";
    f.firstMiss = out.str();
}

void CheckFigure(const Camera& camera, const std::string& what, const GameObject& figure, Framing& f,
                 double t) {
    const Mat4 m = figure.localToWorld();
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local((corner & 1) ? kPoseMax.x : kPoseMin.x, (corner & 2) ? kPoseMax.y : kPoseMin.y,
                         (corner & 4) ? kPoseMax.z : kPoseMin.z);
        CheckOnScreen(camera, what + " corner " + std::to_string(corner), Vec3(m * Vec4(local, 1)), f, t);
    }
}

float BandFov(int clildCount, float authored) {
    if (clildCount > 30) return 50;
    if (clildCount >= 21 && clildCount <= 29) return 25;
    if (clildCount < 20) return 17;
    return authored;
}

struct SizeCase {
    LevelCase level;
    int clildCount;  // the squad object's children at the finish, label included; 0: the largest
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.level.name << " with " << (c.clildCount ? std::to_string(c.clildCount - 1) : "the most")
        << " members";
}

class FinishFramingTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FinishFramingTest, TheMergedFigureAndTheBossStayOnScreenToTheVerdictAndAfter) {
    const SizeCase& c = GetParam();
    ContentRun s(c.level.scene);
    ASSERT_EQ(s.error, std::nullopt) << *s.error;
    World& w = s.world();
    s.Frames(1);
    PlayerManager& squad = *PlayerManager::PlayerManagerInstance;
    GameObject& squadObject = *squad.gameObject();
    const int members = c.clildCount ? c.clildCount - 1 : LargestSquad(w, squadObject.childCount() - 1);
    SetSquadSize(s, members);
    ASSERT_EQ(squadObject.childCount(), members + 1);

    // The finish line just ahead: the rest of the course is behind the squad.
    GameObject* finishLine = w.Find("Road/Course/FinishLine");
    ASSERT_NE(finishLine, nullptr);
    w.Find("Road")->Translate(Vec3(0, 0, squadObject.position().z + 1.5f - finishLine->position().z));
    auto* finishCam = w.Find("FinishCam")->GetComponent<VirtualCamera>();
    const float authored = finishCam->fieldOfView;
    s.StartRun();

    const CameraBrain& brain = *w.GetSystem<CameraBrain>();
    Framing framing;
    framing.top = w.Find("Canvas/TopBar")->GetComponent<RectTransform>()->ScreenRect().max.y;
    for (int frame = 0; frame < 13 * 60; ++frame) {
        s.Frames(1);
        if (brain.live() != finishCam) continue;
        const Camera& camera = *Camera::main(w);
        const double t = w.time.time;
        BiggbossManger& boss = *BiggbossManger::instance;
        // While the rig blends over, the figures may still run off the view's edges and the
        // counters shrink for a moment, but neither passes behind the top bar: the boss grows as
        // the camera pulls back.
        const bool blending = brain.blending();
        CheckCounter(camera, "the squad's counter", *squad.CounterTxt, framing, t, !blending);
        CheckCounter(camera, "the boss's counter", *boss.BossCounterTxt, framing, t, !blending);
        if (blending) continue;
        ++framing.framesChecked;
        CheckFigure(camera, "the merged figure",
                    *squadObject.GetChild(1)->GetComponentInChildren<SkinnedMeshRenderer>()->gameObject(),
                    framing, t);
        CheckFigure(camera, "the boss",
                    *boss.gameObject()->GetComponentInChildren<SkinnedMeshRenderer>()->gameObject(), framing,
                    t);
    }

    EXPECT_EQ(squad.clildCount, members + 1);
    EXPECT_FLOAT_EQ(Camera::main(w)->fieldOfView, BandFov(members + 1, authored));
    EXPECT_TRUE(squad.fightO) << "the squad reached the boss";
    EXPECT_EQ(squad.fg, 1) << "and the verdict was scheduled";
    EXPECT_GT(framing.framesChecked, 8 * 60) << "the finish camera was in charge for most of the finish";
    EXPECT_EQ(framing.firstMiss, "") << members << " members";
}

std::vector<SizeCase> SizeCases() {
    std::vector<SizeCase> cases;
    for (const LevelCase& level : kLevels) {
        for (int c : {0, 31, 30, 29, 21, 20, 19, 10, 3, 2})
            cases.push_back({level, c});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BandTops, FinishFramingTest, testing::ValuesIn(SizeCases()),
                         [](const testing::TestParamInfo<SizeCase>& p) {
                             return std::string(p.param.level.name) +
                                    (p.param.clildCount ? "Children" + std::to_string(p.param.clildCount)
                                                        : std::string("Largest"));
                         });

class LevelSwitchLogTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelSwitchLogTest, APlayedLevelLogsTheSwitchBetweenTheLastGateAndTheCountdown) {
    const LevelCase& c = GetParam();
    GameSession game;
    game.log().Quiet();
    SessionConfig config;
    config.contentDir = kContentDir;
    config.startScene = c.scene;
    config.autopilot = AutopilotMode::Good;
    ASSERT_EQ(game.Start(config), std::nullopt);
    // Played to the win: what follows it (the panel, the next level) is not this test's.
    const std::vector<std::string>& log = game.log().Lines();
    for (int64_t k = 0;
         k < static_cast<int64_t>(70 / kDt) && std::find(log.begin(), log.end(), "PlayerWin") == log.end();
         ++k)
        ASSERT_EQ(game.Step(), std::nullopt);

    const auto sw = std::find(log.begin(), log.end(), std::string(CameraSwitcher::kLargeSquadLine));
    ASSERT_NE(sw, log.end()) << "a squad of more than 29 reached the finish";
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(CameraSwitcher::kLargeSquadLine)), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(CameraSwitcher::kMiddleSquadLine)), 0);
    const auto lastGate =
        std::find_if(log.rbegin(), log.rend(), [](const std::string& l) { return l.rfind("msign", 0) == 0; });
    const auto countdown =
        std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("i   ", 0) == 0; });
    ASSERT_NE(lastGate, log.rend());
    EXPECT_LT(std::prev(lastGate.base()), sw);
    EXPECT_LT(sw, countdown);
    EXPECT_NE(std::find(log.begin(), log.end(), "PlayerWin"), log.end());
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelSwitchLogTest, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace mobrix
