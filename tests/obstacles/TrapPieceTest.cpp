// The trap pieces with steps of their own, in a level built in code. The death cube takes a member
// out of the squad the moment it enters (the counter and the boss resize stop counting it), lets
// it fall and removes it a second later, and re-forms the ring a second after each fall, however
// many fall; a fall that empties the squad loses the run. The closing door closes once, for the
// first member: its look, its sound, its ditch and its pieces' "rot", at the moment of contact.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "game/LevelFixture.h"
#include "obstacles/TrapFixture.h"
#include "obstacles/TrapKill.h"
#include "obstacles/doorclose.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Look.h"
#include "platform/Rigidbody.h"
#include "platform/Tween.h"

namespace mobrix {
namespace {

constexpr int kSecond = 60;  // LevelFixture's frames in a second

// Members as the member template makes them: a kinematic body for the death cube to take over.
void GiveBodies(LevelFixture& level) {
    for (int k = 1; k < level.squadObject().childCount(); ++k)
        level.Member(k)->AddComponent<Rigidbody>()->isKinematic = true;
}

void DefineClip(LevelFixture& level, AudioClip AudioManager::*clip, const char* name) {
    (*level.sounds).*clip = name;
    level.world->GetSystem<AudioSystem>()->DefineClip(name);
}

// ---- the death cube ---------------------------------------------------------------------------

struct CubeLevel {
    CubeLevel() {
        GiveBodies(level);
        DefineClip(level, &AudioManager::ditchDown, "ditchDown");
        AddTrap(level, "deathCube", at, Vec3(2));
        MoveMembersAway(level);
    }
    // The member at child index k, into the cube.
    Ref<GameObject> Drop(int k) {
        Ref<GameObject> member = level.Member(k);
        PutMemberAt(member.get(), at);
        return member;
    }

    LevelFixture level;  // 5 members: the squad object has 6 children
    const Vec3 at{10, 0.5f, 10};
};

TEST(DeathCubeTest, TheFallerLeavesTheSquadAtOnceFallsAndIsGoneASecondLater) {
    CubeLevel cube;
    LevelFixture& level = cube.level;
    level.sounds->audi->volume = 0.7f;
    level.sounds->audi->pitch = 1.9f;
    Ref<GameObject> faller = cube.Drop(2);
    Ref<GameObject> next = level.Member(3);

    level.Step();

    ASSERT_TRUE(faller);
    EXPECT_EQ(faller->parent(), nullptr) << "detached in the frame of contact";
    EXPECT_EQ(level.squadObject().childCount(), 5);
    EXPECT_EQ(level.squadObject().GetChild(2), next.get()) << "the next member moves up";
    EXPECT_EQ(level.boss->size, 5) << "the resize no longer counts the faller";
    EXPECT_EQ(level.squad->numberOfStickmans, 4) << "the squad's next refresh counts it out";
    const auto drops = level.Heard(AudioEventKind::OneShot, "ditchDown");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].source, "Sounds");
    EXPECT_FLOAT_EQ(drops[0].volume, 0.1f);
    EXPECT_FLOAT_EQ(drops[0].pitch, 1.0f);
    const auto* body = faller->GetComponent<Rigidbody>();
    EXPECT_FALSE(body->isKinematic);
    EXPECT_FLOAT_EQ(body->mass, 10);

    // The push, divided by the mass, adds to gravity over the first step physics moves it.
    const float start = faller->position().y;
    level.Step();
    EXPECT_NEAR(body->velocity.y, (-9.81f - 60.0f / 10) * kFrame, 1e-5f);

    level.Step(kSecond - 2);
    ASSERT_TRUE(faller) << "still there a frame before the second is up";
    EXPECT_LT(faller->position().y, start - 4) << "under gravity for most of a second";
    level.Step();
    EXPECT_FALSE(faller) << "destroyed one second after its fall";
    EXPECT_EQ(level.squadObject().childCount(), 5);
}

TEST(DeathCubeTest, OnlyMembersFall) {
    CubeLevel cube;
    LevelFixture& level = cube.level;
    for (const char* tag : {"red", "Player", "rock", "Untagged"})
        Probe(level, tag, cube.at);

    level.Step(2 * kSecond);

    EXPECT_EQ(level.squadObject().childCount(), 6);
    EXPECT_TRUE(level.Heard(AudioEventKind::OneShot, "ditchDown").empty());
    EXPECT_EQ(level.boss->size, 0) << "no resize";
}

TEST(DeathCubeTest, EachFallReFormsTheRingOneSecondAfterItself) {
    CubeLevel cube;
    LevelFixture& level = cube.level;
    TweenSystem& tweens = Tweens(*level.world);
    // Three falls within a second, 20 frames apart; each resizes the boss at once (no tween on the
    // track: the boss shows its size from the finish line on), and starts one tween per member
    // then left, a second later (the ring).
    const std::vector<int> falls = {0, 20, 40};
    // The counter hidden: the number that floats up beside it has tweens of its own.
    level.squadObject().GetChild(0)->SetActive(false);
    std::vector<std::pair<int, int>> rises;  // frame, tweens started
    size_t playing = tweens.playingCount();
    for (int frame = 0; frame < 40 + kSecond + 10; ++frame) {
        for (int f : falls) {
            if (f == frame) cube.Drop(1);
        }
        level.Step();
        if (tweens.playingCount() > playing) {
            rises.emplace_back(frame, static_cast<int>(tweens.playingCount() - playing));
        }
        playing = tweens.playingCount();
    }
    const std::vector<std::pair<int, int>> wanted = {{kSecond, 2}, {20 + kSecond, 2}, {40 + kSecond, 2}};
    EXPECT_EQ(rises, wanted);
    EXPECT_EQ(level.boss->size, 3) << "the last fall's resize counted the two left and the label";

    level.Step(kSecond);
    ASSERT_EQ(level.squadObject().childCount(), 3);
    for (int k = 1; k <= 2; ++k) {
        const Vec3 d = level.Member(k)->localPosition() - level.squad->RingSlot(k);
        EXPECT_LT(glm::dot(d, d), 1e-10f) << "member " << k << " ends in its slot";
    }
    EXPECT_EQ(level.squadObject().GetChild(0), level.label.get()) << "the label is not a member";
    EXPECT_EQ(level.label->localPosition(), Vec3(0, 1.2f, 0)) << "and is not moved";
}

TEST(DeathCubeTest, AFallThatEmptiesTheSquadLosesTheRunAndTheRingFindsNobody) {
    CubeLevel cube;
    LevelFixture& level = cube.level;
    level.StartRun();
    for (int k = 1; k <= 5; ++k)
        PutMemberAt(level.Member(k), cube.at);

    level.Step();
    EXPECT_EQ(level.squadObject().childCount(), 1);
    EXPECT_FALSE(level.squad->gameState) << "the squad controller saw the empty squad";
    EXPECT_EQ(level.Heard(AudioEventKind::OneShot, "ditchDown").size(), 5u);

    const size_t before = Tweens(*level.world).playingCount();
    level.Step(kSecond + 5);
    EXPECT_TRUE(level.screen->RestartButton->activeSelf()) << "the lose path's restart button";
    EXPECT_LE(Tweens(*level.world).playingCount(), before) << "five re-formations with no member to move";
    EXPECT_EQ(level.squadObject().childCount(), 1);
}

// ---- the closing door -------------------------------------------------------------------------

// The door plate with its own renderer on a shared material and a marker child; two door pieces
// that turn a quarter over half a second on "rot"; the ditch, hidden in the scene as authored.
struct DoorLevel {
    DoorLevel() {
        DefineClip(level, &AudioManager::doorClose, "doorClose");
        DefineClip(level, &AudioManager::enemyClashAudio, "enemyClashAudio");
        door = static_cast<doorclose*>(AddTrap(level, "doorclose", at, Vec3(2)));
        GameObject& plate = *door->gameObject();
        GameObject* material = level.world->CreateTemplateObject("mat_door");
        material->AddComponent<Material>()->color = Color{0.2f, 0.8f, 0.3f, 1};
        look = plate.AddComponent<MeshRenderer>();
        look->material = material->GetComponent<Material>();
        marker = level.world->CreateObject("Marker", &plate);
        for (int i = 0; i < 2; ++i) {
            GameObject* piece = level.world->CreateObject(std::string("Door") + "AB"[i]);
            auto* anim = piece->AddComponent<Animator>();
            anim->controller = AnimatorController::Prop;
            AnimationClip rot;
            rot.name = "rot";
            rot.duration = 0.5f;
            rot.localEuler = {{0, Vec3(0)}, {0.5f, Vec3(0, 0, 90)}};
            anim->clips.push_back(rot);
            pieces[i] = anim;
        }
        ditch = level.world->CreateObject("Ditch");
        ditch->SetActive(false);
        door->cube1A = pieces[0];
        door->cube2A = pieces[1];
        door->ditch = ditch;
        MoveMembersAway(level);
    }
    std::vector<AudioEvent> Shuts() const { return level.Heard(AudioEventKind::OneShot, "doorClose"); }

    LevelFixture level;
    const Vec3 at{10, 0.5f, 10};
    doorclose* door = nullptr;
    MeshRenderer* look = nullptr;
    Ref<GameObject> marker;
    Animator* pieces[2] = {};
    Ref<GameObject> ditch;
};

TEST(DoorCloseTest, TheDitchShowsOnTheFirstFrameAndOnlyAMemberClosesTheDoor) {
    DoorLevel scene;
    LevelFixture& level = scene.level;
    level.Step();
    EXPECT_TRUE(scene.ditch->activeSelf()) << "shown on the first frame, whatever the scene said";

    for (const char* tag : {"red", "Player", "rock"})
        Probe(level, tag, scene.at);
    level.Step(5);
    EXPECT_FALSE(scene.door->door);
    EXPECT_TRUE(scene.ditch->activeSelf());
    EXPECT_TRUE(scene.marker->activeSelf());
    EXPECT_FALSE(scene.look->color.has_value());
    EXPECT_TRUE(scene.Shuts().empty());
    for (Animator* piece : scene.pieces)
        EXPECT_EQ(piece->stateName(), "Idle");
}

TEST(DoorCloseTest, TheFirstMemberClosesItAtOnceAndForGood) {
    DoorLevel scene;
    LevelFixture& level = scene.level;
    level.Step();
    level.sounds->audi->volume = 1.2f;
    level.sounds->audi->pitch = 1.4f;

    PutMemberAt(level.Member(1), scene.at);
    level.Step();

    EXPECT_TRUE(scene.door->door);
    ASSERT_TRUE(scene.look->color.has_value());
    EXPECT_EQ(*scene.look->color, kPressedColour);
    EXPECT_EQ(scene.look->material->color, (Color{0.2f, 0.8f, 0.3f, 1})) << "the shared material stays";
    EXPECT_FALSE(scene.marker->activeSelf());
    EXPECT_FALSE(scene.ditch->activeSelf());
    const auto shuts = scene.Shuts();
    ASSERT_EQ(shuts.size(), 1u);
    EXPECT_FLOAT_EQ(shuts[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(shuts[0].pitch, 0.8f);
    // Both pieces turn from this very frame, and hold their closed pose once the clip is over.
    for (Animator* piece : scene.pieces) {
        EXPECT_EQ(piece->stateName(), "rot");
        EXPECT_FLOAT_EQ(piece->stateTime(), 0);
    }
    level.Step(kSecond / 4);
    for (Animator* piece : scene.pieces)
        EXPECT_NEAR(piece->transform()->localEulerAngles().z, 45, 1e-3f) << "halfway at a quarter second";
    level.Step(kSecond);
    for (Animator* piece : scene.pieces)
        EXPECT_NEAR(piece->transform()->localEulerAngles().z, 90, 1e-3f) << "closed, and it stays";

    // The next members change nothing, and play nothing.
    for (int k = 2; k <= 3; ++k) {
        for (Animator* piece : scene.pieces)
            piece->ResetTrigger("rot");
        PutMemberAt(level.Member(k), scene.at);
        level.Step();
        for (Animator* piece : scene.pieces)
            EXPECT_FALSE(piece->IsTriggerSet("rot")) << "member " << k;
    }
    EXPECT_EQ(scene.Shuts().size(), 1u);
    EXPECT_EQ(level.squadObject().childCount(), 6) << "the door kills nobody";

    // The source keeps the door's volume and pitch for the next sound that sets neither.
    AudioManager::Cue(&AudioManager::enemyClashAudio, AudioManager::Keep, AudioManager::Keep,
                      PlayMode::AsClip);
    const auto next = level.Heard(AudioEventKind::Play, "enemyClashAudio");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_FLOAT_EQ(next[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(next[0].pitch, 0.8f);
}

}  // namespace
}  // namespace mobrix
