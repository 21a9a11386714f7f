// What the renderer reads: shared materials, renderer colours, and particle bursts that clean up.
#include <gtest/gtest.h>

#include "TempContentTest.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/SceneDump.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// ---- materials from content ---------------------------------------------------------------

class LookContentTest : public TempContentTest {
protected:
    // Gives null both for a path that finds no object and for an object without the component, so
    // callers assert the pointer before they use it.
    template <typename R>
    R* On(const char* path) const {
        GameObject* o = world.Find(path);
        return o ? o->GetComponent<R>() : nullptr;
    }
};

// The content writes these as six-digit hex, so #0000FF has to come out with full alpha to equal
// kBlue.
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};

TEST_F(LookContentTest, RenderersShareATemplatesMaterialAndOverrideItsColourAlone) {
    Write("templates/mat_blue.json",
          R"({"name": "mat_blue", "components": [{"type": "Material", "color": "#0000FF",
              "mainTexture": "stripes", "mainTextureScale": [1, 8]}]})");
    Write("templates/mat_red.json",
          R"({"name": "mat_red", "components": [{"type": "Material", "color": "#FF0000"}]})");
    Write("templates/member.json", R"json({"name": "Member", "children": [{"name": "Body", "components": [
              {"type": "SkinnedMeshRenderer", "figure": "stickman", "material": {"template": "mat_blue"}}]}]})json");
    const auto err = LoadScene(R"json({"objects": [
  {"name": "Track", "components": [{"type": "MeshRenderer", "mesh": "plane", "castShadow": false,
                                     "material": {"template": "mat_blue"}}]},
  {"name": "Marker", "components": [{"type": "MeshRenderer", "material": {"template": "mat_blue"},
                                      "color": "#FF0000"}]},
  {"name": "Bare", "components": [{"type": "MeshRenderer", "mesh": "gate", "color": null}]},
  {"template": "member", "name": "Leader"}
]})json");
    ASSERT_EQ(err, std::nullopt) << *err;

    auto* track = On<MeshRenderer>("Track");
    auto* marker = On<MeshRenderer>("Marker");
    auto* bare = On<MeshRenderer>("Bare");
    auto* leader = On<SkinnedMeshRenderer>("Leader/Body");
    ASSERT_TRUE(track && marker && bare && leader);
    // The scene names mat_blue, so by now its template is in the world and can be looked up
    // without loading anything.
    Material* blue = world.FindTemplate("mat_blue")->GetComponent<Material>();
    ASSERT_NE(blue, nullptr);
    // Pointers are compared, not colours: two equal copies of the material would look right here
    // but would not follow the colour change made further down.
    EXPECT_EQ(track->material.get(), blue);
    EXPECT_EQ(marker->material.get(), blue);
    EXPECT_EQ(leader->material.get(), blue);  // a template instance keeps references outside itself
    EXPECT_EQ(track->mesh, "plane");
    EXPECT_FALSE(track->castShadow);
    EXPECT_EQ(bare->mesh, "gate");
    EXPECT_EQ(leader->figure, "stickman");
    EXPECT_EQ(blue->mainTexture, "stripes");
    EXPECT_EQ(blue->mainTextureScale, Vec2(1, 8));

    EXPECT_EQ(track->EffectiveColor(), kBlue);
    EXPECT_EQ(marker->EffectiveColor(), kRed);
    EXPECT_EQ(bare->EffectiveColor(), Color{});  // neither colour nor material: white
    // The dump keeps an unset colour as null. Writing the white that EffectiveColor falls back to
    // would turn it into an override when the object is read again.
    EXPECT_EQ(DumpObject(*bare->gameObject())["components"][0]["fields"]["color"], nullptr);

    // A copy made during play shares it too; changing the material recolours all but the override.
    GameObject* spawned = world.Instantiate(*world.FindTemplate("member"));
    auto* spawnedBody = spawned->GetChild(0)->GetComponent<SkinnedMeshRenderer>();
    // Written through one renderer's reference, this lands in the template's own Material, which
    // is why the leader and the spawned copy turn green as well.
    track->material->color = kGreen;
    EXPECT_EQ(track->EffectiveColor(), kGreen);
    EXPECT_EQ(leader->EffectiveColor(), kGreen);
    EXPECT_EQ(spawnedBody->EffectiveColor(), kGreen);
    // Marker has a colour of its own, and that wins over whatever its material says.
    EXPECT_EQ(marker->EffectiveColor(), kRed);

    // Swapping one renderer's material leaves the others on the shared one.
    std::string error;
    // Since nothing has brought mat_red into the world, it is asked for by name from the content;
    // error says why if the pointer is null.
    GameObject* redTemplate = content.Template(world, "mat_red", error);  // no scene names it
    ASSERT_NE(redTemplate, nullptr) << error;
    Ref<Material> red = redTemplate->GetComponent<Material>();
    SetMaterial(*track, red);
    EXPECT_EQ(track->EffectiveColor(), kRed);
    EXPECT_EQ(leader->EffectiveColor(), kGreen);
    // Switched off first, to show that the call on the parent also reaches children that are
    // inactive.
    spawned->GetChild(0)->SetActive(false);
    SetMaterialInChildren(*spawned, red);
    EXPECT_EQ(spawnedBody->material.get(), red.get());
    // The pointer is still the mat_blue material, although its colour has been green since the
    // change above.
    EXPECT_EQ(leader->material.get(), blue);
}

TEST_F(LookContentTest, ABadRendererColourNamesTheField) {
    // A bad field makes the whole load answer with an error. The text is searched rather than
    // compared, so a file name or other lead-in may stand before the object and field.
    const auto err = LoadScene(
        R"json({"objects": [{"name": "Gate", "components": [{"type": "MeshRenderer", "color": "red"}]}]})json");
    ASSERT_NE(err, std::nullopt);
    EXPECT_NE(err->find("object 'Gate': field 'color': expected a colour"), std::string::npos) << *err;
}

// ---- particle bursts ----------------------------------------------------------------------

struct Stage3D : TestWorld {
    Stage3D() { InstallEngineSystems(world); }
    // A blood-splash template, as content would hold it.
    ParticleSystem* Burst(float lifetime) {
        // The burst sits on a template, which only serves as the source for Instantiate; the tests
        // check that it stays when its copies are destroyed.
        GameObject* t = world.CreateTemplateObject("blood");
        auto* ps = t->AddComponent<ParticleSystem>();
        ps->lifetime = lifetime;
        ps->count = 12;
        return ps;
    }
};

// The frame counts are the lifetime times 60: 0.5 s gives 30 and 0.25 s gives 15. A lifetime of
// zero still takes one frame, since the object goes during a step and not while it is being made.
TEST(LookParticles, ABurstDestroysItsObjectAfterItsLifetimeAndNotBefore) {
    struct Case {
        float lifetime;
        int frames;  // steps of 1/60 s until it is gone
    };
    for (const Case c : {Case{0.5f, 30}, Case{0.25f, 15}, Case{1.0f / 60, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.lifetime);
        Stage3D s;
        ParticleSystem* blood = s.Burst(c.lifetime);
        s.Frames(7);  // the clock is not at zero when the effect is copied
        GameObject* copy = s.world.Instantiate(*blood->gameObject(), Vec3{1, 0, 12}, Identity());
        // The Ref turns false once the object is destroyed, while the raw pointer would be left
        // dangling, so every check after stepping uses the Ref.
        Ref<GameObject> splash = copy;
        EXPECT_EQ(copy->GetComponent<ParticleSystem>()->Age(), 0.0f);
        // Stops one frame short of the end. For the cases of a single frame this steps nothing,
        // and the copy must simply be there.
        s.Frames(c.frames - 1);
        ASSERT_TRUE(splash) << "gone early";
        s.Frames(1);
        EXPECT_FALSE(splash);
        EXPECT_TRUE(blood->gameObject()) << "the template stays";
    }
}

TEST(LookParticles, ABurstAgesInGameTimeAndMayStay) {
    Stage3D s;
    ParticleSystem* blood = s.Burst(0.5f);
    Ref<GameObject> paused = s.world.Instantiate(*blood->gameObject());
    // Changed on the template after the first copy was made. That copy has its own value and still
    // ends, while the copy made next stays.
    blood->destroyWhenDone = false;
    Ref<GameObject> kept = s.world.Instantiate(*blood->gameObject());
    auto* burst = paused->GetComponent<ParticleSystem>();
    // 15 frames of 1/60 s are 0.25 s, half of the 0.5 s lifetime.
    s.Frames(15);
    EXPECT_NEAR(burst->Progress(), 0.5f, 1e-4f);
    // With the scale at zero the frames go on but game time stands still, so 100 frames, more than
    // three lifetimes, add nothing to the age.
    s.world.time.timeScale = 0;
    s.Frames(100);
    ASSERT_TRUE(paused);
    EXPECT_NEAR(burst->Progress(), 0.5f, 1e-4f);
    s.world.time.timeScale = 1;
    // 15 frames before the pause and 14 after it make 29 of the 30 that the burst lives.
    s.Frames(14);
    ASSERT_TRUE(paused);
    s.Frames(1);
    EXPECT_FALSE(paused);
    s.Frames(60);
    ASSERT_TRUE(kept);
    // By now 90 scaled frames have passed, three lifetimes, so progress has to stop at 1 and not
    // run on to 3.
    EXPECT_EQ(kept->GetComponent<ParticleSystem>()->Progress(), 1.0f);
}

}  // namespace
}  // namespace mobrix
