// The squad in the body saved under "Mesh_index" over the shipped level 1: the figures the level
// authored, the members made later and the joiners all wear it, the squad keeps its size and
// order, and a saved body the catalogue does not hold is body 0 (mended and noted).
#include <gtest/gtest.h>

#include <string>

#include "characters/char_sel.h"
#include "game/ContentRun.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

constexpr int kLevel1 = 3;

// A figure is a copy of `body` when it has the body's children, by name, in order (the bodies
// differ by their accessories: none, a helmet, a hat).
bool Wears(const GameObject& figure, const GameObject& body) {
    if (figure.childCount() != body.childCount()) return false;
    for (int i = 0; i < body.childCount(); ++i) {
        if (figure.GetChild(i)->name != body.GetChild(i)->name) return false;
    }
    return figure.GetChild(1)->localScale() == body.GetChild(1)->localScale();
}

TEST(SquadBody, EveryFigureOfTheSquadWearsTheSavedBody) {
    struct Case {
        int saved;  // -1: nothing saved
        int body;
        const char* mended;
    };
    const Case cases[] = {
        {-1, 0, nullptr},
        {1, 1, nullptr},
        {2, 2, nullptr},
        {3, 0, "Saved \"Mesh_index\" 3 is out of range (0 to 2); using 0"},
        {-7, 0, "Saved \"Mesh_index\" -7 is out of range (0 to 2); using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("saved body " + std::to_string(c.saved));
        ContentRun run(kLevel1, std::nullopt, [&](PrefsStore& p) {
            if (c.saved != -1) p.SetInt(SavedKeys::MeshIndex, c.saved);
        });
        ASSERT_EQ(run.error, std::nullopt);
        GameObject& squad = *run.world().Find("Player");
        const int authored = squad.childCount();
        std::vector<std::string> names;
        for (GameObject* figure : squad.children())
            names.push_back(figure->name);
        run.Frames(1);

        ASSERT_NE(char_sel::instance, nullptr);
        const GameObject& body = *char_sel::instance->char1.at(static_cast<size_t>(c.body));
        EXPECT_EQ(squad.childCount(), authored) << "the same squad, in the first frame already";
        EXPECT_EQ(run.squad().numberOfStickmans, authored - 1);
        for (int k = 1; k < squad.childCount(); ++k) {
            EXPECT_TRUE(Wears(*squad.GetChild(k), body)) << k;
            // The lead is a copy of the body, as butt makes it; the others are the same members.
            EXPECT_EQ(squad.GetChild(k)->name, k == 1 ? body.name : names[static_cast<size_t>(k)])
                << "each in its place";
        }
        EXPECT_EQ(char_sel::instance->Mainn_char.get(), squad.GetChild(1)) << "the lead is child 1";
        EXPECT_EQ(run.squad().stickMan.get(), &body);
        if (c.mended) {
            EXPECT_EQ(run.CountLines(c.mended), 1);
        }

        run.squad().MakeStickMan(authored + 4);
        run.Frames(1);
        EXPECT_TRUE(Wears(*squad.GetChild(squad.childCount() - 1), body)) << "members made later";
    }
}

TEST(SquadBody, JoinersWearTheSavedBodyToo) {
    for (int saved : {0, 1, 2}) {
        SCOPED_TRACE("saved body " + std::to_string(saved));
        ContentRun run("gates_joiners", [&](PrefsStore& p) { p.SetInt(SavedKeys::MeshIndex, saved); });
        ASSERT_EQ(run.error, std::nullopt);
        run.Frames(1);
        const GameObject& body = *char_sel::instance->char1.at(static_cast<size_t>(saved));
        GameObject* figures = run.world().Find("Road/Course/Joiners/Group");
        ASSERT_NE(figures, nullptr);
        ASSERT_GT(figures->childCount(), 0);
        for (int k = 0; k < figures->childCount(); ++k)
            EXPECT_TRUE(Wears(*figures->GetChild(k), body)) << k;
        GameObject& squad = *run.squad().gameObject();
        for (int k = 1; k < squad.childCount(); ++k)
            EXPECT_TRUE(Wears(*squad.GetChild(k), body)) << k;
    }
}

TEST(SquadBody, ButtTwiceLeavesOneLeadFigureWhereTheFirstStood) {
    ContentRun run(kLevel1);
    ASSERT_EQ(run.error, std::nullopt);
    run.Frames(1);
    GameObject& squad = *run.world().Find("Player");
    const int size = squad.childCount();
    const Vec3 at = squad.GetChild(1)->position();
    char_sel::instance->butt(1);
    char_sel::instance->butt(2);
    char_sel::instance->butt(9);  // no such body: nothing changes
    char_sel::instance->butt(-1);
    run.Frames(1);
    EXPECT_EQ(squad.childCount(), size);
    EXPECT_TRUE(Wears(*squad.GetChild(1), *char_sel::instance->char1[2]));
    EXPECT_LT(glm::length(squad.GetChild(1)->position() - at), 1e-4f);
    EXPECT_TRUE(Wears(*squad.GetChild(2), *char_sel::instance->char1[0])) << "the others keep theirs";
}

}  // namespace
}  // namespace mobrix
