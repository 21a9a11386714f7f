// The level screen: the start panel and the first tap, the reward and its coin count-up, the
// continue and skip offers, restart and the character screen's tabs. What follows a won or
// skipped level is the sequencer's (LevelSequencerTest.cpp).
//
// The scenes are built in code: scene 0 holds the services, scene 1 is the character screen, and
// 3..13 are levels with a full level screen. The squad controller is held still (disabled), so a
// test decides its size and its flags and sees only what the level screen does with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "characters/Reward5X.h"
#include "flow/UIManager.h"
#include "game/SceneList.h"
#include "gameplay/AudioManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/EngineComponents.h"
#include "platform/HeadlessAudio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "services/Authentication.h"
#include "services/GoogleAdMobController.h"
#include "services/gameanalytics.h"
#include "support/TestWorld.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

constexpr float kDt = 1.0f / 60;
// Levels are scenes 3 to 13, and the number shown to the player is the scene index minus 2, so
// this one is level 11.
constexpr int kLastLevel = 13;
// BuildLevel centres a control of 300 by 120 here, covering x 210 to 510 and y 1000 to 1120. A
// change of size or place must keep kStartPanel outside it.
constexpr Vec2 kHoldToPlay{360, 1060};  // the centre of the hold-to-play control
constexpr Vec2 kStartPanel{360, 300};   // a spot on the start panel away from every control

const Vec3 kCoinStart{0, 0, 0};
const Vec3 kCoinEnd{10, 20, 0};

using Params = AnalyticsParams;

// Anchors and pivot all at the corner make anchoredPosition the rectangle's lower bounds and
// sizeDelta its true size, so a test can work out touch positions by hand.
RectTransform* Place(GameObject* o, Vec2 min, Vec2 size) {
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = min;
    rt->sizeDelta = size;
    return rt;
}

// The button finds its handler by component and operation name on the target, so the operation
// must be spelled as UIManager registers it. The button is returned so that the caller can change
// how it fires.
Button* BindButton(GameObject* o, GameObject* target, const char* operation) {
    auto* b = o->AddComponent<Button>();
    b->target = target;
    b->component = "UIManager";
    b->operation = operation;
    return b;
}

Text* Label(World& w, const char* name, GameObject* parent) {
    return w.CreateObject(name, parent)->AddComponent<Text>();
}

// A TestWorld with a loader that builds the services, the character screen or a level by scene
// index. Tests change the saved values, the network state and lerpDuration first, then call Play,
// then drive frames and read the results through ui(), squad(), the log and the analytics records.
struct LevelScreen : TestWorld {
    LevelScreen() {
        RegisterGame(registry);
        InstallEngineSystems(world);
        // The audio system takes ownership of the backend; the kept pointer is only for reading
        // the events it records.
        sound = &world.GetSystem<AudioSystem>()->SetBackend(std::make_unique<HeadlessAudio>());
        device = world.GetSystem<Device>();
        // Offline unless a test says otherwise, so the continue button leads straight to the
        // count-up with no wait for an ad.
        device->ForceReachable(false);
        world.SetSceneList(GameSceneList(kLastLevel));
        world.SetSceneLoader([this](World& w, const SceneInfo& s) -> std::optional<std::string> {
            // Recorded on every load, so a restart into the same scene shows up as one more entry
            // even though the active index does not change.
            loads.push_back(s.buildIndex);
            if (s.buildIndex == 0) {
                AddServices(w);
            } else if (s.buildIndex == 1) {
                BuildSelection(w);
            } else if (s.buildIndex >= 3) {
                BuildLevel(w);
            }
            return std::nullopt;
        });
    }

    void BuildLevel(World& w) {
        GameObject* canvas = w.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto* ui = canvas->AddComponent<UIManager>();
        // Copied when the level is built, so a test that wants another flight time must set the
        // fixture's field before Play.
        ui->lerpDuration = lerpDuration;

        GameObject* start = w.CreateObject("InitialPanel", canvas);
        auto* full = start->AddComponent<RectTransform>();
        // Anchors at opposite corners with a zero sizeDelta stretch the panel over the whole
        // canvas, whatever its size.
        full->anchorMin = {0, 0};
        full->anchorMax = {1, 1};
        full->sizeDelta = {0, 0};
        start->AddComponent<Image>();  // the backdrop takes every tap on the panel
        GameObject* hold = w.CreateObject("HoldToPlay", start);
        Place(hold, kHoldToPlay - Vec2(150, 60), {300, 120});
        hold->AddComponent<Image>();
        // Firing on press and not on release is what lets the run begin in the same frame as the
        // touch.
        BindButton(hold, canvas, "HoldToPlay")->firesOnPress = true;
        ui->initialPanel = start;
        ui->SeletcharButton = w.CreateObject("SelectChar", start);

        // These objects are all created active. The first frame of the level screen has to hide
        // the ones that should not show, and the first test depends on seeing that happen.
        ui->winPanel = w.CreateObject("WinPanel", canvas);
        ui->RestartButton = w.CreateObject("RestartPanel", canvas);
        ui->levelNo = Label(w, "LevelNo", canvas);
        ui->CoinAmt = Label(w, "Coins", canvas);
        ui->levelAmoutText = Label(w, "Reward", canvas);
        ui->coinPrefab = w.CreateObject("Coin", canvas);
        GameObject* from = w.CreateObject("CoinStart", canvas);
        // The coin's flight runs between these two positions, and it must be back at the first one
        // when the count-up ends.
        from->SetPosition(kCoinStart);
        GameObject* to = w.CreateObject("CoinEnd", canvas);
        to->SetPosition(kCoinEnd);
        ui->startPos = from;
        ui->endtPos = to;
        ui->loadingCircle = w.CreateObject("Busy", canvas);
        ui->noNetPopUp = w.CreateObject("NoNet", canvas);
        ui->RateUsPanel = w.CreateObject("RateUs", canvas);

        GameObject* squad = w.CreateObject("Squad");
        squad->tag = "Player";
        squad->AddComponent<AudioSource>();
        squad->AddComponent<PlayerManager>()->enabled = false;  // held still: the test sets its fields

        GameObject* sounds = w.CreateObject("Sounds");
        sounds->AddComponent<AudioSource>();
        auto* clips = sounds->AddComponent<AudioManager>();
        // These names come back as the clip of the recorded audio events, which is how the tests
        // tell a coin sound from the running sound.
        clips->coin = "coin";
        clips->running = "running";

        // Gives Reward5X::instance something to point to; tests claim the wheel by setting its
        // fields directly.
        w.CreateObject("Wheel")->AddComponent<Reward5X>();
    }

    // The character screen carries only the level screen's shared objects and its two tabs: each
    // tab sits under an image with its page as the first child.
    static void BuildSelection(World& w) {
        GameObject* canvas = w.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto* ui = canvas->AddComponent<UIManager>();
        ui->loadingCircle = w.CreateObject("Busy", canvas);
        ui->noNetPopUp = w.CreateObject("NoNet", canvas);
        for (const char* side : {"Colour", "Body"}) {
            GameObject* holder = w.CreateObject(std::string(side) + "Side", canvas);
            // Starts black, which is neither of the two tab colours, so the tab test shows that a
            // switch sets both images and not only the chosen one.
            holder->AddComponent<Image>()->color = Color{0, 0, 0, 1};
            // Created before the tab so that it becomes the holder's first child; the other order
            // would make the tab the first child.
            w.CreateObject(std::string(side) + "Page", holder);
            // The conditional below yields the field itself, so the assignment goes to charmateril
            // for the colour side and to ssubsction for the body side.
            GameObject* tab = w.CreateObject(std::string(side) + "Tab", holder);
            (std::string(side) == "Colour" ? ui->charmateril : ui->ssubsction) = tab;
        }
    }

    // The first scene (unless told otherwise) with its services set up, then level `buildIndex`,
    // up to its first frame.
    void Play(int buildIndex, bool withServices = true) {
        // Without this step scene 0 is never loaded, which is how a test gets a level with no ad
        // controller.
        if (withServices) {
            EXPECT_FALSE(world.LoadSceneNow(0));
            Frames(2);  // the ad service answers its initialisation on the second
        }
        EXPECT_FALSE(world.LoadSceneNow(buildIndex));
        // Cleared between the load and the first frame, so the log begins with what the first
        // frame says and nothing from the services' setup is counted.
        log.Clear();
        Frame();
    }

    void Frame() {
        // Input is taken before the step, so a finger event made just before this call belongs to
        // this frame.
        world.input = finger.Take();
        world.Step(kDt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Frames run until `done` holds, at most `limit`; returns how many ran, or -1.
    int FramesUntil(const std::function<bool()>& done, int limit = 2000) {
        // The condition is checked only after a frame has run, so one that already holds gives 1,
        // not 0. The count includes the frame in which it came true.
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (done()) return i;
        }
        return -1;
    }

    // This and squad() follow the static instance of the current scene. Fetch them again after a
    // load; a reference kept from before belongs to a screen that is gone.
    UIManager& ui() { return *UIManager::instance; }
    PlayerManager& squad() { return *PlayerManager::PlayerManagerInstance; }
    AnalyticsService& analytics() { return Analytics(world); }
    // Counts whole lines that match exactly, so a note with one different character is not found.
    int Count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : log.Lines())
            n += l == line;
        return n;
    }
    // The pointers lead into the service's own list. Use them before anything more is sent, since
    // a growing list may move its records.
    std::vector<const AnalyticsRecord*> Sent(const std::string& name) {
        std::vector<const AnalyticsRecord*> out;
        for (const AnalyticsRecord& r : analytics().sent())
            if (r.name == name) out.push_back(&r);
        return out;
    }

    PointerTracker finger;
    HeadlessAudio* sound = nullptr;
    Device* device = nullptr;
    // Build index of every scene loaded, in order, including scene 0 and reloads.
    std::vector<int> loads;
    float lerpDuration = 0.05f;  // three frames a flight
};

// ---- the first frame ----------------------------------------------------------------------------

TEST(LevelScreen, FirstFrameShowsTheStartPanelTheLevelAndTheBalance) {
    struct Case {
        std::optional<int> savedLevel, savedCoins;
        int scene;
        const char* level;
        const char* coins;
        // The complete log of the first frame, compared as a whole: an extra line logged there
        // fails the test.
        std::vector<std::string> lines;
        bool rateHidden;
    };
    // The label is the scene index minus 2: scene 3 shows 1, scene 7 shows 5 and scene 12 shows
    // 10. The first row has nothing saved and must show the first level and a balance of 0.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 3, "1", "0", {"Level is3", "Level is....1"}, false},
        {7, 250, 7, "5", "250", {"Level is7", "Level is....5"}, true},
        {12, 9, 12, "10", "9", {"Level is12", "Level is....10"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        LevelScreen s;
        if (c.savedLevel) s.prefs.SetInt(SavedKeys::LevelNo, *c.savedLevel);
        if (c.savedCoins) s.prefs.SetInt(SavedKeys::CoinNo, *c.savedCoins);
        s.Play(c.scene);
        UIManager& ui = s.ui();
        // Holds the saved scene index and not the number shown, with 3 standing in when nothing is
        // saved.
        EXPECT_EQ(ui.lno1, c.savedLevel.value_or(3));
        EXPECT_EQ(ui.levelNo->text, c.level);
        EXPECT_EQ(ui.CoinAmt->text, c.coins);
        EXPECT_EQ(s.log.Lines(), c.lines);
        EXPECT_TRUE(ui.initialPanel->activeSelf());
        EXPECT_TRUE(ui.SeletcharButton->activeSelf());
        for (const Ref<GameObject>* hidden :
             {&ui.winPanel, &ui.RestartButton, &ui.noNetPopUp, &ui.coinPrefab})
            EXPECT_FALSE((*hidden)->activeSelf()) << (*hidden)->name;
        EXPECT_EQ(ui.RateUsPanel->activeSelf(), !c.rateHidden);
        if (!c.savedLevel) {
            EXPECT_FALSE(s.prefs.HasKey(SavedKeys::LevelNo)) << "reading writes nothing";
        }
    }
}

// A damaged or hand-edited save: each value is repaired as the screen reads it, said once, and
// the store keeps the repaired value. Nothing overflows (INT_MIN as "LevelNo" used to, at every
// level start).
TEST(LevelScreen, ABrokenSaveIsRepairedAsTheScreenReadsIt) {
    struct Case {
        const char* key;
        int32_t saved;
        int32_t repaired;
        std::string note;
    };
    const Case cases[] = {
        {SavedKeys::LevelNo, INT32_MIN, 3,
         "Saved \"LevelNo\" -2147483648 names no level; resuming at the first level"},
        {SavedKeys::LevelNo, 99, 3, "Saved \"LevelNo\" 99 names no level; resuming at the first level"},
        {SavedKeys::LevelNo, -1, 3, "Saved \"LevelNo\" -1 names no level; resuming at the first level"},
        {SavedKeys::LevelNo, 1, 3, "Saved \"LevelNo\" 1 names no level; resuming at the first level"},
        {SavedKeys::CoinNo, -5, 0, "Saved \"CoinNo\" -5 is out of range (0 to 2147483647); using 0"},
        {SavedKeys::LevelOffset, INT32_MAX, 0,
         "Saved \"mobrix.LevelOffset\" 2147483647 is out of range (0 to 1000000000); using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.saved));
        LevelScreen s;
        s.prefs.SetInt(c.key, c.saved);
        // Scene 3 is played in every row, and every repair leads to the first level or to 0, so
        // the two labels below are the same for all rows.
        s.Play(3);
        EXPECT_EQ(s.prefs.GetInt(c.key), c.repaired);
        // Exactly one note even if several places read the key in that frame: the first read
        // stores the repaired value and the later ones find it valid.
        EXPECT_EQ(s.Count(c.note), 1) << s.log.Lines().front();
        EXPECT_EQ(s.ui().levelNo->text, "1");
        EXPECT_EQ(s.ui().CoinAmt->text, "0");
        // The restart builds a new level screen that reads the same keys. The log is not cleared
        // in between, so a second note would raise the count to 2.
        s.ui().Restart();
        s.Frame();
        EXPECT_EQ(s.Count(c.note), 1) << "repaired for good: the next read finds nothing to say";
    }
}

// The count-up is the balance's second writer (the win's payout the first): near the largest
// balance it saturates, and the label never shows a wrapped, negative number.
TEST(LevelScreen, TheCountUpSaturatesNearTheLargestBalance) {
    LevelScreen s;
    // Only 10 below the limit, so the first step of the count-up, 5000 / 7 = 714, already goes
    // past it.
    s.prefs.SetInt(SavedKeys::CoinNo, INT32_MAX - 10);
    s.prefs.SetInt(SavedKeys::LevelNo, 3);
    s.Play(3);
    s.squad().numberOfStickmans = 10;
    // Setting multi counts as a claimed wheel, so the win starts the count-up without a press on
    // continue.
    Reward5X::instance->multi = true;
    Reward5X::instance->PointerStopedAt = Reward5X::kMaxMultiplier;
    s.squad().win = true;
    s.Frame();
    // Ten members at 5 coins each give 50, and the largest multiplier brings that to 5000, so it
    // comes out as 100.
    EXPECT_EQ(s.ui().levelAmount, 5000);
    for (int frame = 0; frame < 3000 && s.world.activeSceneBuildIndex() == 3; ++frame) {
        s.Frame();
        // After the frame that changes the scene, ui() is the next level's screen, whose label is
        // not the one being tested.
        if (s.world.activeSceneBuildIndex() != 3) break;
        // Read as a 64-bit number, so a label beyond the 32-bit range would still parse; a wrapped
        // balance would be negative and fail here.
        EXPECT_GE(std::stoll(s.ui().CoinAmt->text), INT32_MAX - 10);
    }
    EXPECT_EQ(s.prefs.GetInt(SavedKeys::CoinNo), INT32_MAX);
}

// ---- starting the run ---------------------------------------------------------------------------

TEST(LevelScreen, OnlyATouchOnHoldToPlayStartsTheRunInThatSameFrame) {
    LevelScreen s;
    s.Play(3);
    s.squad().gameState = true;  // whatever the squad thinks, it stays still until the run begins
    s.Frame();
    EXPECT_FALSE(s.squad().gameState);

    s.finger.Down(kStartPanel);  // a press on the panel, away from the control
    s.Frame();
    s.finger.Up(kStartPanel);
    s.Frame();
    // A press elsewhere must neither arm the run nor start it, and no start may be reported for
    // it.
    EXPECT_FALSE(s.ui().holdToPlayPressed);
    EXPECT_FALSE(s.ui().start);
    EXPECT_FALSE(s.squad().gameState);
    EXPECT_TRUE(s.ui().initialPanel->activeSelf());
    EXPECT_TRUE(s.Sent("Mobrix Start1").empty());

    s.finger.Down(kHoldToPlay);
    // One frame does both jobs: the control fires on the press and sets holdToPlayPressed, and the
    // same new press then counts as the touch that starts the run.
    s.Frame();
    EXPECT_TRUE(s.ui().start) << "the touch that pressed the control started the run";
    EXPECT_TRUE(s.squad().gameState);
    EXPECT_FALSE(s.ui().initialPanel->activeSelf());
    const auto starts = s.Sent("Mobrix Start1");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]->kind, AnalyticsRecord::Kind::Progression);
    EXPECT_EQ(starts[0]->status, "Start");

    // The running sound plays from the squad's own source, while the coin sounds come from the
    // Sounds object, so the event's source below tells them apart.
    auto* run = s.squad().gameObject()->GetComponent<AudioSource>();
    EXPECT_EQ(run->clip, AudioClip("running"));
    EXPECT_FLOAT_EQ(run->volume, 0.8f);
    EXPECT_TRUE(run->isPlaying());
    ASSERT_FALSE(s.sound->events().empty());
    const AudioEvent& played = s.sound->events().back();
    EXPECT_EQ(played.kind, AudioEventKind::Play);
    EXPECT_EQ(played.clip, "running");
    EXPECT_EQ(played.source, "Squad");

    s.finger.Up(kHoldToPlay);
    s.Frame();
    // The control was pressed earlier, so this touch meets an armed screen. Only the fact that the
    // run has already started keeps it from reporting a second start.
    s.finger.Down(kStartPanel);
    s.Frame();
    EXPECT_EQ(s.Sent("Mobrix Start1").size(), 1u) << "a later press starts nothing more";
}

TEST(LevelScreen, AfterHoldToPlayWithoutAPressALaterPressAnywhereStartsTheRun) {
    LevelScreen s;
    s.Play(3);
    // The headless runner's "press" event taps the control: it acts in a frame with no press edge.
    s.world.GetSystem<UISystem>()->Tap(
        *s.world.Find("Canvas/InitialPanel/HoldToPlay")->GetComponent<Button>());
    // Several frames with no new touch show that being armed is not enough by itself.
    s.Frames(3);
    EXPECT_TRUE(s.ui().holdToPlayPressed);
    EXPECT_FALSE(s.ui().start) << "armed, but no press began since";
    // The same spot that does nothing before the control is used starts the run now, because once
    // armed a press anywhere counts.
    s.finger.Down(kStartPanel);
    s.Frame();
    EXPECT_TRUE(s.ui().start);
    EXPECT_TRUE(s.squad().gameState);
}

// ---- the reward and the count-up ----------------------------------------------------------------

TEST(LevelScreen, TheRewardIsCountedInSevenEqualStepsAndTheRestAtTheEnd) {
    // The reward is members times 5, times the pointer's value if the wheel was claimed: 4 members
    // on 5 give 100. The step is the reward divided by 7 and rounded down, so 100 gives 14, seven
    // steps reach 98, and the last 2 come with the final write.
    struct Case {
        int members;
        bool wheel;
        int pointer;
        int reward;
        int step;
    };
    const Case cases[] = {
        {7, false, 0, 35, 5},   {10, false, 0, 50, 7},  // the seventh coin leaves 1 for the end
        {1, false, 0, 5, 0},                            // the label stays, then jumps
        {4, true, 5, 100, 14},                          // the wheel claimed on 5
        {10, true, 3, 150, 21},
    };
    // No reward in the table is 0, so a stored balance that differs from this one always means the
    // final write has happened.
    constexpr int kOld = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.members) + (c.wheel ? " members, wheel" : " members"));
        LevelScreen s;
        s.prefs.SetInt(SavedKeys::CoinNo, kOld);
        s.prefs.SetInt(SavedKeys::LevelNo, 3);
        s.Play(3);
        s.squad().numberOfStickmans = c.members;
        if (c.wheel) {
            Reward5X::instance->multi = true;
            Reward5X::instance->PointerStopedAt = c.pointer;
        }
        s.squad().win = true;
        s.Frame();
        EXPECT_FALSE(s.squad().win) << "the screen took the win";
        EXPECT_EQ(s.ui().levelAmount, c.reward);
        EXPECT_EQ(s.ui().levelAmoutText->text, std::to_string(c.reward));
        EXPECT_EQ(s.Count("INside1"), c.wheel ? 1 : 0) << "a claimed wheel counts in at once";
        // An unclaimed wheel leaves the screen waiting for the continue button; a claimed one has
        // already begun counting.
        if (!c.wheel) s.ui().nextLevel();

        // The balance label frame by frame, and what is saved meanwhile.
        std::vector<int> shown{std::stoi(s.ui().CoinAmt->text)};
        int finalFrame = -1, frame = 0, step = -1;
        while (frame < 3000) {
            s.Frame();
            ++frame;
            // Leaves before the label is read, because ui() is then the next level's screen. The
            // frame has been counted by now, so the total includes the one that changed the scene.
            if (s.world.activeSceneBuildIndex() != 3) break;
            const int label = std::stoi(s.ui().CoinAmt->text);
            // Only changes are kept. A label that stands still for many frames, as with a step of
            // 0, gives a single entry.
            if (label != shown.back()) shown.push_back(label);
            const int saved = s.prefs.GetInt(SavedKeys::CoinNo, 0);
            // The store is expected to keep the old balance through all the steps and change once,
            // to the full total. The first frame where it differs is the end of the count-up.
            if (finalFrame < 0 && saved != kOld) {
                finalFrame = frame;
                step = s.ui().numberdcount;
                EXPECT_EQ(saved, kOld + c.reward);
                EXPECT_EQ(label, kOld + c.reward) << "saved and shown together";
                EXPECT_FALSE(s.ui().coinPrefab->activeSelf());
                EXPECT_EQ(s.ui().coinPrefab->position(), kCoinStart);
            }
        }
        // The seventh step and the final write come in the same frame: a frame shows six steps,
        // then the total (with 10 members the label holds +49 only inside that frame).
        std::vector<int> expected;
        // Builds the same list without repeats. For 10 members it is 100, 107, 114, 121, 128, 135,
        // 142 and then 150; for 1 member the step is 0, so it is only 100 and then 105.
        for (int k = 0; k <= 6; ++k)
            if (expected.empty() || expected.back() != kOld + k * c.step)
                expected.push_back(kOld + k * c.step);
        if (expected.back() != kOld + c.reward) expected.push_back(kOld + c.reward);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(s.prefs.GetInt(SavedKeys::CoinNo), kOld + c.reward);
        EXPECT_EQ(step, c.step);
        // One line for each of the seven coin flights, with a claimed wheel's first one included.
        EXPECT_EQ(s.Count("INside1"), 7);

        int coinSounds = 0;
        for (const AudioEvent& e : s.sound->events()) {
            // Other clips may be in the event list too, so only the coin's are counted and
            // checked.
            if (e.clip != "coin") continue;
            ++coinSounds;
            EXPECT_EQ(e.kind, AudioEventKind::OneShot);
            EXPECT_EQ(e.source, "Sounds");
            EXPECT_FLOAT_EQ(e.volume, 0.1f);
            EXPECT_FLOAT_EQ(e.pitch, 1);
        }
        EXPECT_EQ(coinSounds, 7);

        EXPECT_EQ(s.world.activeSceneBuildIndex(), 4) << "the sequencer ran";
        // The wait runs from the frame of the final write to the frame that loads the next level:
        // 60 frames at 1/60 s each.
        EXPECT_EQ(frame - finalFrame, 60) << "one second after the count-up";
    }
}

TEST(LevelScreen, EachFlightLogsItsStepsAndMovesTheCoinPartWayFromWhereItIs) {
    LevelScreen s;
    // Six frames a flight instead of three, so that three steps can be watched before the coin
    // arrives.
    s.lerpDuration = 0.1f;
    s.Play(3);
    s.squad().numberOfStickmans = 7;
    // Called without setting win first: the continue operation alone is enough to begin the wait
    // and the count-up.
    s.ui().nextLevel();
    // 0.4 s is 24 frames, and the first flight takes its first step in the last of them.
    s.Frames(24);  // the count-up begins after 0.4 s
    ASSERT_EQ(s.Count("INside1"), 1);
    const std::vector<std::string> expected = {"INside1", "INside2", "INside3"};
    EXPECT_EQ(std::vector<std::string>(s.log.Lines().end() - 3, s.log.Lines().end()), expected);
    EXPECT_TRUE(s.ui().coinPrefab->activeSelf());
    EXPECT_EQ(s.ui().coinPrefab->position(), kCoinStart) << "t is 0 on the first step";
    s.Frame();
    const Vec3 first = s.ui().coinPrefab->position();
    // The second step has t = 1/6, so the coin has left the start: 20 / 6 gives about 3.33 for y.
    EXPECT_GT(first.y, 0);
    s.Frame();
    const Vec3 second = s.ui().coinPrefab->position();
    // From where it is: the second step covers t = 2/6 of the remaining way, not of the whole.
    const float t = 2 * kDt / 0.1f;
    // From 3.33 the remaining way is 16.67, and a third of it brings y to about 8.89. Moving along
    // the whole path by the same t would give only 6.67, so the two ways of moving are told apart.
    EXPECT_NEAR(second.y, first.y + (kCoinEnd.y - first.y) * t, 1e-3f);
    // These two lines are logged at every step and not once a flight, so three steps have given
    // three of each.
    EXPECT_EQ(s.Count("INside2"), 3);
    EXPECT_EQ(s.Count("INside3"), 3);
}

TEST(LevelScreen, TheContinueButtonActsOncePerScene) {
    LevelScreen s;
    s.prefs.SetInt(SavedKeys::CoinNo, 10);
    s.Play(3);
    s.squad().numberOfStickmans = 3;
    s.squad().win = true;
    s.Frame();
    // The level built here has no continue button, so one is added and bound by name to the same
    // operation.
    Button* next = s.world.CreateObject("Next", s.ui().gameObject())->AddComponent<Button>();
    next->target = s.ui().gameObject();
    next->component = "UIManager";
    next->operation = "nextLevel";
    EXPECT_TRUE(next->Press());
    // 12 frames are 0.2 s, still inside the 0.4 s wait, so the second press arrives before any
    // coin has been counted.
    s.Frames(12);
    // The press itself still succeeds, because the button finds and calls its operation. It is the
    // screen's once flag, false by now, that makes the second call do nothing.
    EXPECT_TRUE(next->Press());
    EXPECT_FALSE(s.ui().once);
    ASSERT_GT(s.FramesUntil([&] { return s.world.activeSceneBuildIndex() == 4; }), 0);
    EXPECT_EQ(s.Count("INside1"), 7) << "one count-up";
    // Three members at 5 coins give 15; a second count-up would have shown up as more than that
    // and as more than seven flights.
    EXPECT_EQ(s.prefs.GetInt(SavedKeys::CoinNo), 10 + 15);
    EXPECT_EQ(s.Sent("Mobrix_success").size(), 1u);
    EXPECT_EQ(s.loads.back(), 4);
}

TEST(LevelScreen, ContinueGoesThroughTheAdControllerOnlyWhenThereIsANetwork) {
    struct Case {
        const char* name;
        bool reachable;
        bool services;
        int framesToCountUp;
    };
    // The online row takes 0.4 + 1.4 = 1.8 s, or 108 frames. The last row has a network but never
    // loads scene 0, so no controller exists and the count-up starts as early as offline.
    const Case cases[] = {
        {"offline", false, true, 24},  // 0.4 s
        {"online", true, true, 108},   // 0.4 s, then 1.4 s, then the controller
        {"no controller", true, false, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelScreen s;
        s.device->ForceReachable(c.reachable);
        s.Play(3, c.services);
        s.squad().numberOfStickmans = 2;
        // Switched on by hand so that the check further down can see the screen switch it off.
        s.ui().loadingCircle->SetActive(true);
        s.ui().nextLevel();
        EXPECT_EQ(s.FramesUntil([&] { return s.Count("INside1") == 1; }), c.framesToCountUp);
        EXPECT_FALSE(s.ui().loadingCircle->activeSelf());
        // The count-up raises win again, and the next frame takes it and works out the reward: 2
        // members at 5 coins give 10.
        EXPECT_TRUE(s.squad().win) << "the next frame recomputes the reward";
        s.Frame();
        EXPECT_FALSE(s.squad().win);
        EXPECT_EQ(s.ui().levelAmount, 10);
    }
}

// ---- skip, restart, the character screen --------------------------------------------------------

TEST(LevelScreen, SkipShowsTheNoNetworkNoticeForOneSecondOrAsksForTheVideo) {
    struct Case {
        bool reachable;
        int noticeFrames;  // how long the notice shows; 0: never
        bool videoAsked;
    };
    for (const Case& c : {Case{false, 60, false}, Case{true, 0, true}}) {
        SCOPED_TRACE(c.reachable ? "online" : "offline");
        LevelScreen s;
        s.device->ForceReachable(c.reachable);
        s.prefs.SetInt(SavedKeys::LevelNo, 5);
        s.Play(5);
        s.ui().skiplevel();
        ASSERT_EQ(s.Sent("Mobrix_Skip").size(), 1u) << "logged at once";
        // 23 frames stop just short of 0.4 s. The next one crosses it, which pins the moment the
        // reward type is set to a single frame.
        s.Frames(23);
        EXPECT_EQ(GoogleAdMobController::instance->rewardType, "") << "unset until the screen asks";
        s.Frame();  // 0.4 s
        // Set in both cases, with or without a network; only what follows it differs.
        EXPECT_EQ(GoogleAdMobController::instance->rewardType, "SkipReward");
        EXPECT_EQ(s.ui().loadingCircle->activeSelf(), c.reachable);
        int shown = 0;
        for (int i = 0; i < 150; ++i) {
            // Looked at before each frame, beginning with the state the 24th frame left behind, so
            // the sum is the number of frames the notice was visible. 150 frames are enough to see
            // it go away again after 60.
            shown += s.ui().noNetPopUp->activeSelf();
            s.Frame();
        }
        EXPECT_EQ(shown, c.noticeFrames);
        // This line in the log is the sign that a rewarded video was asked for; offline it must
        // not appear.
        EXPECT_EQ(s.Count("Requesting Rewarded ad."), c.videoAsked ? 1 : 0);
        EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), 5) << "the level is not changed";
        EXPECT_EQ(s.world.activeSceneBuildIndex(), 5);
    }
}

TEST(LevelScreen, RestartReloadsTheSameLevelAndReportsTheFailure) {
    LevelScreen s;
    s.prefs.SetInt(SavedKeys::LevelNo, 6);  // level 4
    s.Play(6);
    const size_t before = s.analytics().sent().size();
    // Loads are counted from here because the scene index is 6 both before and after, so only a
    // new entry proves the reload.
    const size_t loadsBefore = s.loads.size();
    s.ui().Restart();
    s.Frame();
    ASSERT_EQ(s.loads.size(), loadsBefore + 1);
    EXPECT_EQ(s.loads.back(), 6);
    EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), 6);
    const auto& sent = s.analytics().sent();
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].kind, AnalyticsRecord::Kind::Progression);
    EXPECT_EQ(sent[before].status, "Fail");
    // The name carries the level number and not the scene index: 6 - 2 = 4.
    EXPECT_EQ(sent[before].name, "Mobrix Fail4");
    EXPECT_EQ(sent[before + 1].name, "Mobrix_fail");
    EXPECT_EQ(sent[before + 1].params, (Params{{"level_name", "Mobrix Fail4"},
                                               {"number_of_attempts", int64_t{1}},
                                               {"elapsed_time_sec", int64_t{1}},
                                               {"hint_used", int64_t{1}}}));
    // The new screen has been loaded but has not run yet; it reads the saved level in its first
    // frame.
    s.Frame();
    EXPECT_EQ(s.ui().lno1, 6);
    EXPECT_FALSE(s.ui().start) << "a fresh attempt";
}

TEST(LevelScreen, TheCharacterScreenOpensSwitchesItsTabsAndGoesBack) {
    LevelScreen s;
    s.prefs.SetInt(SavedKeys::LevelNo, 4);
    s.Play(4);
    // The records are made during the call itself, while the change of scene waits for the end of
    // the next frame.
    s.ui().SlectChar();
    EXPECT_EQ(s.analytics().customDimension01(), "CharSelection");
    EXPECT_EQ(s.Sent("Mobrix_Char").size(), 1u);
    s.Frame();
    ASSERT_EQ(s.world.activeSceneBuildIndex(), 1);
    s.Frame();  // a screen with only some objects sets up without touching the others

    // Taken only after the scene change, since the earlier instance went with level 4. The
    // reference is good until backscene leads away again.
    UIManager& ui = s.ui();
    GameObject* colourPage = s.world.Find("Canvas/ColourSide/ColourPage");
    GameObject* bodyPage = s.world.Find("Canvas/BodySide/BodyPage");
    Image* colourTab = s.world.Find("Canvas/ColourSide")->GetComponent<Image>();
    Image* bodyTab = s.world.Find("Canvas/BodySide")->GetComponent<Image>();
    // Red 154, green 101 and blue 231 out of 255, compared exactly, so a rounded constant on
    // either side would fail.
    const Color purple{154.0f / 255, 101.0f / 255, 231.0f / 255, 1};
    const Color white{1, 1, 1, 1};

    s.log.Clear();
    // Switching to the body tab and then back shows each page both opened and closed, whatever
    // state the screen began in.
    ui.switchbuttons2();
    EXPECT_TRUE(bodyPage->activeSelf());
    EXPECT_FALSE(colourPage->activeSelf());
    EXPECT_EQ(bodyTab->color, purple);
    EXPECT_EQ(colourTab->color, white);
    EXPECT_TRUE(s.log.Lines().empty());
    ui.switchbuttons1();
    EXPECT_TRUE(colourPage->activeSelf());
    EXPECT_FALSE(bodyPage->activeSelf());
    EXPECT_EQ(colourTab->color, purple);
    EXPECT_EQ(bodyTab->color, white);
    // An ordinary switch to the colour tab logs this one line, with this spelling, and the switch
    // to the body tab logs nothing. Changing the text breaks the comparison.
    EXPECT_EQ(s.log.Lines(), (std::vector<std::string>{"ERRROR"}));

    ui.backscene();
    s.Frame();
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 4) << "back to the level saved under LevelNo";
}

}  // namespace
}  // namespace mobrix
