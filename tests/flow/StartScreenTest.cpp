// The start screen and its loading overlay: the start button resumes at the saved level, the
// indicator while it loads, the screen going on by itself on a non-zero "First", the 14-second
// fallback, and the two singletons.
//
// Scene 0 is built in code: the services, a canvas with the overlay and the start screen (the
// start button and an indicator of its own), and the overlay canvas. Scenes 3 to 12 are empty levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flow/MiscLoadingPop.h"
#include "flow/loading.h"
#include "game/SceneList.h"
#include "platform/Analytics.h"
#include "platform/Button.h"
#include "platform/EngineComponents.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "support/TestWorld.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// Sixty frames make a second, so the tests turn a wait into a frame count by multiplying by 60.
constexpr float kDt = 1.0f / 60;

// A TestWorld whose scene loader builds the start screen in code. Open has to come before the
// helpers that look things up, because the button, the indicator and loading::instance exist only
// once scene 0 is loaded.
struct StartScreen : TestWorld {
    StartScreen() {
        RegisterGame(registry);
        InstallEngineSystems(world);
        world.SetSceneList(GameSceneList(12, {{0, "Start", ""}}));
        // Returning nullopt means the scene was built without an error. Callers therefore check
        // success with EXPECT_FALSE on LoadSceneNow.
        world.SetSceneLoader([](World& w, const SceneInfo& s) -> std::optional<std::string> {
            if (s.buildIndex == 0) {
                AddServices(w);
                GameObject* canvas = w.CreateObject("Canvas");
                canvas->AddComponent<Canvas>();
                GameObject* overlay = w.CreateObject("Overlay");
                overlay->AddComponent<Canvas>()->sortingOrder = 10;
                canvas->AddComponent<MiscLoadingPop>()->loadingCanvas = overlay;
                auto* screen = canvas->AddComponent<loading>();
                GameObject* button = w.CreateObject("StartButton", canvas);
                auto* rect = button->AddComponent<RectTransform>();
                // The tap is aimed through the button's screen rectangle, so it needs a real size
                // to be hit.
                rect->sizeDelta = {400, 160};
                auto* tap = button->AddComponent<Button>();
                tap->target = canvas;
                // The press finds its handler by these two strings on the target object, so they
                // must match the registered component and operation names exactly.
                tap->component = "loading";
                tap->operation = "OnClickStart";
                button->SetActive(false);  // the first frame shows it
                screen->startButton = button;
                screen->loadingObj = w.CreateObject("Indicator", canvas);
            } else {
                w.CreateObject("Level");
            }
            return std::nullopt;
        });
    }

    // Loads scene 0 and runs its first frame, in which the overlay is hidden and either the button
    // or the indicator is chosen. Frame counts taken afterwards are therefore one short of the
    // time since the load.
    void Open() {
        EXPECT_FALSE(world.LoadSceneNow(0));
        Frame();
    }
    void Frame() {
        // The finger's events are handed over before the step, so a Down or Up made just before
        // Frame is seen in that same frame.
        world.input = finger.Take();
        world.Step(kDt);
    }
    // Frames until the active scene is `buildIndex`, at most `limit`; how many ran, or -1.
    int FramesUntilScene(int buildIndex, int limit) {
        // The scene is checked after each frame, so the result includes the frame that made the
        // change.
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (world.activeSceneBuildIndex() == buildIndex) return i;
        }
        return -1;
    }
    // Press and release get a frame each. The load they cause is finished when this returns, so a
    // test that wants the state between the press and the load calls OnClickStart itself.
    void TapStart() {
        const Vec2 at =
            world.Find("Canvas/StartButton")->GetComponent<RectTransform>()->ScreenRect().center();
        finger.Down(at);
        Frame();
        finger.Up(at);
        Frame();
    }
    // Valid only while a start screen is alive: the instance is empty once a level has replaced
    // scene 0.
    loading& screen() { return *loading::instance; }
    bool Shown(const char* path) { return world.Find(path)->activeSelf(); }

    PointerTracker finger;
};

TEST(StartScreen, TheStartButtonResumesAtTheSavedLevel) {
    struct Case {
        std::optional<int> saved;
        int scene;
    };
    // Nothing saved gives scene 3, the first level; 12 is the last level of this list and 4 an
    // ordinary one.
    for (const Case& c : {Case{std::nullopt, 3}, Case{12, 12}, Case{4, 4}}) {
        SCOPED_TRACE(c.saved ? "saved " + std::to_string(*c.saved) : "a fresh install");
        StartScreen s;
        if (c.saved) s.prefs.SetInt(SavedKeys::LevelNo, *c.saved);
        // Comparing the whole store as text catches a write to any key, including a LevelNo of 3
        // saved on a fresh install.
        const std::string savedBefore = s.prefs.ToJson();
        s.Open();
        EXPECT_TRUE(s.Shown("Canvas/StartButton"));
        EXPECT_FALSE(s.Shown("Canvas/Indicator"));
        EXPECT_FALSE(s.Shown("Overlay"));
        // Counted after Open, so whatever was sent while the scene was set up is left out and the
        // two records of the tap are found at before and before + 1.
        const size_t before = Analytics(s.world).sent().size();

        s.TapStart();
        EXPECT_EQ(s.world.activeSceneBuildIndex(), c.scene);
        EXPECT_FALSE(loading::instance) << "the start screen ended with its scene";
        const auto& sent = Analytics(s.world).sent();
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_EQ(sent[before].kind, AnalyticsRecord::Kind::Dimension);
        EXPECT_EQ(sent[before].name, "Splash");
        EXPECT_EQ(sent[before + 1].name, "Mobrix_splash");
        EXPECT_EQ(s.prefs.ToJson(), savedBefore) << "the start screen writes nothing";
    }
}

// A "LevelNo" that names no scene used to make the start button do nothing, for good.
TEST(StartScreen, ASavedLevelThatNamesNoLevelResumesAtTheFirstLevel) {
    // Levels are 3 to 12 here: 99 is past them, 1 lies between the start scene and the first
    // level, and the two extremes would expose arithmetic that overflows before the range check.
    for (const int saved : {99, -1, 1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(saved);
        StartScreen s;
        s.prefs.SetInt(SavedKeys::LevelNo, saved);
        s.Open();
        s.TapStart();
        EXPECT_EQ(s.world.activeSceneBuildIndex(), 3);
        EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), 3);
        EXPECT_TRUE(s.log.Contains("Saved \"LevelNo\" " + std::to_string(saved) +
                                   " names no level; resuming at the first level"));
    }
}

TEST(StartScreen, PressingStartShowsTheIndicatorWhileTheLevelLoads) {
    StartScreen s;
    s.Open();
    // Called directly, not tapped, because a tap takes two frames and the level would already have
    // replaced the objects checked here.
    s.screen().OnClickStart();
    EXPECT_FALSE(s.Shown("Canvas/StartButton"));
    EXPECT_TRUE(s.Shown("Canvas/Indicator"));
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 0) << "the level loads at the end of the frame";
    s.Frame();
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 3);
}

TEST(StartScreen, ANonZeroFirstGoesOnByItselfEighteenSecondsLater) {
    struct Case {
        int first;
        int framesToLevel;  // -1: never
    };
    // 4 s to the fallback routine, then its 14 s; the first frame counts in.
    for (const Case& c : {Case{0, -1}, Case{1, 18 * 60}, Case{-3, 18 * 60}}) {
        SCOPED_TRACE("First " + std::to_string(c.first));
        StartScreen s;
        // The zero case leaves the key unset, so it also shows that a missing First reads as 0.
        if (c.first != 0) s.prefs.SetInt(SavedKeys::First, c.first);
        s.prefs.SetInt(SavedKeys::LevelNo, 7);
        s.Open();
        EXPECT_EQ(s.screen().first, c.first);
        EXPECT_EQ(s.Shown("Canvas/StartButton"), c.first == 0);
        EXPECT_EQ(s.Shown("Canvas/Indicator"), c.first != 0);
        // The limit of 1500 frames is well past the expected 1080, so a result of -1 means the
        // screen really stayed and was not just cut off early.
        const int frames = s.FramesUntilScene(7, 25 * 60);
        if (c.framesToLevel < 0) {
            EXPECT_EQ(frames, -1);
        } else {
            // Open has already run one frame, hence the + 1. The tolerance of one frame takes up
            // rounding when many steps of 1/60 are added.
            EXPECT_NEAR(frames + 1, c.framesToLevel, 1);
        }
    }
}

TEST(StartScreen, TheFallbackLoadsTheSavedLevelFourteenSecondsAfterTheIndicator) {
    StartScreen s;
    s.prefs.SetInt(SavedKeys::LevelNo, 9);
    s.Open();
    // Starts the fallback routine by name, skipping the 4 seconds the screen waits by itself. What
    // remains is a pause of 0.4 s and then 14 s, or 864 frames.
    ASSERT_TRUE(s.screen().CallOperation("button_press"));
    EXPECT_FALSE(s.Shown("Canvas/StartButton"));
    EXPECT_TRUE(s.Shown("Canvas/Indicator"));
    bool indicatorUp = true;
    int frames = 0;
    while (frames < 20 * 60 && s.world.activeSceneBuildIndex() == 0) {
        // Sampled before the frame runs: the frame that loads the level removes the indicator, and
        // Shown would then follow a null pointer. After the loop this holds the last state seen in
        // scene 0.
        indicatorUp = s.Shown("Canvas/Indicator");
        s.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, (0.4 + 14) * 60, 1);
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 9);
    EXPECT_TRUE(indicatorUp) << "up until the fallback";
}

TEST(StartScreen, TheOverlayIsHiddenWhenItsSceneStarts) {
    StartScreen s;
    // Loaded without Open, so the overlay can be seen still active before the first frame hides
    // it.
    ASSERT_FALSE(s.world.LoadSceneNow(0));
    EXPECT_TRUE(s.Shown("Overlay"));
    s.Frame();
    EXPECT_FALSE(s.Shown("Overlay"));
    EXPECT_EQ(MiscLoadingPop::instance->loadingCanvas.get(), s.world.Find("Overlay"));
}

TEST(StartScreen, ASecondStartScreenGoesWithItsObjectASecondOverlayOnlyWithItsComponent) {
    StartScreen s;
    s.Open();
    loading* first = loading::instance.get();
    MiscLoadingPop* overlay = MiscLoadingPop::instance.get();

    s.world.CreateObject("SecondScreen")->AddComponent<loading>();
    GameObject* host = s.world.CreateObject("SecondOverlay");
    // The Image is there to tell the two outcomes apart: if the whole object were removed instead
    // of the one component, it would go too.
    host->AddComponent<Image>();
    host->AddComponent<MiscLoadingPop>();
    // The duplicates are looked for only after a full frame, which gives them time to start and be
    // removed.
    s.Frame();
    EXPECT_EQ(s.world.Find("SecondScreen"), nullptr);
    // An ASSERT because host is used on the next lines and would dangle if its object had been
    // removed.
    ASSERT_NE(s.world.Find("SecondOverlay"), nullptr);
    EXPECT_EQ(host->GetComponent<MiscLoadingPop>(), nullptr);
    EXPECT_NE(host->GetComponent<Image>(), nullptr) << "its object and the rest of it stay";
    EXPECT_EQ(loading::instance.get(), first);
    EXPECT_EQ(MiscLoadingPop::instance.get(), overlay);

    // Once the first has gone with its scene, the next start screen takes over.
    ASSERT_FALSE(s.world.LoadSceneNow(0));
    EXPECT_NE(loading::instance.get(), nullptr);
    // Compared through the owning object and not with first or overlay: those pointers belong to
    // components of the scene that has just been replaced.
    EXPECT_EQ(loading::instance->gameObject(), s.world.Find("Canvas"));
    EXPECT_EQ(MiscLoadingPop::instance->gameObject(), s.world.Find("Canvas"));
}

}  // namespace
}  // namespace mobrix
