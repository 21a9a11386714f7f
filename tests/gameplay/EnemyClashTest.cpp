// Enemy groups and the squad clash: the group's set-up, the clash's start, its step on both sides,
// its two ends (the group down to its last figure, or the squad gone), the track speed, steering,
// the ring and the boss resize around it. Scenes are built in code on the level fixture; the
// shipped enemy group template and two clash scenes are played through a game session at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/ContentRun.h"
#include "game/LevelFixture.h"
#include "gameplay/Enemy.h"
#include "gameplay/enemyManager.h"
#include "gameplay/stickManManager.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Geometry.h"

namespace mobrix {
namespace {

// The red figure the groups copy: tagged "red", a member's trigger, the figure controller and the
// body at child 1, and no member component.
GameObject* RedFigure(World& w) {
    if (GameObject* made = w.FindTemplate("RedFigure")) return made;
    GameObject* figure = FigureTemplate(w, "RedFigure", "red");
    w.CreateTemplateObject("Rig", figure);
    w.CreateTemplateObject("Body", figure)->AddComponent<SkinnedMeshRenderer>();
    w.AddTemplate("RedFigure", figure);
    return figure;
}

// An enemy object standing on the road at world `at`: label at child 0, the group of exactly
// `size` figures at child 1 (made on the group's first frame), a trigger box 3 wide and 4 deep.
enemyManager* PlaceEnemy(LevelFixture& level, int size, Vec3 at, int maxEnemy = -1) {
    World& w = *level.world;
    GameObject* object = w.CreateObject("Enemy", level.road.get());
    object->tag = "enemy";
    object->SetPosition(at);
    object->SetRotation(Identity());  // the road is turned; the box lies across the track
    object->AddComponent<Enemy>();
    auto* box = object->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->center = Vec3(0, 0.5f, 0);
    box->size = Vec3(3, 1, 4);
    GameObject* label = w.CreateObject("Label", object);
    label->SetLocalPosition(Vec3(0, 1.3f, 0));
    GameObject* groupObject = w.CreateObject("Group", object);
    groupObject->SetLocalPosition(Vec3(0, 0.6f, 0));
    auto* group = groupObject->AddComponent<enemyManager>();
    group->stickMan = RedFigure(w);
    group->CounterTxt = label->AddComponent<TextMesh>();
    group->minEnemy = size;
    group->maxEnemy = maxEnemy < 0 ? size + 1 : maxEnemy;
    return group;
}

// The figures one behind the other down the track, child 0 in front: the squad meets them one at
// a time, each far enough behind the last that it is never touching a member when the one in
// front of it dies.
void SingleFile(enemyManager& group, float spacing = 2.5f) {
    GameObject* g = group.gameObject();
    for (int k = 0; k < g->childCount(); ++k)
        g->GetChild(k)->SetLocalPosition(Vec3(0, -0.6f, spacing * k));
}

int Members(const LevelFixture& level) {
    return level.squadObject().childCount() - 1;
}

int Figures(const enemyManager& group) {
    return group.gameObject()->childCount();
}

bool Running(const GameObject& figure) {
    return figure.GetComponent<Animator>()->GetBool("run");
}

float AngleDegrees(Quat a, Quat b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2 * std::acos(d));
}

// A level with `members` members (they react to red figures), a group of `enemies` figures in
// single file 4 units ahead, and the run under way. The group's first frame has run.
struct Clash {
    explicit Clash(int members, int enemies, float x = 0) : level(WithMembers(members)) {
        level.GiveMembersContacts();  // a member's contact with a red figure takes both
        group = PlaceEnemy(level, enemies, Vec3(x, 0, 4));
        enemyObject = group->gameObject()->parent();
        level.StartRun();  // one frame: the group has made its figures
        SingleFile(*group);
    }
    static LevelSetup WithMembers(int members) {
        LevelSetup setup;
        setup.members = members;
        return setup;
    }
    // Frames until the squad has met the enemy object (a group of one figure or none ends the
    // clash in that same frame); false after `seconds`.
    bool StepUntilMet(float seconds) {
        return level.StepUntil([&] { return level.squad->enemy.get() == enemyObject.get(); }, seconds);
    }
    // Frames until the clash is over; false after `seconds`.
    bool StepUntilOver(float seconds) {
        return level.StepUntil([&] { return !level.squad->attack; }, seconds);
    }

    LevelFixture level;
    Ref<enemyManager> group;
    Ref<GameObject> enemyObject;
};

TEST(EnemyGroupTest, TheFirstFrameMakesTheDrawnNumberOfFiguresInTheSpiralFacingTheSquad) {
    LevelFixture level;
    struct Case {
        int minEnemy, maxEnemy;
    };
    const Case cases[] = {{8, 9}, {1, 2}, {0, 1}, {3, 7}};
    std::vector<Ref<enemyManager>> groups;
    for (size_t i = 0; i < std::size(cases); ++i) {
        enemyManager* g = PlaceEnemy(level, cases[i].minEnemy, Vec3(0, 0, 40 + 10 * i), cases[i].maxEnemy);
        g->DistanceFactor = 0.3f;
        g->Radius = 2.0f;
        groups.push_back(g);
    }
    level.Step();

    const Quat halfTurn = FromEulerDegrees(Vec3(0, 180, 0));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("sizes " + std::to_string(c.minEnemy) + " .. " + std::to_string(c.maxEnemy - 1));
        const enemyManager& g = *groups[i];
        EXPECT_GE(g.x, c.minEnemy);
        EXPECT_LT(g.x, c.maxEnemy);
        ASSERT_EQ(Figures(g), g.x);
        EXPECT_EQ(g.CounterTxt->text, std::to_string(g.x));
        EXPECT_FALSE(g.attack);
        for (int k = 0; k < g.x; ++k) {
            const GameObject& f = *g.gameObject()->GetChild(k);
            EXPECT_EQ(f.name, "enemy clone   " + std::to_string(k));
            EXPECT_EQ(f.tag, "red");
            const float r = 0.3f * std::sqrt(static_cast<float>(k));
            const Vec3 slot(r * std::cos(2.0f * k), -0.6f, r * std::sin(2.0f * k));
            EXPECT_LT(glm::length(f.localPosition() - slot), 1e-5f) << "figure " << k;
            EXPECT_LT(AngleDegrees(f.rotation(), halfTurn), 0.01f) << "figure " << k;
            EXPECT_FALSE(Running(f));
        }
    }
}

TEST(EnemyGroupTest, TheSizeIsDrawnFromMinUpToButNotIncludingMax) {
    LevelFixture level;
    std::vector<Ref<enemyManager>> groups;
    for (int i = 0; i < 200; ++i)
        groups.push_back(PlaceEnemy(level, 3, Vec3(0, 0, 40 + 5 * i), 7));
    level.Step();
    std::map<int, int> seen;
    for (const auto& g : groups) {
        ++seen[g->x];
        EXPECT_EQ(Figures(*g), g->x);
    }
    EXPECT_EQ(seen.size(), 4u) << "every size from 3 to 6, and no other";
    EXPECT_EQ(seen.begin()->first, 3);
    EXPECT_EQ(seen.rbegin()->first, 6);
}

TEST(EnemyClashTest, TheEnemyContactStartsTheClashOnBothSides) {
    Clash clash(10, 6);
    LevelFixture& level = clash.level;
    ASSERT_TRUE(clash.StepUntilMet(3));
    PlayerManager& squad = *level.squad;

    EXPECT_EQ(squad.enemy.get(), clash.enemyObject.get()) << "the squad's enemy is the enemy object";
    EXPECT_FLOAT_EQ(squad.roadSpeed, 0.5f);
    EXPECT_TRUE(clash.group->attack);
    EXPECT_EQ(clash.group->enemy.get(), &level.squadObject());
    for (GameObject* f : clash.group->gameObject()->children())
        EXPECT_TRUE(Running(*f)) << f->name;
    EXPECT_TRUE(level.boss->IsInvoking("SetScale")) << "the boss resizes a second later";
    EXPECT_EQ(Members(level), 10) << "the contact itself takes nobody";
    EXPECT_TRUE(squad.gameState) << "the track crawls on";
}

// Each touch takes one member and one figure. The clash ends when the group is down to one
// figure, which leaves with its group: 20 against 8 met one at a time costs seven members, not
// eight. The squad is emptied only when the figures outnumber it.
TEST(EnemyClashTest, MetOneAtATimeTheGroupsLastFigureLeavesWithoutTakingAMember) {
    struct Case {
        const char* what;
        int members, enemies;
        int membersLeft, figuresLeft;
        bool squadLost;
    };
    const Case cases[] = {
        {"20 against 8", 20, 8, 13, 1, false},
        {"5 against 12", 5, 12, 0, 7, true},
        {"5 against 6: the squad is gone as the group is down to one", 5, 6, 0, 1, true},
        {"3 against 1: no touch at all", 3, 1, 3, 1, false},
        {"3 against an empty group", 3, 0, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clash clash(c.members, c.enemies);
        LevelFixture& level = clash.level;
        ASSERT_TRUE(clash.StepUntilMet(3));

        // Pairs go one frame at a time, each contact one member and one figure.
        int lastMembers = Members(level);
        int lastFigures = Figures(*clash.group);
        std::vector<std::string> kills;
        const auto done = [&] { return !level.squad->attack || Members(level) == 0; };
        while (!done() && level.now() < 90) {
            level.Step();
            const int lostMembers = lastMembers - Members(level);
            const int lostFigures = lastFigures - Figures(*clash.group);
            ASSERT_LE(lostMembers, 1) << "two members at once at " << level.now();
            ASSERT_EQ(lostMembers, lostFigures) << "at " << level.now();
            lastMembers = Members(level);
            lastFigures = Figures(*clash.group);
        }
        ASSERT_TRUE(done()) << "the clash did not end";
        level.Step(2);

        EXPECT_EQ(Members(level), c.membersLeft);
        EXPECT_EQ(Figures(*clash.group), c.figuresLeft);
        EXPECT_EQ(clash.group->CounterTxt->text, std::to_string(c.enemies)) << "the counter keeps the start";
        if (c.enemies > 1) {
            const auto& lines = level.log.Lines();
            const auto first = std::find_if(lines.begin(), lines.end(),
                                            [](const std::string& l) { return l.rfind(" name  ", 0) == 0; });
            ASSERT_NE(first, lines.end());
            const std::string front = "  ename  enemy clone   0";
            EXPECT_EQ(first->substr(first->size() - std::min(first->size(), front.size())), front)
                << "the front figure goes first: " << *first;
        }
        if (c.squadLost) {
            EXPECT_FALSE(level.squad->gameState);
            EXPECT_EQ(level.CountLines("evemy  "), 1);
        } else {
            EXPECT_FALSE(level.squad->attack);
            EXPECT_FALSE(clash.enemyObject->activeSelf()) << "the group leaves with its last figure";
            EXPECT_TRUE(level.squad->gameState);
            EXPECT_FLOAT_EQ(level.squad->roadSpeed, 2);
            EXPECT_EQ(level.CountLines("evemy  "), 0);
        }
    }
}

TEST(EnemyClashTest, AnEmptiedSquadStopsTheFiguresAndTheTrackAndShowsTheRestartButtonHalfASecondLater) {
    Clash clash(5, 12);
    LevelFixture& level = clash.level;
    ASSERT_TRUE(clash.StepUntilMet(3));
    // The frame whose end removes the last member, then the frame that finds the squad empty.
    ASSERT_TRUE(level.StepUntil([&] { return Members(level) == 0; }, 60));
    level.Step();
    const double foundEmpty = level.now();

    EXPECT_FALSE(level.squad->gameState);
    EXPECT_FALSE(clash.group->attack);
    EXPECT_TRUE(clash.enemyObject->activeSelf()) << "the group stays, idle";
    EXPECT_EQ(Figures(*clash.group), 7);
    for (GameObject* f : clash.group->gameObject()->children())
        EXPECT_FALSE(Running(*f)) << f->name;
    EXPECT_EQ(level.CountLines("evemy  "), 1);

    // The figures stand where they are and the road stays: nothing moves any more.
    std::vector<Vec3> standing;
    for (GameObject* f : clash.group->gameObject()->children())
        standing.push_back(f->position());
    const float roadZ = level.road->position().z;
    ASSERT_TRUE(level.StepUntil([&] { return level.screen->RestartButton->activeSelf(); }, 1));
    EXPECT_NEAR(level.now() - foundEmpty, 0.5, kFrame * 1.01);
    level.Step(60);
    EXPECT_FLOAT_EQ(level.road->position().z, roadZ);
    for (size_t k = 0; k < standing.size(); ++k) {
        EXPECT_LT(
            glm::length(clash.group->gameObject()->GetChild(static_cast<int>(k))->position() - standing[k]),
            1e-6f);
    }
    EXPECT_EQ(level.CountLines("evemy  "), 1) << "the group stands down once";
}

TEST(EnemyClashTest, TheTrackCrawlsDuringTheClashAndRunsAtTwoAfterIt) {
    Clash clash(8, 3);
    LevelFixture& level = clash.level;
    level.squad->roadSpeed = 5;  // the level's own speed, until the clash

    const auto roadStep = [&] {
        const float z = level.road->position().z;
        level.Step();
        return z - level.road->position().z;
    };
    EXPECT_NEAR(roadStep(), 5 * kFrame, 1e-5f) << "before";
    ASSERT_TRUE(clash.StepUntilMet(3));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(roadStep(), 0.5f * kFrame, 1e-5f) << "during";
    ASSERT_TRUE(clash.StepUntilOver(60));
    EXPECT_FLOAT_EQ(level.squad->roadSpeed, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(roadStep(), 2 * kFrame, 1e-5f) << "after";
}

TEST(EnemyClashTest, BothSidesTurnToFaceEachOtherAndTheRingIsReformedAfterTheClash) {
    // Off to the right, so that facing the group is a real turn for the members.
    Clash clash(8, 3, 1.2f);
    LevelFixture& level = clash.level;
    ASSERT_TRUE(clash.StepUntilMet(3));
    // Long enough to turn, before the group is down to its last figure.
    level.Step(40);
    ASSERT_TRUE(level.squad->attack);

    GameObject& squad = level.squadObject();
    const Vec3 toEnemy = clash.enemyObject->position() - squad.position();
    const Quat membersLook = LookRotation(Vec3(toEnemy.x, 0, toEnemy.z));
    for (int k = 1; k < squad.childCount(); ++k) {
        EXPECT_LT(AngleDegrees(level.Member(k)->rotation(), membersLook), 5) << "member " << k;
    }
    const Quat figuresLook = LookRotation(squad.position() - clash.group->gameObject()->position());
    for (GameObject* f : clash.group->gameObject()->children()) {
        EXPECT_LT(AngleDegrees(f->rotation(), figuresLook), 5) << f->name;
    }

    ASSERT_TRUE(clash.StepUntilOver(60));
    for (int k = 1; k < squad.childCount(); ++k) {
        EXPECT_LT(AngleDegrees(level.Member(k)->rotation(), Identity()), 1e-3f) << "member " << k;
    }
    level.Step(31);  // the ring's 0.5 s
    for (int k = 1; k < squad.childCount(); ++k) {
        EXPECT_LT(glm::length(level.Member(k)->localPosition() - level.squad->RingSlot(k)), 1e-4f)
            << "member " << k;
    }
}

TEST(EnemyClashTest, CloseFiguresAreDrawnTogetherFarFiguresRunInAndFarMembersStay) {
    Clash clash(6, 4);
    LevelFixture& level = clash.level;
    ASSERT_TRUE(clash.StepUntilMet(3));
    GameObject& groupObject = *clash.group->gameObject();

    // Put the lead member 1 unit and member 2 2 units from the front figure; the second figure
    // 1 unit and the third 3 units from the lead member, and stop the track to read one frame.
    level.squad->roadSpeed = 0;
    const Vec3 front = groupObject.GetChild(0)->position();
    level.Member(1)->SetPosition(front + Vec3(0, 0, -1));
    level.Member(2)->SetPosition(front + Vec3(-2, 0, 0));
    const Vec3 lead = level.Member(1)->position();
    groupObject.GetChild(0)->SetPosition(lead + Vec3(3, 0, 0));
    groupObject.GetChild(1)->SetPosition(lead + Vec3(-1, 0, 0));
    groupObject.GetChild(2)->SetPosition(lead + Vec3(0, 0, 3));
    const Vec3 m1 = level.Member(1)->position(), m2 = level.Member(2)->position();
    const Vec3 f1 = groupObject.GetChild(1)->position(), f2 = groupObject.GetChild(2)->position();
    level.Step();

    const float t = kFrame;
    // Member 1 is now 3 from the front figure and member 2 over 5: both stay.
    EXPECT_LT(glm::length(level.Member(1)->position() - m1), 1e-6f);
    EXPECT_LT(glm::length(level.Member(2)->position() - m2), 1e-6f);
    // Figure 1 is drawn to the lead member by twice the frame time; figure 2, out of reach, runs
    // straight at it at 4 units a second.
    EXPECT_LT(glm::length(groupObject.GetChild(1)->position() - (f1 + (m1 - f1) * (2 * t))), 1e-5f);
    EXPECT_LT(glm::length(groupObject.GetChild(2)->position() - (f2 + glm::normalize(m1 - f2) * (4 * t))),
              1e-5f);

    // A member within reach of the front figure is drawn toward it across the ground only (the
    // figures held still for the frame, so the front figure is where it was read).
    clash.group->attack = false;
    const Vec3 target = groupObject.GetChild(0)->position();
    const Vec3 near = target + Vec3(-1, 0.3f, 0);
    level.Member(3)->SetPosition(near);
    level.Step();
    const Vec3 expect = near + (Vec3(target.x, near.y, target.z) - near) * t;
    EXPECT_LT(glm::length(level.Member(3)->position() - expect), 1e-5f);
}

TEST(EnemyClashTest, SteeringIsOffDuringTheClashAndBackOnTheFrameAfter) {
    Clash clash(6, 3);
    LevelFixture& level = clash.level;
    // The finger went down before the clash and stays down through it.
    level.pointer.Down(level.ScreenPointOver({0, 0, 3}));
    level.Step();
    ASSERT_TRUE(level.squad->moveByTouch);
    ASSERT_TRUE(clash.StepUntilMet(3));

    level.pointer.Move(level.ScreenPointOver({0.8f, 0, 3}));
    level.Step(60);
    ASSERT_TRUE(level.squad->attack);
    EXPECT_FLOAT_EQ(level.squadObject().position().x, 0) << "no steering in the clash";

    ASSERT_TRUE(clash.StepUntilOver(60));
    EXPECT_FLOAT_EQ(level.squadObject().position().x, 0) << "the clash's last frame does not steer";
    level.Step();
    EXPECT_GT(level.squadObject().position().x, 0.05f) << "the same drag steers again";
    level.Step(60);
    EXPECT_GT(level.squadObject().position().x, 0.5f);
}

// Resizes the boss in its update on the first frame a clash kill is pending, as a gate crossed
// in that frame would, and keeps what the boss counted.
class ResizeProbe : public Component {
public:
    Ref<GameObject> squad;
    int counted = -1;
    void Update() override {
        if (counted >= 0 || !squad) return;
        for (GameObject* member : squad->children()) {
            if (member->destroying() && BiggbossManger::instance) {
                BiggbossManger::instance->SetScale();
                counted = BiggbossManger::instance->size;
                return;
            }
        }
    }
};

TEST(EnemyClashTest, TheBossResizesASecondAfterTheClashBeginsAndCountsAKillOfTheSameFrame) {
    Clash clash(10, 5);
    LevelFixture& level = clash.level;
    auto* probe = level.world->CreateObject("Probe")->AddComponent<ResizeProbe>();
    ASSERT_TRUE(clash.StepUntilMet(3));
    const double began = level.now();

    // A second later, with the squad's children as they are then.
    ASSERT_TRUE(level.StepUntil([&] { return !level.boss->IsInvoking("SetScale"); }, 2));
    EXPECT_NEAR(level.now() - began, 1.0, kFrame * 1.01);
    EXPECT_EQ(level.boss->size, level.squadObject().childCount());

    // The next kill's frame: the dying member is still a child, so the boss counts it.
    probe->squad = &level.squadObject();
    ASSERT_TRUE(level.StepUntil([&] { return probe->counted >= 0; }, 60));
    EXPECT_EQ(probe->counted, level.squadObject().childCount() + 1);
    level.Step(10);
    EXPECT_NEAR(level.boss->scaleMainObj, 0.5f * probe->counted, 1e-4f);
}

TEST(EnemyClashTest, AnEnemyObjectWithoutItsGroupStartsNoClash) {
    LevelFixture level;
    level.StartRun();
    level.Touch("enemy");
    level.Step();
    EXPECT_FALSE(level.squad->attack);
    EXPECT_FALSE(level.squad->enemy);
    EXPECT_FLOAT_EQ(level.squad->roadSpeed, 2);
}

// ---- the shipped content ----

// The group of the scene's one enemy, or nullptr.
enemyManager* Group(ContentRun& run) {
    GameObject* enemy = run.world().Find("Road/Course/Enemies");
    GameObject* group = enemy ? enemy->GetChild(1) : nullptr;
    return group ? group->GetComponent<enemyManager>() : nullptr;
}

TEST(EnemyContentTest, TheEnemyGroupTemplateMakesRedFiguresThatAreNotMembers) {
    ContentRun run("clash_squad_passes");
    ASSERT_EQ(run.error, std::nullopt);
    run.Frames(1);
    GameObject* enemy = run.game.world().Find("Road/Course/Enemies");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->tag, "enemy");
    EXPECT_NE(enemy->GetComponent<Enemy>(), nullptr);
    ASSERT_NE(enemy->GetComponent<BoxCollider>(), nullptr);
    EXPECT_TRUE(enemy->GetComponent<BoxCollider>()->isTrigger);
    enemyManager* group = Group(run);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->CounterTxt);
    EXPECT_EQ(group->CounterTxt->gameObject(), enemy->GetChild(0));
    EXPECT_EQ(group->CounterTxt->text, "8");
    ASSERT_EQ(Figures(*group), 8);
    for (GameObject* f : group->gameObject()->children()) {
        SCOPED_TRACE(f->name);
        EXPECT_EQ(f->tag, "red");
        EXPECT_EQ(f->GetComponent<stickManManager>(), nullptr) << "a member's component would fight its own";
        ASSERT_NE(f->GetComponent<Animator>(), nullptr);
        ASSERT_NE(f->GetComponent<Collider>(), nullptr);
        EXPECT_TRUE(f->GetComponent<Collider>()->isTrigger);
        ASSERT_GE(f->childCount(), 2);
        const auto* body = f->GetChild(1)->GetComponent<SkinnedMeshRenderer>();
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->material);
        EXPECT_EQ(body->material->gameObject()->name, "mat_enemy_red");
        EXPECT_NEAR(f->position().y, 0, 1e-4f) << "figures stand on the ground";
    }
}

TEST(EnemyContentTest, TheClashScenesPlayToTheirEnds) {
    struct Case {
        const char* scene;
        int members, enemies;
        bool squadEmptied;
    };
    for (const Case& c :
         {Case{"clash_squad_passes", 20, 8, false}, Case{"clash_squad_emptied", 5, 12, true}}) {
        SCOPED_TRACE(c.scene);
        ContentRun run(c.scene);
        ASSERT_EQ(run.error, std::nullopt);
        run.Frames(2);
        // Hold-to-play, pressed and let go.
        ASSERT_NE(run.HoldToPlay(), nullptr);
        run.Tap(*run.HoldToPlay());
        PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
        ASSERT_NE(squad, nullptr);
        ASSERT_TRUE(run.RunUntil([&] { return squad->attack; }, 5));
        Ref<enemyManager> group = Group(run);
        ASSERT_TRUE(group);
        const auto members = [&] { return squad->gameObject()->childCount() - 1; };
        ASSERT_TRUE(run.RunUntil([&] { return !squad->attack || members() == 0; }, 60));
        run.Frames(2);

        const int membersLost = c.members - members();
        const int figuresLost = c.enemies - Figures(*group);
        EXPECT_EQ(membersLost, figuresLost) << "figures and members go in pairs";
        EXPECT_EQ(group->CounterTxt->text, std::to_string(c.enemies));
        if (c.squadEmptied) {
            EXPECT_EQ(members(), 0);
            EXPECT_FALSE(squad->gameState);
            ASSERT_TRUE(run.RunUntil([&] { return UIManager::instance->RestartButton->activeSelf(); }, 1));
        } else {
            // The group goes with at most one figure left.
            EXPECT_LE(Figures(*group), 1);
            EXPECT_FALSE(group->gameObject()->activeInHierarchy());
            EXPECT_TRUE(squad->gameState);
            EXPECT_FLOAT_EQ(squad->roadSpeed, 2);
            EXPECT_EQ(squad->CounterTxt->text, std::to_string(members()));
        }
    }
}

// A squad that meets the group off to one side (the enemy object's box reaches into the next
// lane) must still clash it out, in pairs and within a few seconds, with the figures running to
// the squad instead of drifting past it off the bottom of the screen on the crawling track.
TEST(EnemyContentTest, AClashInAnotherLaneComesTogetherAndEndsWithinSeconds) {
    struct Case {
        const char* what;
        const char* scene;  // its squad grows to `members`
        float squadX, groupX;
        int members, enemies;
    };
    const Case cases[] = {
        {"squad on the left, group on the right", "clash_squad_passes", -1, 0.9f, 20, 8},
        {"squad on the right, group on the left", "clash_squad_passes", 1, -0.9f, 20, 8},
        {"a big group against a bigger squad", "clash_squad_passes", -1, 0.9f, 60, 27},
        {"a big group that empties the squad", "clash_squad_emptied", 1, -0.9f, 12, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentRun run(c.scene);
        ASSERT_EQ(run.error, std::nullopt);
        GameObject* enemy = run.world().Find("Road/Course/Enemies");
        enemy->SetPosition(enemy->position() + Vec3(c.groupX, 0, 0));
        auto* group = Group(run);
        group->minEnemy = c.enemies;
        group->maxEnemy = c.enemies + 1;
        run.StartRun();
        PlayerManager& squad = run.squad();
        squad.gameObject()->SetPosition({c.squadX, 0.55f, 0});
        squad.MakeStickMan(c.members);
        run.Frames(1);
        ASSERT_EQ(run.Members(), c.members);
        ASSERT_TRUE(run.RunUntil([&] { return squad.attack; }, 5));
        const double began = run.world().time.time;
        const Camera* camera = Camera::main(run.world());

        bool onScreen = true;
        const auto done = [&] {
            for (GameObject* f : group->gameObject()->children()) {
                const Vec3 p = camera->WorldToScreenPoint(f->position());
                onScreen = onScreen && p.z > 0 && p.x >= 0 && p.x <= kCanvasWidth && p.y >= 0 &&
                           p.y <= kCanvasHeight;
            }
            return !squad.attack || run.Members() == 0;
        };
        ASSERT_TRUE(run.RunUntil(done, 4)) << "still clashing 4 s after it began";
        EXPECT_LT(run.world().time.time - began, 3);
        EXPECT_TRUE(onScreen) << "a figure left the screen during the clash";
        run.Frames(2);
        const int membersLost = c.members - run.Members();
        const int figuresLost = c.enemies - Figures(*group);
        EXPECT_EQ(membersLost, figuresLost) << "figures and members go in pairs";
        EXPECT_EQ(run.CountLines("evemy  "), run.Members() == 0 ? 1 : 0);
        if (run.Members() > 0) {
            EXPECT_FALSE(enemy->activeSelf()) << "the group leaves with its last figure";
        }
    }
}

}  // namespace
}  // namespace mobrix
