// Gathering a frame from a World: batches that do not grow with the squad, poses carried per
// instance, what is left out, the order of see-through things, labels and screen UI.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Ads.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "render/Frame.h"
#include "support/TestWorld.h"

namespace mobrix::render {
namespace {

// Fills a World with cameras, meshes, figures, text and UI, hands it to a FrameBuilder and checks
// the flat lists that come out. A batch names a range, first and count, in one shared list of
// instances; shadows, labels and screen quads have lists of their own. The helpers make scenes of
// known size, so the expected counts can be worked out by hand. The font is loaded once for the
// suite, while the frame lives through a whole test and is built again and again, so anything kept
// from an earlier build would show in the counts. Time moves in steps of a sixtieth of a second.
constexpr float kDt = 1.0f / 60;

// Stands 7 up and 8 back, pitched 30 degrees down, so things at the origin and some way along +z
// are in view. Tests that depend on exact heights on screen place a camera of their own instead.
GameObject* AddCamera(World& world) {
    GameObject* cam = world.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->SetPosition({0, 7, -8});
    cam->SetEulerAngles({30, 0, 0});
    cam->AddComponent<Camera>();
    return cam;
}

// The object takes the mesh's name, and the renderer is handed back so a test can disable it or
// reach its object. An alpha below 1 in the colour is what sends a mesh to the see-through pass.
MeshRenderer* AddMesh(World& world, const char* mesh, Vec3 position, Color color = {}) {
    GameObject* o = world.CreateObject(mesh);
    o->SetPosition(position);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    return r;
}

// A member as content builds one: the Animator on the member, the renderer on its body child.
Animator* AddFigure(World& world, GameObject* parent, Vec3 position) {
    // With a null parent the member is a root, and its local position is then its place in the
    // world. The children are made Root first, Body second; a test below fetches the body as child
    // 1, so that order has to stay.
    GameObject* member = world.CreateObject("Member", parent);
    member->SetLocalPosition(position);
    auto* anim = member->AddComponent<Animator>();
    anim->controller = AnimatorController::Figure;
    world.CreateObject("Root", member);
    world.CreateObject("Body", member)->AddComponent<SkinnedMeshRenderer>()->color = Color{0.2f, 0.5f, 1, 1};
    return anim;
}

// A small level: track, a see-through gate, a post, and a running squad of n with its counter.
void BuildLevel(World& world, int n) {
    // Puts exactly three meshes beside the squad, a number the instance count in the batch test
    // relies on. The counter is a TextMesh, which goes to the labels and adds no instance.
    AddCamera(world);
    AddMesh(world, "plane", {0, 0, 40});
    AddMesh(world, "gate", {-1.5f, 1, 12}, {0.2f, 0.6f, 1, 0.5f});
    AddMesh(world, "cylinder", {-3, 1, 12});
    GameObject* squad = world.CreateObject("Squad");
    squad->SetPosition({0, 0.55f, 0});
    world.CreateObject("Label", squad)->AddComponent<TextMesh>()->text = std::to_string(n);
    // Slot k lies at radius 0.25 * sqrt(k), turned 2.4 radians from the slot before, which spreads
    // members evenly over a disc: slot 100 is 2.5 from the centre, slot 10000 is 25. The -0.55
    // cancels the squad's own height, so the feet are at y = 0.
    for (int k = 1; k <= n; ++k) {
        const float r = 0.25f * std::sqrt(static_cast<float>(k));
        const float a = 2.4f * static_cast<float>(k);
        AddFigure(world, squad, {r * std::cos(a), -0.55f, r * std::sin(a)})->SetBool("run", true);
    }
}

// Joins a fresh TestWorld and FrameBuilder for each test with one font atlas for them all. The
// atlas is static because loading it has to happen once, before the first test, and its metrics
// are needed by each Build.
class FrameTest : public ::testing::Test, protected TestWorld {
protected:
    static void SetUpTestSuite() {
        font_ = std::make_unique<FontAtlas>();
        std::string error;
        ASSERT_TRUE(font_->Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", error))
            << error;
    }
    // Frees the atlas when the suite ends instead of leaving it to static destruction at exit.
    static void TearDownTestSuite() { font_.reset(); }

    void Build(const World& w) { frame.Build(w, font_->metrics()); }
    void Build() { Build(world); }
    // Keeps the frame's order, which the tests use as the order of tiers. The pointers lead into
    // the frame's own list, so they are to be read before the next Build.
    std::vector<const Batch*> Batches(Pass pass) const {
        std::vector<const Batch*> out;
        for (const Batch& b : frame.batches()) {
            if (b.pass == pass) out.push_back(&b);
        }
        return out;
    }

    static std::unique_ptr<FontAtlas> font_;
    FrameBuilder frame;  // reused, as the renderer does
};

std::unique_ptr<FontAtlas> FrameTest::font_;

TEST_F(FrameTest, BatchesStayTheSameFromOneFigureToThousands) {
    // Filled in by the first round, so 1 has to stay at the head of the list of sizes; the larger
    // squads are held to its number.
    size_t batchesForOne = 0;
    for (int n : {1, 10, 100, 1000, 10000}) {
        SCOPED_TRACE(n);
        // A new world for each size, but the same frame, so instances left over from a smaller
        // squad would break the sums below.
        World level(registry, prefs, log);
        BuildLevel(level, n);
        level.Step(kDt);
        Build(level);
        if (n == 1) batchesForOne = frame.batches().size();
        EXPECT_EQ(frame.batches().size(), batchesForOne);
        // One batch per tier of detail, in order, whichever tiers the squad's spread fills.
        const auto figures = Batches(Pass::Figure);
        // A tier with no figures still has its batch, with a count of 0. That keeps the number of
        // batches fixed and lets a tier's value serve as its index.
        ASSERT_EQ(figures.size(), static_cast<size_t>(FigureLod::Count));
        int drawn = 0;
        for (size_t tier = 0; tier < figures.size(); ++tier) {
            EXPECT_EQ(figures[tier]->lod, static_cast<FigureLod>(tier));
            drawn += figures[tier]->count;
        }
        EXPECT_EQ(drawn + frame.culledFigures() + frame.hiddenFigures(), n)
            << "every figure drawn once, or left out";
        // Without this the sum above would also hold for a frame that left out the whole squad.
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(frame.shadows().size(), static_cast<size_t>(drawn));
        EXPECT_EQ(frame.instances().size(), static_cast<size_t>(drawn + 3));  // + track, gate, post
    }
}

// Needs no world, since the tier follows from the height alone. Both limits are inclusive: a
// figure of exactly kFullDetailPixels is still full, and a tenth of a pixel less makes it middle.
// There is no lower limit to the far tier, as half a pixel shows.
TEST(LodTest, TiersByHeightOnTheCanvas) {
    const struct {
        float pixels;
        FigureLod lod;
    } cases[] = {{400, FigureLod::Full},
                 {kFullDetailPixels, FigureLod::Full},
                 {kFullDetailPixels - 0.1f, FigureLod::Middle},
                 {kMiddleDetailPixels, FigureLod::Middle},
                 {kMiddleDetailPixels - 0.1f, FigureLod::Far},
                 {0.5f, FigureLod::Far}};
    for (const auto& c : cases)
        EXPECT_EQ(LodForHeight(c.pixels), c.lod) << c.pixels;
}

// Members as the levels have them (a body of 0.6 on a member on the ground), seen from the levels'
// camera: a squad of the usual sizes is all in the full tier (its sides reach past the portrait
// view and are left out), so nothing there changes tier as the ring forms; farther figures go
// coarser, and one behind the camera or off to the side is left out.
TEST_F(FrameTest, EachFigureGetsTheTierItsHeightOnScreenCallsFor) {
    GameObject* cam = world.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->SetPosition({0, 5.6f, -6.2f});
    cam->SetEulerAngles({30, 0, 0});
    cam->AddComponent<Camera>()->fieldOfView = 60;
    // The scale sits on the body, not on the member, so the height on screen has to come from the
    // renderer's own transform. The member is returned so that a case can destroy it whole.
    auto member = [&](Vec3 at) {
        GameObject* m = world.CreateObject("Member");
        m->SetPosition(at);
        m->AddComponent<Animator>()->controller = AnimatorController::Figure;
        GameObject* body = world.CreateObject("Body", m);
        body->SetLocalScale(Vec3(0.6f));
        body->AddComponent<SkinnedMeshRenderer>();
        return m;
    };
    // Reads the counts as a list indexed by tier, which works because empty tiers keep their
    // batches.
    auto tierCounts = [&] {
        std::vector<int> counts;
        for (const Batch* b : Batches(Pass::Figure))
            counts.push_back(b->count);
        return counts;
    };
    // The usual squads, on their ring slots (DistanceFactor 0.25, Radius 2.4).
    for (int k = 1; k <= 300; ++k) {
        // The outermost slot, 300, is about 0.25 * 17.3 = 4.3 from the centre, wide enough for the
        // sides to leave a portrait view.
        const float r = 0.25f * std::sqrt(static_cast<float>(k));
        member({r * std::cos(2.4f * static_cast<float>(k)), 0, r * std::sin(2.4f * static_cast<float>(k))});
    }
    world.Step(kDt);
    Build();
    const std::vector<int> squad = tierCounts();
    ASSERT_EQ(squad.size(), static_cast<size_t>(FigureLod::Count));
    // Together these three checks leave no room for hidden figures: what is not in the full tier
    // must have been culled, and at least 151 of the 300 are really drawn.
    EXPECT_GT(squad[0], 150);
    EXPECT_EQ(squad[1] + squad[2] + squad[3], 0);
    EXPECT_EQ(squad[0] + frame.culledFigures(), 300);
    // The squad alone already has culled figures, so the cases below are measured against this
    // number and not against 0.
    const int culled = frame.culledFigures();

    const struct {
        const char* what;
        Vec3 at;
        int tier;  // -1: left out
    } cases[] = {
        {"down the track", {0, 0, 12}, 1},
        {"far down the track", {0, 0, 60}, 2},
        {"behind the camera", {0, 0, -12}, -1},
        {"off to the side", {40, 0, 10}, -1},
    };
    // Adds one figure to the same squad and expects just one number to move: its tier's count, or
    // the culled count when tier is -1. The squad's own counts must stay as they were, so the
    // newcomer may not push another figure into a different tier.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* extra = member(c.at);
        Build();
        std::vector<int> expected = squad;
        if (c.tier >= 0) ++expected[static_cast<size_t>(c.tier)];
        EXPECT_EQ(tierCounts(), expected);
        EXPECT_EQ(frame.culledFigures(), culled + (c.tier < 0 ? 1 : 0));
        EXPECT_EQ(frame.shadows().size(), static_cast<size_t>(squad[0] + (c.tier < 0 ? 0 : 1)))
            << "no shadow for one left out";
        world.Destroy(extra);
        // The extra figure has to be gone before the next case builds, or that case would count
        // two newcomers.
        world.Step(kDt);
    }
}

// Figures in a line straight ahead of a camera at their middle's height: nearer ones cover the
// ones behind. The nearest shows in full, the second, a quarter behind it, in the middle tier; one
// behind both of them all over its outline is hidden, shadow and all; one mostly behind the
// nearest goes to the far tier; the same figure off to the side of the line shows in full. (The
// figures all stand in the full tier by their height.)
TEST_F(FrameTest, AFigureHiddenByTheCrowdInFrontIsLeftOutAndAnInnerOneGoesFar) {
    // Level with the figures' middles and not tilted, so figures on the line x = 0 share one
    // centre on screen and only their size differs: at distance 4 a figure looks half as tall as
    // at 2, at 8 a quarter.
    GameObject* cam = world.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->SetPosition({0, 0.715f, 0});
    cam->AddComponent<Camera>()->fieldOfView = 60;
    // A bare body with no member and no Animator above it; such a renderer is still drawn as a
    // figure.
    auto figure = [&](Vec3 at) {
        GameObject* body = world.CreateObject("Body");
        body->SetPosition(at);
        body->AddComponent<SkinnedMeshRenderer>();
        return body;
    };
    auto tierCounts = [&] {
        std::vector<int> counts;
        for (const Batch* b : Batches(Pass::Figure))
            counts.push_back(b->count);
        return counts;
    };
    // The last case moves only the figure at 8, by 1.5 to the side. It goes from hidden to full,
    // so what hid it was the cover in front and not its distance.
    const struct {
        const char* what;
        std::vector<Vec3> figures;
        std::vector<int> tiers;  // full, middle, far, crown
        int hidden;
    } cases[] = {
        {"one alone", {{0, 0, 8}}, {1, 0, 0, 0}, 0},
        {"two in front, one behind both", {{0, 0, 2}, {0, 0, 2.2f}, {0, 0, 8}}, {1, 1, 0, 0}, 1},
        {"and one mostly behind the nearest",
         {{0, 0, 2}, {0, 0, 2.2f}, {0, 0, 8}, {0, 0, 4}},
         {1, 1, 1, 0},
         1},
        {"the hidden one stepped aside", {{0, 0, 2}, {0, 0, 2.2f}, {1.5f, 0, 8}}, {2, 1, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject*> made;
        for (const Vec3& at : c.figures)
            made.push_back(figure(at));
        Build();
        EXPECT_EQ(tierCounts(), c.tiers);
        EXPECT_EQ(frame.hiddenFigures(), c.hidden);
        EXPECT_EQ(frame.culledFigures(), 0);
        // A culled figure and a hidden one are counted apart, but both lose their shadow: three
        // figures with one hidden leave two shadows.
        EXPECT_EQ(frame.shadows().size(), c.figures.size() - static_cast<size_t>(c.hidden));
        for (GameObject* o : made)
            world.Destroy(o);
        world.Step(kDt);
    }
}

TEST_F(FrameTest, EachFigureCarriesItsPoseAndTimeWithinOneBatch) {
    struct Case {
        const char* what;
        const char* trigger;  // nullptr: only the bool "run"
        bool run;
        PoseId pose;
    };
    // In three of these the bool "run" is on together with a trigger, and the pose expected is the
    // trigger's, so a trigger wins over running.
    const Case cases[] = {
        {"standing", nullptr, false, PoseId::Idle}, {"running", nullptr, true, PoseId::Run},
        {"fighting", "fight", true, PoseId::Fight}, {"dancing", "dance", false, PoseId::Dance},
        {"dead", "death", true, PoseId::Death},     {"kneeling", "less5", true, PoseId::Less5},
    };
    AddCamera(world);
    std::vector<Animator*> figures;
    for (const Case& c : cases) {
        // All six stand on the same spot. Figures at equal depth do not hide one another, so none
        // is dropped or made coarser and the full tier holds them all.
        Animator* a = AddFigure(world, nullptr, {0, 0, 5});
        a->SetBool("run", c.run);
        if (c.trigger) a->SetTrigger(c.trigger);
        figures.push_back(a);
    }
    // Ten steps, a sixth of a second, let the triggers take effect and give the state times
    // something to show before the one build.
    for (int i = 0; i < 10; ++i)
        world.Step(kDt);
    Build();
    const auto batches = Batches(Pass::Figure);
    ASSERT_EQ(batches.size(), static_cast<size_t>(FigureLod::Count));
    ASSERT_EQ(batches[0]->count, static_cast<int>(std::size(cases)))
        << "all near, and none in front of another: the full tier";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The batch's first is an offset into the shared list, and figures of one tier keep the
        // order they were made in, so instance i belongs to figures[i].
        const Instance& inst = frame.instances()[static_cast<size_t>(batches[0]->first) + i];
        // For a figure, extra carries the pose as a float in x and the time in that state in y; z
        // is held only to the range from 0 up to but not including 1.
        EXPECT_EQ(inst.extra.x, static_cast<float>(cases[i].pose));
        EXPECT_FLOAT_EQ(inst.extra.y, figures[i]->stateTime());
        EXPECT_GE(inst.extra.z, 0);
        EXPECT_LT(inst.extra.z, 1);
    }
}

TEST_F(FrameTest, HiddenThingsAndAWorldWithoutCameraDrawNothing3D) {
    AddCamera(world);
    AddMesh(world, "cube", {0, 0, 5});
    // Three ways to be left out are tried: the object switched off, the renderer alone disabled,
    // and, for the figure below, a parent switched off while the figure itself stays on.
    AddMesh(world, "cube", {1, 0, 5})->gameObject()->SetActive(false);
    AddMesh(world, "cube", {2, 0, 5})->enabled = false;
    GameObject* hiddenParent = world.CreateObject("Hidden");
    AddFigure(world, hiddenParent, {0, 0, 0});
    hiddenParent->SetActive(false);
    world.Step(kDt);
    Build();
    // The one batch is the visible cube. With no active figure in the world the figure tiers add
    // no empty batches.
    ASSERT_EQ(frame.batches().size(), 1u);
    EXPECT_EQ(frame.batches()[0].count, 1);
    EXPECT_TRUE(frame.shadows().empty());

    // Built with the frame that has just drawn the other world, so its lists must be cleared even
    // when there is no camera to draw from.
    World empty(registry, prefs, log);
    AddMesh(empty, "cube", {0, 0, 5});
    Build(empty);
    EXPECT_FALSE(frame.camera().valid);
    EXPECT_TRUE(frame.batches().empty());
    EXPECT_TRUE(frame.instances().empty());  // nothing left from the frame before
}

// The frame keeps what it found in the scene from one build to the next while the scene's shape
// stands still: each change, made between two builds of the same frame, shows in the second.
TEST_F(FrameTest, EachBuildSeesTheSceneAsItIsNow) {
    AddCamera(world);
    GameObject* squad = world.CreateObject("Squad");
    squad->SetPosition({0, 0, 5});
    std::vector<Animator*> members;
    for (int k = 0; k < 3; ++k)
        members.push_back(AddFigure(world, squad, {static_cast<float>(k) - 1, 0, 0}));
    MeshRenderer* post = AddMesh(world, "cylinder", {-3, 1, 12});
    GameObject* shelf = world.CreateObject("Shelf");
    shelf->SetActive(false);
    world.Step(kDt);
    Build();
    // Sorts by pass alone: whatever is not a figure counts as a mesh, here the post and later its
    // cap.
    auto counts = [&] {
        int figures = 0, meshes = 0;
        for (const Batch& b : frame.batches())
            (b.pass == Pass::Figure ? figures : meshes) += b.count;
        return std::pair(figures, meshes);
    };
    ASSERT_EQ(counts(), std::pair(3, 1));
    // Child 1 is the body, as AddFigure makes it after the root. It is fetched once, up here,
    // because the steps that use it run later through a captured reference.
    GameObject* body = members[0]->gameObject()->GetChild(1);
    // The steps build on one another, so each count starts from the line before and the order
    // matters: figures go 3, 2, 3, 2, 3, 4, 3, 3, 2, 3. The cap is a second renderer on the post's
    // own object, so meshes are counted by renderer, not by object. After members[1] is destroyed
    // its entry stays in the vector, and a new step must not use it.
    const struct {
        const char* what;
        std::function<void()> change;
        int figures, meshes;
    } steps[] = {
        {"a member switched off", [&] { members[0]->gameObject()->SetActive(false); }, 2, 1},
        {"and on again", [&] { members[0]->gameObject()->SetActive(true); }, 3, 1},
        {"its renderer disabled", [&] { body->GetComponent<SkinnedMeshRenderer>()->enabled = false; }, 2, 1},
        {"and enabled", [&] { body->GetComponent<SkinnedMeshRenderer>()->enabled = true; }, 3, 1},
        {"a member joins",
         [&] {
             members.push_back(AddFigure(world, squad, {0, 0, 1}));
         },
         4, 1},
        {"one leaves", [&] { world.Destroy(members[1]->gameObject()); }, 3, 1},
        {"the post gets a cap", [&] { post->gameObject()->AddComponent<MeshRenderer>()->mesh = "cone"; }, 3,
         2},
        {"a member put on the shelf", [&] { members[2]->gameObject()->SetParent(shelf); }, 2, 2},
        {"the shelf switched on", [&] { shelf->SetActive(true); }, 3, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        world.Step(kDt);
        Build();
        EXPECT_EQ(counts(), std::pair(step.figures, step.meshes));
        // Shadows follow the figures through each change; the post and its cap cast none in this
        // list.
        EXPECT_EQ(frame.shadows().size(), static_cast<size_t>(step.figures));
    }
    // A member's pose comes from its own Animator, as it is now.
    members[0]->SetTrigger("dance");
    // The scene's shape is the same as in the last build, so only the Animator's state has
    // changed, and the frame has to read it anew.
    for (int i = 0; i < 5; ++i)
        world.Step(kDt);
    Build();
    bool danced = false;
    for (const Instance& inst : frame.instances())
        danced = danced || inst.extra.x == static_cast<float>(PoseId::Dance);
    EXPECT_TRUE(danced);
}

TEST_F(FrameTest, SeeThroughMeshesComeFarToNearAfterOpaqueOnesSplitByTexture) {
    AddCamera(world);
    // Made near, far, middle on purpose: neither the order of making nor its reverse is the far to
    // near order expected at the end.
    const MeshRenderer* nearGate = AddMesh(world, "gate", {0, 1, 10}, {1, 0, 0, 0.5f});
    const MeshRenderer* farGate = AddMesh(world, "gate", {0, 1, 30}, {0, 0, 1, 0.5f});
    const MeshRenderer* midGate = AddMesh(world, "gate", {0, 1, 20}, {0, 1, 0, 0.5f});
    GameObject* matObject = world.CreateTemplateObject("mat_track");
    auto* track = matObject->AddComponent<Material>();
    track->mainTexture = "track";
    // Scale and offset end up side by side in one instance's extra, as (2, 40, 0, 0.25). The
    // values all differ, so a swapped pair would be noticed.
    track->mainTextureScale = {2, 40};
    track->mainTextureOffset = {0, 0.25f};
    AddMesh(world, "plane", {0, 0, 40})->material = track;
    AddMesh(world, "plane", {0, -1, 40});
    Build();

    const auto& batches = frame.batches();
    // Two planes of one mesh need two batches because their textures differ, and the three gates
    // share the third.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].pass, Pass::Opaque);
    EXPECT_EQ(batches[1].pass, Pass::Opaque);
    EXPECT_NE(batches[0].texture, batches[1].texture);
    // Opaque batches may come in either order, so they are told apart by texture and not by index.
    const Batch& plain = batches[0].texture == TextureId::White ? batches[0] : batches[1];
    const Batch& tiled = batches[0].texture == TextureId::Track ? batches[0] : batches[1];
    EXPECT_EQ(plain.count, 1);
    EXPECT_EQ(frame.instances()[static_cast<size_t>(tiled.first)].extra, Vec4(2, 40, 0, 0.25f));

    ASSERT_EQ(batches[2].pass, Pass::Transparent);
    ASSERT_EQ(batches[2].count, 3);  // neighbours of one kind share a draw
    // Blue, green, red, at 30, 20 and 10. Each gate has its own colour so that it can be
    // recognised in the list, and since colour belongs to the instance, it does not split the
    // batch.
    const Color order[] = {farGate->EffectiveColor(), midGate->EffectiveColor(), nearGate->EffectiveColor()};
    for (int i = 0; i < 3; ++i) {
        const Vec4 c = frame.instances()[static_cast<size_t>(batches[2].first + i)].color;
        EXPECT_EQ(c, Vec4(order[i].r, order[i].g, order[i].b, order[i].a)) << i;
    }
}

TEST_F(FrameTest, LabelsAreOneGlyphPerVisibleCharacterCentredOnTheirObject) {
    AddCamera(world);
    GameObject* label = world.CreateObject("Label");
    label->SetPosition({1, 2, 3});
    label->SetLocalScale({2, 2, 2});
    auto* text = label->AddComponent<TextMesh>();
    // Four characters with one space among them, so three glyphs are expected.
    text->text = "+1 0";
    text->characterSize = 0.5f;
    text->color = {1, 1, 0, 1};
    Build();
    const auto& glyphs = frame.labels();
    ASSERT_EQ(glyphs.size(), 3u);
    // Starts inside out, so the first glyph sets all four edges.
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const QuadInstance& g : glyphs) {
        // Each glyph repeats the label's anchor in a and gives its own left, bottom, right and top
        // in b, measured from that anchor with y upwards. The colour is in d.
        EXPECT_EQ(Vec3(g.a), Vec3(1, 2, 3));
        EXPECT_GT(g.a.w, 0);  // outlined
        EXPECT_EQ(g.d, Vec4(1, 1, 0, 1));
        left = std::min(left, g.b.x);
        right = std::max(right, g.b.z);
        bottom = std::min(bottom, g.b.y);
        top = std::max(top, g.b.w);
    }
    // Left and right are offsets from the anchor, so their sum is 0 when the text reaches equally
    // far both ways.
    EXPECT_NEAR(left + right, 0, 0.1f);   // centred across
    EXPECT_NEAR(top + bottom, 0, 0.15f);  // and up and down
    EXPECT_GT(top - bottom, 0.5f);        // a line of 0.5 at scale 2: capitals near 0.7 tall
    EXPECT_LT(top - bottom, 1.0f);
}

// There is no camera in this world: the screen UI has to come out without one.
TEST_F(FrameTest, ScreenUiComesInDrawOrderWithFillAndText) {
    GameObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* bar = world.CreateObject("Bar", canvas);
    auto* barRect = bar->AddComponent<RectTransform>();
    barRect->sizeDelta = {400, 40};
    auto* barImage = bar->AddComponent<Image>();
    // A quarter of the 400 wide bar is 100, which is the right edge checked below, counted from
    // the left side of the rectangle.
    barImage->fillAmount = 0.25f;
    GameObject* title = world.CreateObject("Title", canvas);
    title->AddComponent<RectTransform>()->sizeDelta = {400, 80};
    title->AddComponent<Image>()->fillAmount = 0;  // shows nothing
    auto* text = title->AddComponent<Text>();
    text->text = "GO";
    text->fontSize = 60;
    Build();

    const auto& ui = frame.ui();
    // One quad for the bar and one each for G and O; the title's empty image adds none.
    ASSERT_EQ(ui.size(), 3u);
    const CanvasRect r = barRect->ScreenRect();
    // On screen a quad's a is its left, top, right and bottom, with y growing downwards, and d.x
    // says how it is to be drawn.
    EXPECT_EQ(ui[0].a, Vec4(r.min.x, r.min.y, r.min.x + 100, r.max.y));
    EXPECT_EQ(ui[0].d.x, static_cast<float>(UiMode::RoundedRect));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(ui[i].d.x, static_cast<float>(UiMode::Glyph));
        // Capitals sit around the title's middle line, y = 640.
        EXPECT_LT(ui[i].a.y, 640);
        EXPECT_GT(ui[i].a.w, 640);
    }
    EXPECT_LT(ui[1].a.x, ui[2].a.x);  // G before O
}

TEST_F(FrameTest, AVideoOnScreenCoversTheCanvasCountsDownAndShowsItsCloseControlLate) {
    GameObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* button = world.CreateObject("Button", canvas);
    button->AddComponent<RectTransform>();
    button->AddComponent<Image>();
    AdsService& ads = AdsService::Install(world);
    ads.SetSimulatedViewer(false);
    AdHandle ad;
    ads.Load(AdFormat::Rewarded, "ca-app-pub-1234567890123456/1234567890", {},
             [&](AdHandle a, const AdError*) { ad = a; });
    // A second of frames for the load to answer through the callback; the handle is checked before
    // anything is shown.
    Frames(60);
    ASSERT_TRUE(ad);
    Build();
    // The game's quads come first in the list and the video's after them, so this count is where
    // drawnAt cuts.
    const size_t gameUi = frame.ui().size();
    ASSERT_EQ(gameUi, 1u) << "no video yet: the game's screen alone";
    ads.Show(ad, [](const Reward&) {});
    // drawnAt reads the panel's played time, so the video has to be up before its first call.
    Frames(1);

    // What the frame draws beyond the game's own screen, after `seconds` of the video.
    struct Drawn {
        std::vector<QuadInstance> quads;
        int glyphs = 0;
        bool closeControl = false;
        float progressRight = 0;
    };
    // Runs the world on from the time already played to the time asked for: from 2 s to 6 s is 360
    // - 120 = 240 frames. It cannot go back, so calls must be made with rising times.
    const auto drawnAt = [&](double seconds) {
        Frames(static_cast<int>(std::lround(seconds * 60)) -
               static_cast<int>(std::lround(ads.panel()->played * 60)));
        Build();
        Drawn d;
        d.quads.assign(frame.ui().begin() + static_cast<long>(gameUi), frame.ui().end());
        const CanvasRect close = AdsService::kCloseRect;
        // The parts are known by their looks: glyphs by their mode, the close control by its exact
        // rectangle, the progress fill by its colour and its place low on the canvas.
        for (const QuadInstance& q : d.quads) {
            if (q.d.x == static_cast<float>(UiMode::Glyph)) ++d.glyphs;
            if (q.a == Vec4(close.min.x, close.min.y, close.max.x, close.max.y)) d.closeControl = true;
            // The bar's fill: the yellow strip along the bottom.
            if (q.a.y > 1100 && q.c.x > 0.9f && q.c.z < 0.5f) d.progressRight = q.a.z;
        }
        return d;
    };
    const Drawn early = drawnAt(2);
    ASSERT_FALSE(early.quads.empty());
    // The first of the video's quads is drawn beneath its others, so the backdrop has to be at the
    // front.
    const Vec4 backdrop = early.quads.front().a;
    EXPECT_TRUE(backdrop.x <= 0 && backdrop.y <= 0 && backdrop.z >= 720 && backdrop.w >= 1280)
        << "the whole canvas and the screen around it, under everything else";
    EXPECT_EQ(early.quads.front().c.w, 1) << "opaque: the game does not show through";
    EXPECT_FALSE(early.closeControl);
    // "Sponsored video" and "Reward in 8 s": the letters, not the spaces.
    EXPECT_EQ(early.glyphs, 14 + 10);
    // The bar runs from 40 to 680, and the video lasts 10 s: after 2 s its fill ends at 40 + 128 =
    // 168, after 6 s at 424.
    EXPECT_NEAR(early.progressRight, 40 + 640 * 0.2f, 1);

    const Drawn late = drawnAt(6);
    EXPECT_TRUE(late.closeControl);
    EXPECT_EQ(late.glyphs, 14 + 10 + 1) << "Reward in 4 s, and the X";
    EXPECT_NEAR(late.progressRight, 40 + 640 * 0.6f, 1);

    // Two seconds past the end the panel is still up: the fill stops at the bar's right edge, and
    // the close control stays beside the new text.
    const Drawn done = drawnAt(12);
    EXPECT_EQ(done.glyphs, 14 + 12 + 1) << "Reward earned";
    EXPECT_NEAR(done.progressRight, 680, 1);
}

TEST_F(FrameTest, ParticleBurstsThrowTheirCountAndStayAboveTheirGround) {
    AddCamera(world);
    GameObject* blood = world.CreateObject("Blood");
    blood->SetPosition({0, 0.5f, 4});
    auto* burst = blood->AddComponent<ParticleSystem>();
    burst->count = 20;
    burst->lifetime = 1;
    burst->color = {1, 0, 0, 1};
    // Thirty steps of a sixtieth are 0.5 s of the 1 s lifetime, so all 20 particles are still
    // alive. Nothing has to start the burst.
    for (int i = 0; i < 30; ++i)
        world.Step(kDt);  // half way
    Build();
    ASSERT_EQ(frame.batches().size(), 1u);
    EXPECT_EQ(frame.batches()[0].count, 20);
    int spread = 0;
    for (const Instance& p : frame.instances()) {
        // The ground is the height of the burst's own object, 0.5, with a little slack for
        // rounding.
        EXPECT_GE(p.model[3].y, 0.5f - 1e-4f);
        // Not all have to be far out: more than 15 of the 20 must be over 0.2 from where they
        // started.
        if (glm::length(Vec3(p.model[3]) - Vec3(0, 0.5f, 4)) > 0.2f) ++spread;
        EXPECT_EQ(p.color, Vec4(1, 0, 0, 1));
    }
    EXPECT_GT(spread, 15);  // they flew
    // The count is raised on a burst already under way, and the next build draws only up to the
    // limit for one burst.
    burst->count = 100000;
    Build();
    EXPECT_EQ(frame.batches()[0].count, FrameBuilder::kMaxParticlesPerBurst);
}

}  // namespace
}  // namespace mobrix::render
