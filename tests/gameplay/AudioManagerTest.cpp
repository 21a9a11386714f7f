// The sound registry: one per scene (a second one takes its object with it), the shared source it
// takes on its first frame, the pop flag, and the clips it makes known to the sound system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/AudioManager.h"
#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/HeadlessAudio.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

constexpr float kDt = 1.0f / 60;

// Each test builds its own world with the engine systems installed and a recording sound backend.
// Objects are added directly or by a scene loader, Frame steps the world once, and Events gives
// the recorded sound events as text in the order they came.
struct SoundScene : TestWorld {
    SoundScene() {
        RegisterGame(registry);
        InstallEngineSystems(world);
        audio = world.GetSystem<AudioSystem>();
        // The audio system takes the unique_ptr, and record only points at what it holds, so a
        // test that set another backend would have to take a new pointer.
        record = &audio->SetBackend(std::make_unique<HeadlessAudio>());
    }
    // A registry object with its shared source, the way a level scene holds it.
    AudioManager* AddRegistry(const std::string& name) {
        GameObject* o = world.CreateObject(name);
        // The source goes on beside the registry because the first frame looks for the shared
        // source on the registry's own object.
        o->AddComponent<AudioSource>();
        auto* sounds = o->AddComponent<AudioManager>();
        return sounds;
    }
    void Frame() { world.Step(kDt); }
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        // The record is not cleared by reading, so each call gives everything since the scene was
        // built and a test compares growing totals.
        for (const AudioEvent& e : record->events())
            out.push_back(e.ToString());
        return out;
    }

    AudioSystem* audio = nullptr;
    HeadlessAudio* record = nullptr;
};

TEST(AudioManager, TheFirstRegistryStaysAndASecondTakesItsWholeObjectWithIt) {
    SoundScene s;
    AudioManager* first = s.AddRegistry("Sounds");
    GameObject* second = s.world.CreateObject("MoreSounds");
    auto* keep = second->AddComponent<AudioSource>();  // something else on the second object
    second->AddComponent<AudioManager>();
    // References are taken before the frame because they turn false once their target is
    // destroyed, which a raw pointer cannot show.
    Ref<AudioSource> other(keep);
    Ref<GameObject> secondObject(second);
    s.Frame();
    EXPECT_EQ(AudioManager::instance.get(), first);
    EXPECT_FALSE(secondObject) << "the second registry destroys its own object";
    EXPECT_FALSE(other);
    EXPECT_EQ(first->audi.get(), first->gameObject()->GetComponent<AudioSource>())
        << "the shared source is the one on the registry's own object";
}

TEST(AudioManager, ARegistryLeftFromAnUnloadedSceneCountsAsAbsent) {
    SoundScene s;
    s.world.SetSceneList({{0, "A", ""}, {1, "B", ""}});
    // Both scenes get the same content, so loading the second one builds a new registry while the
    // static instance may still refer to the first.
    s.world.SetSceneLoader([&](World& w, const SceneInfo&) -> std::optional<std::string> {
        GameObject* o = w.CreateObject("Sounds");
        o->AddComponent<AudioSource>();
        o->AddComponent<AudioManager>();
        return std::nullopt;
    });
    // The result is an error text if there is one, so false means the scene loaded.
    ASSERT_FALSE(s.world.LoadSceneNow(0));
    // This is a copy of the reference: it goes on following the first registry after instance has
    // moved to the new one.
    const Ref<AudioManager> old = AudioManager::instance;
    ASSERT_TRUE(old);
    ASSERT_TRUE(s.world.LoadScene(1));
    s.Frame();
    ASSERT_TRUE(AudioManager::instance) << "the new scene's registry takes over, it does not destroy itself";
    EXPECT_FALSE(old) << "the old scene's registry is gone";
    // A further frame lets the new registry take its source, which is checked next.
    s.Frame();
    EXPECT_TRUE(AudioManager::instance->audi);
}

TEST(AudioManager, PopPlaysTheClashClipAsTheSourcesClipOnceAndCutsOffWhatPlayed) {
    SoundScene s;
    AudioManager* sounds = s.AddRegistry("Sounds");
    sounds->enemyClashAudio = "enemyClashAudio";
    sounds->deathAudio = "deathAudio";
    s.audio->DefineClip("enemyClashAudio");  // set after the registry woke, so made known here
    s.audio->DefineClip("deathAudio");
    s.Frame();  // audi taken
    s.Frame();
    EXPECT_TRUE(s.Events().empty()) << "nothing plays until pop is set";

    // The death clip is started first so that there is something for the pop to cut off. The
    // record must then hold three events in order: play death, stop death, play clash.
    sounds->audi->clip = sounds->deathAudio;
    sounds->audi->Play();
    sounds->pop = true;
    s.Frame();
    EXPECT_FALSE(sounds->pop);
    EXPECT_EQ(sounds->audi->clip, sounds->enemyClashAudio);
    const std::vector<std::string> events = s.Events();
    // The size is asserted before the indexing below, so a missing event fails the test instead of
    // reading past the end.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NE(events[0].find("play deathAudio Sounds"), std::string::npos) << events[0];
    EXPECT_NE(events[1].find("stop deathAudio Sounds"), std::string::npos) << events[1];
    EXPECT_NE(events[2].find("play enemyClashAudio Sounds"), std::string::npos) << events[2];
    s.Frame();
    EXPECT_EQ(s.Events().size(), 3u) << "the flag was cleared: one play only";
}

TEST(AudioManager, ItsClipsBecomeKnownAndAFrontEndsLengthsAreKept) {
    // Content sets the fields before the registry wakes, as a scene load does.
    SoundScene t;
    t.world.SetSceneList({{0, "A", ""}});
    t.world.SetSceneLoader([&](World& w, const SceneInfo&) -> std::optional<std::string> {
        GameObject* r = w.CreateObject("Sounds");
        r->AddComponent<AudioSource>();
        auto* a = r->AddComponent<AudioManager>();
        a->coin = "coin";
        a->gatesAudio = "gatesAudio";
        a->giftboxopen = "giftboxopen";
        return std::nullopt;
    });
    // Only coin is known before the load, with a length of 0.25 s. The registry must keep that
    // length when it makes its clips known, while gatesAudio, which nobody defined, gets the
    // default.
    t.audio->DefineClip("coin", 0.25f);
    ASSERT_FALSE(t.world.LoadSceneNow(0));
    for (const char* name : {"coin", "gatesAudio", "giftboxopen"})
        EXPECT_NE(t.audio->FindClip(name), 0u) << name;
    EXPECT_FLOAT_EQ(t.audio->clipInfo(t.audio->FindClip("coin"))->seconds, 0.25f);
    EXPECT_FLOAT_EQ(t.audio->clipInfo(t.audio->FindClip("gatesAudio"))->seconds, kDefaultClipSeconds);
    // Three fields were filled and coin was defined twice over, by the test and by the registry,
    // yet the count is three: a known name is not added again.
    EXPECT_EQ(t.audio->clipCount(), 3u) << "an empty clip field names no clip";
}

}  // namespace
}  // namespace mobrix
