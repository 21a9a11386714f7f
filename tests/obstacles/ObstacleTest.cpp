// The traps' contacts in a level built in code: every killing trap takes the "blue" member that
// enters it and nobody else, the boss resize of a kill still counts the dying member, the clash
// sound restarts per kill, the blade leaves blood, the remote switches press and fire their pieces
// on every touch, and the rock recycler keeps its rock falling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game/LevelFixture.h"
#include "obstacles/TrapKill.h"
#include "obstacles/blade.h"
#include "obstacles/obstacleRemote.h"
#include "obstacles/rock_fall.h"
#include "obstacles/spike_gate.h"
#include "obstacles/spikewingRemote.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Collider.h"
#include "platform/Look.h"
#include "platform/Rigidbody.h"

namespace mobrix {
namespace {

// The centre of a member's collider sits this far above its origin (LevelFixture's member).
const Vec3 kMemberCentre{0, 0.5f, 0};

// A trap object: a trigger box and the component registered under `cls`.
Component* AddTrap(LevelFixture& level, const std::string& cls, Vec3 at, Vec3 size = Vec3(1)) {
    GameObject* object = level.world->CreateObject("Trap " + cls);
    object->SetPosition(at);
    auto* box = object->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    const ComponentType* type = level.registry.Find(cls);
    EXPECT_NE(type, nullptr) << cls << " is not registered";
    return type ? object->AddComponentRaw(type->create()) : nullptr;
}

// Something tagged `tag` with a small solid collider at `at`.
GameObject* Probe(LevelFixture& level, const std::string& tag, Vec3 at) {
    GameObject* object = level.world->CreateObject(tag + " probe");
    object->tag = tag;
    object->SetPosition(at);
    object->AddComponent<SphereCollider>()->radius = 0.15f;
    return object;
}

void PutMemberAt(GameObject* member, Vec3 colliderCentre) {
    member->SetPosition(colliderCentre - kMemberCentre);
}

// Members from child index `first` on, moved far from every trap.
void MoveMembersAway(LevelFixture& level, int first = 1) {
    for (int k = first; k < level.squadObject().childCount(); ++k)
        level.Member(k)->SetPosition(Vec3(-20, 0, 3.0f * static_cast<float>(k)));
}

// ---- the killing traps ------------------------------------------------------------------------

struct Killer {
    const char* cls;
    bool logsBlue;
};

const Killer kKillers[] = {
    {"arrow", true},
    {"axe", false},
    {"blade", false},
    {"circle_spike", true},
    {"coneObstacle", false},
    {"downObstacle", false},
    {"groundspin", false},
    {"groundspinsta", false},
    {"Hammer", false},
    {"one_spine_spin_rim", false},
    {"Rockflow", false},
    {"rocktransform", false},
    {"rock_kill", false},
    {"sliderobs", true},
    {"spikewing", true},
    {"spike_Rotate", true},
    {"spinrotateground", false},
    {"wall_obstacle", false},
};

void PrintTo(const Killer& k, std::ostream* os) {
    *os << k.cls;
}

class KillerTest : public testing::TestWithParam<Killer> {};

TEST_P(KillerTest, KillsTheBlueMemberThatEntersAndSparesEveryoneElse) {
    LevelFixture level;  // 5 members: the squad object has 6 children
    const Vec3 at = level.squadObject().position();
    Component* trap = AddTrap(level, GetParam().cls, at);
    ASSERT_NE(trap, nullptr);
    if (auto* b = dynamic_cast<blade*>(trap)) {
        GameObject* blood = level.world->CreateTemplateObject("Blood");
        blood->AddComponent<ParticleSystem>();
        b->blood = blood;
    }
    // The squad object's own trigger overlaps the trap; of its members only the victim does.
    MoveMembersAway(level);
    Ref<GameObject> victim = level.Member(3);
    PutMemberAt(victim.get(), at);
    Ref<GameObject> red = Probe(level, "red", at);
    Ref<GameObject> rock = Probe(level, "rock", at);
    Ref<GameObject> plain = Probe(level, "Untagged", at);
    // The kill sets neither: the clash sound plays with what the last sound left.
    level.sounds->audi->volume = 0.7f;
    level.sounds->audi->pitch = 1.9f;

    level.Step();

    EXPECT_FALSE(victim) << "gone at the end of the frame of contact";
    EXPECT_EQ(level.squadObject().childCount(), 5);
    EXPECT_TRUE(red);
    EXPECT_TRUE(rock);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(level.squad);
    EXPECT_EQ(level.CountLines("blue"), GetParam().logsBlue ? 1 : 0);
    // The boss resize ran while the victim was still a child.
    EXPECT_EQ(level.boss->size, 6);
    EXPECT_EQ(level.sounds->audi->clip, AudioClip("enemyClashAudio"));
    const auto clash = level.Heard(AudioEventKind::Play, "enemyClashAudio");
    ASSERT_EQ(clash.size(), 1u);
    EXPECT_EQ(clash[0].source, "Sounds");
    EXPECT_FLOAT_EQ(clash[0].volume, 0.7f);
    EXPECT_FLOAT_EQ(clash[0].pitch, 1.9f);

    level.Step(30);
    EXPECT_EQ(level.squadObject().childCount(), 5) << "the others were never near it";
    EXPECT_FLOAT_EQ(level.boss->transform()->localScale.x, 3.0f) << "0.5 x the 6 children it counted";
}

INSTANTIATE_TEST_SUITE_P(EveryKiller, KillerTest, testing::ValuesIn(kKillers),
                         [](const testing::TestParamInfo<Killer>& p) { return std::string(p.param.cls); });

TEST(TrapKillTest, FiveMembersInOneFrameAreFiveKillsAndTheLastOneLosesTheRun) {
    LevelFixture level;
    level.StartRun();
    const Vec3 at(10, 0.5f, 10);
    AddTrap(level, "spikewing", at, Vec3(2));
    for (int k = 1; k <= 5; ++k)
        PutMemberAt(level.Member(k), at);
    level.audio->Clear();

    level.Step();

    EXPECT_EQ(level.squadObject().childCount(), 1);
    EXPECT_EQ(level.CountLines("blue"), 5);
    EXPECT_EQ(level.boss->size, 6) << "every resize of the frame still counts all five";
    // Restarted five times on the shared source, each cutting the last off: heard once.
    EXPECT_EQ(level.Heard(AudioEventKind::Play, "enemyClashAudio").size(), 5u);
    EXPECT_EQ(level.Heard(AudioEventKind::Stop, "enemyClashAudio").size(), 4u);

    // The squad controller notices the empty squad on its next frame; the trap does nothing more.
    level.Step();
    EXPECT_FALSE(level.squad->gameState);
    EXPECT_TRUE(level.StepUntil([&] { return level.screen->RestartButton->activeSelf(); }, 1));
    EXPECT_EQ(level.Heard(AudioEventKind::Play, "enemyClashAudio").size(), 5u);
}

TEST(TrapKillTest, SurvivorsKeepTheirSlotsAfterAKill) {
    LevelFixture level;
    // A small trap on member 2's collider, inside the squad object's own trigger.
    const Vec3 at = level.Member(2)->position() + kMemberCentre;
    AddTrap(level, "coneObstacle", at, Vec3(0.1f));
    std::vector<Ref<GameObject>> others;
    std::vector<Vec3> slots;
    for (int k : {1, 3, 4, 5}) {
        others.emplace_back(level.Member(k));
        slots.push_back(level.Member(k)->localPosition);
    }

    level.Step(30);

    EXPECT_EQ(level.squadObject().childCount(), 5);
    for (size_t i = 0; i < others.size(); ++i) {
        ASSERT_TRUE(others[i]);
        EXPECT_EQ(others[i]->localPosition, slots[i]) << "the gap stays until the ring is re-formed";
    }
}

TEST(BladeTest, EachKillLeavesBloodWhereTheMemberStood) {
    LevelFixture level;
    const Vec3 at(10, 0.5f, 10);
    auto* saw = static_cast<blade*>(AddTrap(level, "blade", at, Vec3(3)));
    saw->transform()->SetLocalEulerAngles(Vec3(0, 0, 90));
    GameObject* blood = level.world->CreateTemplateObject("Blood");
    blood->AddComponent<ParticleSystem>()->lifetime = 5;
    saw->blood = blood;

    const Vec3 first = at + Vec3(-1, 0, 0.2f);
    const Vec3 second = at + Vec3(1, 0, -0.3f);
    PutMemberAt(level.Member(1), first);
    level.Step();
    PutMemberAt(level.Member(1), second);  // the next member, now child 1
    level.Step();

    std::vector<GameObject*> bursts;
    for (GameObject* root : level.world->sceneRoots()) {
        if (root->GetComponent<ParticleSystem>()) bursts.push_back(root);
    }
    ASSERT_EQ(bursts.size(), 2u) << "one copy per kill, each a scene root of its own";
    const Vec3 expected[] = {first - kMemberCentre, second - kMemberCentre};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_LT(glm::length(bursts[i]->position() - expected[i]), 1e-5f);
        EXPECT_EQ(bursts[i]->rotation(), Identity()) << "not turned with the blade";
    }
    EXPECT_EQ(level.squadObject().childCount(), 4);
    EXPECT_EQ(level.boss->size, 5) << "the second kill counted the second member";
}

// ---- remote switches --------------------------------------------------------------------------

struct Switch {
    const char* cls;
    const char* triggers[2];  // fired on piece A, then piece B (nullptr: none)
    bool doorSound;
    std::function<void(Component&, Animator*, Animator*)> wire;
};

const Switch kSwitches[] = {
    {"obstacleRemote",
     {"obstcle_down", nullptr},
     false,
     [](Component& c, Animator* a, Animator*) { static_cast<obstacleRemote&>(c).obstcale_down = a; }},
    {"spikewingRemote",
     {"spike_left", "spike_right"},
     true,
     [](Component& c, Animator* a, Animator* b) {
         auto& s = static_cast<spikewingRemote&>(c);
         s.spike_left_anim = a;
         s.spike_right_anim = b;
     }},
    {"spike_gate",
     {"spike_gate_left", "spike_gate_right"},
     true,
     [](Component& c, Animator* a, Animator* b) {
         auto& s = static_cast<spike_gate&>(c);
         s.spike_gate_left_anim = a;
         s.spike_gate_right_anim = b;
     }},
};

void PrintTo(const Switch& s, std::ostream* os) {
    *os << s.cls;
}

class SwitchTest : public testing::TestWithParam<Switch> {};

TEST_P(SwitchTest, EveryMemberPressesItAgainAndOnlyMembersDo) {
    const Switch& row = GetParam();
    LevelFixture level;
    level.sounds->doorClose = "doorClose";
    level.world->GetSystem<AudioSystem>()->DefineClip("doorClose");

    GameObject* material = level.world->CreateTemplateObject("mat_switch");
    material->AddComponent<Material>()->color = Color{0.2f, 0.8f, 0.3f, 1};
    const Vec3 at(10, 0.5f, 10);
    Component* sw = AddTrap(level, row.cls, at, Vec3(2));
    GameObject& plate = *sw->gameObject();
    auto* plateLook = plate.AddComponent<MeshRenderer>();
    plateLook->material = material->GetComponent<Material>();
    Ref<GameObject> marker = level.world->CreateObject("Marker", &plate);
    auto* otherLook = level.world->CreateObject("OtherPlate")->AddComponent<MeshRenderer>();
    otherLook->material = plateLook->material;
    Animator* pieces[2];
    for (int i = 0; i < 2; ++i) {
        pieces[i] = level.world->CreateObject(std::string("Piece") + "AB"[i])->AddComponent<Animator>();
        pieces[i]->controller = AnimatorController::Prop;  // no clips: a fired trigger stays set
    }
    row.wire(*sw, pieces[0], pieces[1]);
    level.sounds->audi->volume = 1.2f;
    level.sounds->audi->pitch = 0.8f;
    MoveMembersAway(level);

    auto fired = [&] {
        int n = 0;
        for (int i = 0; i < 2; ++i) {
            if (row.triggers[i] && pieces[i]->IsTriggerSet(row.triggers[i])) ++n;
        }
        return n;
    };
    const int wanted = row.triggers[1] ? 2 : 1;
    auto doors = [&] { return level.Heard(AudioEventKind::OneShot, "doorClose"); };

    // Neither an enemy member nor the squad object presses it.
    Probe(level, "red", at);
    Probe(level, "Player", at);
    level.Step();
    EXPECT_FALSE(plateLook->color.has_value());
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_EQ(fired(), 0);
    EXPECT_TRUE(doors().empty());

    for (int touch = 1; touch <= 2; ++touch) {
        for (Animator* p : pieces) {
            for (const char* t : row.triggers) {
                if (t) p->ResetTrigger(t);
            }
        }
        PutMemberAt(level.Member(touch), at);
        level.Step();
        EXPECT_EQ(fired(), wanted) << "touch " << touch;
        ASSERT_TRUE(plateLook->color.has_value());
        EXPECT_EQ(*plateLook->color, kPressedColour);
        EXPECT_FALSE(marker->activeSelf());
        EXPECT_EQ(doors().size(), row.doorSound ? static_cast<size_t>(touch) : 0u) << "touch " << touch;
    }
    for (const AudioEvent& e : doors()) {
        EXPECT_FLOAT_EQ(e.volume, 0.5f);
        EXPECT_FLOAT_EQ(e.pitch, 3.0f);
    }
    EXPECT_FLOAT_EQ(level.sounds->audi->volume, row.doorSound ? 0.5f : 1.2f) << "left for the next sound";
    EXPECT_FLOAT_EQ(level.sounds->audi->pitch, row.doorSound ? 3.0f : 0.8f);
    EXPECT_FALSE(otherLook->color.has_value()) << "the shared material's other users keep their look";
    EXPECT_EQ(plateLook->material->color, (Color{0.2f, 0.8f, 0.3f, 1}));
    EXPECT_EQ(level.squadObject().childCount(), 6) << "a switch kills nobody";
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, SwitchTest, testing::ValuesIn(kSwitches),
                         [](const testing::TestParamInfo<Switch>& p) { return std::string(p.param.cls); });

// ---- the rock recycler ------------------------------------------------------------------------

TEST(RockFallTest, TheRockFallsFromItsStartAgainAndAgainAndNothingElseIsTouched) {
    LevelFixture level;
    const Vec3 base(10, 0, 10);
    auto* recycler = static_cast<rock_fall*>(AddTrap(level, "rock_fall", base, Vec3(3, 1, 3)));
    GameObject* start = level.world->CreateObject("StartPos");
    start->SetPosition(base + Vec3(0, 6, 0));
    auto makeBody = [&](const std::string& name, const std::string& tag, Vec3 at) {
        GameObject* o = level.world->CreateObject(name);
        o->tag = tag;
        o->SetPosition(at);
        o->AddComponent<SphereCollider>()->radius = 0.4f;
        o->AddComponent<Rigidbody>();
        return o;
    };
    Ref<GameObject> rock = makeBody("Rock", "rock", base + Vec3(0, 3, 0));
    Ref<GameObject> stone = makeBody("Stone", "Untagged", base + Vec3(0.5f, 3, 0));
    recycler->rock = rock;
    recycler->startPos = start;
    MoveMembersAway(level);
    Ref<GameObject> member = level.Member(1);
    PutMemberAt(member.get(), base);

    level.Step();
    EXPECT_EQ(recycler->rb2.get(), rock->GetComponent<Rigidbody>()) << "taken on the first frame";

    std::vector<double> putBack;
    float lastY = rock->position().y;
    for (int frame = 0; frame < 6 * 60; ++frame) {
        level.Step();
        const float y = rock->position().y;
        if (y > lastY) {
            putBack.push_back(level.now());
            EXPECT_EQ(rock->position(), start->position());
        }
        lastY = y;
    }
    // The first fall starts 3 units up; every later one at rest from the start, 6 up, until the
    // rock's bottom (radius 0.4) meets the volume's top (0.5): 5.1 units.
    ASSERT_GE(putBack.size(), 4u);
    const double loop = putBack[1] - putBack[0];
    EXPECT_NEAR(loop, std::sqrt(2 * 5.1 / 9.81), 0.05);
    for (size_t i = 2; i < putBack.size(); ++i)
        EXPECT_NEAR(putBack[i] - putBack[i - 1], loop, 1.5 / 60) << "loop " << i << " is no faster";
    EXPECT_FALSE(rock->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_LT(stone->position().y, -50) << "only the rock is put back";
    EXPECT_TRUE(member) << "the recycler kills nobody";
}

}  // namespace
}  // namespace mobrix
