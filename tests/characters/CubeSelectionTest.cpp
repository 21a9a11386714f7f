// The cube selection screen as shipped (build index 40, reached from the character screen) and the
// in-level body picker.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "characters/char_sel.h"
#include "characters/selection.h"
#include "game/ContentRun.h"
#include "gameplay/PlayerManager.h"
#include "platform/EngineComponents.h"
#include "platform/UI.h"
#include "registry/GameComponents.h"
#include "support/TestWorld.h"
#include "words/BuildIndices.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// The shipped cube screen, started directly with what the store holds.
struct CubeScreen {
    // The saved values go in with the run, and one frame passes before the instance is taken. The
    // checks here are non-fatal because gtest's ASSERT macros cannot be used in a constructor;
    // tests that need the screen assert on it themselves.
    explicit CubeScreen(const ContentRun::Saved& saved = {})
        : run(BuildIndices::CubeSelection, std::nullopt, saved) {
        EXPECT_EQ(run.error, std::nullopt);
        run.Frames(1);
        screen = selection::Instance;
    }
    PrefsStore& prefs() { return run.game.prefs(); }
    // No bounds check: n must be a valid index into cubeButtons, which the first test pins at nine
    // entries.
    GameObject& Cube(int n) { return *screen->cubeButtons[static_cast<size_t>(n)]; }
    // Reads the padlock shown on screen, whereas UnlockedCount reads the saved keys, so tests can
    // check display and store separately.
    bool Locked(int n) { return screen->cubeLocks[static_cast<size_t>(n)]->activeSelf(); }
    // The cube the marker sits on, or -1.
    int Marked() {
        // Marker and cubes are compared by screen point, which works whatever their parents in the
        // hierarchy are. A cube matches when it lies within half a unit, and the lowest index
        // wins.
        const Vec2 at = screen->selectedRightMark->GetComponent<RectTransform>()->ScreenPoint();
        for (int n = 0; n < static_cast<int>(screen->cubeButtons.size()); ++n) {
            const Vec2 c = Cube(n).GetComponent<RectTransform>()->ScreenPoint();
            if (glm::length(c - at) < 0.5f) return n;
        }
        return -1;
    }
    int UnlockedCount() {
        int count = 0;
        // Counts saved lock keys equal to 1 over cubes 0 to 8; for these keys 1 means unlocked.
        for (int n = 0; n < 9; ++n)
            count += prefs().GetInt(SavedKeys::CubeLock(n)) == 1;
        return count;
    }

    // Declared before screen so that it is built first and destroyed last; the reference points
    // into the world this run owns.
    ContentRun run;
    Ref<selection> screen;
};

TEST(CubeSelectionTest, AFreshInstallKeepsEveryLockAndCubeZeroIsAlwaysThere) {
    CubeScreen s;
    ASSERT_TRUE(s.screen);
    ASSERT_EQ(s.screen->cubeButtons.size(), 9u);
    ASSERT_EQ(s.screen->cubeLocks.size(), 9u);
    for (int n = 0; n < 9; ++n)
        EXPECT_TRUE(s.Locked(n)) << "cube " << n;
    EXPECT_EQ(s.Marked(), 0);

    s.prefs().SetInt(SavedKeys::CurrentScore, 0);
    s.run.Tap(s.Cube(0));
    EXPECT_FALSE(s.Locked(0));
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::CubeLock(0)), 1);
    // The default of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::SelectedCube, -1), 0);
    EXPECT_EQ(s.screen->coinsScore->text, "0");
}

TEST(CubeSelectionTest, ALockedCubeTapDoesNothingAnUnlockedOneIsChosen) {
    CubeScreen s([](PrefsStore& p) {
        // Cubes 3 and 5 are open and 4 between them stays locked, so an index that is off by one
        // would show up in the lock checks.
        p.SetInt(SavedKeys::CubeLock(3), 1);
        p.SetInt(SavedKeys::CubeLock(5), 1);
        p.SetInt(SavedKeys::SelectedCube, 5);
        p.SetInt(SavedKeys::CurrentScore, 120);
    });
    EXPECT_FALSE(s.Locked(3));
    EXPECT_FALSE(s.Locked(5));
    EXPECT_TRUE(s.Locked(4));
    EXPECT_EQ(s.Marked(), 5) << "the saved choice";

    // A snapshot of the whole store catches a write to any key, not just to the selected cube.
    const std::string before = s.prefs().ToJson();
    s.run.Tap(s.Cube(4));
    EXPECT_EQ(s.prefs().ToJson(), before) << "a locked cube, silently nothing";
    EXPECT_EQ(s.Marked(), 5);

    s.run.Tap(s.Cube(3));
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::SelectedCube), 3);
    EXPECT_EQ(s.Marked(), 3);
    EXPECT_EQ(s.screen->coinsScore->text, "0") << "only cube 0 shows the score";
    s.run.Tap(s.Cube(0));
    EXPECT_EQ(s.screen->coinsScore->text, "120");
}

// The coin pill shows the player's balance, whatever the cubes do: they neither cost nor pay.
TEST(CubeSelectionTest, TheCoinPillShowsThePlayersBalance) {
    CubeScreen s([](PrefsStore& p) {
        p.SetInt(SavedKeys::CoinNo, 4321);
        p.SetInt(SavedKeys::CurrentScore, 120);
    });
    const Text& pill = *s.run.world().Find("Canvas/ScorePill/Score")->GetComponent<Text>();
    EXPECT_EQ(pill.text, "4321");
    s.run.Tap(s.Cube(0));
    s.run.Tap(*s.run.world().Find("Canvas/Random"));
    EXPECT_EQ(pill.text, "4321");
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::CoinNo), 4321);
    EXPECT_EQ(s.screen->coinsScore->text, "120") << "the cubes' own score has a label of its own";
}

TEST(CubeSelectionTest, TheRandomButtonUnlocksCubesOneToEightOnly) {
    CubeScreen s;
    GameObject* random = s.run.world().Find("Canvas/Random");
    ASSERT_NE(random, nullptr);
    std::set<int> seen;
    // After press k exactly k cubes are unlocked, and each choice is new and at least 1. With cube
    // 0 still locked at the end, eight presses must have opened exactly cubes 1 to 8.
    for (int press = 1; press <= 8; ++press) {
        s.run.Tap(*random);
        EXPECT_EQ(s.UnlockedCount(), press);
        const int chosen = s.prefs().GetInt(SavedKeys::SelectedCube);
        EXPECT_GE(chosen, 1);
        EXPECT_FALSE(s.Locked(chosen));
        EXPECT_EQ(s.Marked(), chosen);
        EXPECT_TRUE(seen.insert(chosen).second) << "an unlocked cube is never drawn again";
    }
    EXPECT_EQ(s.prefs().GetInt(SavedKeys::CubeLock(0)), 0) << "never cube 0";
    EXPECT_TRUE(s.Locked(0));
    // Taken after the eighth press, so the ninth is compared against a store in which nothing is
    // left to draw.
    const std::string all = s.prefs().ToJson();
    s.run.Tap(*random);
    EXPECT_EQ(s.prefs().ToJson(), all) << "with every cube unlocked it does nothing";
}

TEST(CubeSelectionTest, TheRandomButtonHoldsOffOnCountEightOrANegativeScore) {
    struct Case {
        const char* what;
        int count;
        int score;
    };
    // Each case trips one condition and keeps the other value at 0, so either one alone must be
    // enough to stop the draw.
    for (const Case& c : {Case{"count 8", 8, 0}, Case{"a negative score", 0, -1}}) {
        SCOPED_TRACE(c.what);
        CubeScreen s([&](PrefsStore& p) {
            p.SetInt(SavedKeys::Count, c.count);
            p.SetInt(SavedKeys::CurrentScore, c.score);
        });
        // Starts from a non-zero value so that the reset to 0 is visible even though nothing is
        // unlocked.
        s.screen->countFg = 3;
        s.screen->OnclickRandamBtn();
        EXPECT_EQ(s.screen->countFg, 0);
        EXPECT_EQ(s.UnlockedCount(), 0);
        EXPECT_FALSE(s.prefs().HasKey(SavedKeys::SelectedCube));
    }
}

TEST(CubeSelectionTest, ItIsReachedFromTheCharacterScreenAndLeadsBack) {
    ContentRun s(BuildIndices::CharacterSelection);
    ASSERT_EQ(s.error, std::nullopt);
    s.Frames(1);
    s.Tap(*s.world().Find("Canvas/Cubes"));
    ASSERT_TRUE(
        s.RunUntil([&] { return s.world().activeSceneBuildIndex() == BuildIndices::CubeSelection; }, 0.1f));
    EXPECT_EQ(s.world().activeSceneName(), "Cubes");
    // Gives the newly loaded screen a frame, as CubeScreen does, before its Back button is tapped.
    s.Frames(1);
    s.Tap(*s.world().Find("Canvas/Back"));
    ASSERT_TRUE(s.RunUntil(
        [&] { return s.world().activeSceneBuildIndex() == BuildIndices::CharacterSelection; }, 0.1f));
}

// Navigation by scene name, against a list of the test's own.
struct NamedScenes : TestWorld {
    NamedScenes() {
        RegisterGame(registry);
        InstallEngineSystems(world);
        // Names and build indices differ on purpose: the scene named "2" has index 3. A lookup
        // that took the number for a build index would not end up at 3.
        world.SetSceneList({{0, "Cubes", ""}, {3, "2", ""}, {6, "Level", ""}});
        // Only scene 0 gets content, a Canvas with the selection component. The other scenes load
        // empty, which is enough to see where navigation led.
        world.SetSceneLoader([](World& w, const SceneInfo& s) -> std::optional<std::string> {
            if (s.buildIndex == 0) w.CreateObject("Canvas")->AddComponent<selection>();
            return std::nullopt;
        });
        EXPECT_EQ(world.LoadSceneNow(0), std::nullopt);
        Frames(1);
    }
    // The scene after pressing `op`, and the log line it left, if any.
    std::pair<int, std::string> After(void (selection::*op)()) {
        // Each call starts again from scene 0, so a result of 0 means the handler stayed where it
        // was.
        EXPECT_EQ(world.LoadSceneNow(0), std::nullopt);
        Frames(1);
        // Drops whatever the reload logged, so the first line found afterwards comes from the
        // handler or the frame after it.
        log.Clear();
        (selection::Instance.get()->*op)();
        // The active scene is read only after another frame, which lets a requested load take
        // effect.
        Frames(1);
        return {world.activeSceneBuildIndex(), log.Lines().empty() ? "" : log.Lines().front()};
    }
};

TEST(CubeSelectionTest, NavigationLoadsByNameFromTheSceneListOnly) {
    struct Case {
        const char* what;
        // An empty value leaves the key unset, which is a different case from storing 0.
        std::optional<int> currentLevel;
        void (selection::*op)();
        int scene;
        const char* line;
    };
    // gooBack looks for the level plus one: level 1 gives the name "2", found at build index 3.
    // notk uses the level itself, so 2 reaches the same scene, and it falls back to 1 when unset.
    // The largest int plus one must read 2147483648, which an int sum could not hold.
    const Case cases[] = {
        {"gooBack: current_level 1 + 1", 1, &selection::gooBack, 3, ""},
        {"gooBack, unset: 0 + 1 names no scene", std::nullopt, &selection::gooBack, 0,
         "selection: no scene named '1' in the scene list; staying here"},
        {"gooBack: the largest level + 1, counted wide", 2147483647, &selection::gooBack, 0,
         "selection: no scene named '2147483648' in the scene list; staying here"},
        {"notk: current_level 2", 2, &selection::notk, 3, ""},
        {"notk, unset: 1 names no scene", std::nullopt, &selection::notk, 0,
         "selection: no scene named '1' in the scene list; staying here"},
        {"notk: a negative level", -7, &selection::notk, 0,
         "selection: no scene named '-7' in the scene list; staying here"},
        {"home", std::nullopt, &selection::home, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case keeps one case's saved level from leaking into the unset
        // ones.
        NamedScenes s;
        if (c.currentLevel) s.prefs.SetInt(SavedKeys::CurrentLevel, *c.currentLevel);
        const auto [scene, line] = s.After(c.op);
        EXPECT_EQ(scene, c.scene);
        EXPECT_EQ(line, c.line);
    }
}

// ---- the in-level picker ----------------------------------------------------------------------

struct Picker : TestWorld {
    Picker() {
        RegisterGame(registry);
        InstallEngineSystems(world);
        for (const char* name : {"bodyA", "bodyB"}) {
            GameObject* body = world.CreateTemplateObject(name);
            body->tag = "blue";
            bodies.push_back(body);
        }
        squad = world.CreateObject("Player");
        squad->SetPosition({1, 0.55f, 0});
        PlayerManager* pm = squad->AddComponent<PlayerManager>();
        pm->stickMan = world.CreateTemplateObject("member");
        // An extra child ahead of the lead, so the lead is not simply the squad's first child.
        world.CreateObject("Label", squad);
        lead = world.CreateObject("Lead", squad);
        // With the squad at (1, 0.55, 0) the lead stands at (1.5, 0, 0.25). The offset is non-zero
        // on every axis, so a body placed at the squad's own origin would fail the position
        // checks.
        lead->SetLocalPosition({0.5f, -0.55f, 0.25f});
        picker = world.CreateObject("Picker")->AddComponent<char_sel>();
        picker->Mainn_char = lead;
        picker->Player = squad;
        picker->char1 = {bodies[0], bodies[1]};
    }
    std::vector<GameObject*> Leads() const {
        std::vector<GameObject*> found;
        for (int i = 0; i < squad->childCount(); ++i) {
            GameObject* c = squad->GetChild(i);
            // Matches by the templates' name prefix, which leaves out Label and Lead, and skips
            // children already on their way to destruction.
            if (c->name.starts_with("body") && !c->destroying()) found.push_back(c);
        }
        return found;
    }

    std::vector<GameObject*> bodies;
    GameObject* squad;
    // Held as a Ref so that a test can see it turn empty once the object is destroyed; a raw
    // pointer would dangle.
    Ref<GameObject> lead;
    Ref<char_sel> picker;
};

TEST(CharSelTest, TheLevelStartsWithTheSavedBodyBodyZeroWhenUnset) {
    for (const std::optional<int> saved : {std::optional<int>{}, std::optional<int>{1}}) {
        SCOPED_TRACE(saved ? "Mesh_index 1" : "Mesh_index unset");
        Picker p;
        // Must be stored before the first frame, because that is when the picker reads it and
        // swaps the lead.
        if (saved) p.prefs.SetInt(SavedKeys::MeshIndex, *saved);
        // Recorded now because the lead no longer exists after the frame.
        const Vec3 stood = p.lead->position();
        p.Frames(1);
        EXPECT_FALSE(p.lead) << "the authored lead figure is gone";
        const std::vector<GameObject*> leads = p.Leads();
        ASSERT_EQ(leads.size(), 1u);
        // An unset index falls back to 0, bodyA; a saved 1 selects bodyB.
        GameObject* body = p.bodies[static_cast<size_t>(saved.value_or(0))];
        EXPECT_EQ(leads[0]->name, body->name);
        EXPECT_EQ(p.picker->Mainn_char.get(), leads[0]);
        EXPECT_EQ(p.picker->Main_pos.get(), leads[0]);
        EXPECT_NEAR(glm::length(leads[0]->position() - stood), 0, 1e-5f) << "where the replaced one stood";
        EXPECT_EQ(leads[0]->localScale(), Vec3(5));
        EXPECT_EQ(PlayerManager::PlayerManagerInstance->stickMan.get(), body) << "the template itself";
        // The scale of 5 is expected on the template too, not only on the figure standing in the
        // squad.
        EXPECT_EQ(body->localScale(), Vec3(5));
    }
}

TEST(CharSelTest, SwappingTwiceLeavesOneLeadWhereTheFirstStood) {
    Picker p;
    const Vec3 stood = p.lead->position();
    p.Frames(1);
    // Both swaps happen with no frame between them, so the second must replace the figure the
    // first has just created and still leave one lead in the original spot.
    p.picker->butt(1);
    p.picker->butt(0);
    p.Frames(1);
    const std::vector<GameObject*> leads = p.Leads();
    ASSERT_EQ(leads.size(), 1u);
    EXPECT_EQ(leads[0]->name, "bodyA");
    EXPECT_NEAR(glm::length(leads[0]->position() - stood), 0, 1e-5f);
    EXPECT_EQ(leads[0]->parent(), p.squad);
    EXPECT_EQ(PlayerManager::PlayerManagerInstance->stickMan.get(), p.bodies[0]);

    p.picker->butt(2);  // no such body
    p.picker->butt(-1);
    p.Frames(1);
    EXPECT_EQ(p.Leads().size(), 1u);
    // The same object as before, not a new copy: an index just outside either end of the two-entry
    // list leaves the lead alone.
    EXPECT_EQ(p.Leads()[0], leads[0]);
}

}  // namespace
}  // namespace mobrix
