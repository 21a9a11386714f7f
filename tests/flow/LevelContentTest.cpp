// The shipped content, played end to end: every listed scene loads and runs; the level scenes are
// wired the way the game's components need them; and level 1 plays from the first touch on
// hold-to-play to the verdict, through a game session as a front end drives it. The runs to the
// boss use a plain track with level 1's set-up and no gates (content/tests/level_plain.json: 10
// members cannot beat the boss) and content/tests/level_win.json (35 members), each standing in
// for build index 3; level 1 itself is played by scripts in LevelPlayTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flow/RateUs.h"
#include "flow/UIManager.h"
#include "game/ContentRun.h"
#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/stickManManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/Content.h"
#include "platform/Look.h"
#include "platform/UI.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// Both files are passed together with build index 3, so the world still reports index 3 while the
// content comes from the file. Saved-level arithmetic in the tests therefore works as it does for
// the shipped level.
const fs::path kWinningLevel = kContentDir / "tests" / "level_win.json";
const fs::path kPlainLevel = kContentDir / "tests" / "level_plain.json";

// Reads the static instance afresh on each call and gives null when there is none. A pointer kept
// from before a scene load belongs to the old scene, so call this again after a reload, as the
// restart test does.
PlayerManager* Squad() {
    return PlayerManager::PlayerManagerInstance.get();
}
// The level screen of the scene now loaded, under the same rule as Squad(): ask again after each
// load. The lambdas given to RunUntil call it inside their bodies for that reason.
UIManager* Screen() {
    return UIManager::instance.get();
}

// The scripted opening every run uses: the finger goes down on hold-to-play and stays down.
void PressHoldToPlay(ContentRun& s) {
    // A failed ASSERT returns from this helper but not from the test that called it, so callers go
    // on and check the squad for null themselves.
    ASSERT_NE(s.HoldToPlay(), nullptr);
    // The pointer goes down and is not lifted here. A test that wants the finger off the screen
    // must send its own Up, and one that wants to steer sends Move first.
    s.game.pointer().Down(s.HoldToPlay()->GetComponent<RectTransform>()->ScreenRect().center());
    s.Frames(1);
}

// False for an unset or destroyed reference as well as for a hidden panel. An EXPECT_FALSE on it
// therefore passes for a missing panel too, which is why the wiring test first checks that each
// reference is set.
bool Shown(const Ref<GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

// Every Button of the scene by the operation it calls.
std::vector<Button*> ButtonsFor(World& world, const std::string& operation) {
    // The search takes in inactive objects, so buttons on closed panels are found as well. The
    // match is exact, case included: "nextLevel" finds the win panel's button and "NextLevel" the
    // gift panel's, and each must stay distinct for the counts of one below to hold.
    std::vector<Button*> found;
    for (GameObject* root : world.sceneRoots()) {
        for (Button* b : root->GetComponentsInChildren<Button>(true)) {
            if (b->operation == operation) found.push_back(b);
        }
    }
    return found;
}

// Walks up the parents, starting at the object itself, so an object counts as being under itself.
// A null ancestor gives false, since the walk stops before it compares a null.
bool IsUnder(const GameObject* object, const GameObject* ancestor) {
    for (const GameObject* o = object; o; o = o->parent()) {
        if (o == ancestor) return true;
    }
    return false;
}

// Looks at the object's own components and not at its children, and accepts any kind of Collider.
// A solid collider next to a trigger does no harm: the loop passes over it and goes on.
bool HasTrigger(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (const auto* col = dynamic_cast<const Collider*>(c.get()); col && col->isTrigger) return true;
    }
    return false;
}

// What a member must carry: the members' code and the renderer read these, by child index.
void ExpectMember(const GameObject& m, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(m.tag, "blue");
    const auto* anim = m.GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->controller, AnimatorController::Figure);
    EXPECT_TRUE(HasTrigger(m));
    ASSERT_GE(m.childCount(), 2);
    const auto* body = m.GetChild(1)->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->figure, "stickman");
    EXPECT_TRUE(body->material) << "the badge takes its colour from the body's material";
    // The rig point the squad label floats on after the finish merge.
    const GameObject* at = &m;
    for (int index : {0, 2, 0, 0, 1, 0, 0, 0, 0}) {
        at = at->GetChild(index);
        ASSERT_NE(at, nullptr) << "the label anchor path 0,2,0,0,1,0,0,0,0 breaks";
    }
    // At the feet and toward the camera (down -Z): the fight's boss stands behind the merged figure
    // and towers over it, so a counter on its head would be drawn over the boss's body.
    EXPECT_LT(at->position().y - m.position().y, 0.2f) << "the label anchor is at the feet";
    EXPECT_LT(at->position().z - m.position().z, -0.2f) << "the label anchor is in front of the figure";
}

// Takes the indices from the scene list itself, so a newly listed scene is covered without a
// change here. Each one gets its own session, runs for 30 frames, and must then still be the
// active scene with no load error.
TEST(LevelContentTest, EverySceneInTheListLoadsAndRuns) {
    Content content(kContentDir);
    ASSERT_EQ(content.LoadSceneList(), std::nullopt);
    std::vector<int> indices;
    for (const SceneInfo& scene : content.scenes())
        indices.push_back(scene.buildIndex);
    // These five must be in the list; further indices are welcome and are simply run as well.
    // EXPECT rather than ASSERT lets one run report every index that is absent.
    for (int needed : {0, 1, 2, 3, 4}) {
        EXPECT_NE(std::find(indices.begin(), indices.end(), needed), indices.end())
            << "build index " << needed;
    }

    // An empty file means the scene's own content for that build index; a path replaces that
    // content while the index stays.
    struct Case {
        int index;
        std::optional<fs::path> file;
    };
    std::vector<Case> cases;
    for (int i : indices)
        cases.push_back({i, std::nullopt});
    // Index 3 is run a second time here, from the other file, so the content used by the boss
    // tests meets the same checks as the shipped scenes.
    cases.push_back({3, kWinningLevel});
    for (const Case& c : cases) {
        SCOPED_TRACE("build index " + std::to_string(c.index) + (c.file ? " from " + c.file->string() : ""));
        ContentRun s(c.index, c.file);
        ASSERT_EQ(s.error, std::nullopt);
        s.Frames(30);
        EXPECT_EQ(s.world().loadError(), std::nullopt);
        // Still being on the same index after 30 frames shows that no scene moves on by itself
        // with nothing saved. The start screen is the one to watch, as it does leave its button
        // behind when First is set.
        EXPECT_EQ(s.world().activeSceneBuildIndex(), c.index);
        // A sound that names no known clip does not stop a scene from loading, but it leaves a
        // line in the log, so the log is searched for it.
        for (const std::string& line : s.game.log().Lines()) {
            EXPECT_EQ(line.find("Audio: no clip named"), std::string::npos) << line;
        }
    }
}

TEST(LevelContentTest, LevelScenesCarryWhatTheGameReads) {
    struct Case {
        int index;
        std::optional<fs::path> file;
        int members;
    };
    for (const Case& c : {Case{3, std::nullopt, 10}, Case{4, std::nullopt, 15}, Case{3, kWinningLevel, 35}}) {
        SCOPED_TRACE("build index " + std::to_string(c.index) + (c.file ? " from " + c.file->string() : ""));
        ContentRun s(c.index, c.file);
        ASSERT_EQ(s.error, std::nullopt);
        s.Frames(1);
        World& w = s.world();

        // The screen updates before the squad: the touch on hold-to-play must start the run before
        // the squad's steering reads that same press.
        UIManager* ui = Screen();
        PlayerManager* pm = Squad();
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(pm, nullptr);
        const auto& roots = w.sceneRoots();
        const auto uiAt = std::find(roots.begin(), roots.end(), ui->gameObject());
        const auto squadAt = std::find(roots.begin(), roots.end(), pm->gameObject());
        ASSERT_NE(uiAt, roots.end());
        ASSERT_NE(squadAt, roots.end());
        EXPECT_LT(uiAt - roots.begin(), squadAt - roots.begin()) << "the level screen comes after the squad";

        // The level screen.
        for (const auto& [name, object] :
             std::vector<std::pair<const char*, bool>>{{"initialPanel", bool(ui->initialPanel)},
                                                       {"winPanel", bool(ui->winPanel)},
                                                       {"RestartButton", bool(ui->RestartButton)},
                                                       {"SeletcharButton", bool(ui->SeletcharButton)},
                                                       {"levelNo", bool(ui->levelNo)},
                                                       {"CoinAmt", bool(ui->CoinAmt)},
                                                       {"levelAmoutText", bool(ui->levelAmoutText)},
                                                       {"coinPrefab", bool(ui->coinPrefab)},
                                                       {"startPos", bool(ui->startPos)},
                                                       {"endtPos", bool(ui->endtPos)},
                                                       {"loadingCircle", bool(ui->loadingCircle)},
                                                       {"noNetPopUp", bool(ui->noNetPopUp)},
                                                       {"RateUsPanel", bool(ui->RateUsPanel)},
                                                       {"giftpanel", bool(ui->giftpanel)}}) {
            EXPECT_TRUE(object) << "UIManager." << name << " is not set";
        }
        EXPECT_TRUE(ui->once);
        EXPECT_FALSE(Shown(ui->loadingCircle));
        EXPECT_FALSE(Shown(ui->noNetPopUp));
        EXPECT_FALSE(Shown(ui->giftpanel));
        EXPECT_FALSE(Shown(ui->RateUsPanel));

        struct Control {
            const char* operation;
            GameObject* under;  // the panel that holds it
            bool firesOnPress;
        };
        for (const Control& ctl : {Control{"HoldToPlay", ui->initialPanel.get(), true},
                                   Control{"SlectChar", ui->SeletcharButton.get(), false},
                                   Control{"nextLevel", ui->winPanel.get(), false},
                                   Control{"Restart", ui->RestartButton.get(), false},
                                   Control{"skiplevel", ui->gameObject(), false}}) {
            SCOPED_TRACE(ctl.operation);
            const std::vector<Button*> buttons = ButtonsFor(w, ctl.operation);
            ASSERT_EQ(buttons.size(), 1u);
            EXPECT_EQ(buttons[0]->component, "UIManager");
            EXPECT_EQ(buttons[0]->target.get(), ui->gameObject());
            EXPECT_EQ(buttons[0]->firesOnPress, ctl.firesOnPress);
            EXPECT_TRUE(IsUnder(buttons[0]->gameObject(), ctl.under));
        }
        // The gift-box panel (a stand-in so far) goes on to the next level.
        const std::vector<Button*> onward = ButtonsFor(w, "NextLevel");
        ASSERT_EQ(onward.size(), 1u);
        EXPECT_TRUE(IsUnder(onward[0]->gameObject(), ui->giftpanel.get()));
        // The rate dialog: five stars bound with their own index, left to right, then rate and close.
        const RateUs* dialog = ui->RateUsPanel ? ui->RateUsPanel->GetComponent<RateUs>() : nullptr;
        ASSERT_NE(dialog, nullptr) << "RateUsPanel carries the rate dialog";
        std::vector<Button*> stars;
        for (int k = 0; k < 5; ++k) {
            const std::vector<Button*> star = ButtonsFor(w, "OnClickStars(" + std::to_string(k) + ")");
            ASSERT_EQ(star.size(), 1u) << "star " << k;
            stars.push_back(star[0]);
        }
        ASSERT_GE(dialog->Stars.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE("star " + std::to_string(k));
            EXPECT_EQ(dialog->Stars[static_cast<size_t>(k)].get(),
                      stars[static_cast<size_t>(k)]->gameObject());
            if (k > 0) {
                const float left = stars[static_cast<size_t>(k - 1)]
                                       ->gameObject()
                                       ->GetComponent<RectTransform>()
                                       ->ScreenRect()
                                       .center()
                                       .x;
                EXPECT_LT(left, stars[static_cast<size_t>(k)]
                                    ->gameObject()
                                    ->GetComponent<RectTransform>()
                                    ->ScreenRect()
                                    .center()
                                    .x);
            }
        }
        ASSERT_EQ(ButtonsFor(w, "OnClickRate").size(), 1u);
        EXPECT_EQ(ButtonsFor(w, "OnClickRate")[0]->gameObject(), dialog->rtbutton.get());
        ASSERT_EQ(ButtonsFor(w, "OnClickClose").size(), 1u);
        EXPECT_TRUE(dialog->feedback && dialog->combPanel && dialog->closeButtn);
        // Hold-to-play is big, and a finger at its centre reaches it and nothing above it.
        Button* hold = ButtonsFor(w, "HoldToPlay")[0];
        const CanvasRect holdRect = hold->gameObject()->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_GE(holdRect.size().x * holdRect.size().y, 0.4f * kCanvasWidth * kCanvasHeight);
        EXPECT_EQ(HitTest(w, holdRect.center()), hold);

        // The squad.
        GameObject* squad = pm->gameObject();
        EXPECT_EQ(squad->tag, "Player");
        EXPECT_TRUE(HasTrigger(*squad)) << "the squad's contacts (\"Finish\", \"less5\", ...) need a trigger";
        EXPECT_NE(squad->GetComponent<AudioSource>(), nullptr);
        ASSERT_TRUE(pm->CounterTxt);
        EXPECT_EQ(pm->CounterTxt->gameObject(), squad->GetChild(0)) << "child 0 is the label";
        EXPECT_TRUE(pm->labelColor);
        ASSERT_TRUE(pm->road);
        ASSERT_TRUE(pm->fightPoint);
        EXPECT_TRUE(IsUnder(pm->fightPoint.get(), pm->road.get()));
        EXPECT_GT(pm->totalCount, 0);
        EXPECT_GT(pm->roadSpeed, 0);
        ASSERT_TRUE(pm->stickMan);
        ExpectMember(*pm->stickMan, "the member template");
        ASSERT_EQ(squad->childCount(), c.members + 1);
        for (int k = 1; k < squad->childCount(); ++k) {
            const GameObject& m = *squad->GetChild(k);
            ExpectMember(m, "member " + std::to_string(k));
            // Nothing re-forms the ring before the first gate: members start in their slots.
            EXPECT_LT(glm::length(m.localPosition() - pm->RingSlot(k)), 1e-3f) << "member " << k;
            EXPECT_NEAR(m.position().y, 0, 1e-4f) << "members stand on the steering plane";
        }

        // The road: the finish line and the boss stand on it, ahead of the squad.
        GameObject* finish = nullptr;
        for (BoxCollider* box : pm->road->GetComponentsInChildren<BoxCollider>(true)) {
            if (box->gameObject()->tag == "Finish") finish = box->gameObject();
        }
        ASSERT_NE(finish, nullptr) << "no collider tagged \"Finish\" on the road";
        EXPECT_TRUE(HasTrigger(*finish));
        BiggbossManger* boss = BiggbossManger::instance.get();
        ASSERT_NE(boss, nullptr);
        EXPECT_TRUE(IsUnder(boss->gameObject(), pm->road.get()));
        EXPECT_TRUE(boss->BossCounterTxt);
        EXPECT_LT(finish->position().z, pm->fightPoint->position().z);
        EXPECT_LT(pm->fightPoint->position().z, boss->gameObject()->position().z);
        EXPECT_GT(finish->position().z, squad->position().z);

        // The sound registry: clip names are the field names, which the front ends make sounds for.
        AudioManager* sounds = AudioManager::instance.get();
        ASSERT_NE(sounds, nullptr);
        EXPECT_TRUE(sounds->audi);
        const std::array<std::pair<const char*, const AudioClip*>, 14> clips{
            {{"gatesAudio", &sounds->gatesAudio},
             {"enemyClashAudio", &sounds->enemyClashAudio},
             {"winAudio", &sounds->winAudio},
             {"deathAudio", &sounds->deathAudio},
             {"addingChar", &sounds->addingChar},
             {"jump", &sounds->jump},
             {"coin", &sounds->coin},
             {"speedup", &sounds->speedup},
             {"fighting", &sounds->fighting},
             {"running", &sounds->running},
             {"doorClose", &sounds->doorClose},
             {"ditchDown", &sounds->ditchDown},
             {"Rockfalling", &sounds->Rockfalling},
             {"giftboxopen", &sounds->giftboxopen}}};
        for (const auto& [name, clip] : clips)
            EXPECT_EQ(clip->name, name);

        // The camera: behind and above the squad, looking down the track.
        Camera* cam = Camera::main(w);
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->gameObject()->tag, "MainCamera");
        EXPECT_LT(cam->gameObject()->position().z, squad->position().z);
        EXPECT_GT(cam->gameObject()->position().y, squad->position().y);
        EXPECT_GT(cam->gameObject()->forward().z, 0.5f);
    }
}

TEST(LevelContentTest, TheStandInScreensLeadToTheSavedLevel) {
    struct Case {
        int scene;
        const char* button;
    };
    for (const Case& c :
         {Case{0, "Canvas/StartButton"}, Case{1, "Canvas/TopBar/Back"}, Case{3, "Canvas/SeletcharButton"}}) {
        SCOPED_TRACE(std::string("build index ") + std::to_string(c.scene) + ", " + c.button);
        ContentRun s(c.scene, std::nullopt, [](PrefsStore& p) { p.SetInt(SavedKeys::LevelNo, 4); });
        ASSERT_EQ(s.error, std::nullopt);
        s.Frames(2);
        GameObject* button = s.world().Find(c.button);
        ASSERT_NE(button, nullptr);
        s.Tap(*button);
        // The level's character button opens the selection screen, whose button leads back.
        const int expected = c.scene == 3 ? 1 : 4;
        ASSERT_TRUE(s.RunUntil([&] { return s.world().activeSceneBuildIndex() == expected; }, 1));
        EXPECT_EQ(s.world().activeSceneName(), expected == 1 ? "Selection" : "Level2");
        EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::LevelNo), 4);
    }
}

TEST(LevelContentTest, TheStartScreenWaitsForItsBigButtonUnlessFirstIsSet) {
    for (int first : {0, 1}) {
        SCOPED_TRACE("First " + std::to_string(first));
        ContentRun s(0, std::nullopt, [&](PrefsStore& p) {
            // For 0 the key is left unset instead of being stored as 0, so this case also covers a
            // first launch with nothing saved.
            if (first != 0) p.SetInt(SavedKeys::First, first);
        });
        ASSERT_EQ(s.error, std::nullopt);
        s.Frames(1);
        GameObject* button = s.world().Find("Canvas/StartButton");
        GameObject* overlay = s.world().Find("LoadingCanvas");
        ASSERT_NE(button, nullptr);
        ASSERT_NE(overlay, nullptr);
        // The overlay hides itself first; the start screen, after it, may show it again.
        EXPECT_EQ(button->activeInHierarchy(), first == 0);
        // The two are opposites: either the button waits for a tap, or the loading overlay covers
        // the screen and the button is inactive.
        EXPECT_EQ(overlay->activeInHierarchy(), first != 0);
        // With First set there is no visible button to measure or to hit.
        if (first != 0) continue;
        const CanvasRect rect = button->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_GE(rect.size().x, 0.6f * kCanvasWidth);
        EXPECT_GE(rect.size().y, 150);
        EXPECT_EQ(HitTest(s.world(), rect.center()), button->GetComponent<Button>());
    }
}

TEST(LevelContentTest, TheGiftBoxAndRatePanelsGoOnToTheNextLevel) {
    struct Way {
        Ref<GameObject> UIManager::*panel;
        const char* onward;
    };
    for (const Way& way :
         {Way{&UIManager::giftpanel, "Card/Continue"}, Way{&UIManager::RateUsPanel, "Card/Close"}}) {
        ContentRun s(3, std::nullopt, [](PrefsStore& p) { p.SetInt(SavedKeys::LevelNo, 3); });
        ASSERT_EQ(s.error, std::nullopt);
        s.Frames(1);
        GameObject& shown = *(Screen()->*way.panel);
        SCOPED_TRACE(shown.name);
        shown.SetActive(true);
        s.Frames(1);
        GameObject* onward = shown.Find(way.onward);
        ASSERT_NE(onward, nullptr);
        s.Tap(*onward);
        ASSERT_TRUE(s.RunUntil([&] { return s.world().activeSceneBuildIndex() == 4; }, 1));
        EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::LevelNo), 4);
    }
}

TEST(LevelContentTest, EverySceneReadsTheOneSharedCatalogue) {
    ContentRun s(0);
    ASSERT_EQ(s.error, std::nullopt);
    const CharacterCatalogue* catalogue = CharacterCatalogue::Shared(s.world());
    ASSERT_NE(catalogue, nullptr) << "loaded with the first scene";
    // The scenes load one after another in the same world. Comparing addresses shows that the very
    // same catalogue is still in use, where equal contents would not rule out a second copy.
    for (int scene : {3, 4, 1, 2}) {
        ASSERT_TRUE(s.world().LoadScene(scene));
        s.Frames(1);
        EXPECT_EQ(CharacterCatalogue::Shared(s.world()), catalogue) << "build index " << scene;
    }

    // Positions 3 to 8 are the special characters; position 0, the free colour, is on the house.
    const std::vector<Charcters>& colours = catalogue->charcters;
    // Nine entries are the least that makes position 8 exist.
    ASSERT_GE(colours.size(), 9u);
    EXPECT_EQ(colours[0].amount, 0);
    // Each colour keys its own flag, and looks in the levels as it does on the screens: the
    // members' colour table is authored in the catalogue's order.
    const GameObject* member = s.world().FindTemplate("member");
    ASSERT_NE(member, nullptr);
    const std::vector<Ref<Material>>& table = member->GetComponent<stickManManager>()->matrealChar;
    // Equal sizes keep table[i] in range in the loop below, and a colour added to one list but not
    // the other fails here.
    ASSERT_EQ(table.size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE("colour " + std::to_string(i));
        // Each id is compared with all earlier ones, which covers every pair once. Two colours
        // sharing an id would share one unlocked flag, so that buying one would unlock both.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(colours[i].id, colours[j].id);
        EXPECT_GE(colours[i].amount, 0);
        EXPECT_EQ(colours[i].material.get(), table[i].get());
    }
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(catalogue->charcters_Mesh.empty());
    for (size_t i = 0; i < catalogue->charcters_Mesh.size(); ++i)
        EXPECT_EQ(catalogue->charcters_Mesh[i].Charid, static_cast<int>(i));
}

// Saves a balance but no level, so the number shown has to come from the scene: build index 3 is
// level 1.
TEST(LevelContentTest, LevelOneOpensOnItsStartPanelWithTheSavedBalance) {
    ContentRun s(3, std::nullopt, [](PrefsStore& p) { p.SetInt(SavedKeys::CoinNo, 120); });
    ASSERT_EQ(s.error, std::nullopt);
    s.Frames(1);
    const auto& lines = s.game.log().Lines();
    const auto first = std::find(lines.begin(), lines.end(), "Level is3");
    ASSERT_NE(first, lines.end());
    // The next log line has to exist before it is read. The two lines must be neighbours, index
    // first and level number second.
    ASSERT_NE(first + 1, lines.end());
    EXPECT_EQ(*(first + 1), "Level is....1");
    UIManager* ui = Screen();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->levelNo->text, "1");
    EXPECT_EQ(ui->CoinAmt->text, "120");
    EXPECT_TRUE(Shown(ui->initialPanel));
    EXPECT_TRUE(Shown(ui->SeletcharButton));
    EXPECT_FALSE(Shown(ui->winPanel));
    EXPECT_FALSE(Shown(ui->RestartButton));
    EXPECT_FALSE(Shown(ui->coinPrefab));

    // Without a touch the squad waits and the road stays where it is.
    const float roadZ = Squad()->road->position().z;
    // These frames pass with no pointer input, so whatever moves in them moves by itself.
    s.Frames(120);
    EXPECT_FALSE(Squad()->gameState);
    EXPECT_FLOAT_EQ(Squad()->road->position().z, roadZ);
    EXPECT_EQ(Squad()->CounterTxt->text, "10");
}

TEST(LevelContentTest, TheTouchOnHoldToPlayStartsTheRunAndTheSameFingerSteersToTheBoss) {
    ContentRun s(3, kPlainLevel);
    ASSERT_EQ(s.error, std::nullopt);
    s.Frames(10);
    // Taken before the press, because the press hides the panel the button sits on. The drag and
    // the release below are measured from this same point.
    const Vec2 centre = s.HoldToPlay()->GetComponent<RectTransform>()->ScreenRect().center();
    PressHoldToPlay(s);
    PlayerManager* pm = Squad();
    ASSERT_NE(pm, nullptr);
    EXPECT_TRUE(pm->gameState) << "the run starts in the frame of the touch";
    EXPECT_TRUE(pm->moveByTouch) << "the squad's steering saw the same press";
    EXPECT_FALSE(Shown(Screen()->initialPanel));
    EXPECT_FALSE(Shown(Screen()->SeletcharButton));

    // The finger, still down, drags right: the squad follows; the road comes toward the squad.
    const float roadZ = pm->road->position().z;
    for (int i = 1; i <= 30; ++i) {
        // Each position is counted from the centre and not from the last one: 4 units further per
        // frame, 120 after the thirtieth, which is where the finger lifts later.
        s.game.pointer().Move(centre + Vec2(4.0f * i, 0));
        s.Frames(1);
    }
    s.Frames(30);
    EXPECT_GT(pm->gameObject()->position().x, 0.3f);
    // The road has rolled for 60 frames since roadZ was read, 30 dragging and 30 holding still. It
    // must have covered at least 90 percent of roadSpeed times that time; the rest is slack.
    EXPECT_LT(pm->road->position().z, roadZ - 0.9f * pm->roadSpeed * 60 * kFrame);

    // The finger lifts (a drag still held would keep pulling the squad sideways on its walk), and
    // the squad goes on to the finish line, merges and walks up to the boss.
    s.game.pointer().Up(centre + Vec2(120, 0));
    ASSERT_TRUE(s.RunUntil([&] { return pm->fg == 1; }, 30)) << "the squad never reached the boss";
    EXPECT_FALSE(pm->gameState);
    // Read after the arrival, since the fight point moves with the road and an earlier reading
    // would be out of date.
    const Vec3 goal = pm->fightPoint->position();
    EXPECT_NEAR(pm->gameObject()->position().x, goal.x, 1e-3f);
    EXPECT_NEAR(pm->gameObject()->position().z, goal.z, 1e-3f);
    // Ten members plus the label make 11, the same sum as for the squad's children in the wiring
    // test.
    EXPECT_EQ(pm->clildCount, 11);
}

TEST(LevelContentTest, ThirtyFiveMembersBeatTheBossPayTheLevelAndShowTheWinPanel) {
    ContentRun s(3, kWinningLevel, [](PrefsStore& p) {
        p.SetInt(SavedKeys::CoinNo, 100);
        p.SetInt(SavedKeys::LevelNo, 3);
    });
    ASSERT_EQ(s.error, std::nullopt);
    s.Frames(5);
    PressHoldToPlay(s);
    // Lifting the finger straight after the press shows that the run, once started, needs no
    // further touch to reach the boss.
    s.game.pointer().Up(s.HoldToPlay()->GetComponent<RectTransform>()->ScreenRect().center());
    PlayerManager* pm = Squad();
    ASSERT_NE(pm, nullptr);
    // Noted before the run, so the payout is checked against the level's authored value.
    const int totalCount = pm->totalCount;
    ASSERT_TRUE(s.RunUntil([] { return Shown(Screen()->winPanel); }, 40));
    EXPECT_EQ(s.CountLines("PlayerWin"), 1);
    EXPECT_EQ(s.CountLines("LOOSE"), 0);
    // totalCount is already paid when the win panel appears, whereas the reward of 25 is added
    // after Continue. Checking the balance at both moments tells the two payments apart.
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::CoinNo), 100 + totalCount);
    EXPECT_EQ(Screen()->CoinAmt->text, std::to_string(100 + totalCount));
    s.Frames(1);
    // 35 members against 30 boss points leave 5: the reward is 5 coins each.
    EXPECT_EQ(Screen()->levelAmount, 25);
    EXPECT_EQ(Screen()->levelAmoutText->text, "25");
    EXPECT_FALSE(Shown(Screen()->RestartButton));
    // Winning alone does not move the saved level; that happens on the way out through Continue.
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::LevelNo), 3);

    // Continue counts the reward in and leads on to level 2.
    GameObject* next = ButtonsFor(s.world(), "nextLevel")[0]->gameObject();
    s.Tap(*next);
    // A longer wait than for a plain button, since the reward counts in before the next scene
    // loads.
    ASSERT_TRUE(s.RunUntil([&] { return s.world().activeSceneBuildIndex() == 4; }, 20));
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::LevelNo), 4);
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::CoinNo), 100 + totalCount + 25);
    s.Frames(1);
    // One such line means that level 2 was loaded once and not twice.
    EXPECT_EQ(s.CountLines("Level is4"), 1);
    EXPECT_EQ(Screen()->levelNo->text, "2");
}

TEST(LevelContentTest, TenMembersLoseToTheBossAndRestartReplaysTheSameLevel) {
    ContentRun s(3, kPlainLevel, [](PrefsStore& p) {
        p.SetInt(SavedKeys::CoinNo, 7);
        p.SetInt(SavedKeys::LevelNo, 3);
    });
    ASSERT_EQ(s.error, std::nullopt);
    s.Frames(5);
    PressHoldToPlay(s);
    s.game.pointer().Up(s.HoldToPlay()->GetComponent<RectTransform>()->ScreenRect().center());
    ASSERT_TRUE(s.RunUntil([] { return Shown(Screen()->RestartButton); }, 40));
    EXPECT_EQ(s.CountLines("LOOSE"), 1);
    EXPECT_EQ(s.CountLines("PlayerWin"), 0);
    EXPECT_FALSE(Shown(Screen()->winPanel));
    // A lost run pays nothing, so the balance stays at the 7 it began with.
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::CoinNo), 7);

    // The screen of this attempt reads absent once the level has reloaded.
    const Ref<UIManager> before = UIManager::instance;
    GameObject* retry = ButtonsFor(s.world(), "Restart")[0]->gameObject();
    s.Tap(*retry);
    // Both halves are needed. Screen() alone is already true before the reload, through the old
    // screen, and the old one being gone does not yet mean a new one is there. The build index is
    // no help, as it is 3 before and after.
    ASSERT_TRUE(s.RunUntil([&] { return !before && Screen(); }, 1)) << "the level did not reload";
    s.Frames(1);
    EXPECT_EQ(s.world().activeSceneBuildIndex(), 3);
    EXPECT_EQ(s.game.prefs().GetInt(SavedKeys::LevelNo), 3);
    // One line from the first load and one from the reload.
    EXPECT_EQ(s.CountLines("Level is3"), 2);
    ASSERT_NE(Squad(), nullptr);
    EXPECT_FALSE(Squad()->gameState);
    EXPECT_EQ(Squad()->numberOfStickmans, 10);
    EXPECT_TRUE(Shown(Screen()->initialPanel));
    EXPECT_FALSE(Shown(Screen()->RestartButton));
}

// The lose panel says why: the squad emptied (here by a subtract gate as big as it), a
// checkpoint met with 8 members, or the boss at the verdict.
TEST(LevelContentTest, TheLosePanelSaysWhyTheRunWasLost) {
    // start is a function so that each session is built when its turn comes and is gone before the
    // next. The squad and the screen are reached through static instances, and sessions living
    // side by side would compete for them.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<ContentRun>()> start;
        float seconds;
        const char* reason;
    };
    const Case cases[] = {
        {"a subtract gate takes every member",
         [] {
             auto run = std::make_unique<ContentRun>("gates_subtract");
             auto* gate = run->world().Find("Road/Course/SubtractGate/Gate")->GetComponent<GateManager>();
             // Set before the run starts, so the result rests on these numbers and not on those in
             // the scene. Negative values take members away.
             gate->minPlayers = -10;
             gate->maxPlayers = -9;
             run->StartRun();
             return run;
         },
         3, "Your squad was wiped out"},
        {"eight members at the checkpoint",
         [] {
             auto run = std::make_unique<ContentRun>("gates_pads");
             run->StartRun();
             // The label is child 0, so children 1 to 10 are the members and removing two leaves
             // eight, one short of the nine the checkpoint asks for. Going from the higher index
             // down keeps the first removal from shifting the second.
             for (int k : {10, 9})
                 run->world().Destroy(run->squad().gameObject()->GetChild(k));
             return run;
         },
         12, "The checkpoint needed 9 or more"},
        {"ten members against the boss",
         [] {
             auto run = std::make_unique<ContentRun>(3, kPlainLevel);
             run->StartRun();
             return run;
         },
         40, "The boss was stronger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ContentRun> run = c.start();
        ASSERT_EQ(run->error, std::nullopt);
        // Each case brings its own limit, as a gate near the start ends a run far sooner than the
        // boss at the end.
        ASSERT_TRUE(run->RunUntil([] { return Shown(Screen()->RestartButton); }, c.seconds));
        ASSERT_TRUE(Screen()->failReason);
        // The text object must itself be visible, since the right words on a hidden label would
        // tell the player nothing.
        EXPECT_TRUE(Screen()->failReason->gameObject()->activeInHierarchy());
        EXPECT_EQ(Screen()->failReason->text, c.reason);
    }
}

}  // namespace
}  // namespace mobrix
