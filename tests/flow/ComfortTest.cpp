// The player's comforts on the shipped level screen, played through a game session: the sound
// button (its saved choice, the whole mix under it), the progress bar, the pause when the app
// goes to the background (tap to continue during a run), the first run's hint and the vibration
// pulses of losses and the verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSound.h"
#include "flow/LevelProgress.h"
#include "flow/UIManager.h"
#include "game/ContentRun.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "support/MixerBackend.h"
#include "support/TestFiles.h"
#include "words/Haptics.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// Samples a second for the mixer below: half a second is 24000 samples, and the 10 ms that Peak
// skips are 480.
constexpr int kRate = 48000;

// A null object counts as not shown, so EXPECT_FALSE(Shown(...)) also holds for a path that finds
// nothing. Where that matters, a test asserts that the object exists or checks a sibling that must
// be visible.
bool Shown(const GameObject* object) {
    return object && object->activeInHierarchy();
}

// The store's file as the next start of the game reads it.
std::string Saved(const fs::path& file) {
    Log log;
    log.Quiet();
    // A second store opened on the file sees what has reached the disk, not what a running session
    // holds in memory. That also lets a test read the file while its session is still open.
    PrefsStore prefs;
    prefs.Open(file, log);
    return prefs.ToJson();
}

// The game's own clips mixed as a device would mix them; `backend` is set once the session starts.
struct Speaker {
    std::vector<PcmClip> clips;
    // Owned by the world's audio system, so it is valid only while that session lives. Peak uses
    // it unchecked and must not be called before prepareWorld has set it.
    MixerBackend* backend = nullptr;

    // The loudest sample of the next half second, past the first 10 ms (a glide's length).
    double Peak() {
        // The test pulls the samples itself, so each call moves the mixer on by half a second of
        // sound while the game's frames stand still.
        std::vector<float> out(kRate / 2);
        backend->mixer.Mix(out.data(), static_cast<int>(out.size()));
        double peak = 0;
        // Starts at sample 480, so a level still gliding to its new value right after a tap on the
        // sound button does not count as sound.
        for (size_t i = kRate / 100; i < out.size(); ++i)
            peak = std::max(peak, std::abs(static_cast<double>(out[i])));
        return peak;
    }
};

// A session on `file` whose sound goes to `speaker`.
ContentRun::Configure WithSpeaker(Speaker& speaker, const fs::path& file) {
    // The file path is copied because the returned function outlives this call. The speaker is
    // held by reference, so it has to outlive the session that fills it.
    return [&speaker, file](SessionConfig& c) {
        c.prefsFile = file;
        c.prepareWorld = [&speaker](World& world) {
            DefineGameSound(world);
            // The clips have to be filled before the next statement, which builds the backend from
            // them.
            speaker.clips = SynthesizeGameClips();
            // The audio system takes ownership of the backend. The reference that SetBackend
            // returns is the way Peak gets at the mixer afterwards.
            speaker.backend = &world.GetSystem<AudioSystem>()->SetBackend(
                std::make_unique<MixerBackend>(speaker.clips, kRate));
        };
    };
}

// ---- the sound button ---------------------------------------------------------------------------

TEST(SoundToggleTest, TheChoiceSurvivesARestartAndSilencesTheWholeMix) {
    // Folder and file path live outside both blocks, so the second session starts from the prefs
    // file that the first one left.
    const TempFolder dir("mobrix-comfort");
    const fs::path file = dir / "prefs.json";
    const auto caption = [](ContentRun& run) {
        return run.world().Find("Canvas/SoundButton/Caption")->GetComponent<Text>()->text;
    };
    {
        // Declared before the run so that it is destroyed after it: the session holds references
        // to it through the configuration.
        Speaker speaker;
        ContentRun run("level_plain", {}, WithSpeaker(speaker, file));
        ASSERT_EQ(run.error, std::nullopt);
        run.StartRun();
        run.Frames(30);
        EXPECT_EQ(caption(run), "\u266A ON");
        EXPECT_GT(speaker.Peak(), 0.01) << "the run's own sound";
        run.Tap(*run.world().Find("Canvas/SoundButton"));
        EXPECT_EQ(caption(run), "\u266A OFF");
        // Exactly zero, not merely quiet: turning the sound off must leave nothing in the mix once
        // the glide is over.
        EXPECT_EQ(speaker.Peak(), 0.0);
        // The game's sounds go on as before, unheard: the run's loop still plays on its source.
        EXPECT_TRUE(run.squad().gameObject()->GetComponent<AudioSource>()->isPlaying());
        EXPECT_FALSE(run.world().GetSystem<Device>()->vibration()) << "vibration follows the sound";
    }
    // Only our own key, beside none of the game's.
    EXPECT_EQ(Saved(file), R"({"mobrix.sound":0})");
    {
        Speaker speaker;
        ContentRun run("level_plain", {}, WithSpeaker(speaker, file));
        ASSERT_EQ(run.error, std::nullopt);
        // Checked before any frame has run, so the saved 0 must already have been applied while
        // the session was starting.
        EXPECT_TRUE(run.world().GetSystem<AudioSystem>()->muted()) << "before the first scene's first sound";
        run.StartRun();
        run.Frames(30);
        EXPECT_EQ(caption(run), "\u266A OFF");
        EXPECT_EQ(speaker.Peak(), 0.0);
        run.Tap(*run.world().Find("Canvas/SoundButton"));
        EXPECT_EQ(caption(run), "\u266A ON");
        EXPECT_GT(speaker.Peak(), 0.01) << "the loop was there all along";
    }
    // Turning the sound back on writes 1 over the saved 0; the key is not removed.
    EXPECT_EQ(Saved(file), R"({"mobrix.sound":1})");
}

TEST(SoundToggleTest, TheStartScreenHasOneTooAndTheLevelShowsWhatItChose) {
    // No speaker here: this test follows the choice through the mute flag, the prefs and the
    // caption rather than through samples.
    ContentRun run(0);
    ASSERT_EQ(run.error, std::nullopt);
    run.Frames(2);
    run.Tap(*run.world().Find("Canvas/SoundButton"));
    EXPECT_TRUE(run.world().GetSystem<AudioSystem>()->muted());
    // The default of 1 means a missing key would read as sound on, so 0 can only come from a saved
    // choice.
    EXPECT_EQ(run.world().prefs().GetInt(SavedKeys::Sound, 1), 0);
    run.Tap(*run.world().Find("Canvas/StartButton"));
    // Waits for the level's build index and for its screen object as well, since the caption is
    // looked up on that screen right after.
    ASSERT_TRUE(
        run.RunUntil([&] { return run.world().activeSceneBuildIndex() == 3 && UIManager::instance; }, 20));
    run.Frames(1);
    EXPECT_EQ(run.world().Find("Canvas/SoundButton/Caption")->GetComponent<Text>()->text, "\u266A OFF");
    EXPECT_TRUE(run.world().GetSystem<AudioSystem>()->muted()) << "the choice is the game's, not a scene's";
}

// ---- the progress bar ---------------------------------------------------------------------------

TEST(LevelProgressTest, EmptyOnTheStartPanelRisingWithTheRunFullAtTheFinishLine) {
    // A plain track: the finish line 60 units ahead, the road at 5 units a second all the way.
    ContentRun run("level_plain");
    ASSERT_EQ(run.error, std::nullopt);
    // Half a second without a touch: the bar has to stay empty for as long as the start panel
    // waits.
    run.Frames(30);
    const LevelProgress& bar = *run.world().Find("Canvas/Progress")->GetComponent<LevelProgress>();
    const Image& fill = *run.world().Find("Canvas/Progress/Fill")->GetComponent<Image>();
    EXPECT_EQ(bar.progress, 0.0f);
    EXPECT_EQ(fill.fillAmount, 0.0f);
    run.StartRun();
    run.Frames(120);
    // 120 frames at 60 a second are 2 s, at 5 units a second 10 of the 60 units, so about 0.167.
    // The tolerance of 0.01 is 0.6 units, roughly seven frames of travel.
    EXPECT_NEAR(bar.progress, 10.0f / 60, 0.01f) << "two seconds of the twelve";
    // Compared exactly: the picture must show the very value the component holds.
    EXPECT_EQ(fill.fillAmount, bar.progress);

    float last = bar.progress;
    bool rising = true;
    ASSERT_TRUE(run.RunUntil(
        [&] {
            // A count above zero marks the finish contact. Returning before the two lines below
            // keeps `last` at the value of the frame before the contact, which the check on 0.97
            // relies on.
            if (run.squad().clildCount > 0) return true;
            // Once false it stays false, so a single step back anywhere in the run is caught.
            // Equal values are allowed.
            rising = rising && bar.progress >= last;
            last = bar.progress;
            return false;
        },
        15));
    EXPECT_TRUE(rising);
    // 0.97 of 60 units is 58.2, so the jump to full at the contact may cover no more than the last
    // 1.8 units.
    EXPECT_GT(last, 0.97f) << "the frame before the finish contact";
    EXPECT_EQ(bar.progress, 1.0f) << "the finish contact's own frame";
    EXPECT_EQ(fill.fillAmount, 1.0f);
    // The walk to the boss and the verdict leave it full.
    ASSERT_TRUE(run.RunUntil([&] { return Shown(UIManager::instance->RestartButton.get()); }, 15));
    EXPECT_EQ(bar.progress, 1.0f);
}

// ---- the pause ----------------------------------------------------------------------------------

TEST(PauseTest, BackDuringARunTheGameWaitsForATapThatReachesNothing) {
    ContentRun run("level_plain");
    ASSERT_EQ(run.error, std::nullopt);
    GameSession& game = run.game;
    run.StartRun();
    run.Frames(30);
    World& world = run.world();
    GameObject* panel = world.Find("Canvas/PausePanel");
    // Asserted because Shown reads a missing panel as hidden, and the next check would then pass
    // without one.
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(Shown(panel));
    // A finger steering when the app goes.
    game.arbiter().Feed({PointerDevice::Touch, PointerPhase::Down, {360, 1000}, 1});
    // The fed touch takes effect in a step. The assertion after it makes sure the squad really is
    // being steered, or the release checked at the end would prove nothing.
    ASSERT_EQ(game.Step(), std::nullopt);
    ASSERT_TRUE(run.squad().moveByTouch);

    // Road, frame count and clock are noted together and later compared exactly, so a pause that
    // stops only one or two of them fails.
    const float roadAt = run.squad().road->position().x;
    const uint64_t frame = world.time.frameCount;
    const double clock = world.time.time;
    const auto stoodStill = [&] {
        return run.squad().road->position().x == roadAt && world.time.frameCount == frame &&
               world.time.time == clock;
    };
    game.SetForeground(false);
    // The session is still stepped while the app is away. Each step has to succeed without giving
    // the world a frame.
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(game.Step(), std::nullopt);
    EXPECT_TRUE(stoodStill());
    EXPECT_TRUE(world.GetSystem<AudioSystem>()->paused());
    EXPECT_FALSE(Shown(panel)) << "nobody is there to see it";

    game.SetForeground(true);
    // Set by the return to the foreground itself, before any further step.
    EXPECT_TRUE(game.waitingForTap());
    EXPECT_TRUE(Shown(panel));
    // A second of steps with no tap: the wait has no time limit that would end it within that
    // second.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(game.Step(), std::nullopt);
    EXPECT_TRUE(stoodStill());
    EXPECT_TRUE(world.GetSystem<AudioSystem>()->paused()) << "the sound waits for the game";

    // The tap lands where the sound button is; it only ends the wait.
    const Vec2 at = world.Find("Canvas/SoundButton")->GetComponent<RectTransform>()->ScreenRect().center();
    // Pointer 2 is a new finger. Pointer 1, which was steering, never sends its own Up, so the
    // game has to release it by itself.
    game.arbiter().Feed({PointerDevice::Touch, PointerPhase::Down, at, 2});
    ASSERT_EQ(game.Step(), std::nullopt);
    // The press alone must not resume the game; the wait lasts through the whole tap, down and up.
    EXPECT_TRUE(game.waitingForTap()) << "until the finger lifts";
    game.arbiter().Feed({PointerDevice::Touch, PointerPhase::Up, at, 2});
    ASSERT_EQ(game.Step(), std::nullopt);
    EXPECT_FALSE(game.paused());
    EXPECT_FALSE(Shown(panel));
    EXPECT_FALSE(world.GetSystem<AudioSystem>()->paused());
    // The step that takes the lift ends the wait but runs no frame. The first frame comes with the
    // next step.
    EXPECT_TRUE(stoodStill());

    ASSERT_EQ(game.Step(), std::nullopt);
    // Exactly one frame more: the 180 steps spent away and waiting are not made up for.
    EXPECT_EQ(world.time.frameCount, frame + 1);
    EXPECT_NE(run.squad().road->position().x, roadAt) << "the run goes on where it stood";
    EXPECT_FALSE(run.squad().moveByTouch) << "the finger lifted while away let go of the squad";
    // A tap that reached the sound button would have saved this key, as the sound tests show.
    EXPECT_FALSE(world.prefs().HasKey(SavedKeys::Sound)) << "the tap did not reach the button";
    EXPECT_EQ(
        run.CountLines("App: back at frame " + std::to_string(frame) + "; waiting for a tap to continue"), 1);
}

TEST(PauseTest, OutsideARunTheGameGoesOnAtOnce) {
    struct Case {
        const char* what;
        const char* scene;
        // Brings a fresh run to the state in question. A fatal assertion inside it returns only
        // from this function, so the test body carries on after the failure is recorded.
        std::function<void(ContentRun&)> reach;
    };
    const std::vector<Case> cases = {
        {"the start panel, before the first tap", "level_plain", [](ContentRun& run) { run.Frames(10); }},
        {"the lost level's panel", "level_plain",
         [](ContentRun& run) {
             run.StartRun();
             ASSERT_TRUE(run.RunUntil([] { return Shown(UIManager::instance->RestartButton.get()); }, 30));
         }},
        {"the won level's panel", "level_win",
         [](ContentRun& run) {
             run.StartRun();
             ASSERT_TRUE(run.RunUntil([] { return Shown(UIManager::instance->winPanel.get()); }, 30));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentRun run(c.scene);
        ASSERT_EQ(run.error, std::nullopt);
        c.reach(run);
        const uint64_t frame = run.world().time.frameCount;
        run.game.SetForeground(false);
        // This step is taken in the background and must add no frame. Together with the one after
        // the return the count is frame + 1; it would be frame + 2 if both ran.
        ASSERT_EQ(run.game.Step(), std::nullopt);
        run.game.SetForeground(true);
        EXPECT_FALSE(run.game.paused());
        EXPECT_FALSE(Shown(run.world().Find("Canvas/PausePanel")));
        ASSERT_EQ(run.game.Step(), std::nullopt);
        EXPECT_EQ(run.world().time.frameCount, frame + 1);
    }
}

// ---- the first run's hint -----------------------------------------------------------------------

TEST(FirstRunHintTest, ShownToAPersonUntilTheirFirstRunAndNeverToAScript) {
    const TempFolder dir("mobrix-hint");
    const fs::path file = dir / "prefs.json";
    // Each call starts a new session on the same file, so what one run saves decides what the next
    // one shows. `attended` is what tells a person from a script.
    const auto open = [&](bool attended) {
        return std::make_unique<ContentRun>("level_plain", ContentRun::Saved{},
                                            [&, attended](SessionConfig& c) {
                                                c.prefsFile = file;
                                                c.attended = attended;
                                            });
    };
    // Both paths lie under the start panel and would read as hidden once it closes. Seeing the
    // resting finger shown therefore proves that the panel is up and only the hint is missing.
    const char* kHint = "Canvas/InitialPanel/HoldToPlay/FirstRunHint";
    const char* kStill = "Canvas/InitialPanel/HoldToPlay/Finger";
    {
        auto run = open(false);
        run->Frames(2);
        EXPECT_FALSE(Shown(run->world().Find(kHint)));
        EXPECT_TRUE(Shown(run->world().Find(kStill)));
        // The script does start a run, so the file read after this block shows that playing
        // unattended does not use up the hint.
        run->StartRun();
        run->Frames(2);
    }
    EXPECT_EQ(Saved(file), "{}") << "a scripted run leaves the person's hint alone";
    {
        auto run = open(true);
        run->Frames(1);
        ASSERT_TRUE(Shown(run->world().Find(kHint)));
        EXPECT_FALSE(Shown(run->world().Find(kStill))) << "the sliding finger stands in for the resting one";
        // The hand slides sideways along the panel's slider, as far as its reach either side.
        auto* hand = run->world()
                         .Find("Canvas/InitialPanel/HoldToPlay/FirstRunHint/Hand")
                         ->GetComponent<RectTransform>();
        const Vec2 home = run->world()
                              .Find("Canvas/InitialPanel/HoldToPlay/Slider")
                              ->GetComponent<RectTransform>()
                              ->ScreenRect()
                              .center();
        // Offsets from the slider's centre, both starting at zero, so each keeps the farthest
        // reach on its own side.
        float left = 0, right = 0;
        // Watching a whole period catches both ends of the slide wherever the hand starts in it.
        for (int i = 0; i < 96; ++i) {  // one period, 1.6 s
            run->Frames(1);
            left = std::min(left, hand->ScreenPoint().x - home.x);
            right = std::max(right, hand->ScreenPoint().x - home.x);
            ASSERT_EQ(hand->ScreenPoint().y, home.y);
        }
        // The hand must pass 140 on each side yet stay within 150.5. The lower bound is looser
        // because no frame need fall exactly on the turning point.
        EXPECT_LT(left, -140);
        EXPECT_GT(right, 140);
        EXPECT_GE(left, -150.5f);
        EXPECT_LE(right, 150.5f);
        EXPECT_EQ(Saved(file), "{}") << "not yet: the player has not started";
        run->StartRun();
        run->Frames(1);
        EXPECT_FALSE(Shown(run->world().Find(kHint)));
    }
    EXPECT_EQ(Saved(file), R"({"mobrix.hintShown":1})");
    {
        auto run = open(true);
        run->Frames(2);
        EXPECT_FALSE(Shown(run->world().Find(kHint))) << "shown once";
        EXPECT_TRUE(Shown(run->world().Find(kStill)));
    }
}

// ---- vibration ----------------------------------------------------------------------------------

TEST(HapticsTest, LossesTickAndTheVerdictBuzzesWhileTheSoundIsOn) {
    struct Case {
        const char* scene;
        bool soundOn;
        // Polled until it returns true, which ends the run at the moment whose pulses are judged.
        std::function<bool(ContentRun&)> until;
        std::vector<int> kinds;  // the pulses taken, each length once, in order of first use
        int atLeast;             // pulses taken
    };
    // Gives a condition that holds once fewer than `members` are left: lostMembers(10) ends the
    // run when the count reads 9 or less.
    const auto lostMembers = [](int members) {
        return [members](ContentRun& run) { return run.Members() < members; };
    };
    const auto clashOver = [] {
        // The attack has to be seen on before off counts; otherwise the first poll, taken before
        // the clash, would end the run. The flag lives inside the function object, so every
        // clashOver() call starts with its own.
        return [began = false](ContentRun& run) mutable {
            began = began || run.squad().attack;
            return began && !run.squad().attack;
        };
    };
    const auto verdict = [](ContentRun&) { return Shown(UIManager::instance->RestartButton.get()); };
    const std::vector<Case> cases = {
        {"trap_circle_spike", true, lostMembers(10), {Haptics::kMemberLost}, 1},
        {"clash_squad_passes", true, clashOver(), {Haptics::kMemberLost}, 2},
        {"level_plain", true, verdict, {Haptics::kVerdict}, 1},
        {"clash_squad_passes", false, clashOver(), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.soundOn ? ", sound on" : ", sound off"));
        // The preference is written before the session starts. With sound on the key is left
        // absent, so those cases also rely on sound being the default.
        ContentRun run(c.scene, [&](PrefsStore& prefs) {
            if (!c.soundOn) prefs.SetInt(SavedKeys::Sound, 0);
        });
        ASSERT_EQ(run.error, std::nullopt);
        // Counted before the run starts, to give the number of losses at the end.
        const int members = run.Members();
        run.StartRun();
        // Calls c.until through a reference, so the flag kept inside clashOver lasts from one poll
        // to the next.
        ASSERT_TRUE(run.RunUntil([&] { return c.until(run); }, 30));
        const std::vector<int>& pulses = run.world().GetSystem<Device>()->pulses();
        EXPECT_GE(static_cast<int>(pulses.size()), c.atLeast);
        std::vector<int> kinds;
        for (int p : pulses) {
            // Keeps the first of each length: pulses of lengths A, A, B give A, B. The comparison
            // thus ignores how many there were, which atLeast covers.
            if (std::find(kinds.begin(), kinds.end(), p) == kinds.end()) kinds.push_back(p);
        }
        EXPECT_EQ(kinds, c.kinds);
        // A clash loses members a frame apart: the pulses come a gap apart instead.
        if (std::string(c.scene) == "clash_squad_passes" && c.soundOn) {
            // Strictly fewer pulses than losses. With at least two pulses required, the clash must
            // cost three members or more for this case to pass.
            EXPECT_LT(static_cast<int>(pulses.size()), members - run.Members());
        }
    }
}

}  // namespace
}  // namespace mobrix
