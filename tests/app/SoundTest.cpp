// The game's synthesized clips, the voice mixer's maths on the CPU, and real output through SDL's
// disk audio driver (which writes what the device would play to a file).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameSound.h"
#include "app/PeakLimiter.h"
#include "app/SdlAudio.h"
#include "app/SynthClips.h"
#include "app/VoiceMixer.h"
#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/MixerBackend.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

double Peak(const std::vector<float>& s) {
    double p = 0;
    for (float v : s)
        p = std::max(p, std::abs(static_cast<double>(v)));
    return p;
}

double Rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Zero crossings per second over [from, to) of the clip: a rough pitch for tonal sounds.
double CrossingRate(const PcmClip& c, double from, double to) {
    const auto a = static_cast<size_t>(from * c.sampleRate), b = static_cast<size_t>(to * c.sampleRate);
    int crossings = 0;
    for (size_t i = a + 1; i < b && i < c.samples.size(); ++i)
        crossings += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
    return crossings / (to - from);
}

// ---- the clips --------------------------------------------------------------------------------

class SynthClipsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clips_ = new std::vector<PcmClip>(SynthesizeGameClips()); }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    static const std::vector<PcmClip>& clips() { return *clips_; }
    static inline std::vector<PcmClip>* clips_ = nullptr;
};

TEST_F(SynthClipsTest, EveryClipTheGamePlaysIsThereAndUsable) {
    const std::vector<std::string> names = {
        "gatesAudio",  "enemyClashAudio", "winAudio", "deathAudio", "addingChar", "jump",
        "coin",        "speedup",         "fighting", "running",    "doorClose",  "ditchDown",
        "Rockfalling", "giftboxopen"};
    EXPECT_EQ(clips().size(), names.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const PcmClip* c = FindClip(clips(), name);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->sampleRate == 44100 || c->sampleRate == 48000) << c->sampleRate;
        EXPECT_GE(c->seconds(), 0.1);
        EXPECT_LE(c->seconds(), 1.5);
        ASSERT_FALSE(c->samples.empty());
        EXPECT_TRUE(
            std::all_of(c->samples.begin(), c->samples.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_LE(Peak(c->samples), kMaxPeak + 1e-6);
        // A clip with a planned level is as loud as its volume calls for (GameMixTest); the others
        // are made to be heard at full volume.
        if (!PlannedClipLevel(name)) {
            EXPECT_GE(Peak(c->samples), 0.3) << "too quiet to hear over the game";
        }
        EXPECT_GE(Rms(c->samples), 0.02) << "a click, not a sound";
        // Starting or stopping away from zero clicks, and so does a loop that wraps onto a jump.
        EXPECT_LT(std::abs(c->samples.front()), 1e-3);
        EXPECT_LT(std::abs(c->samples.back()), 1e-3);
        // Nothing sits at full scale for long: a clipped waveform buzzes.
        EXPECT_LT(
            std::count_if(c->samples.begin(), c->samples.end(), [](float v) { return std::abs(v) > 0.99f; }),
            3);
    }
    EXPECT_EQ(GameClipNames().size(), names.size());
}

TEST_F(SynthClipsTest, ClipsAreDistinctAndTheSameOnEveryCall) {
    // Two clips sound alike when their waveforms line up; a low correlation means different sounds.
    for (size_t i = 0; i < clips().size(); ++i) {
        for (size_t j = i + 1; j < clips().size(); ++j) {
            const auto& a = clips()[i].samples;
            const auto& b = clips()[j].samples;
            const size_t n = std::min(a.size(), b.size());
            double ab = 0, aa = 0, bb = 0;
            for (size_t k = 0; k < n; ++k) {
                ab += static_cast<double>(a[k]) * b[k];
                aa += static_cast<double>(a[k]) * a[k];
                bb += static_cast<double>(b[k]) * b[k];
            }
            EXPECT_LT(std::abs(ab) / std::sqrt(aa * bb), 0.5) << clips()[i].name << " vs " << clips()[j].name;
        }
    }
    const std::vector<PcmClip> again = SynthesizeGameClips();
    for (size_t i = 0; i < clips().size(); ++i)
        EXPECT_EQ(again[i].samples, clips()[i].samples) << clips()[i].name;
}

TEST_F(SynthClipsTest, SweepsGoTheWayTheirNamesSay) {
    struct Case {
        const char* name;
        double early0, early1, late0, late1;  // seconds
        bool rises;
    };
    const Case cases[] = {
        {"jump", 0.01, 0.1, 0.25, 0.33, true},
        {"coin", 0.005, 0.075, 0.1, 0.3, true},  // two notes, the second higher
        {"deathAudio", 0.02, 0.3, 0.7, 0.95, false},
        {"ditchDown", 0.02, 0.2, 0.5, 0.68, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PcmClip& clip = *FindClip(clips(), c.name);
        const double early = CrossingRate(clip, c.early0, c.early1),
                     late = CrossingRate(clip, c.late0, c.late1);
        if (c.rises) {
            EXPECT_GT(late, early * 1.2);
        } else {
            EXPECT_LT(late, early / 1.2);
        }
    }
}

TEST_F(SynthClipsTest, LengthsAreKnownWithoutSynthesizingAndMatchTheClips) {
    const std::vector<ClipLength> lengths = GameClipLengths();
    ASSERT_EQ(lengths.size(), clips().size());
    for (size_t i = 0; i < clips().size(); ++i) {
        EXPECT_EQ(lengths[i].name, clips()[i].name);
        EXPECT_EQ(lengths[i].seconds, clips()[i].seconds()) << clips()[i].name << ": to the last bit";
    }
    // A world with no sound device gets the very table a device's world gets.
    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    log.Quiet();
    World silent(registry, prefs, log), heard(registry, prefs, log);
    DefineGameSound(silent);
    DefineGameClips(AudioSystem::Install(heard), clips());
    const AudioSystem& a = *silent.GetSystem<AudioSystem>();
    const AudioSystem& b = *heard.GetSystem<AudioSystem>();
    ASSERT_EQ(a.clipCount(), b.clipCount());
    for (const PcmClip& c : clips()) {
        const ClipInfo* x = a.clipInfo(a.FindClip(c.name));
        const ClipInfo* y = b.clipInfo(b.FindClip(c.name));
        ASSERT_TRUE(x && y) << c.name;
        EXPECT_EQ(x->seconds, y->seconds) << c.name;
    }
}

TEST_F(SynthClipsTest, ClipTableLearnsTheRealLengths) {
    TestWorld stage;
    AudioSystem& audio = AudioSystem::Install(stage.world);
    audio.DefineClip("coin");  // a scene may name it first, with the default length
    DefineGameClips(audio, clips());
    EXPECT_EQ(audio.clipCount(), clips().size());
    for (const PcmClip& c : clips()) {
        const ClipInfo* info = audio.clipInfo(audio.FindClip(c.name));
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_NEAR(info->seconds, c.seconds(), 1e-4) << c.name;
    }
}

// ---- the mixer --------------------------------------------------------------------------------

// Clips at the mixer's own rate, so one clip sample is one output sample at pitch 1.
constexpr int kRate = 1000;

PcmClip Constant(float level, size_t n) {
    PcmClip c;
    c.name = "constant";
    c.sampleRate = kRate;
    c.samples.assign(n, level);
    return c;
}

PcmClip Ramp(size_t n) {
    PcmClip c;
    c.name = "ramp";
    c.sampleRate = kRate;
    for (size_t i = 0; i < n; ++i)
        c.samples.push_back(static_cast<float>(i) / static_cast<float>(n));
    return c;
}

std::vector<float> Mix(VoiceMixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames), 7.0f);  // Mix must overwrite, not add
    m.Mix(out.data(), frames);
    return out;
}

size_t Sounding(const std::vector<float>& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](float v) { return v != 0; }));
}

// A world whose audio plays through the game's mixer, with these clips defined, one frame run.
struct MixerStage {
    explicit MixerStage(const std::vector<PcmClip>& clips)
        : audio((InstallEngineSystems(stage.world), *stage.world.GetSystem<AudioSystem>())),
          backend(audio.SetBackend(std::make_unique<MixerBackend>(clips, kRate))) {
        for (const PcmClip& c : clips)
            audio.DefineClip(c.name, static_cast<float>(c.seconds()));
    }
    AudioSource* Source(const char* name) { return world.CreateObject(name)->AddComponent<AudioSource>(); }
    void Frame() { world.Step(1.0f / 60); }

    TestWorld stage;
    World& world = stage.world;
    AudioSystem& audio;
    MixerBackend& backend;
};

TEST(VoiceMixerTest, PitchScalesTheLengthAndInterpolatesBetweenSamples) {
    const PcmClip level = Constant(0.5f, 1000);
    struct Case {
        float pitch;
        size_t frames;  // that sound
    };
    const Case cases[] = {{1, 1000}, {2, 500}, {0.5f, 2000}, {4, 250}, {-2, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        VoiceMixer m(kRate);
        m.SetClip(1, &level);
        m.Play(0, 1, 1, c.pitch, false);
        const std::vector<float> out = Mix(m, 3000);
        EXPECT_EQ(Sounding(out), c.frames);
        EXPECT_FALSE(m.sounding(0));
    }
    // Half speed lands between samples: the value halfway along the line joining them.
    const PcmClip ramp = Ramp(100);
    VoiceMixer m(kRate);
    m.SetClip(1, &ramp);
    m.Play(0, 1, 1, 0.5f, false);
    const std::vector<float> out = Mix(m, 20);
    for (size_t k = 0; k < out.size(); ++k)
        EXPECT_NEAR(out[k], 0.005f * static_cast<float>(k), 1e-6) << k;
    // A clip at another rate plays at its own speed: 500 samples at 500 Hz last a second.
    PcmClip slow = Constant(0.5f, 500);
    slow.sampleRate = 500;
    VoiceMixer m2(kRate);
    m2.SetClip(1, &slow);
    m2.Play(0, 1, 1, 1, false);
    EXPECT_EQ(Sounding(Mix(m2, 3000)), 1000u);
}

TEST(VoiceMixerTest, VolumeScalesAsSetAndASumPastFullScaleIsLimited) {
    const PcmClip a = Constant(0.25f, 100), b = Constant(0.5f, 100), loud = Constant(0.8f, 100);
    struct Case {
        const char* what;
        std::vector<std::pair<const PcmClip*, float>> voices;  // clip, volume
        float expect;
    };
    const std::vector<Case> cases = {
        {"volume 1", {{&b, 1}}, 0.5f},
        {"volume 0.5", {{&b, 0.5f}}, 0.25f},
        {"volume above 1 is not clamped", {{&b, 1.2f}}, 0.6f},
        {"voices add", {{&a, 1}, {&b, 1}}, 0.75f},
        {"a sum past full scale is turned down under it", {{&loud, 2}}, PeakLimiter::kCeiling},
        {"below too", {{&loud, -2}}, -PeakLimiter::kCeiling},
        {"silence at volume 0", {{&b, 0}}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceMixer m(kRate);
        for (size_t i = 0; i < c.voices.size(); ++i) {
            m.SetClip(static_cast<ClipId>(i + 1), c.voices[i].first);
            m.Play(static_cast<VoiceId>(i), static_cast<ClipId>(i + 1), c.voices[i].second, 1, false);
        }
        ASSERT_EQ(m.latencyFrames(), 0) << "a 1 ms look-ahead is one sample at this rate";
        const std::vector<float> out = Mix(m, 50);
        for (float v : out)
            ASSERT_FLOAT_EQ(v, c.expect);
    }
}

TEST(VoiceMixerTest, LoopsWrapStopsAndVolumeChangesGlideWithoutClicks) {
    const PcmClip ramp = Ramp(100);
    VoiceMixer m(kRate);  // the glide takes 5 ms: 5 samples here
    m.SetClip(1, &ramp);
    m.Play(3, 1, 1, 1, true);
    std::vector<float> out = Mix(m, 250);
    EXPECT_TRUE(m.sounding(3));
    EXPECT_FLOAT_EQ(out[99], 0.99f);
    EXPECT_FLOAT_EQ(out[100], 0.0f) << "the loop starts over";
    EXPECT_FLOAT_EQ(out[201], 0.01f);

    // A volume change reaches its new level over the glide (0.2 of gain a sample here), in even
    // steps rather than at once.
    const PcmClip level = Constant(0.5f, 1000);
    VoiceMixer v(kRate);
    v.SetClip(1, &level);
    v.Play(0, 1, 1, 1, false);
    v.SetParams(0, 0.2f, 1);
    out = Mix(v, 10);
    const std::vector<float> glide = {0.4f, 0.3f, 0.2f, 0.1f, 0.1f};
    for (size_t k = 0; k < glide.size(); ++k)
        EXPECT_FLOAT_EQ(out[k], glide[k]) << k;
    v.SetParams(0, 1, 1);
    Mix(v, 10);

    // A stop fades out as quickly, and the slot takes a new voice at once, over the old one's tail.
    v.Stop(0);
    EXPECT_FALSE(v.sounding(0));
    v.Play(0, 1, 1, 1, false);
    out = Mix(v, 10);
    const std::vector<float> overlap = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f};
    for (size_t k = 0; k < overlap.size(); ++k)
        EXPECT_FLOAT_EQ(out[k], overlap[k]) << k;
    v.Stop(0);
    out = Mix(v, 10);
    const std::vector<float> fade = {0.4f, 0.3f, 0.2f, 0.1f, 0.0f, 0.0f};
    for (size_t k = 0; k < fade.size(); ++k)
        EXPECT_NEAR(out[k], fade[k], 1e-6) << k;
}

TEST(VoiceMixerTest, MutedVoicesPlayOnUnheardWhilePausedOnesHoldWhereTheyAre) {
    // A looping ramp of 100 samples: what sounds tells where the voice is in its clip.
    const PcmClip ramp = Ramp(100);
    struct Case {
        const char* what;
        bool pause;      // else mute
        float heardAt4;  // the fifth sample once heard again, at full gain
    };
    const Case cases[] = {
        // 10 heard, 10 gliding out, 80 unheard, then 4 more: sample 104, the loop's 4.
        {"muted: the voice went on", false, 0.04f},
        // The glide's 10 samples still moved it; the 80 of silence did not: sample 24.
        {"paused: the voice held", true, 0.24f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceMixer m(kRate);  // the glide takes 5 ms: 5 samples here
        m.SetClip(1, &ramp);
        m.Play(0, 1, 1, 1, true);
        EXPECT_FLOAT_EQ(Mix(m, 10)[9], 0.09f);
        c.pause ? m.SetPaused(true) : m.SetMuted(true);
        std::vector<float> out = Mix(m, 10);
        // The whole mix glides down as a volume change does, then is silent.
        const std::vector<float> glide = {0.10f * 0.8f, 0.11f * 0.6f, 0.12f * 0.4f, 0.13f * 0.2f, 0, 0};
        for (size_t k = 0; k < glide.size(); ++k)
            EXPECT_NEAR(out[k], glide[k], 1e-6) << k;
        EXPECT_EQ(Sounding(Mix(m, 80)), 0u);
        EXPECT_TRUE(m.sounding(0));
        c.pause ? m.SetPaused(false) : m.SetMuted(false);
        out = Mix(m, 10);
        EXPECT_NEAR(out[0], (c.heardAt4 - 0.04f) * 0.2f, 1e-6) << "and glides back in";
        EXPECT_NEAR(out[4], c.heardAt4, 1e-6);
    }
}

// ---- through the AudioSystem ------------------------------------------------------------------

TEST(VoiceMixerTest, MuteAndPauseAreTheSystemsAndReachABackendSetLater) {
    std::vector<PcmClip> clips = {Constant(0.5f, 5000)};
    clips[0].name = "hum";
    TestWorld stage;
    World& world = stage.world;
    InstallEngineSystems(world);
    AudioSystem& audio = *world.GetSystem<AudioSystem>();
    audio.DefineClip("hum", static_cast<float>(clips[0].seconds()));
    // Set before any device: the device that comes later is silent from its first sample.
    audio.SetMuted(true);
    audio.SetPaused(true);
    MixerBackend& backend = audio.SetBackend(std::make_unique<MixerBackend>(clips, kRate));
    AudioSource* source = world.CreateObject("Sfx")->AddComponent<AudioSource>();
    world.Step(1.0f / 60);
    source->clip = AudioClip("hum");
    source->Play();
    EXPECT_EQ(Sounding(Mix(backend.mixer, 50)), 0u);
    audio.SetPaused(false);
    EXPECT_EQ(Sounding(Mix(backend.mixer, 50)), 0u) << "still muted";
    EXPECT_TRUE(audio.muted());
    // Every caller's sound is under it, however loud the caller asked for it.
    source->volume = 2;
    source->PlayOneShot("hum", 2);
    world.Step(1.0f / 60);
    EXPECT_EQ(Sounding(Mix(backend.mixer, 50)), 0u);
    audio.SetMuted(false);
    EXPECT_FLOAT_EQ(Mix(backend.mixer, 50)[49], PeakLimiter::kCeiling) << "0.5 x 2, and 0.5 x 2 x 2, limited";
}

TEST(VoiceMixerTest, SourcePlaysItsClipCutsItOffAndMixesOneShotsOver) {
    std::vector<PcmClip> clips = {Constant(0.1f, 5000), Constant(0.2f, 5000), Constant(0.4f, 100),
                                  Constant(0.4f, 100)};
    clips[0].name = "first";
    clips[1].name = "second";
    clips[2].name = "ding";
    clips[3].name = "dong";
    MixerStage stage(clips);
    World& world = stage.world;
    MixerBackend& backend = stage.backend;
    AudioSource* source = stage.Source("Sfx");
    stage.Frame();

    source->clip = AudioClip("first");
    source->Play();
    EXPECT_FLOAT_EQ(Mix(backend.mixer, 10)[9], 0.1f);
    source->PlayOneShot("ding");
    EXPECT_FLOAT_EQ(Mix(backend.mixer, 10)[9], 0.5f) << "the one-shot sounds over the clip";
    source->clip = AudioClip("second");
    source->Play();
    EXPECT_FLOAT_EQ(Mix(backend.mixer, 10)[9], 0.6f)
        << "the new clip cut the first off, the one-shot went on";
    // Volume is the source's: a new one-shot plays at it times its scale, and the frame passes it
    // on to the clip; the one-shot already sounding keeps the volume it was struck with.
    source->volume = 0.5f;
    source->PlayOneShot("dong", 0.5f);
    world.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(Mix(backend.mixer, 10)[9], 0.2f * 0.5f + 0.4f * 1.0f + 0.4f * 0.25f);
    source->Stop();
    const std::vector<float> after = Mix(backend.mixer, 20);
    EXPECT_FLOAT_EQ(after[19], 0.0f) << "Stop ends the clip and its one-shots";
}

// A one-shot struck again on its source takes over from the earlier strike of the same clip,
// which fades out; other clips and other sources' strikes add up as ever.
TEST(VoiceMixerTest, AOneShotStruckAgainOnItsSourceTakesOverFromTheEarlierStrike) {
    std::vector<PcmClip> clips = {Constant(0.3f, 5000), Constant(0.2f, 5000)};
    clips[0].name = "hit";
    clips[1].name = "ding";
    struct Strike {
        int source;  // 0 or 1
        const char* clip;
    };
    struct Case {
        const char* what;
        std::vector<Strike> strikes;  // one after the other, 10 samples apart
        float heard;                  // once the earlier strikes have faded
    };
    const Case cases[] = {
        {"one strike", {{0, "hit"}}, 0.3f},
        {"the same clip again on the source", {{0, "hit"}, {0, "hit"}}, 0.3f},
        {"three times on one frame", {{0, "hit"}, {0, "hit"}, {0, "hit"}}, 0.3f},
        {"the same clip on two sources", {{0, "hit"}, {1, "hit"}}, 0.6f},
        {"two clips on the source", {{0, "hit"}, {0, "ding"}}, 0.5f},
        {"again after another clip", {{0, "hit"}, {0, "ding"}, {0, "hit"}}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixerStage stage(clips);
        AudioSystem& audio = stage.audio;
        MixerBackend& backend = stage.backend;
        AudioSource* sources[] = {stage.Source("A"), stage.Source("B")};
        stage.Frame();
        for (const Strike& s : c.strikes) {
            sources[s.source]->PlayOneShot(s.clip);
            Mix(backend.mixer, 10);
        }
        const std::vector<float> later = Mix(backend.mixer, 100);
        EXPECT_FLOAT_EQ(later.back(), c.heard);
        EXPECT_EQ(audio.voiceCount(), static_cast<int>(c.strikes.size()))
            << "every strike still plays for the game";
    }
}

// Strikes that go out together (their frames ran before the device pulled again) sound as the
// last one alone: the earlier ones have not begun, so they go without a fade that would sound the
// attack twice.
TEST(VoiceMixerTest, StrikesThatGoOutTogetherSoundOnceWithoutADoubledAttack) {
    std::vector<PcmClip> clips = {Constant(0.3f, 5000)};
    clips[0].name = "hit";
    MixerStage stage(clips);
    MixerBackend& backend = stage.backend;
    AudioSource* source = stage.Source("Sfx");
    stage.Frame();
    for (int i = 0; i < 3; ++i)
        source->PlayOneShot("hit");
    source->clip = AudioClip("hit");
    source->Play();
    source->Play();  // as a trap's kills restart the clash, twice on one frame
    const std::vector<float> out = Mix(backend.mixer, 50);
    EXPECT_FLOAT_EQ(*std::max_element(out.begin(), out.end()), 0.6f)
        << "the last one-shot and the clip, once each";
    EXPECT_FLOAT_EQ(out.back(), 0.6f);
}

// The trail the mix's measurements read: each line at the output sample where it takes effect,
// which is where the voice's first sample is in the output (after the limiter's latency).
TEST(VoiceMixerTest, TheTrailSaysAtWhichOutputSampleEachVoiceStartsChangesAndStops) {
    std::vector<PcmClip> clips = {Constant(0.3f, 5000)};
    clips[0].name = "hit";
    const TempFolder dir("mobrix-trail");
    const fs::path file = dir / "trail.txt";
    std::FILE* trail = std::fopen(file.c_str(), "w");
    ASSERT_NE(trail, nullptr);
    std::vector<float> out;
    {
        MixerStage stage(clips);
        World& world = stage.world;
        MixerBackend& backend = stage.backend;
        AudioSource* source = stage.Source("Sfx");
        stage.Frame();
        backend.mixer.TraceTo(trail);
        const auto mix = [&](int n) {
            const std::vector<float> part = Mix(backend.mixer, n);
            out.insert(out.end(), part.begin(), part.end());
        };
        mix(100);
        source->PlayOneShot("hit");
        mix(50);
        source->volume = 0.5f;
        source->pitch = 2;
        world.Step(1.0f / 60);
        mix(25);
        source->PlayOneShot("hit");  // takes over from the first strike
        mix(25);
        source->Stop();
        backend.mixer.TraceTo(nullptr);
    }
    std::fclose(trail);
    EXPECT_EQ(ReadFile(file),
              "play 100 0 hit 1 1 0 1 Sfx\n"
              "params 150 0 1 2\n"
              "stop 175 0\n"
              "play 175 1 hit 0.5 2 0 1 Sfx\n"
              "stop 200 1\n");
    const int latency = VoiceMixer(kRate).latencyFrames();
    ASSERT_GT(out.size(), static_cast<size_t>(101 + latency));
    EXPECT_EQ(out[static_cast<size_t>(99 + latency)], 0.0f);
    EXPECT_FLOAT_EQ(out[static_cast<size_t>(100 + latency)], 0.3f)
        << "the first sample where the trail puts it";
}

// ---- the limiter and the game's mix ----------------------------------------------------------

// The limiter one sample at a time, with the gain each went out with.
struct Limited {
    std::vector<float> out;
    std::vector<float> gain;
};
Limited LimitOneByOne(PeakLimiter& limiter, const std::vector<float>& in) {
    Limited r;
    for (float x : in) {
        limiter.Process(&x, 1);
        r.out.push_back(x);
        r.gain.push_back(limiter.gain());
    }
    return r;
}

TEST(PeakLimiterTest, UnderTheCeilingSamplesPassUntouchedOnlyLater) {
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        PeakLimiter limiter(rate);
        const int late = limiter.latencyFrames();
        EXPECT_NEAR(late, rate / 1000, 1) << "a millisecond of look-ahead";
        std::vector<float> in;
        uint32_t h = 12345;
        for (int i = 0; i < rate / 10; ++i) {
            h = h * 1664525u + 1013904223u;
            in.push_back((static_cast<float>(h >> 8) / 16777216.0f * 2 - 1) * 0.95f);
        }
        const Limited r = LimitOneByOne(limiter, in);
        for (size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(r.out[i], i < static_cast<size_t>(late) ? 0.0f : in[i - static_cast<size_t>(late)])
                << i;
            ASSERT_EQ(r.gain[i], 1.0f) << i;
        }
    }
}

TEST(PeakLimiterTest, LoudPassagesNeverPassTheCeilingTheGainGlidesAndComesBackToOne) {
    constexpr int kRate48 = 48000;
    const auto sine = [](double amplitude, double hz, double seconds) {
        std::vector<float> s;
        for (int i = 0; i < static_cast<int>(seconds * kRate48); ++i)
            s.push_back(static_cast<float>(amplitude * std::sin(2 * 3.14159265358979 * hz * i / kRate48)));
        return s;
    };
    struct Case {
        const char* what;
        std::vector<float> loud;
    };
    const Case cases[] = {
        {"a tone at twice full scale", sine(2, 220, 0.3)},
        {"a tone just past full scale", sine(1.05, 880, 0.3)},
        {"one spike of 5 in silence",
         [] {
             std::vector<float> s(1000, 0.0f);
             s[500] = 5;
             return s;
         }()},
        {"a square wave of 1.5",
         [] {
             std::vector<float> s;
             for (int i = 0; i < 9600; ++i)
                 s.push_back((i / 100) % 2 ? 1.5f : -1.5f);
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeakLimiter limiter(kRate48);
        std::vector<float> in = c.loud;
        const std::vector<float> quiet = sine(0.5, 440, 1.0);
        in.insert(in.end(), quiet.begin(), quiet.end());
        const Limited r = LimitOneByOne(limiter, in);
        const float maxStep = 1.0f / static_cast<float>(limiter.latencyFrames() + 1) + 1e-6f;
        for (size_t i = 0; i < in.size(); ++i) {
            ASSERT_LE(std::abs(r.out[i]), PeakLimiter::kCeiling) << i;
            if (i > 0) {
                ASSERT_LE(std::abs(r.gain[i] - r.gain[i - 1]), maxStep) << "the gain stepped at " << i;
            }
        }
        // 0.6 s after the loud part the gain is back at 1 and the quiet tone is untouched.
        const size_t back = c.loud.size() + kRate48 * 6 / 10;
        const size_t late = static_cast<size_t>(limiter.latencyFrames());
        for (size_t i = back; i < in.size(); ++i) {
            ASSERT_EQ(r.gain[i], 1.0f) << i;
            ASSERT_EQ(r.out[i], in[i - late]) << i;
        }
    }
}

// The game's clips in a mixer at a device's rate, every clip under its own id.
class GameMix {
public:
    GameMix() : mixer(kSynthSampleRate) {
        for (size_t i = 0; i < clips.size(); ++i)
            mixer.SetClip(static_cast<ClipId>(i + 1), &clips[i]);
    }
    void Play(VoiceId voice, const std::string& clip, float volume, float pitch, bool loop = false) {
        for (size_t i = 0; i < clips.size(); ++i) {
            if (clips[i].name == clip) mixer.Play(voice, static_cast<ClipId>(i + 1), volume, pitch, loop);
        }
    }
    std::vector<float> Seconds(double seconds) {
        std::vector<float> out(static_cast<size_t>(seconds * kSynthSampleRate));
        mixer.Mix(out.data(), static_cast<int>(out.size()));
        return out;
    }
    const std::vector<PcmClip> clips = SynthesizeGameClips();
    VoiceMixer mixer;
};

// The loudest 50 ms of a sound, by RMS: roughly how loud it comes across.
double Loudness(const std::vector<float>& s) {
    const size_t window = kSynthSampleRate / 20;
    double loudest = 0;
    for (size_t at = 0; at + window <= s.size(); at += window / 5)
        loudest = std::max(loudest, Rms(s, at, at + window));
    return loudest;
}

TEST(GameMixTest, TheLoudestCuesInTheGameNeverClip) {
    struct Voice {
        const char* clip;
        float volume, pitch;
        bool loop;
    };
    struct Case {
        const char* what;
        std::vector<Voice> voices;
        bool reachesCeiling;  // loud enough that the limiter has to act
    };
    // The volumes the game's cues set; the death cue's 2 is the loudest of them.
    std::vector<Voice> everything;
    for (const std::string_view name : GameClipNames())
        everything.push_back({name.data(), 2, 1, false});
    const Case cases[] = {
        {"the death cue at 2", {{"deathAudio", 2, 1, false}}, false},
        {"the death cue over the footsteps, a speed-up and a gate",
         {{"running", 0.8f, 1, true},
          {"speedup", 1.2f, 1, false},
          {"gatesAudio", 0.5f, 0.8f, false},
          {"deathAudio", 2, 1, false}},
         false},
        {"every clip at 2 at once", everything, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMix mix;
        for (size_t i = 0; i < c.voices.size(); ++i)
            mix.Play(static_cast<VoiceId>(i), c.voices[i].clip, c.voices[i].volume, c.voices[i].pitch,
                     c.voices[i].loop);
        const std::vector<float> out = mix.Seconds(1.5);
        const auto clipped =
            std::count_if(out.begin(), out.end(), [](float v) { return std::abs(v) >= 1.0f; });
        EXPECT_EQ(clipped, 0) << "samples at full scale";
        EXPECT_LE(Peak(out), PeakLimiter::kCeiling + 1e-6);
        if (c.reachesCeiling) {
            EXPECT_GE(Peak(out), 0.9) << "turned down to the ceiling, not below it";
        }
    }
}

TEST(GameMixTest, AtTheVolumesTheGamePlaysThemCuesSitAtTheirPlannedLevelsOverTheFootsteps) {
    // As the game plays them: the footsteps on the squad's own source at 0.8 from the first tap,
    // the cues on the shared source at their callers' volumes and pitches. The footsteps are
    // measured over their whole loop (they are short hits with quiet between), a cue by its
    // loudest 50 ms.
    const auto heard = [](const char* clip, float volume, float pitch, bool loop, double seconds) {
        GameMix mix;
        mix.Play(0, clip, volume, pitch, loop);
        return mix.Seconds(seconds);
    };
    const double footsteps = 20 * std::log10(Rms(heard("running", 0.8f, 1, true, 1.6)));
    EXPECT_NEAR(footsteps, -33, 0.5);
    struct Cue {
        const char* clip;
        float volume, pitch;
        double over;  // dB over the footsteps
    };
    const Cue cues[] = {
        {"gatesAudio", 0.5f, 0.8f, 6}, {"enemyClashAudio", 0.1f, 2, 8},
        {"deathAudio", 2, 1, 10},      {"winAudio", 0.3f, 0.92f, 12},
        {"coin", 0.1f, 1, 6},          {"fighting", 0.1f, 1.1f, 4},
    };
    for (const Cue& c : cues) {
        SCOPED_TRACE(c.clip);
        const double level = 20 * std::log10(Loudness(heard(c.clip, c.volume, c.pitch, false, 1.5)));
        EXPECT_NEAR(level - footsteps, c.over, 1.0);
    }
}

// ---- a real device ----------------------------------------------------------------------------

std::vector<float> ReadFloats(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST(SdlAudioTest, DiskDriverRecordsTheClipsWhereTheyPlayAndSilenceBefore) {
    const TempFolder dir("mobrix-sound");
    const fs::path file = dir / "out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    const std::vector<PcmClip> clips = SynthesizeGameClips();
    const PcmClip& gates = *FindClip(clips, "gatesAudio");
    const PcmClip& coin = *FindClip(clips, "coin");
    int channels = 0;
    {
        TestWorld stage;
        World& world = stage.world;
        InstallEngineSystems(world);
        AudioSystem& audio = *world.GetSystem<AudioSystem>();
        std::string why;
        auto sdl = SdlAudio::Open(clips, why);
        ASSERT_NE(sdl, nullptr) << why;
        ASSERT_EQ(sdl->sampleRate(), gates.sampleRate) << "the disk driver takes the rate it is asked for";
        channels = sdl->channels();
        audio.SetBackend(std::move(sdl));
        DefineGameClips(audio, clips);
        AudioSource* source = world.CreateObject("Gate")->AddComponent<AudioSource>();
        world.Step(1.0f / 60);

        Wait(0.3);
        source->PlayOneShot("gatesAudio");
        Wait(0.3);
        source->PlayOneShot("coin", 0.5f);
        Wait(0.8);
    }  // the world goes, its AudioSystem with it, and the device closes
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");

    const std::vector<float> raw = ReadFloats(file);
    ASSERT_GT(channels, 0);
    std::vector<float> left;
    for (size_t i = 0; i + static_cast<size_t>(channels) <= raw.size(); i += static_cast<size_t>(channels)) {
        for (int ch = 1; ch < channels; ++ch)
            ASSERT_EQ(raw[i + static_cast<size_t>(ch)], raw[i]) << "channels match";
        left.push_back(raw[i]);
    }
    ASSERT_GT(left.size(), static_cast<size_t>(gates.sampleRate)) << "about 1.4 s were recorded";
    const auto onset = static_cast<size_t>(
        std::find_if(left.begin(), left.end(), [](float v) { return v != 0; }) - left.begin());
    ASSERT_LT(onset, left.size()) << "nothing was heard";
    EXPECT_GE(onset, 512u) << "silence before the chime";

    // From the onset on, the output is the chime sample for sample until the coin comes in; after
    // that it is the chime plus the coin at half volume. The onset is the chime's first sample
    // that is not zero (it fades in from zero).
    const auto lead = static_cast<size_t>(
        std::find_if(gates.samples.begin(), gates.samples.end(), [](float v) { return v != 0; }) -
        gates.samples.begin());
    ASSERT_GE(onset, lead);
    std::vector<float> rest(left.begin() + static_cast<std::ptrdiff_t>(onset - lead), left.end());
    size_t coinAt = 0;
    for (size_t k = 0; k < rest.size(); ++k) {
        const float chime = k < gates.samples.size() ? gates.samples[k] : 0.0f;
        if (rest[k] != chime) {
            coinAt = k;
            break;
        }
    }
    ASSERT_GT(coinAt, 0u) << "the coin never sounded";
    EXPECT_GT(coinAt, static_cast<size_t>(0.1 * gates.sampleRate)) << "the coin came 0.3 s after the chime";
    // The coin too starts from zero, so it shows a few samples after its start.
    size_t matched = 0;
    for (size_t offset = coinAt > 64 ? coinAt - 64 : 0; offset <= coinAt; ++offset) {
        matched = 0;
        for (size_t k = 0; k < coin.samples.size() && offset + k < rest.size(); ++k) {
            const float chime = offset + k < gates.samples.size() ? gates.samples[offset + k] : 0.0f;
            if (std::abs(rest[offset + k] - (chime + 0.5f * coin.samples[k])) > 1e-6f) break;
            ++matched;
        }
        if (matched == coin.samples.size()) break;
    }
    EXPECT_EQ(matched, coin.samples.size()) << "the coin at half volume over the chime";
    // And after both: silence again.
    EXPECT_EQ(Rms(rest, std::max(gates.samples.size(), coinAt + coin.samples.size())), 0.0);
}

}  // namespace
}  // namespace mobrix
