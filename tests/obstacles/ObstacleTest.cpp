// The traps' contacts in a level built in code, kind by kind: a kill takes the "blue" member
// that enters and nobody else, its boss resize still counts the dying member, the clash sound
// restarts per kill, the logged kill writes "blue", the bleeding kill leaves blood and every other
// kill the member's own burst; a remote
// switch presses and fires its pieces on every touch, with or without the door sound; the rock
// recycler keeps its rock falling. Then every class of the family, touched: each reacts as its
// row says, with the parts its fields name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/LevelFixture.h"
#include "gameplay/stickManManager.h"
#include "obstacles/TrapFixture.h"
#include "obstacles/TrapKill.h"
#include "obstacles/TrapTable.h"
#include "obstacles/Traps.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Collider.h"
#include "platform/Look.h"
#include "platform/Rigidbody.h"

namespace mobrix {
namespace {

GameObject* MakeBlood(LevelFixture& level, float lifetime = 1) {
    GameObject* blood = level.world->CreateTemplateObject("Blood");
    blood->AddComponent<ParticleSystem>()->lifetime = lifetime;
    return blood;
}

std::vector<GameObject*> Bursts(LevelFixture& level) {
    std::vector<GameObject*> bursts;
    for (GameObject* root : level.world->sceneRoots()) {
        if (root->GetComponent<ParticleSystem>()) bursts.push_back(root);
    }
    return bursts;
}

// ---- the kills --------------------------------------------------------------------------------

struct KillKind {
    const char* name;
    TrapContact contact;
};

void PrintTo(const KillKind& k, std::ostream* os) {
    *os << k.name;
}

const KillKind kKills[] = {
    {"Kill", TrapContact::Kill},
    {"KillLogged", TrapContact::KillLogged},
    {"KillBleeding", TrapContact::KillBleeding},
};

class KillTest : public testing::TestWithParam<KillKind> {};

TEST_P(KillTest, KillsTheBlueMemberThatEntersAndSparesEveryoneElse) {
    const TrapContact contact = GetParam().contact;
    LevelFixture level;  // 5 members: the squad object has 6 children
    const Vec3 at = level.squadObject().position();
    RowTrap* trap = AddRowTrap(level, {.contact = contact, .sound = kClashCue}, at);
    trap->parts.blood = MakeBlood(level);
    // The squad object's own trigger overlaps the trap; of its members only the victim does.
    MoveMembersAway(level);
    Ref<GameObject> victim = level.Member(3);
    PutMemberAt(victim.get(), at);
    Ref<GameObject> red = Probe(level, "red", at);
    Ref<GameObject> rock = Probe(level, "rock", at);
    Ref<GameObject> plain = Probe(level, "Untagged", at);
    // The kill sets the clash's volume, whatever the last sound left, and keeps its pitch.
    level.sounds->audi->volume = 0.7f;
    level.sounds->audi->pitch = 1.9f;

    level.Step();

    EXPECT_FALSE(victim) << "gone at the end of the frame of contact";
    EXPECT_EQ(level.squadObject().childCount(), 5);
    EXPECT_TRUE(red);
    EXPECT_TRUE(rock);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(level.squad);
    EXPECT_EQ(level.CountLines("blue"), contact == TrapContact::KillLogged ? 1 : 0);
    EXPECT_EQ(Bursts(level).size(), contact == TrapContact::KillBleeding ? 1u : 0u)
        << "only the bleeding kill copies the blood it is handed";
    // The boss resize ran while the victim was still a child.
    EXPECT_EQ(level.boss->size, 6);
    EXPECT_EQ(level.sounds->audi->clip, AudioClip("enemyClashAudio"));
    const auto clash = level.Heard(AudioEventKind::Play, "enemyClashAudio");
    ASSERT_EQ(clash.size(), 1u);
    EXPECT_EQ(clash[0].source, "Sounds");
    EXPECT_FLOAT_EQ(clash[0].volume, AudioManager::kClashVolume);
    EXPECT_FLOAT_EQ(clash[0].pitch, 1.9f);
    EXPECT_FLOAT_EQ(level.sounds->audi->volume, AudioManager::kClashVolume) << "left for the next sound";

    level.Step(30);
    EXPECT_EQ(level.squadObject().childCount(), 5) << "the others were never near it";
    EXPECT_FLOAT_EQ(level.boss->scaleMainObj, 3.0f) << "0.5 x the 6 children it counted";
}

// A member a trap takes never just vanishes: a trap without blood of its own leaves the burst the
// member carries for a clash, one that has blood leaves its own, never both.
TEST_P(KillTest, TheMemberLeavesABurstWhereItDied) {
    const TrapContact contact = GetParam().contact;
    LevelFixture level;
    level.GiveMembersContacts();
    const Vec3 at(10, 0.5f, 10);
    RowTrap* trap = AddRowTrap(level, {.contact = contact}, at, Vec3(2));
    GameObject* own = MakeBlood(level);
    own->name = "TrapBlood";
    trap->parts.blood = contact == TrapContact::KillBleeding ? own : nullptr;
    GameObject* carried = level.world->CreateTemplateObject("MemberBurst");
    carried->AddComponent<ParticleSystem>();
    MoveMembersAway(level);
    GameObject* victim = level.Member(2);
    victim->GetComponent<stickManManager>()->blood = carried;
    PutMemberAt(victim, at);

    level.Step();

    const std::vector<GameObject*> bursts = Bursts(level);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->name.rfind(contact == TrapContact::KillBleeding ? "TrapBlood" : "MemberBurst", 0),
              0u)
        << bursts[0]->name;
    EXPECT_LT(glm::length(bursts[0]->position() - (at - kMemberCentre)), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(EveryKill, KillTest, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<KillKind>& p) { return std::string(p.param.name); });

TEST(TrapKillTest, FiveMembersInOneFrameAreFiveKillsAndTheLastOneLosesTheRun) {
    LevelFixture level;
    level.StartRun();
    const Vec3 at(10, 0.5f, 10);
    AddRowTrap(level, {.contact = TrapContact::KillLogged, .sound = kClashCue}, at, Vec3(2));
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
    AddRowTrap(level, {.contact = TrapContact::Kill, .sound = kClashCue}, at, Vec3(0.1f));
    std::vector<Ref<GameObject>> others;
    std::vector<Vec3> slots;
    for (int k : {1, 3, 4, 5}) {
        others.emplace_back(level.Member(k));
        slots.push_back(level.Member(k)->localPosition());
    }

    level.Step(30);

    EXPECT_EQ(level.squadObject().childCount(), 5);
    for (size_t i = 0; i < others.size(); ++i) {
        ASSERT_TRUE(others[i]);
        EXPECT_EQ(others[i]->localPosition(), slots[i]) << "the gap stays until the ring is re-formed";
    }
}

TEST(TrapKillTest, EachBleedingKillLeavesBloodWhereTheMemberStood) {
    LevelFixture level;
    const Vec3 at(10, 0.5f, 10);
    RowTrap* saw = AddRowTrap(level, {.contact = TrapContact::KillBleeding}, at, Vec3(3));
    saw->transform()->SetLocalEulerAngles(Vec3(0, 0, 90));
    saw->parts.blood = MakeBlood(level, 5);

    const Vec3 first = at + Vec3(-1, 0, 0.2f);
    const Vec3 second = at + Vec3(1, 0, -0.3f);
    PutMemberAt(level.Member(1), first);
    level.Step();
    PutMemberAt(level.Member(1), second);  // the next member, now child 1
    level.Step();

    const std::vector<GameObject*> bursts = Bursts(level);
    ASSERT_EQ(bursts.size(), 2u) << "one copy per kill, each a scene root of its own";
    const Vec3 expected[] = {first - kMemberCentre, second - kMemberCentre};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_LT(glm::length(bursts[i]->position() - expected[i]), 1e-5f);
        EXPECT_EQ(bursts[i]->rotation(), Identity()) << "not turned with the trap";
    }
    EXPECT_EQ(level.squadObject().childCount(), 4);
    EXPECT_EQ(level.boss->size, 5) << "the second kill counted the second member";
}

// ---- remote switches --------------------------------------------------------------------------

struct SwitchKind {
    const char* name;
    bool doorSound;
    const char* triggers[2];  // fired on piece A, then piece B (nullptr: none)
};

void PrintTo(const SwitchKind& s, std::ostream* os) {
    *os << s.name;
}

const SwitchKind kSwitches[] = {
    {"SilentOnePiece", false, {"obstcle_down", nullptr}},
    {"DoorSoundTwoPieces", true, {"spike_left", "spike_right"}},
};

// A switch plate with its own renderer on a shared material, a marker child, and two animated
// pieces (no clips: a fired trigger stays set).
struct SwitchScene {
    SwitchScene(LevelFixture& level, Component& sw) : plate(*sw.gameObject()) {
        level.sounds->doorClose = "doorClose";
        level.world->GetSystem<AudioSystem>()->DefineClip("doorClose");
        GameObject* material = level.world->CreateTemplateObject("mat_switch");
        material->AddComponent<Material>()->color = Color{0.2f, 0.8f, 0.3f, 1};
        plateLook = plate.AddComponent<MeshRenderer>();
        plateLook->material = material->GetComponent<Material>();
        marker = level.world->CreateObject("Marker", &plate);
        otherLook = level.world->CreateObject("OtherPlate")->AddComponent<MeshRenderer>();
        otherLook->material = plateLook->material;
        for (int i = 0; i < 2; ++i) {
            pieceObjects[i] = level.world->CreateObject(std::string("Piece") + "AB"[i]);
            pieces[i] = pieceObjects[i]->AddComponent<Animator>();
            pieces[i]->controller = AnimatorController::Prop;
        }
    }
    void ResetPieces() {
        for (Animator* p : pieces) {
            for (const char* t :
                 {"obstcle_down", "spike_left", "spike_right", "spike_gate_left", "spike_gate_right"})
                p->ResetTrigger(t);
        }
    }
    bool Pressed() const {
        return plateLook->color.has_value() && *plateLook->color == kPressedColour && !marker->activeSelf();
    }

    GameObject& plate;
    MeshRenderer* plateLook = nullptr;
    MeshRenderer* otherLook = nullptr;
    Ref<GameObject> marker;
    GameObject* pieceObjects[2] = {};
    Animator* pieces[2] = {};
};

class SwitchTest : public testing::TestWithParam<SwitchKind> {};

TEST_P(SwitchTest, EveryMemberPressesItAgainAndOnlyMembersDo) {
    const SwitchKind& kind = GetParam();
    LevelFixture level;
    const Vec3 at(10, 0.5f, 10);
    RowTrap* sw = AddRowTrap(level,
                             {.contact = TrapContact::Press,
                              .sound = kind.doorSound ? kDoorCloseCue : TrapCue{},
                              .triggers = {kind.triggers[0], kind.triggers[1]}},
                             at, Vec3(2));
    SwitchScene scene(level, *sw);
    sw->parts.pieces[0] = scene.pieces[0];
    sw->parts.pieces[1] = scene.pieces[1];
    level.sounds->audi->volume = 1.2f;
    level.sounds->audi->pitch = 0.8f;
    MoveMembersAway(level);

    auto fired = [&] {
        int n = 0;
        for (int i = 0; i < 2; ++i) {
            if (kind.triggers[i] && scene.pieces[i]->IsTriggerSet(kind.triggers[i])) ++n;
        }
        return n;
    };
    const int wanted = kind.triggers[1] ? 2 : 1;
    auto doors = [&] { return level.Heard(AudioEventKind::OneShot, "doorClose"); };

    // Neither an enemy member nor the squad object presses it.
    Probe(level, "red", at);
    Probe(level, "Player", at);
    level.Step();
    EXPECT_FALSE(scene.plateLook->color.has_value());
    EXPECT_TRUE(scene.marker->activeSelf());
    EXPECT_EQ(fired(), 0);
    EXPECT_TRUE(doors().empty());

    for (int touch = 1; touch <= 2; ++touch) {
        scene.ResetPieces();
        PutMemberAt(level.Member(touch), at);
        level.Step();
        EXPECT_EQ(fired(), wanted) << "touch " << touch;
        EXPECT_TRUE(scene.Pressed()) << "touch " << touch;
        EXPECT_EQ(doors().size(), kind.doorSound ? static_cast<size_t>(touch) : 0u) << "touch " << touch;
    }
    for (const AudioEvent& e : doors()) {
        EXPECT_FLOAT_EQ(e.volume, 0.5f);
        EXPECT_FLOAT_EQ(e.pitch, 3.0f);
    }
    EXPECT_FLOAT_EQ(level.sounds->audi->volume, kind.doorSound ? 0.5f : 1.2f) << "left for the next sound";
    EXPECT_FLOAT_EQ(level.sounds->audi->pitch, kind.doorSound ? 3.0f : 0.8f);
    EXPECT_FALSE(scene.otherLook->color.has_value()) << "the shared material's other users keep their look";
    EXPECT_EQ(scene.plateLook->material->color, (Color{0.2f, 0.8f, 0.3f, 1}));
    EXPECT_EQ(level.squadObject().childCount(), 6) << "a switch kills nobody";
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, SwitchTest, testing::ValuesIn(kSwitches),
                         [](const testing::TestParamInfo<SwitchKind>& p) {
                             return std::string(p.param.name);
                         });

// ---- the rock recycler ------------------------------------------------------------------------

GameObject* MakeBody(LevelFixture& level, const std::string& name, const std::string& tag, Vec3 at) {
    GameObject* o = level.world->CreateObject(name);
    o->tag = tag;
    o->SetPosition(at);
    o->AddComponent<SphereCollider>()->radius = 0.4f;
    o->AddComponent<Rigidbody>();
    return o;
}

TEST(RockFallTest, TheRockFallsFromItsStartAgainAndAgainAndNothingElseIsTouched) {
    LevelFixture level;
    const Vec3 base(10, 0, 10);
    auto* recycler = static_cast<rock_fall*>(AddTrap(level, "rock_fall", base, Vec3(3, 1, 3)));
    GameObject* start = level.world->CreateObject("StartPos");
    start->SetPosition(base + Vec3(0, 6, 0));
    Ref<GameObject> rock = MakeBody(level, "Rock", "rock", base + Vec3(0, 3, 0));
    Ref<GameObject> stone = MakeBody(level, "Stone", "Untagged", base + Vec3(0.5f, 3, 0));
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

// ---- every class reacts as its row says -------------------------------------------------------

// The fields through which content hands each class the parts of the level it works on, in the
// order of the parts (a switch's fields: piece A, then piece B).
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kPartFields = {
    {"blade", {{"blood", "Blood"}}},
    {"Hammer", {{"blood", "Blood"}}},  // has the field, but the row spawns no effect
    {"obstacleRemote", {{"obstcale_down", "PieceA"}}},
    {"spikewingRemote", {{"spike_left_anim", "PieceA"}, {"spike_right_anim", "PieceB"}}},
    {"spike_gate", {{"spike_gate_left_anim", "PieceA"}, {"spike_gate_right_anim", "PieceB"}}},
    {"doorclose", {{"cube1A", "PieceA"}, {"cube2A", "PieceB"}}},
    {"rock_fall", {{"rock", "Rock"}, {"startPos", "StartPos"}}},
};

class ClassContactTest : public testing::TestWithParam<const TrapRow*> {};

TEST_P(ClassContactTest, AMemberThenARockEnterAndTheClassDoesWhatItsRowSays) {
    const TrapRow& row = *GetParam();
    LevelFixture level;
    const Vec3 at(10, 0.5f, 10);
    Component* trap = AddTrap(level, row.cls, at, Vec3(2));
    ASSERT_NE(trap, nullptr);
    SwitchScene scene(level, *trap);
    GameObject* start = level.world->CreateObject("StartPos");
    start->SetPosition(at + Vec3(0, 20, 0));
    const std::map<std::string, GameObject*> objects = {
        {"Blood", MakeBlood(level)},
        {"PieceA", scene.pieceObjects[0]},
        {"PieceB", scene.pieceObjects[1]},
        {"Rock", MakeBody(level, "Rock", "rock", at + Vec3(0, 40, 0))},
        {"StartPos", start}};
    if (const auto it = kPartFields.find(row.cls); it != kPartFields.end()) {
        for (const auto& [field, part] : it->second)
            SetField(*trap, field, Json{{"ref", part}}, objects);
    }
    MoveMembersAway(level);
    Ref<GameObject> member = level.Member(1);
    PutMemberAt(member.get(), at);
    level.sounds->audi->volume = 0.7f;
    level.sounds->audi->pitch = 1.9f;

    level.Step();

    const bool kills = row.contact == TrapContact::Kill || row.contact == TrapContact::KillLogged ||
                       row.contact == TrapContact::KillBleeding;
    EXPECT_EQ(!member, kills);
    EXPECT_EQ(level.CountLines("blue"), row.contact == TrapContact::KillLogged ? 1 : 0);
    EXPECT_EQ(Bursts(level).size(), row.contact == TrapContact::KillBleeding ? 1u : 0u);
    EXPECT_EQ(scene.Pressed(), row.contact == TrapContact::Press);
    // The row's sound, once, as its cue says; no other.
    for (AudioClip AudioManager::*clip : {&AudioManager::enemyClashAudio, &AudioManager::doorClose}) {
        const std::string name = ((*level.sounds).*clip).name;
        const bool over = row.sound.mode == PlayMode::Over;
        const auto heard = level.Heard(over ? AudioEventKind::OneShot : AudioEventKind::Play, name);
        const auto other = level.Heard(over ? AudioEventKind::Play : AudioEventKind::OneShot, name);
        EXPECT_TRUE(other.empty()) << name;
        if (row.sound.clip != clip) {
            EXPECT_TRUE(heard.empty()) << name;
            continue;
        }
        ASSERT_EQ(heard.size(), 1u) << name;
        EXPECT_FLOAT_EQ(heard[0].volume, row.sound.volume.value_or(0.7f)) << name;
        EXPECT_FLOAT_EQ(heard[0].pitch, row.sound.pitch.value_or(1.9f)) << name;
    }
    for (int i = 0; i < 2; ++i) {
        if (row.triggers[i]) {
            EXPECT_TRUE(scene.pieces[i]->IsTriggerSet(row.triggers[i])) << row.triggers[i];
        }
    }

    // The rock, dropped into the trap, is put back only by the recycler.
    Ref<GameObject> rock = objects.at("Rock");
    rock->GetComponent<Rigidbody>()->velocity = Vec3(0, -3, 0);
    rock->SetPosition(at);
    level.Step();
    EXPECT_EQ(rock->position() == start->position(), row.contact == TrapContact::Recycle);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ClassContactTest, testing::ValuesIn([] {
                             std::vector<const TrapRow*> rows;
                             for (const TrapRow& row : TrapTable())
                                 rows.push_back(&row);
                             return rows;
                         }()),
                         [](const testing::TestParamInfo<const TrapRow*>& p) {
                             return std::string(p.param->cls);
                         });

}  // namespace
}  // namespace mobrix
