// The member's side of its contacts: the saved colour, enemy members, speed-up and jump pads, and
// subtract gates, with the squad state they change and the routines that put it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ContentRun.h"
#include "game/LevelFixture.h"
#include "gameplay/GateManager.h"
#include "gameplay/stickManManager.h"
#include "platform/Collider.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// Child 0 of the squad object is not a member, so it is left out of the count. Members sit at
// indices 1 to childCount - 1, which makes Members(level) also the index of the last one.
int Members(const LevelFixture& level) {
    return level.squadObject().childCount() - 1;
}

// Nine colours, as the shipped member template's table.
std::vector<Ref<Material>> ColourTable(World& w) {
    std::vector<Ref<Material>> table;
    for (int i = 0; i < 9; ++i) {
        auto* m = w.CreateTemplateObject("mat_char_" + std::to_string(i))->AddComponent<Material>();
        // Red climbs from 0 to 0.8 while blue falls from 1 to 0.2, so no two entries are alike and
        // a member dressed from the wrong index shows up.
        m->color = Color{0.1f * static_cast<float>(i), 0.5f, 1 - 0.1f * static_cast<float>(i), 1};
        table.push_back(m);
    }
    return table;
}

// A trigger tagged `tag` far down the track; `Place` puts it where the members are.
GameObject* Trigger(LevelFixture& level, const std::string& tag, Vec3 size = {4, 2, 3}) {
    GameObject* o = level.world->CreateObject(tag + " trigger");
    o->tag = tag;
    // Parked at z = 60 so that the first Step can run, and members and gates can set themselves
    // up, before anything touches the trigger.
    o->SetPosition({0, 0, 60});
    auto* box = o->AddComponent<BoxCollider>();
    box->isTrigger = true;
    // With the centre 1 up and the default height of 2, the box reaches from the object's own
    // height to 2 above it.
    box->center = Vec3(0, 1, 0);
    box->size = size;
    return o;
}
void Place(GameObject* trigger, Vec3 at) {
    trigger->SetPosition(at);
}
// Lowers the trigger 0.55 below the squad's origin. A box of the default height then spans from
// 0.55 below that origin to 1.45 above it, around the members.
void Over(const LevelFixture& level, GameObject* trigger) {
    Place(trigger, level.squadObject().position() - Vec3(0, 0.55f, 0));
}

GateManager* SubtractGate(LevelFixture& level, int number) {
    GameObject* o = Trigger(level, "gate");
    auto* gate = o->AddComponent<GateManager>();
    gate->mSign = 2;
    // The bounds are negative and one apart to pin the gate's draw: number 3 gives -3 and -2, and
    // the gate test asserts that randomNumber comes out as 3, without the sign.
    gate->minPlayers = -number;
    gate->maxPlayers = -number + 1;
    return gate;
}

// Names come in child order, so comparing the list checks both who survived and that the order was
// kept.
std::vector<std::string> Names(const LevelFixture& level) {
    std::vector<std::string> out;
    for (int k = 1; k < level.squadObject().childCount(); ++k)
        out.push_back(level.Member(k)->name);
    return out;
}

// Each member is compared with the slot for its present child index, not for its name, so after a
// loss the members must have moved up to pass. Local positions are used, which keeps the squad's
// own place out of it. An empty squad counts as in place.
bool AtRingSlots(const LevelFixture& level) {
    for (int k = 1; k < level.squadObject().childCount(); ++k) {
        if (glm::length(level.Member(k)->localPosition() - level.squad->RingSlot(k)) > 1e-4f) return false;
    }
    return true;
}

TEST(StickManManagerTest, MembersDressInTheSavedColour) {
    struct Case {
        const char* what;
        int saved;   // -1: nothing saved
        int expect;  // -1: the template's own material
    };
    const Case cases[] = {
        {"nothing saved: the free default", -1, 0},
        {"colour 4", 4, 4},
        {"the last colour", 8, 8},
        {"a colour the table does not hold (an older save) is the first", 9, 0},
        {"far outside the table (an edited save)", 1000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture level;
        // The colour has to be saved before the first Step, because that is the frame by whose end
        // the members must be dressed.
        if (c.saved >= 0) level.prefs.SetInt(SavedKeys::Index, c.saved);
        const auto colours = ColourTable(*level.world);
        level.GiveMembersContacts(colours);
        Material* own = level.Member(1)->GetChild(1)->GetComponent<RendererBase>()->material.get();
        level.Step();
        Material* expect = c.expect < 0 ? own : colours[static_cast<size_t>(c.expect)].get();
        for (int k = 1; k < level.squadObject().childCount(); ++k) {
            // Pointers are compared, not colours: the member's renderer, on its child 1, must use
            // the table's own material and not a copy that looks the same.
            EXPECT_EQ(level.Member(k)->GetChild(1)->GetComponent<RendererBase>()->material.get(), expect)
                << k;
        }
        EXPECT_EQ(level.badge->color, expect->color) << "the squad's badge follows its lead member";
        // New members are dressed the same way on their first frame.
        level.squad->MakeStickMan(Members(level) + 2);
        level.Step();
        // Members(level) is asked again after the step, so the check lands on the newest child
        // whatever number MakeStickMan led to.
        EXPECT_EQ(level.Member(Members(level))->GetChild(1)->GetComponent<RendererBase>()->material.get(),
                  expect);
        EXPECT_EQ(stickManManager::instance.get(),
                  level.Member(Members(level))->GetComponent<stickManManager>())
            << "the member created last";
    }
}

// The enemy waits far off for one frame, is then put on the lead member, and a single further step
// must settle both deaths. With the fixture's five members, four are left. In the case without a
// group neither side may die, and no blood, sound or log line may appear.
TEST(StickManManagerTest, AnEnemyMemberTakesTheMemberWithIt) {
    struct Case {
        const char* what;
        const char* memberTag;
        bool enemyHasParent;
        bool bothDie;
        bool blood;
    };
    const Case cases[] = {
        {"a blue member: blood and the clash sound", "blue", true, true, true},
        {"a member without the tag dies quietly", "Untagged", true, true, false},
        {"an enemy member without a group is broken content", "blue", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture level;
        GameObject* bloodTemplate = level.world->CreateTemplateObject("blood");
        bloodTemplate->AddComponent<ParticleSystem>();
        level.GiveMembersContacts();
        GameObject* lead = level.Member(1);
        lead->tag = c.memberTag;
        lead->GetComponent<stickManManager>()->blood = bloodTemplate;
        GameObject* group = level.world->CreateObject("EnemyGroup");
        GameObject* enemy = level.world->CreateObject("Enemy 3", c.enemyHasParent ? group : nullptr);
        enemy->tag = "red";
        auto* sphere = enemy->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        // So small a sphere meets the lead member alone; a larger one could cost the squad a
        // second member and upset the count of four.
        sphere->radius = 0.05f;
        enemy->SetPosition({0, 0, 60});
        level.Step();
        // The refs turn null once their objects are destroyed, which is how the deaths are seen.
        // The name and position are copied now because the raw lead pointer must not be read after
        // the clash.
        const Ref<GameObject> leadRef = lead, enemyRef = enemy;
        const std::string leadName = lead->name;
        const Vec3 at = lead->position();

        enemy->SetPosition(lead->position() + Vec3(0, 0.5f, 0));
        level.Step();
        EXPECT_EQ(!leadRef, c.bothDie);
        EXPECT_EQ(!enemyRef, c.bothDie);
        EXPECT_EQ(Members(level), c.bothDie ? 4 : 5);
        EXPECT_EQ(level.CountLines(" name  " + leadName + "  ename  Enemy 3"), c.blood ? 1 : 0);
        // The burst is looked for among the scene's root objects. The blood template has a
        // ParticleSystem too, but the quiet cases expect null here, so a template must not turn up
        // in this list.
        auto* burst = [&]() -> ParticleSystem* {
            for (GameObject* root : level.world->sceneRoots()) {
                if (auto* p = root->GetComponent<ParticleSystem>()) return p;
            }
            return nullptr;
        }();
        ASSERT_EQ(burst != nullptr, c.blood);
        if (burst) {
            EXPECT_NEAR(glm::length(burst->transform()->position() - at), 0, 1e-4f);
            // The burst has to be a root: as a child of the member it would be destroyed along
            // with it.
            EXPECT_EQ(burst->gameObject()->parent(), nullptr);
        }
        const auto& events = level.audio->events();
        // Clip, volume and pitch must all match, so the same sound played at other settings counts
        // as missing.
        const auto clash = std::count_if(events.begin(), events.end(), [](const AudioEvent& e) {
            return e.kind == AudioEventKind::OneShot && e.clip == "enemyClashAudio" && e.volume == 0.1f &&
                   e.pitch == 2;
        });
        EXPECT_EQ(clash, c.blood ? 1 : 0);
    }
}

// The first crossing drops the speed to 3.5 and starts a two-second wait, after which the speed
// becomes 2. The second pad is crossed while that wait is running and must neither extend it nor
// start one of its own.
TEST(StickManManagerTest, ASpeedUpPadEndsTwoSecondsAfterTheFirstCrossingHoweverManyFollow) {
    LevelSetup setup;
    setup.members = 10;
    LevelFixture level(setup);
    level.GiveMembersContacts();
    GameObject* first = Trigger(level, "speedup");
    GameObject* second = Trigger(level, "speedup");
    level.Step();
    // Starting from 5 separates two outcomes: the pad must end on the fixed speed of 2, not on the
    // speed it found.
    level.squad->roadSpeed = 5;  // a level's own starting speed

    Over(level, first);
    level.Step();
    const double firstAt = level.now();
    EXPECT_EQ(level.squad->roadSpeed, 3.5f);
    EXPECT_TRUE(level.squad->speedups);
    // Taken away again so that the later crossing can only come from the second pad.
    Place(first, {0, 0, 60});

    level.StepUntil([&] { return level.now() >= firstAt + 1; }, 2);
    Over(level, second);  // every member crosses again a second later
    level.Step();
    EXPECT_EQ(level.squad->roadSpeed, 3.5f);

    struct Check {
        double after;  // seconds after the first crossing
        float speed;
    };
    // The first two checks bracket the end at 2 s. A wait restarted by the second crossing, about
    // 1 s in, would still show 3.5 at 2.05 and 2.9; the check at 3.1 looks past the moment when
    // such a wait would end.
    const Check checks[] = {{1.9, 3.5f}, {2.05, 2}, {2.9, 2}, {3.1, 2}};
    for (const Check& check : checks) {
        level.StepUntil([&] { return level.now() >= firstAt + check.after; }, 4);
        EXPECT_EQ(level.squad->roadSpeed, check.speed) << check.after << " s after the first crossing";
    }
}

TEST(StickManManagerTest, EveryMemberHopsOverAJumpPadAndEachLandingReformsTheRing) {
    LevelSetup setup;
    setup.members = 10;
    LevelFixture level(setup);
    level.GiveMembersContacts();
    // Wider and deeper than the default trigger, to reach members that have been pushed out of
    // their slots.
    GameObject* pad = Trigger(level, "jump", {6, 2, 6});
    level.Step();
    // Out of their slots, as a trap or a clash may leave them.
    for (int k = 1; k < level.squadObject().childCount(); ++k)
        level.Member(k)->SetLocalPosition(level.squad->RingSlot(k) * 1.8f + Vec3(0, 0, 0.3f));
    // World positions before the hop. The list starts at 0 and the members at 1, hence the k - 1
    // when it is read back.
    std::vector<Vec3> spots;
    for (int k = 1; k < level.squadObject().childCount(); ++k)
        spots.push_back(level.Member(k)->position());

    Over(level, pad);
    level.Step();
    EXPECT_TRUE(level.squad->jump);
    const double crossedAt = level.now();
    level.StepUntil([&] { return level.now() >= crossedAt + 0.25; }, 1);
    for (int k = 1; k < level.squadObject().childCount(); ++k) {
        EXPECT_GT(level.Member(k)->position().y, spots[static_cast<size_t>(k - 1)].y + 0.3f) << k << " is up";
    }
    // The ring must still be out of shape at 0.95 s and back in its slots by 1.6 s. The first
    // check shows that the hop itself does not move members into place, so the second can only
    // pass through a later re-forming.
    level.StepUntil([&] { return level.now() >= crossedAt + 0.95; }, 1);
    EXPECT_FALSE(AtRingSlots(level)) << "the hop lands where it began";
    level.StepUntil([&] { return level.now() >= crossedAt + 1.6; }, 1);
    EXPECT_TRUE(AtRingSlots(level));
}

// All ten members overlap the gate in the same frame, yet only one may set it off. Removal starts
// at child index 1: number 3 takes members 1 to 3 and leaves 4 to 10. The timed steps then follow
// what comes after: the restart button at about 0.5 s, the boss by 1.05 s and the lock by 1.55 s.
TEST(StickManManagerTest, ASubtractGateRemovesTheFrontOfTheRingOrWipesTheSquadOut) {
    struct Case {
        const char* what;
        int number;
        std::vector<int> survivors;  // the members' numbers in the fixture, 1..10
    };
    const Case cases[] = {
        {"as many as the squad: wiped out", 10, {}},
        {"more than the squad: wiped out", 12, {}},
        {"one less: the member at the highest index is left", 9, {10}},
        {"three", 3, {4, 5, 6, 7, 8, 9, 10}},
        {"zero removes nothing", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSetup setup;
        setup.members = 10;
        LevelFixture level(setup);
        level.GiveMembersContacts();
        level.StartRun();
        GateManager* gate = SubtractGate(level, c.number);
        level.Step();
        // The gate has drawn its number by the end of the first step, so this must hold before the
        // gate is moved over the squad.
        ASSERT_EQ(gate->randomNumber, c.number);
        // Lines from the set-up are dropped, so the counts below cover the crossing alone.
        level.log.Clear();

        Over(level, gate->gameObject());
        level.Step();
        const double firedAt = level.now();
        const bool wipedOut = c.survivors.empty();
        EXPECT_EQ(level.CountLines("collied"), 1) << "the lock lets one member in";
        // While the gate is being handled the two flags are the reverse of their resting state;
        // the end of the test expects them swapped back.
        EXPECT_TRUE(level.squad->firstStickmanGate);
        EXPECT_FALSE(level.squad->mynessGate);
        EXPECT_EQ(level.squad->gameState, !wipedOut);
        // The survivors are read one frame after the gate fired, once the removed members have
        // left the squad's children.
        level.Step();
        std::vector<std::string> expect;
        for (int k : c.survivors)
            expect.push_back("StickMan " + std::to_string(k));
        EXPECT_EQ(Names(level), expect);
        EXPECT_EQ(level.label->activeSelf(), !wipedOut);
        if (!wipedOut) {
            // One line ending in ENTER is expected for each member removed: with seven survivors,
            // 10 - 7 = 3 lines.
            const int removed = 10 - static_cast<int>(c.survivors.size());
            const auto& lines = level.log.Lines();
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.ends_with("ENTER"); }),
                      removed);
            EXPECT_EQ(level.squad->CounterTxt->text, std::to_string(c.survivors.size()));
        }

        level.StepUntil([&] { return level.now() >= firedAt + 0.45; }, 1);
        // Checked at 0.45 s and again at 0.55 s, which pins the button to about half a second
        // after the wipe-out. With survivors it must stay hidden both times.
        EXPECT_FALSE(level.screen->RestartButton->activeSelf());
        level.StepUntil([&] { return level.now() >= firedAt + 0.55; }, 1);
        EXPECT_EQ(level.screen->RestartButton->activeSelf(), wipedOut);
        level.StepUntil([&] { return level.now() >= firedAt + 1.05; }, 1);
        // The size equals the squad's child count, child 0 included: seven survivors give 8, and a
        // wiped-out squad gives 1.
        EXPECT_EQ(level.boss->size, 1 + static_cast<int>(c.survivors.size()))
            << "the boss resized a second later";
        level.StepUntil([&] { return level.now() >= firedAt + 1.55; }, 1);
        EXPECT_FALSE(level.squad->firstStickmanGate);
        EXPECT_TRUE(level.squad->mynessGate);
        EXPECT_EQ(level.CountLines("col  in"), 1);
    }
}

// The lock, the latch and the track speed are squad state: the routines that restore them must
// run to their end although the member that started them is gone (run this under the address
// sanitizer too).
TEST(StickManManagerTest, TheSquadStateComesBackAfterTheMemberThatChangedItIsGone) {
    struct Case {
        const char* what;
        const char* tag;
        int number;  // for a subtract gate
    };
    // The fixture has five members, so number 5 empties the squad and number 1 takes just the
    // lead, the one that set the gate off.
    const Case cases[] = {
        {"a speed-up pad, the member dying at once", "speedup", 0},
        {"a subtract gate that takes the whole squad", "gate", 5},
        {"a subtract gate that takes only the member that entered it", "gate", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture level;
        level.GiveMembersContacts();
        GameObject* trigger = std::string(c.tag) == "gate" ? SubtractGate(level, c.number)->gameObject()
                                                           : Trigger(level, c.tag);
        // Small enough for the lead member alone.
        trigger->GetComponent<BoxCollider>()->size = Vec3(0.1f, 2, 0.1f);
        level.Step();
        const Ref<GameObject> lead = level.Member(1);
        Place(trigger, lead->position());
        level.Step();
        const double at = level.now();
        if (std::string(c.tag) == "speedup") {
            ASSERT_EQ(level.squad->roadSpeed, 3.5f);
            // A speed-up pad does not kill, so the lead is destroyed by hand; in the gate cases
            // the gate removes it. Either way the object that began the wait is gone before the
            // wait ends.
            level.world->Destroy(lead.get());
        } else {
            ASSERT_TRUE(level.squad->firstStickmanGate);
        }
        level.Step();
        ASSERT_FALSE(lead) << "the member is gone";
        // Late enough for both waits, the two seconds of the pad and the roughly one and a half of
        // the gate's lock, so one set of checks serves all three cases.
        level.StepUntil([&] { return level.now() >= at + 2.05; }, 3);
        EXPECT_EQ(level.squad->roadSpeed, 2);
        EXPECT_FALSE(level.squad->firstStickmanGate);
        EXPECT_TRUE(level.squad->mynessGate);
        EXPECT_EQ(level.CountLines("col  in"), std::string(c.tag) == "gate" ? 1 : 0);
    }
}

TEST(StickManManagerTest, AGateWithoutItsComponentIsIgnored) {
    LevelFixture level;
    level.GiveMembersContacts();
    // Tagged as a gate but given no GateManager. Touching it must cost no member and must not take
    // the lock, which would shut out later gates.
    GameObject* broken = Trigger(level, "gate");
    level.Step();
    Over(level, broken);
    level.Step(2);
    EXPECT_EQ(Members(level), 5);
    EXPECT_FALSE(level.squad->firstStickmanGate);
    EXPECT_EQ(level.boss->size, 0) << "no resize either";
}

// ---- the shipped member template and pads, in content/tests/gates_pads.json -------------------

TEST(StickManManagerContentTest, TheMemberTemplateDressesInTheSavedColour) {
    // The first, a middle and the last index of the nine-colour table.
    for (int colour : {0, 3, 8}) {
        SCOPED_TRACE(colour);
        ContentRun run("gates_pads", [&](PrefsStore& p) { p.SetInt(SavedKeys::Index, colour); });
        ASSERT_FALSE(run.error) << *run.error;
        run.Frames(1);
        GameObject& squad = *run.squad().gameObject();
        // The expected colour is read from the content's own material, so the test holds if the
        // shipped palette changes.
        const Color expect = run.game.world()
                                 .FindTemplate("mat_char_" + std::to_string(colour))
                                 ->GetComponent<Material>()
                                 ->color;
        for (int k = 1; k < squad.childCount(); ++k)
            EXPECT_EQ(squad.GetChild(k)->GetChild(1)->GetComponent<RendererBase>()->EffectiveColor(), expect)
                << k;
        EXPECT_EQ(run.squad().labelColor->color, expect);
    }
}

// Each wait carries on from where the last one stopped, so the pads must come in this order along
// the track: speed-up, jump, checkpoint.
TEST(StickManManagerContentTest, PadsAndTheCheckpointAlongTheTrack) {
    ContentRun run("gates_pads");
    ASSERT_FALSE(run.error) << *run.error;
    run.StartRun();
    EXPECT_EQ(run.squad().roadSpeed, 5);
    ASSERT_TRUE(run.RunUntil([&] { return run.squad().speedups; }, 2)) << "the speed-up pad";
    EXPECT_EQ(run.squad().roadSpeed, 3.5f);
    // The limit of 2.1 s leaves just over the pad's two seconds. The speed must come back as 2,
    // not as the 5 the level started with.
    ASSERT_TRUE(run.RunUntil([&] { return run.squad().roadSpeed == 2; }, 2.1f));
    ASSERT_TRUE(run.RunUntil([&] { return run.squad().jump; }, 6)) << "the jump pad";
    GameObject& squad = *run.squad().gameObject();
    // One member above 0.5 is enough. The child count is read on each call, so the test follows
    // the squad as it stands in that frame.
    const auto hopping = [&] {
        for (int k = 1; k < squad.childCount(); ++k) {
            if (squad.GetChild(k)->position().y > 0.5f) return true;
        }
        return false;
    };
    ASSERT_TRUE(run.RunUntil(hopping, 0.5f));
    GameObject* checkpoint = run.game.world().Find("Road/Course/Checkpoint");
    // The checkpoint's own z is watched because the track moves towards the squad; below -2 it
    // counts as passed.
    ASSERT_TRUE(run.RunUntil([&] { return checkpoint->position().z < -2; }, 8)) << "past the checkpoint";
    EXPECT_TRUE(run.squad().gameState) << "ten members pass the checkpoint";
    // Ten members plus child 0, so nobody was lost on the way.
    EXPECT_EQ(squad.childCount(), 11);
}

}  // namespace
}  // namespace mobrix
