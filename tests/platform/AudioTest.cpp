// Sound: AudioSource play / one-shot / stop, how long voices sound, what the recorder hears, and
// what happens to the voices of sources that go away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/HeadlessAudio.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

// One frame at 60 Hz, for worlds that a test steps itself; tests on the fixture's world advance
// with Frames instead.
constexpr float kDt = 1.0f / 60;

// Each test gets a fresh world from the TestWorld base, which is built before the members, so the
// constructor can install audio into it. Tests act on source, let time pass with Frames, then
// compare what rec heard and how many voices audio still counts.
class AudioTest : public ::testing::Test, protected TestWorld {
protected:
    AudioTest() : audio(AudioSystem::Install(world)) {
        // The cast gives null if the installed backend is not a HeadlessAudio. One test asserts on
        // that; the others use rec without checking.
        rec = dynamic_cast<HeadlessAudio*>(&audio.backend());
        // Both the order and the lengths matter to tests below: ids are handed out from 1 in this
        // order, which the backend test spells out, and the length table works from these seconds.
        audio.DefineClip("jump", 1.0f);
        audio.DefineClip("coin", 0.5f);
        audio.DefineClip("win", 2.0f);
        // The inner call runs first and makes the parent, so the source's path reads Squad/Sfx in
        // log and event lines.
        source = world.CreateObject("Sfx", world.CreateObject("Squad"))->AddComponent<AudioSource>();
        source->clip = AudioClip("jump");
    }
    // "kind clip" for each recorded event, the part most tests care about.
    std::vector<std::string> Heard() const {
        std::vector<std::string> out;
        for (const AudioEvent& e : rec->events())
            out.push_back(std::string(AudioEventKindName(e.kind)) + " " + e.clip);
        return out;
    }

    AudioSystem& audio;
    // Borrowed from audio, which destroys the recorder when SetBackend replaces it; a test that
    // swaps the backend must not use rec afterwards.
    HeadlessAudio* rec = nullptr;
    AudioSource* source = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(AudioTest, HeadlessRecorderIsTheDefaultBackend) {
    ASSERT_NE(rec, nullptr);
}

TEST_F(AudioTest, PlayOneShotAndStopFollowTheirRules) {
    struct Case {
        const char* what;
        std::function<void(AudioSource&)> run;
        Strings heard;
        // Expected isPlaying(), which counts one-shots too: a lone coin with no clip voice still
        // gives true.
        bool playing;
        int voices;
    };
    const Case cases[] = {
        {"play", [](AudioSource& s) { s.Play(); }, {"play jump"}, true, 1},
        {"a second play cuts off the first",
         [](AudioSource& s) {
             s.Play();
             // A source has one clip voice, so the stop of the old one is recorded before the new
             // play.
             s.Play();
         },
         {"play jump", "stop jump", "play jump"},
         true,
         1},
        {"play after another clip cuts that clip off",
         [](AudioSource& s) {
             s.Play();
             // Changing the field does not touch the running voice: the stop that follows still
             // names jump, the clip it was started with.
             s.clip = AudioClip("win");
             s.Play();
         },
         {"play jump", "stop jump", "play win"},
         true,
         1},
        {"one-shots sound over the clip and over each other",
         [](AudioSource& s) {
             s.Play();
             s.PlayOneShot("coin");
             s.PlayOneShot("coin");
         },
         {"play jump", "oneshot coin", "oneshot coin"},
         true,
         3},
        {"play leaves running one-shots alone",
         [](AudioSource& s) {
             s.PlayOneShot("coin");
             s.Play();
         },
         {"oneshot coin", "play jump"},
         true,
         2},
        {"stop ends the clip and every one-shot",
         [](AudioSource& s) {
             s.Play();
             s.PlayOneShot("coin");
             s.PlayOneShot("win");
             // Voices are stopped in the order they started, whether clip or one-shot.
             s.Stop();
         },
         {"play jump", "oneshot coin", "oneshot win", "stop jump", "stop coin", "stop win"},
         false,
         0},
        {"stop with nothing playing", [](AudioSource& s) { s.Stop(); }, {}, false, 0},
        {"play without a clip changes nothing",
         [](AudioSource& s) {
             s.PlayOneShot("coin");
             s.clip = AudioClip();
             // With an empty clip Play returns early, so it records nothing and the coin goes on
             // sounding.
             s.Play();
         },
         {"oneshot coin"},
         true,
         1},
        {"an unknown clip makes no sound",
         [](AudioSource& s) {
             // Neither this name nor the one-shot's below is in the clip table, so no voice is
             // taken and no event recorded.
             s.clip = AudioClip("jmup");
             s.Play();
             s.PlayOneShot("coni");
         },
         {},
         false,
         0},
        {"a disabled source does not play",
         [](AudioSource& s) {
             s.enabled = false;
             s.Play();
             s.PlayOneShot("coin");
         },
         {},
         false,
         0},
        {"an inactive source does not play",
         [](AudioSource& s) {
             // The source's own object is not switched off here; being under an inactive parent is
             // enough to keep it silent.
             s.gameObject()->parent()->SetActive(false);
             s.Play();
         },
         {},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world per case keeps voices and events of one case out of the next one's counts.
        TestWorld other;
        World& w = other.world;
        AudioSystem& a = AudioSystem::Install(w);
        // No length is given because no frame is stepped here, so no voice can end by itself.
        for (const char* n : {"jump", "coin", "win"})
            a.DefineClip(n);
        auto* s = w.CreateObject("Sfx", w.CreateObject("Squad"))->AddComponent<AudioSource>();
        s->clip = AudioClip("jump");
        c.run(*s);
        Strings heard;
        // Heard() reads the fixture's recorder, so the events of this case's own world are
        // collected by hand.
        for (const AudioEvent& e : dynamic_cast<HeadlessAudio&>(a.backend()).events())
            heard.push_back(std::string(AudioEventKindName(e.kind)) + " " + e.clip);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(s->isPlaying(), c.playing);
        EXPECT_EQ(a.voiceCount(), c.voices);
    }
}

TEST_F(AudioTest, UnknownClipIsLoggedOncePerNameWithTheSource) {
    source->PlayOneShot("jmup");
    source->PlayOneShot("jmup");
    source->PlayOneShot("");
    // Three calls leave one line: the second jmup is a repeat of a name already reported, and an
    // empty name is not reported at all.
    EXPECT_EQ(log.Lines(), Strings{"Audio: no clip named 'jmup' (played by Squad/Sfx)"});
    EXPECT_TRUE(rec->events().empty());
}

TEST_F(AudioTest, EventLineGivesUnscaledTimeKindClipSourceAndParameters) {
    world.time.timeScale = 0;  // a paused game: sound still runs on real time
    // 30 frames at 60 Hz make the 0.500 in the first two lines.
    Frames(30);
    source->volume = 1.2f;
    source->pitch = 2;
    source->loop = true;
    source->Play();
    // Recorded at volume 1.2 x 0.5 = 0.6. The line has no "loop" although the source loops:
    // one-shots ignore that flag.
    source->PlayOneShot("coin", 0.5f);
    Frames(15);
    source->Stop();
    EXPECT_EQ(rec->Lines(), (Strings{"0.500 play jump Squad/Sfx volume=1.2 pitch=2 loop",
                                     "0.500 oneshot coin Squad/Sfx volume=0.6 pitch=2",
                                     "0.750 stop jump Squad/Sfx volume=1.2 pitch=2 loop"}))
        << "the one-shot (0.5 s at pitch 2) ended on its own at 0.75 s and records no stop";
}

TEST_F(AudioTest, VolumeAndPitchStayAsSetAndAOneShotKeepsItsStrikeVolume) {
    source->volume = 1.2f;
    source->pitch = 2;
    source->Play();
    source->Stop();
    source->Play();
    EXPECT_EQ(source->volume, 1.2f) << "never clamped";
    EXPECT_EQ(source->pitch, 2.0f) << "never reset by play or stop";
    source->PlayOneShot("win", 0.5f);
    // Drops the plays and the stop so far, so the indices below count only parameter changes.
    rec->Clear();

    source->volume = 0.4f;
    // Changed settings reach the backend when a frame runs, not at the assignment.
    Frames(1);
    ASSERT_EQ(rec->events().size(), 1u) << "the clip follows the source; the one-shot keeps 1.2 x 0.5";
    EXPECT_EQ(rec->events()[0].kind, AudioEventKind::Params);
    EXPECT_FLOAT_EQ(rec->events()[0].volume, 0.4f);
    EXPECT_EQ(rec->events()[0].clip, "jump");
    // Events 1 and 2 are the clip and the one-shot, in the order they started; each carries its
    // own volume along with the new pitch.
    source->pitch = 1;
    Frames(1);
    ASSERT_EQ(rec->events().size(), 3u) << "a pitch change reaches both";
    EXPECT_FLOAT_EQ(rec->events()[1].volume, 0.4f);
    EXPECT_FLOAT_EQ(rec->events()[2].volume, 0.6f) << "struck at 1.2 with a volume scale of 0.5";
    EXPECT_EQ(rec->events()[2].clip, "win");
    Frames(1);
    EXPECT_EQ(rec->events().size(), 3u) << "nothing changed, nothing sent";
}

TEST_F(AudioTest, ClipSoundsForItsLengthOverThePitch) {
    struct Case {
        const char* clip;
        float pitch;
        bool loop;
        // For a voice that ends, this is seconds / |pitch| x 60 - 1. For example, win at pitch 1.5
        // lasts 2 / 1.5 s = 80 frames and is last heard after frame 79; a pitch of -2 counts as 2.
        int lastFrameSounding;  // -1: still sounding after ten seconds
    };
    const Case cases[] =
        {
            {"jump", 1, false, 59},  // 1 s: silent once 60 frames have passed
            {"jump", 2, false, 29}, {"jump", 0.5f, false, 119}, {"jump", -2, false, 29},
            {"coin", 1, false, 29}, {"win", 1.5f, false, 79},   {"jump", 1, true, -1},
            {"jump", 0, false, -1},  // pitch 0 holds the voice
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at pitch " + std::to_string(c.pitch));
        // The looping case leaves a voice running. Stop has to come before Clear, or its stop
        // event would show up in this case's Heard().
        source->Stop();
        rec->Clear();
        source->clip = AudioClip(c.clip);
        source->pitch = c.pitch;
        source->loop = c.loop;
        source->Play();
        int last = 0;
        // The cap of 600 frames is ten seconds, far beyond the longest finite case of 120 frames,
        // so a voice still sounding then is taken as endless.
        for (int f = 1; f <= 600 && source->isPlaying(); ++f) {
            Frames(1);
            if (source->isPlaying()) last = f;
        }
        EXPECT_EQ(source->isPlaying() ? -1 : last, c.lastFrameSounding);
        if (c.lastFrameSounding >= 0) {
            EXPECT_EQ(audio.voiceCount(), 0) << "the ended voice leaves at the end of the frame";
            EXPECT_EQ(Heard(), Strings{"play " + std::string(c.clip)}) << "a natural end records no stop";
        }
    }
}

TEST_F(AudioTest, PitchChangedMidwayPlaysTheRestAtTheNewRate) {
    source->Play();  // 1 s
    Frames(30);      // half of it at pitch 1
    source->pitch = 2;
    // Progress is now 30/60 + 14 x 2/60 = 0.967 of the one-second clip, so it is just short of its
    // end.
    Frames(14);
    EXPECT_TRUE(source->isPlaying());
    Frames(1);  // 15 frames at pitch 2 play the other half
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndEachEndsOnItsOwn) {
    source->PlayOneShot("coin");  // 0.5 s each
    Frames(15);
    source->PlayOneShot("coin");
    EXPECT_EQ(audio.voiceCount(), 2);
    // Frame 30 in all: the first coin has had its 0.5 s, while the second, started at frame 15,
    // lasts until frame 45.
    Frames(15);
    EXPECT_EQ(audio.voiceCount(), 1) << "the first one is over";
    EXPECT_TRUE(source->isPlaying());
    Frames(15);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio.voiceCount(), 0);
}

// A recorder that hands its events over when its world takes it down.
class OutlivingRecorder : public HeadlessAudio {
public:
    // Keeps a reference, so the list must outlive the backend.
    explicit OutlivingRecorder(Strings& out) : out_(out) {}
    // The base class is still whole while this body runs, so events() can be read. It holds the
    // closing stops only because the audio system sends them before it destroys the backend.
    ~OutlivingRecorder() override {
        for (const AudioEvent& e : events())
            out_.push_back(std::string(AudioEventKindName(e.kind)) + " " + e.clip);
    }

private:
    Strings& out_;
};

TEST_F(AudioTest, SourceThatGoesAwayStopsItsVoices) {
    struct Case {
        const char* what;
        std::function<void(World&, AudioSource&)> remove;
        bool stoppedByFrameEnd;  // else only when the world goes
    };
    const Case cases[] = {
        {"its object destroyed", [](World& w, AudioSource& s) { w.Destroy(s.gameObject()); }, true},
        {"the component destroyed", [](World& w, AudioSource& s) { w.Destroy(&s); }, true},
        {"a parent deactivated", [](World&, AudioSource& s) { s.gameObject()->parent()->SetActive(false); },
         true},
        {"disabled", [](World&, AudioSource& s) { s.enabled = false; }, true},
        {"left alone until its world goes", [](World&, AudioSource&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the block below because the recorder fills it when that block's world
        // is destroyed.
        Strings heard;
        {
            TestWorld other;
            World& w = other.world;
            AudioSystem& a = AudioSystem::Install(w);
            a.SetBackend(std::make_unique<OutlivingRecorder>(heard));
            a.DefineClip("jump");
            a.DefineClip("coin");
            auto* s = w.CreateObject("Sfx", w.CreateObject("Squad"))->AddComponent<AudioSource>();
            s->clip = AudioClip("jump");
            s->loop = true;
            s->Play();
            s->PlayOneShot("coin");
            w.Step(kDt);
            c.remove(w, *s);
            // The removal takes effect on the voices by the end of this step. Afterwards s may be
            // gone, so the checks use only the system and the list.
            w.Step(kDt);
            EXPECT_EQ(a.voiceCount(), c.stoppedByFrameEnd ? 0 : 2);
        }
        // The same list for every case: removal and world teardown both stop each voice once, in
        // starting order.
        EXPECT_EQ(heard, (Strings{"play jump", "oneshot coin", "stop jump", "stop coin"}));
    }
}

TEST_F(AudioTest, FullMixerTakesTheOldestVoiceThatDoesNotLoop) {
    auto* music = world.CreateObject("Music")->AddComponent<AudioSource>();
    music->clip = AudioClip("win");
    music->loop = true;
    music->Play();
    // With the music already holding a voice, these kMaxVoices one-shots ask for one more than
    // fits, so the last of them forces a voice out.
    for (int i = 0; i < kMaxVoices; ++i) {
        source->PlayOneShot(i == 0 ? "jump" : "coin");
        if (i == 0) Frames(1);  // so the first one-shot is the oldest
    }
    EXPECT_EQ(audio.voiceCount(), kMaxVoices);
    const Strings heard = Heard();
    // One play, kMaxVoices one-shots and one stop. The stop comes before the one-shot it made room
    // for, hence the second-to-last entry below.
    ASSERT_EQ(heard.size(), 1u + kMaxVoices + 1u);
    EXPECT_EQ(heard[heard.size() - 2], "stop jump") << "the oldest one-shot made room, not the music";
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakePlaysCopiesButNeverTheTemplate) {
    GameObject* tmpl = world.CreateTemplateObject("Pickup");
    auto* t = tmpl->AddComponent<AudioSource>();
    t->clip = AudioClip("coin");
    t->playOnAwake = true;
    t->volume = 0.7f;
    // Even a direct call on a template's source is silent, not just playOnAwake.
    t->PlayOneShot("coin");
    EXPECT_TRUE(rec->events().empty());
    // The copy plays during Instantiate itself, with no frame in between, hence the time 0.000. It
    // carries the template's clip and volume.
    GameObject* copy = world.Instantiate(*tmpl);
    EXPECT_EQ(rec->Lines(), Strings{"0.000 play coin Pickup volume=0.7 pitch=1"});
    EXPECT_TRUE(copy->GetComponent<AudioSource>()->isPlaying());
}

TEST_F(AudioTest, ClipFieldReadsANameOrNullAndWritesItBack) {
    const ComponentType* type = registry.Find("AudioSource");
    ASSERT_NE(type, nullptr);
    const FieldInfo* field = type->FindField("clip");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->write) << "shown by the scene dump";
    // An empty resolver will do: a clip is stored as a plain name, not as a reference to another
    // object.
    const RefResolver none;
    AudioSource s;
    field->read(s, Json("speedup"), none);
    EXPECT_EQ(s.clip.name, "speedup");
    EXPECT_EQ(field->write(s), Json("speedup"));
    field->read(s, Json(nullptr), none);
    EXPECT_TRUE(s.clip.empty());
    EXPECT_EQ(field->write(s), Json(nullptr));
    // Anything but a string or null is refused with FieldError, even an array or object that
    // contains a valid name.
    for (const Json& bad : {Json(3), Json(true), Json::array({"coin"}), Json::object({{"clip", "coin"}})}) {
        EXPECT_THROW(field->read(s, bad, none), FieldError) << bad.dump();
    }
}

TEST_F(AudioTest, ClipTableKeepsIdsAndAClipValueNeverPlaysAnotherWorldsClip) {
    const ClipId coin = audio.FindClip("coin");
    EXPECT_EQ(audio.DefineClip("coin", 0.25f), coin) << "redefining keeps the id";
    EXPECT_FLOAT_EQ(audio.clipInfo(coin)->seconds, 0.25f);
    // A length of zero or less falls back to the default, for a new clip and for a redefined one.
    EXPECT_FLOAT_EQ(audio.clipInfo(audio.DefineClip("gate", -1))->seconds, kDefaultClipSeconds);
    EXPECT_FLOAT_EQ(audio.clipInfo(audio.DefineClip("gate", 0))->seconds, kDefaultClipSeconds);

    // Resolved here: the value now carries this world's id for "coin".
    const AudioClip shared("coin");
    // The id is filled in even though the value is const, so one shared AudioClip can carry an id
    // from world to world.
    source->PlayOneShot(shared);
    ASSERT_EQ(shared.id, coin);

    ComponentRegistry reg;
    World other(reg, prefs, log);
    AudioSystem& a = AudioSystem::Install(other);
    // Ids follow the order of definition, so jump gets 2 here, the id coin has in the fixture's
    // world. Playing by the carried id alone would sound jump; the source must look the name up
    // again.
    a.DefineClip("win");
    a.DefineClip("jump");
    a.DefineClip("coin");  // "win" holds coin's id in this world
    auto* s = other.CreateObject("Other")->AddComponent<AudioSource>();
    s->PlayOneShot(shared);
    const auto& events = dynamic_cast<HeadlessAudio&>(a.backend()).events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].clip, "coin");
}

TEST_F(AudioTest, NewBackendLearnsTheClipsAndTheOldOneStopsItsVoices) {
    // Writes down each call it receives as text, so the test can check what a newly set backend is
    // told and in what order.
    struct Counting : AudioBackend {
        Strings calls;
        void DefineClip(ClipId id, const ClipInfo& info) override {
            calls.push_back("define " + std::to_string(id) + " " + info.name);
        }
        void Play(const VoicePlay& p, double) override { calls.push_back("play " + std::string(p.clipName)); }
        void SetParams(VoiceId, float, float, double) override { calls.push_back("params"); }
        void Stop(VoiceId, double) override { calls.push_back("stop"); }
    };
    Strings old;
    audio.SetBackend(std::make_unique<OutlivingRecorder>(old));
    source->loop = true;
    source->Play();
    // SetBackend takes ownership but returns the concrete type, which gives access to calls. The
    // old backend is destroyed before it returns, so old is already filled on the next line.
    auto& counting = audio.SetBackend(std::make_unique<Counting>());
    EXPECT_EQ(old, (Strings{"play jump", "stop jump"}));
    // The whole clip table is replayed in id order, and nothing else: the running voice is not
    // carried over as a play.
    EXPECT_EQ(counting.calls, (Strings{"define 1 jump", "define 2 coin", "define 3 win"}));
    EXPECT_FALSE(source->isPlaying()) << "its voice went with the old backend";
    source->Play();
    EXPECT_EQ(counting.calls.back(), "play jump");
}

}  // namespace
}  // namespace mobrix
