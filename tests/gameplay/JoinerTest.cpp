// Joiner groups: the group laid out in the player's body and colour on its first frame, its badge a
// moment later, and the squad taking every figure in on the later levels only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/ContentRun.h"
#include "game/LevelFixture.h"
#include "gameplay/addingManager.h"
#include "gameplay/stickManManager.h"
#include "platform/Collider.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// The starting tint of a group's badge. It differs from the colours the tests give the squad's
// badge, so a badge that is still grey shows that the copy has not happened yet.
const Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Handles to the parts of one group, filled in by AddJoiners. The colours and bodies keep their
// index order, so a test can look up the expected entry with the same index it saved in the prefs.
struct Joiners {
    Ref<GameObject> object;  // tagged "adding"
    Ref<GameObject> label;
    Ref<SpriteRenderer> badge;
    Ref<addingManager> group;
    std::vector<Ref<Material>> colours;
    std::vector<Ref<GameObject>> bodies;
};

// A joiner group far down the track, with two bodies to choose from and nine colours on the member
// template (where the level's colour table lives).
Joiners AddJoiners(LevelFixture& level, int size) {
    World& w = *level.world;
    Joiners j;
    // Indices 0 to 8 are the valid saved colours. The red channel rises by 0.1 with the index, so
    // no two materials share a colour.
    for (int i = 0; i < 9; ++i) {
        auto* m = w.CreateTemplateObject("colour " + std::to_string(i))->AddComponent<Material>();
        m->color = Color{0.1f * static_cast<float>(i), 0.2f, 0.3f, 1};
        j.colours.push_back(m);
    }
    // Done before the template is copied, so the second body starts from the member template as
    // this call leaves it.
    level.GiveMembersContacts(j.colours);
    GameObject* second = w.CopyTemplate(*level.memberTemplate);
    second->name = "OtherBody";
    // The figures are renamed when they are made, so the name of a body's first child is the mark
    // by which a test can tell which of the two bodies was used.
    second->GetChild(0)->name = "OtherRig";
    j.bodies = {level.memberTemplate, second};

    GameObject* object = w.CreateObject("Joiners");
    object->tag = "adding";
    // Far enough down the track that nothing touches the box until a test moves the object onto
    // the squad.
    object->SetPosition({0, 0, 60});
    auto* box = object->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->center = Vec3(0, 0.5f, 0);
    box->size = Vec3(1.4f, 1, 1.4f);
    GameObject* label = w.CreateObject("Label", object);
    auto* counter = label->AddComponent<TextMesh>();
    j.badge = w.CreateObject("Badge", label)->AddComponent<SpriteRenderer>();
    j.badge->color = kGrey;
    GameObject* groupObject = w.CreateObject("Group", object);
    // The raised group cancels the figures' own local height of -0.6, so they stand at the
    // object's own level: 0.6 - 0.6 = 0.
    groupObject->SetLocalPosition(Vec3(0, 0.6f, 0));
    auto* group = groupObject->AddComponent<addingManager>();
    group->DistanceFactor = 0.3f;
    group->Radius = 2.4f;
    // The tests expect exactly `size` figures, which holds because the upper bound is left out of
    // the draw: 5 and 6 give 5, and 0 and 1 give an empty group.
    group->minADD = size;
    group->maxADD = size + 1;
    group->char1 = j.bodies;
    group->CounterTxt = counter;
    group->label = j.badge;
    // The squad's badge, from which the group's own badge takes its colour. It is handed over as a
    // reference to the renderer, so a colour set on it later is still the one that gets copied.
    group->mainPlayerColor = level.badge;
    j.object = object;
    j.label = label;
    j.group = group;
    return j;
}

// Child 0 of the squad is its label, so the members are the remaining children.
int Members(const LevelFixture& level) {
    return level.squadObject().childCount() - 1;
}

// Counts a one-shot as the joining cue when clip, volume and pitch match as well, so the same clip
// played at another loudness or pitch does not pass for it.
int GateSounds(const LevelFixture& level) {
    const auto& events = level.audio->events();
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const AudioEvent& e) {
        return e.kind == AudioEventKind::OneShot && e.clip == "gatesAudio" && e.volume == 0.5f &&
               e.pitch == 0.8f;
    }));
}

TEST(JoinerTest, TheGroupWearsTheSavedBodyAndColourInItsSpiral) {
    // An index of -1 means that the key is left unset, which is not the same as saving 0: it
    // checks the fallback for a player who has never chosen.
    struct Case {
        const char* what;
        int colour;
        int body;
        int size;
    };
    const Case cases[] = {
        {"nothing saved", -1, -1, 5},
        {"colour 2, body 1", 2, 1, 4},
        {"the last colour, a group of one", 8, 0, 1},
        {"an empty group", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture level;
        // The prefs have to be written before the first Step, because the group reads its colour
        // and body while it lays itself out in that frame.
        if (c.colour >= 0) level.prefs.SetInt(SavedKeys::Index, c.colour);
        if (c.body >= 0) level.prefs.SetInt(SavedKeys::MeshIndex, c.body);
        Joiners j = AddJoiners(level, c.size);
        level.badge->color = Color{0.9f, 0.4f, 0.1f, 1};
        level.Step();
        GameObject& group = *j.group->gameObject();
        EXPECT_EQ(j.group->addcharcter, c.size);
        ASSERT_EQ(group.childCount(), c.size);
        EXPECT_EQ(j.group->CounterTxt->text, std::to_string(c.size));
        // With no saved choice the group falls back to entry 0, so -1 is raised to 0 here and
        // again for the body below.
        const Material* colour = j.colours[static_cast<size_t>(std::max(c.colour, 0))].get();
        for (int k = 0; k < c.size; ++k) {
            GameObject* figure = group.GetChild(k);
            EXPECT_EQ(figure->name, "adding clone   " + std::to_string(k));
            // The slots are counted from 0, so the first figure stands in the centre. Figure 4
            // stands 0.3 * 2 = 0.6 out, at an angle of 2.4 * 4 = 9.6 radians.
            const float r = 0.3f * std::sqrt(static_cast<float>(k));
            const Vec3 slot(r * std::cos(2.4f * static_cast<float>(k)), -0.6f,
                            r * std::sin(2.4f * static_cast<float>(k)));
            EXPECT_LT(glm::length(figure->localPosition() - slot), 1e-5f)
                << k << " stands in its slot at once";
            // Compares the material object itself and not its colour value, so a figure wearing an
            // equal-looking copy would fail.
            EXPECT_EQ(figure->GetChild(1)->GetComponent<RendererBase>()->material.get(), colour);
            EXPECT_EQ(figure->GetChild(0)->name,
                      j.bodies[static_cast<size_t>(std::max(c.body, 0))]->GetChild(0)->name);
            EXPECT_EQ(figure->tag, "blue") << "a joiner keeps its body's tag";
        }

        // The badge copies the squad's a moment later.
        EXPECT_EQ(j.badge->color, kGrey);
        // The clock already includes the frame just stepped, so one frame is taken off to get the
        // moment that frame began. The checks at 0.04 s and 0.06 s then enclose the badge's delay
        // from both sides.
        const double startedAt = level.now() - kFrame;
        level.StepUntil([&] { return level.now() >= startedAt + 0.04; }, 1);
        EXPECT_EQ(j.badge->color, kGrey);
        level.StepUntil([&] { return level.now() >= startedAt + 0.06; }, 1);
        EXPECT_EQ(j.badge->color, level.badge->color);
    }
}

TEST(JoinerTest, TheSquadTakesTheGroupInFromScene23On) {
    struct Case {
        int buildIndex;
        bool joins;
    };
    // 22 and 23 sit on either side of the limit, while 3 and 30 show that the rule holds further
    // away from it.
    const Case cases[] = {{23, true}, {22, false}, {3, false}, {30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("build index " + std::to_string(c.buildIndex));
        LevelSetup setup;
        setup.buildIndex = c.buildIndex;
        LevelFixture level(setup);
        Joiners j = AddJoiners(level, 5);
        level.StartRun();
        level.squad->firstStickmanGate = true;  // the group joins even right after a gate
        GameObject& group = *j.group->gameObject();
        ASSERT_EQ(group.childCount(), 5);
        // Taken before the contact, because figures that join leave the group's child list and
        // could no longer be found through it.
        std::vector<Ref<GameObject>> figures(group.children().begin(), group.children().end());
        // Brings the trigger box over the squad. The box reaches from 0 to 1 above its object, so
        // it now covers heights from -0.55 to 0.45 around the squad's origin, and depths from -0.4
        // to 1.
        j.object->SetPosition(level.squadObject().position() + Vec3(0, -0.55f, 0.3f));
        // World positions, noted after the move and before the contact. A change of parent alters
        // a figure's local position, so only world space can show that it did not jump.
        std::vector<Vec3> before;
        for (const auto& f : figures)
            before.push_back(f->position());

        level.Step();
        const double at = level.now();
        ASSERT_EQ(Members(level), c.joins ? 10 : 5);
        EXPECT_EQ(group.childCount(), c.joins ? 0 : 5);
        EXPECT_EQ(j.label->activeSelf(), !c.joins);
        EXPECT_EQ(GateSounds(level), c.joins ? 1 : 0);
        if (!c.joins) continue;
        for (size_t i = 0; i < figures.size(); ++i) {
            EXPECT_EQ(figures[i]->parent(), &level.squadObject());
            // Child 0 is the label and 1 to 5 are the first members, so the five joiners take 6 to
            // 10.
            EXPECT_EQ(figures[i]->GetSiblingIndex(), 6 + static_cast<int>(i))
                << "in the group's order, at the end";
            EXPECT_LT(glm::length(figures[i]->position() - before[i]), 1e-4f) << "they join where they stand";
        }

        // Every member to its slot over 1.2 s; the boss resizes a second after the contact.
        level.StepUntil([&] { return level.now() >= at + 0.95; }, 2);
        // The checks at 0.95 s and 1.05 s enclose the one-second delay, so a boss that resizes too
        // early fails here and one that resizes too late fails below.
        EXPECT_NE(level.boss->size, 11);
        level.StepUntil([&] { return level.now() >= at + 1.05; }, 2);
        EXPECT_EQ(level.boss->size, 11);
        // At 1.05 s the last joiner is still on its way, which tells this 1.2 s move from the
        // shorter ones that re-form the ring elsewhere.
        EXPECT_GT(glm::length(level.Member(10)->localPosition() - level.squad->RingSlot(10)), 1e-3f);
        level.StepUntil([&] { return level.now() >= at + 1.25; }, 2);
        for (int k = 1; k <= 10; ++k)
            EXPECT_LT(glm::length(level.Member(k)->localPosition() - level.squad->RingSlot(k)), 1e-4f) << k;
        EXPECT_EQ(level.squad->numberOfStickmans, 10);

        // A second touch finds no one left: only the sound and the hidden label again.
        j.object->SetPosition({0, 0, 60});
        // One frame apart from the squad ends the first contact, so bringing the box back counts
        // as a new touch and not as the old one going on.
        level.Step();
        j.object->SetPosition(level.squadObject().position() + Vec3(0, -0.55f, 0.3f));
        level.Step();
        EXPECT_EQ(Members(level), 10);
        EXPECT_EQ(GateSounds(level), 2);
    }
}

// ---- the shipped joiner template, in content/tests/gates_joiners.json -------------------------

TEST(JoinerContentTest, TheShippedGroupJoinsInScene23AndStaysInScene22) {
    for (int buildIndex : {23, 22}) {
        SCOPED_TRACE(buildIndex);
        ContentRun run(buildIndex, kContentDir / "tests" / "gates_joiners.json",
                       [](PrefsStore& p) { p.SetInt(SavedKeys::Index, 5); });
        ASSERT_FALSE(run.error) << *run.error;
        GameSession& game = run.game;
        ASSERT_EQ(game.world().activeSceneBuildIndex(), buildIndex);
        // The figures are made in the group's first frame, so there is nothing to count before
        // this.
        game.Frame(kFrame);
        GameObject* joiners = game.world().Find("Road/Course/Joiners");
        GameObject* group = joiners->Find("Group");
        ASSERT_EQ(group->childCount(), 5);
        EXPECT_EQ(joiners->Find("Label")->GetComponent<TextMesh>()->text, "5");
        // The prefs hold colour index 5, so this template gives the expected colour. Here the
        // colour value is compared, not the material object.
        const Color colour = game.world().FindTemplate("mat_char_5")->GetComponent<Material>()->color;
        EXPECT_EQ(group->GetChild(0)->GetChild(1)->GetComponent<RendererBase>()->EffectiveColor(), colour);
        // Six more frames are 0.1 s, which is past the short delay before the badge copies its
        // colour.
        for (int i = 0; i < 6; ++i)
            game.Frame(kFrame);
        EXPECT_EQ(joiners->Find("Label/Badge")->GetComponent<SpriteRenderer>()->color, colour)
            << "the badge takes the squad's colour";

        run.StartRun();
        GameObject& squad = *PlayerManager::PlayerManagerInstance->gameObject();
        // Runs until the group has passed two units behind the origin, so a contact has had its
        // chance either way. The limit of 180 frames, or 3 s, keeps the loop from running on if
        // the road does not move.
        for (int i = 0; i < 180 && joiners->position().z > -2; ++i)
            game.Frame(kFrame);
        // The squad has 10 members of its own here, and the group of 5 makes 15 where it joins.
        EXPECT_EQ(squad.childCount() - 1, buildIndex > 22 ? 15 : 10);
        EXPECT_EQ(group->childCount(), buildIndex > 22 ? 0 : 5);
    }
}

}  // namespace
}  // namespace mobrix
