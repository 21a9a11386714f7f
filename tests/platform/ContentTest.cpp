// Scene lists, scene files and templates read from a content folder and built into a World.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// Writes JSON scene lists, scenes and templates into a temporary folder, has Content read them
// into a World, and checks either the objects that come out or the error text that comes back.
// Probe components registered by the fixture play the part of game code: their described fields
// are what the JSON sets, and one of them logs what it sees on waking. The path is files on disk,
// then LoadSceneList, then Attach, then a load, and each step relies on the one before it. An
// immediate load can be inspected at once, while queued loads and discarded objects are settled
// only by stepping the world.
constexpr float kDt = 1.0f / 60;

// The component that typed references look for. JSON names an object, and a Ref<Target> field must
// end up on that object's Target, so objects with and without one give the good case and the "has
// no Target component" error.
class Target : public Component {
public:
    int id = 0;
    static void Describe(TypeBuilder<Target>& t) { t.Field("id", &Target::id); }
};

// One field of every kind content can set, and an operation for buttons.
class Holder : public Component {
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    Vec2 v2{0};
    Vec3 v3{0};
    Vec4 v4{0};
    Color tint;
    Color glow;
    // The three object references share a type but are written with different path forms: "." for
    // the object itself, "./Arm/Hand" from the object downwards, and "Later/Deep" from the scene's
    // roots.
    Ref<GameObject> self;
    Ref<GameObject> child;
    Ref<GameObject> other;
    // Written in JSON as a path to an object, yet it holds that object's component. The load fails
    // if the object exists but carries no Target.
    Ref<Target> target;
    // A null element in the JSON keeps its place as an empty reference, so indices in the list
    // match the file.
    std::vector<Ref<GameObject>> list;
    // Set with {"template": name} instead of {"ref": path}. It holds the cached template object
    // itself, not a copy of it.
    Ref<GameObject> spawn;
    // Left out of Describe on purpose of the check: content cannot set it, so a value of 1 can
    // only come from one call of Fire through a button.
    int fired = 0;
    void Fire() { ++fired; }
    // The strings given here are the exact keys JSON may use, and a key that is not listed fails
    // the load, as "cuont" does in the error table. Fields the JSON leaves out keep the
    // initializers above. A new field has to be added here before a scene can set it.
    static void Describe(TypeBuilder<Holder>& t) {
        t.Field("count", &Holder::count)
            .Field("speed", &Holder::speed)
            .Field("flag", &Holder::flag)
            .Field("text", &Holder::text)
            .Field("v2", &Holder::v2)
            .Field("v3", &Holder::v3)
            .Field("v4", &Holder::v4)
            .Field("tint", &Holder::tint)
            .Field("glow", &Holder::glow)
            .Field("self", &Holder::self)
            .Field("child", &Holder::child)
            .Field("other", &Holder::other)
            .Field("target", &Holder::target)
            .Field("list", &Holder::list)
            .Field("spawn", &Holder::spawn)
            .Operation("Fire", &Holder::Fire);
    }
};

// Records, when it wakes, what the finished scene shows it: its path, its fields, a later object.
class Witness : public Component {
public:
    // Static, so every Witness in every world appends to the same list, in waking order. The
    // fixture's constructor clears it; without that, entries from an earlier test in the same
    // process would show up in the next one.
    static inline std::vector<std::string> seen;
    std::string note;
    Ref<GameObject> peer;
    // Writes one line per waking, so both the count and the order of wakings can be compared. The
    // scenes that use it put an object named "Last" at the end of the file: "last=yes" therefore
    // means the final root already existed when this ran, and an empty peer reads as "none"
    // instead of being dereferenced.
    void Awake() override {
        seen.push_back(gameObject()->Path() + " note=" + note + " peer=" + (peer ? peer->Path() : "none") +
                       " last=" + (world().Find("Last") ? "yes" : "no"));
    }
    static void Describe(TypeBuilder<Witness>& t) {
        t.Field("note", &Witness::note).Field("peer", &Witness::peer);
    }
};

using Files = std::vector<std::pair<std::string, std::string>>;  // template name, file text

// A fresh content folder per test: <tmp>/content, with <tmp> itself as the place outside it.
class ContentTest : public ::testing::Test, protected TestWorld {
protected:
    // The probe types must be registered before a load, because component names in the JSON are
    // looked up in the registry. TestWorld is a base class, so its registry and world already
    // exist when this body runs.
    ContentTest() : content(outside_ / "content") {
        registry.Add<Target>("Target");
        registry.Add<Holder>("Holder");
        registry.Add<Witness>("Witness");
        Witness::seen.clear();
    }
    void Write(const std::string& relative, const std::string& text) {
        WriteFile(content.root() / relative, text);
    }
    // The first half of each pair becomes the file name, and that is also the name used in
    // {"template": ...}. The "name" inside the JSON is separate: template "gate" builds an object
    // called "Gate".
    void WriteTemplates(const Files& templates) {
        for (const auto& [name, text] : templates)
            Write("templates/" + name + ".json", text);
    }
    // Lists scenes/s.json as build index 0, writes it and the templates, and loads it.
    std::optional<std::string> LoadScene(const std::string& scene, const Files& templates = {}) {
        // Each call rewrites the list and the scene under the same names, so a test may call this
        // several times to load different scenes into the one world.
        Write("scenes.json", R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}]})");
        Write("scenes/s.json", scene);
        WriteTemplates(templates);
        // The prefix keeps a broken scene list apart from an error in the scene itself, which is
        // returned unchanged so that tests can compare its text.
        if (auto err = content.LoadSceneList()) return "scene list: " + *err;
        content.Attach(world);
        // Builds the scene during the call instead of at the end of a frame, so the caller can
        // look at the objects, or the error, without a Step.
        return world.LoadSceneNow(0);
    }
    // Uses at(), so a root that is missing throws and fails the test instead of reading past the
    // end of the vector.
    GameObject* Root(size_t i) const { return world.sceneRoots().at(i); }

    // Must stay declared before content, whose folder is built from it: members are initialized in
    // declaration order. It is also destroyed after content for the same reason.
    TempFolder outside_{"mobrix-content"};
    Content content;
};

// Compares with a small tolerance because directions come out of a rotation and need not be exact:
// a quarter turn may leave a tiny remainder where the expected value is 0.
void ExpectVec(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// ---- a good scene -----------------------------------------------------------------------------

TEST_F(ContentTest, BuildsHierarchyTransformsFieldsAndReferences) {
    // One scene covers many rules together. The two integers are the ends of the 32-bit range, 31
    // is the highest layer allowed, "Level " keeps its trailing space, two siblings share the name
    // "Arm", and "Root" refers to "Later" before the file has defined it. References can therefore
    // be resolved only once all objects exist.
    const auto err = LoadScene(R"json({"objects": [
  {"name": "Root", "tag": "Player", "layer": 31, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [1, 2, 3],
   "components": [{"type": "Holder", "count": -2147483648, "speed": 0.5, "flag": true, "text": "Level ",
                   "v2": [1, 2], "v3": [0, 1.5, 0], "v4": [1, 2, 3, 4],
                   "tint": "#3FA980", "glow": [0.25, 0.5, 0.75],
                   "self": {"ref": "."}, "child": {"ref": "./Arm/Hand"}, "other": {"ref": "Later/Deep"},
                   "target": {"ref": "Later"}, "list": [{"ref": "Root/Arm"}, {"ref": "Later"}, null],
                   "spawn": {"template": "bullet"}}],
   "children": [
     {"name": "Arm", "active": false, "scale": 2, "children": [{"name": "Hand"}]},
     {"name": "Arm", "tag": "second"},
     {"name": "Leg", "components": [{"type": "Holder", "count": 2147483647, "tint": "#3FA98040",
                                      "glow": [0, 0, 0, 0.5]},
                                     {"type": "Button", "target": {"ref": "Root"}, "component": "Holder",
                                      "operation": "Fire"}]}
   ]},
  {"name": "Later", "components": [{"type": "Target", "id": 7}], "children": [{"name": "Deep"}]}
]})json",
                               {{"bullet", R"({"name": "Bullet", "components": [{"type": "Target"}]})"}});
    // Dereferencing err in the message is fine when there is no error, because GoogleTest
    // evaluates the streamed text only if the assertion fails.
    ASSERT_EQ(err, std::nullopt) << *err;

    ASSERT_EQ(world.sceneRoots().size(), 2u);
    GameObject* root = Root(0);
    GameObject* later = Root(1);
    EXPECT_EQ(root->name, "Root");
    EXPECT_EQ(later->name, "Later");
    EXPECT_EQ(root->tag, "Player");
    // "Later" gives no tag, layer, position or scale, so it shows the defaults: "Untagged", layer
    // 0, the origin and a scale of one on each axis.
    EXPECT_EQ(later->tag, "Untagged");
    EXPECT_EQ(root->layer, 31);
    EXPECT_EQ(later->layer, 0);
    ExpectVec(root->localPosition(), {1, 2, 3});
    ExpectVec(root->forward(), {1, 0, 0});  // 90 degrees about +Y turns forward to the right
    ExpectVec(root->localScale(), {1, 2, 3});
    ExpectVec(later->localPosition(), {0, 0, 0});
    ExpectVec(later->localScale(), {1, 1, 1});

    ASSERT_EQ(root->childCount(), 3);
    GameObject* arm = root->GetChild(0);
    EXPECT_EQ(arm->name, "Arm");
    EXPECT_EQ(arm->tag, "Untagged");
    EXPECT_FALSE(arm->activeSelf());
    // A single number for "scale" applies to all three axes, so 2 becomes (2, 2, 2).
    ExpectVec(arm->localScale(), {2, 2, 2});
    GameObject* hand = arm->GetChild(0);
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->activeSelf());
    // Hand is active itself, but its parent Arm is not. The two queries must differ here, or
    // loading would have written the parent's state into the child.
    EXPECT_FALSE(hand->activeInHierarchy());
    EXPECT_EQ(root->GetChild(1)->tag, "second");
    EXPECT_EQ(root->GetChild(2)->name, "Leg");

    auto* h = root->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    // The expected value has a wider type than int, since 2147483648 does not fit in one. The
    // comparison is still exact.
    EXPECT_EQ(h->count, -2147483648);
    EXPECT_FLOAT_EQ(h->speed, 0.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->text, "Level ");
    EXPECT_EQ(h->v2, Vec2(1, 2));
    EXPECT_EQ(h->v3, Vec3(0, 1.5f, 0));
    EXPECT_EQ(h->v4, Vec4(1, 2, 3, 4));
    // Each pair of hex digits is one channel divided by 255: 3F is 63, giving about 0.247. With
    // six digits there is no alpha pair, so alpha is 1. The comparison is exact, so the parser has
    // to divide in the same way.
    EXPECT_EQ(h->tint, (Color{0x3F / 255.0f, 0xA9 / 255.0f, 0x80 / 255.0f, 1}));
    // Three numbers in an array are taken as channels as they stand, with alpha filled in as 1.
    // Leg's glow has a fourth number, which sets alpha to 0.5.
    EXPECT_EQ(h->glow, (Color{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(h->self.get(), root);
    // Hand sits under an inactive Arm, so this also shows that paths reach inactive objects. With
    // two children named Arm, the path goes through the first.
    EXPECT_EQ(h->child.get(), hand);
    EXPECT_EQ(h->other.get(), later->GetChild(0));  // defined after the component that names it
    EXPECT_EQ(h->target.get(), later->GetComponent<Target>());
    ASSERT_EQ(h->list.size(), 3u);
    EXPECT_EQ(h->list[0].get(), arm);  // the first of two children named "Arm"
    EXPECT_EQ(h->list[1].get(), later);
    EXPECT_EQ(h->list[2].get(), nullptr);

    ASSERT_NE(h->spawn.get(), nullptr);
    // The field holds the template itself. It is cached under its file name, "bullet", and an
    // ordinary search for its object name, "Bullet", must not find it, since templates are not
    // part of the scene.
    EXPECT_TRUE(h->spawn->isTemplate());
    EXPECT_EQ(h->spawn->name, "Bullet");
    EXPECT_EQ(h->spawn.get(), world.FindTemplate("bullet"));
    EXPECT_EQ(world.Find("Bullet"), nullptr);

    GameObject* leg = root->GetChild(2);
    auto* legHolder = leg->GetComponent<Holder>();
    EXPECT_EQ(legHolder->count, 2147483647);
    // Eight digits carry alpha in the last pair: 40 is 64, so alpha is 64 / 255, about 0.251.
    EXPECT_EQ(legHolder->tint, (Color{0x3F / 255.0f, 0xA9 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f}));
    EXPECT_EQ(legHolder->glow, (Color{0, 0, 0, 0.5f}));
    ASSERT_NE(leg->GetComponent<Button>(), nullptr);
    // The press goes from the button on Leg to the object in its target field, then to that
    // object's Holder, then to Fire. Leg has a Holder of its own, so counting on Root's Holder
    // proves that the target was followed and not the button's own object.
    EXPECT_TRUE(leg->GetComponent<Button>()->Press());
    EXPECT_EQ(h->fired, 1);
}

// ---- templates --------------------------------------------------------------------------------

// A gate with references to itself, into its children, and a nested "post" template.
const Files kGateTemplates = {
    {"gate", R"json({"name": "Gate", "tag": "gate", "layer": 2, "position": [0, 0, 5],
  "components": [{"type": "Holder", "count": 3, "speed": 1.5, "text": "gate", "self": {"ref": "."},
                  "child": {"ref": "Panel/Label"}, "other": {"ref": "Panel"}, "target": {"ref": "Panel"},
                  "list": [{"ref": "Panel"}, {"ref": "Panel/Label"}]}],
  "children": [
    {"name": "Panel", "components": [{"type": "Target", "id": 1}],
     "children": [{"name": "Label", "components": [{"type": "Witness", "peer": {"ref": "Panel"}}]}]},
    {"template": "post", "name": "PostL"}
  ]})json"},
    {"post",
     R"json({"name": "Post",
  "components": [{"type": "Holder", "self": {"ref": "."}, "child": {"ref": "Top"}}],
  "children": [{"name": "Top"}]})json"},
};

TEST_F(ContentTest, TemplateInstancesAreDeepCopiesWithTheirOwnReferences) {
    // G1 gives a position and G2 does not. G1 must take (1, 0, 40) whole, while G2 keeps the
    // template's (0, 0, 5).
    const auto err = LoadScene(R"json({"objects": [
  {"template": "gate", "name": "G1", "position": [1, 0, 40]},
  {"template": "gate", "name": "G2"},
  {"name": "Last"}
]})json",
                               kGateTemplates);
    ASSERT_EQ(err, std::nullopt) << *err;
    GameObject* tmpl = world.FindTemplate("gate");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(tmpl->isTemplate());
    ASSERT_EQ(world.sceneRoots().size(), 3u);
    GameObject* g1 = Root(0);
    GameObject* g2 = Root(1);
    EXPECT_NE(g1, tmpl);
    EXPECT_NE(g1, g2);
    EXPECT_FALSE(g1->isTemplate());
    EXPECT_EQ(g1->tag, "gate");
    ExpectVec(g1->localPosition(), {1, 0, 40});
    ExpectVec(g2->localPosition(), {0, 0, 5});

    // Every reference of each copy lands in that copy.
    for (GameObject* g : {g1, g2, tmpl}) {
        // The template is checked along with its copies, because making a copy must not pull the
        // template's own references over to the new objects.
        SCOPED_TRACE(g->name);
        auto* h = g->GetComponent<Holder>();
        ASSERT_NE(h, nullptr);
        GameObject* panel = g->Find("Panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(h->self.get(), g);
        // The expected object is looked up from g each time, so each copy has its own right
        // answer. If copying kept the old pointers, this would still be the template's Label when
        // g is G1.
        EXPECT_EQ(h->child.get(), g->Find("Panel/Label"));
        EXPECT_EQ(h->other.get(), panel);
        EXPECT_EQ(h->target.get(), panel->GetComponent<Target>());
        ASSERT_EQ(h->list.size(), 2u);
        EXPECT_EQ(h->list[0].get(), panel);
        EXPECT_EQ(h->list[1].get(), g->Find("Panel/Label"));
        // Label's component says "Panel", not "../" or "Gate/Panel". Inside a template file a
        // plain path starts below the template's root, whichever object the component sits on.
        EXPECT_EQ(g->Find("Panel/Label")->GetComponent<Witness>()->peer.get(), panel);
        // The nested template's references land in this copy's post, too.
        GameObject* post = g->Find("PostL");
        ASSERT_NE(post, nullptr);
        // The post was built from its own file and renamed "PostL" inside the gate. Its "." still
        // means the post, not the gate that contains it.
        EXPECT_EQ(post->GetComponent<Holder>()->self.get(), post);
        EXPECT_EQ(post->GetComponent<Holder>()->child.get(), post->Find("Top"));
    }

    // Changing a copy leaves the template and the other copy alone.
    g1->GetComponent<Holder>()->count = 99;
    g1->Find("Panel")->GetComponent<Target>()->id = 42;
    g1->Find("Panel")->name = "Renamed";
    EXPECT_EQ(tmpl->GetComponent<Holder>()->count, 3);
    EXPECT_EQ(g2->GetComponent<Holder>()->count, 3);
    EXPECT_EQ(tmpl->Find("Panel")->GetComponent<Target>()->id, 1);
    EXPECT_NE(tmpl->Find("Panel"), nullptr);
    EXPECT_NE(g2->Find("Panel"), nullptr);
}

TEST_F(ContentTest, InstanceChangesApplyOnTopOfTheTemplate) {
    // The keys under "override" are paths inside the template. "Panel/Label" is renamed to
    // "Caption" by its own entry, while "Panel" has a separate entry, so changes at both levels
    // must land on the right objects.
    const auto err = LoadScene(R"json({"objects": [
  {"template": "gate", "name": "G2", "tag": "blue", "rotation": [0, 180, 0], "scale": 3,
   "position": [2, 0, 0],
   "components": [{"type": "Holder", "count": 20, "other": null}, {"type": "Target", "id": 9}],
   "override": {"Panel/Label": {"name": "Caption", "position": [0, 2, 0],
                                "components": [{"type": "Witness", "note": "over"}]},
                "Panel": {"tag": "x", "layer": 5, "scale": [1, 2, 1]}},
   "children": [{"name": "Extra"}, {"name": "Extra2"}]},
  {"template": "gate", "active": false}
]})json",
                               kGateTemplates);
    ASSERT_EQ(err, std::nullopt) << *err;
    GameObject* g2 = Root(0);
    EXPECT_EQ(g2->name, "G2");
    EXPECT_EQ(g2->tag, "blue");
    EXPECT_EQ(g2->layer, 2) << "the template's layer comes with the copy";
    EXPECT_EQ(g2->Find("Panel")->layer, 5);
    EXPECT_EQ(Root(1)->layer, 2);
    // Half a turn about Y sends forward from +Z to -Z.
    ExpectVec(g2->forward(), {0, 0, -1});
    ExpectVec(g2->localScale(), {3, 3, 3});
    // The instance's position replaces the template's and is not added to it: the result is (2, 0,
    // 0), not (2, 0, 5).
    ExpectVec(g2->localPosition(), {2, 0, 0});

    auto* h = g2->GetComponent<Holder>();
    EXPECT_EQ(h->count, 20);
    // Writing null for a field clears the template's reference. Leaving the key out would have
    // kept Panel.
    EXPECT_EQ(h->other.get(), nullptr);
    // Fields the instance does not list keep the template's values, references remapped.
    EXPECT_FLOAT_EQ(h->speed, 1.5f);
    EXPECT_EQ(h->text, "gate");
    EXPECT_EQ(h->self.get(), g2);
    // Label was renamed after the template was written, yet the reference still reaches it.
    // References hold objects, not path text, so a rename does not break them.
    EXPECT_EQ(h->child.get(), g2->Find("Panel/Caption"));
    EXPECT_EQ(g2->components().size(), 2u);  // the Holder was changed, not added twice
    ASSERT_NE(g2->GetComponent<Target>(), nullptr);
    // The template has no Target on its root, so this entry adds one. An entry whose type is
    // already on the copy edits that component, which is why the total is two and not three.
    EXPECT_EQ(g2->GetComponent<Target>()->id, 9);

    GameObject* caption = g2->Find("Panel/Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(g2->Find("Panel/Label"), nullptr);
    ExpectVec(caption->localPosition(), {0, 2, 0});
    // The override lists only "note". The peer from the template file has to survive beside it,
    // pointing into this copy.
    EXPECT_EQ(caption->GetComponent<Witness>()->note, "over");
    EXPECT_EQ(caption->GetComponent<Witness>()->peer.get(), g2->Find("Panel"));
    EXPECT_EQ(g2->Find("Panel")->tag, "x");
    ExpectVec(g2->Find("Panel")->localScale(), {1, 2, 1});

    std::vector<std::string> kids;
    for (GameObject* c : g2->children())
        kids.push_back(c->name);
    // The template's children come first, then the instance's own, each group in file order. Code
    // that uses child indices of a template can rely on them in an instance with extra children.
    EXPECT_EQ(kids, (std::vector<std::string>{"Panel", "PostL", "Extra", "Extra2"}));

    GameObject* plain = Root(1);
    EXPECT_EQ(plain->name, "Gate");  // an unnamed instance keeps the template's name
    EXPECT_FALSE(plain->activeSelf());

    GameObject* tmpl = world.FindTemplate("gate");
    // None of the changes above may reach the cached template, or later instances would start from
    // them. Two children means that Extra and Extra2 went to the copy alone.
    EXPECT_EQ(tmpl->tag, "gate");
    EXPECT_EQ(tmpl->GetComponent<Target>(), nullptr);
    EXPECT_EQ(tmpl->GetComponent<Holder>()->count, 3);
    EXPECT_NE(tmpl->Find("Panel/Label"), nullptr);
    EXPECT_EQ(tmpl->childCount(), 2);
}

TEST_F(ContentTest, InstanceComponentsWakeOnceAfterTheWholeSceneIsBuilt) {
    // G2's note is set by an override, so reading "over" in Awake shows that overrides are applied
    // before waking. Off is inactive from the start and must leave no entry at all.
    const auto err = LoadScene(R"json({"objects": [
  {"template": "gate", "name": "G1"},
  {"template": "gate", "name": "G2",
   "override": {"Panel/Label": {"components": [{"type": "Witness", "note": "over"}]}}},
  {"template": "gate", "name": "Off", "active": false},
  {"name": "Last"}
]})json",
                               kGateTemplates);
    ASSERT_EQ(err, std::nullopt) << *err;
    // Two frames run before the log is read, so a component that woke a second time would show up
    // as an extra entry.
    world.Step(kDt);
    world.Step(kDt);
    // The template's own Witness and the inactive copy's never wake.
    EXPECT_EQ(Witness::seen, (std::vector<std::string>{"G1/Panel/Label note= peer=G1/Panel last=yes",
                                                       "G2/Panel/Label note=over peer=G2/Panel last=yes"}));
}

// ---- errors -----------------------------------------------------------------------------------

struct ErrorCase {
    // Also becomes the last part of the GoogleTest name, so it must be unique in the table and use
    // only letters, digits and underscores.
    std::string name;
    // Written to scenes/s.json exactly as given, which is why the expected messages start with
    // that path. It may be malformed JSON.
    std::string scene;
    Files templates;
    std::vector<std::string> parts;  // each must appear in the one-line error
};

// A template that loads fine, for cases that fail on top of one.
const std::pair<std::string, std::string> kBox = {
    "box", R"({"name": "Box", "components": [{"type": "Holder"}], "children": [{"name": "Lid"}]})"};

// The text is spliced in after the type and a comma, so it must hold at least one field and no
// trailing comma. For example "count": 1.5 lands in the Holder on B, a child of A, which is why
// these cases expect the path 'A/B'.
std::string OneComponent(const std::string& fields) {
    return R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", )" +
           fields + "}]}]}]}";
}

// `levels` objects, each the only child of the one before: {"name": "N", "children": [...]}.
std::string Nested(int levels, const std::string& innermost = R"("name": "N")") {
    std::string text;
    // Runs levels - 1 times, because the innermost object is the last level. Nested(3) opens two
    // wrappers and puts the third object inside them; Nested(1) is the innermost object alone.
    for (int i = 1; i < levels; ++i)
        text += R"({"name": "N", "children": [)";
    // The caller passes the body of the object without braces, so the last level can be a template
    // instance instead of a plain object.
    text += "{" + innermost + "}";
    for (int i = 1; i < levels; ++i)
        text += "]}";
    return text;
}

// Templates t0 .. t{count-1}, each a root that is a copy of the next, the last a plain object.
Files TemplateChain(int count) {
    // TemplateChain(3) gives t0 that copies t1, t1 that copies t2, and t2 as the plain object
    // "End". The count must be at least 1, since the plain object is written in any case.
    Files files;
    for (int i = 0; i + 1 < count; ++i)
        files.emplace_back("t" + std::to_string(i), R"({"template": "t)" + std::to_string(i + 1) + R"("})");
    files.emplace_back("t" + std::to_string(count - 1), R"({"name": "End"})");
    return files;
}

const std::vector<ErrorCase> kErrorCases = {
    {"MalformedJson",
     "{\"objects\": [\n  {\"name\": \"A\",}\n]}",
     {},
     {"scenes/s.json: line 2, column 16: malformed JSON ("}},
    {"MalformedTemplate",
     R"({"objects": [{"template": "t", "name": "I"}]})",
     {{"t", "{\"name\": \"T\"\n\n  ]}"}},
     {"templates/t.json: line 3, column 3: malformed JSON (", "(used by scenes/s.json object 'I')"}},
    {"TopLevelArray", "[]", {}, {"scenes/s.json: expected {\"objects\": [ ... ]}"}},
    {"MissingObjects", R"({"object": []})", {}, {"scenes/s.json: expected {\"objects\": [ ... ]}"}},
    {"UnknownTopLevelKey", R"({"objects": [], "extra": 1})", {}, {"scenes/s.json: unknown key 'extra'"}},
    {"LayerOutOfRange",
     R"({"objects": [{"name": "A", "layer": 32}]})",
     {},
     {"scenes/s.json: object 'A': field 'layer': expected a whole number from 0 to 31"}},
    {"LayerNotWhole",
     R"({"objects": [{"name": "A", "layer": 1.5}]})",
     {},
     {"scenes/s.json: object 'A': field 'layer': expected a whole number from 0 to 31"}},
    {"UnknownNodeKey",
     R"({"objects": [{"name": "A", "children": [{"name": "B", "positon": [0, 0, 0]}]}]})",
     {},
     {"scenes/s.json: object 'A/B': field 'positon': unknown key"}},
    {"MissingName",
     R"({"objects": [{"name": "A", "children": [{"tag": "x"}]}]})",
     {},
     {"scenes/s.json: object 'A/[0]': field 'name': every object needs a name"}},
    {"NameWithSlash",
     R"({"objects": [{"name": "A/B"}]})",
     {},
     {"scenes/s.json", "field 'name': a name cannot contain '/'"}},
    {"OverrideNameWithSlash",
     R"({"objects": [{"template": "box", "name": "I", "override": {"Lid": {"name": "X/Y"}}}]})",
     {kBox},
     {"scenes/s.json: object 'I/Lid': field 'name': a name cannot contain '/'"}},
    {"OverrideOfMissingObject",
     R"({"objects": [{"template": "box", "name": "I", "override": {"Lod": {"active": false}}}]})",
     {kBox},
     {"scenes/s.json: object 'I': field 'override': the template has no object 'Lod'"}},
    {"UnknownComponent",
     R"({"objects": [{"name": "A", "components": [{"type": "holder"}]}]})",
     {},
     {"scenes/s.json: object 'A': field 'type': unknown component 'holder'"}},
    {"UnknownField",
     OneComponent(R"("cuont": 1)"),
     {},
     {"scenes/s.json: object 'A/B': field 'cuont': unknown field of Holder"}},
    {"IntGivenString",
     OneComponent(R"("count": "3")"),
     {},
     {"object 'A/B': field 'count': expected an integer, got a string"}},
    {"IntGivenFraction",
     OneComponent(R"("count": 1.5)"),
     {},
     {"field 'count': expected an integer, got a number"}},
    {"IntAbove32Bits",
     OneComponent(R"("count": 2147483648)"),
     {},
     {"field 'count': integer out of the 32-bit range"}},
    {"IntBelow32Bits",
     OneComponent(R"("count": -2147483649)"),
     {},
     {"field 'count': integer out of the 32-bit range"}},
    {"FloatGivenString",
     OneComponent(R"("speed": "fast")"),
     {},
     {"field 'speed': expected a number, got a string"}},
    {"FloatOutOfRange", OneComponent(R"("speed": 1e300)"), {}, {"field 'speed': number out of range"}},
    {"BoolGivenInt",
     OneComponent(R"("flag": 1)"),
     {},
     {"field 'flag': expected true or false, got an integer"}},
    {"StringGivenNumber",
     OneComponent(R"("text": 5)"),
     {},
     {"field 'text': expected a string, got an integer"}},
    {"VecTooShort",
     OneComponent(R"("v3": [1, 2])"),
     {},
     {"field 'v3': expected an array of 3 numbers, got an array"}},
    {"VecOfStrings", OneComponent(R"("v2": ["a", 1])"), {}, {"field 'v2': expected a number, got a string"}},
    {"ColourBadHexDigit",
     OneComponent(R"("tint": "#12345G")"),
     {},
     {"field 'tint': expected a colour", "#12345G"}},
    {"ColourShortHex", OneComponent(R"("tint": "#1234")"), {}, {"field 'tint': expected a colour", "#1234"}},
    {"ColourNonAsciiHex",
     OneComponent("\"tint\": \"#\xC3\xA9\xC3\xA9\xC3\xA9\""),
     {},
     {"field 'tint': expected a colour"}},
    {"ColourGivenNumber",
     OneComponent(R"("glow": 5)"),
     {},
     {"field 'glow': expected a colour", "got an integer"}},
    {"ColourTooFewChannels", OneComponent(R"("glow": [1, 0])"), {}, {"field 'glow': expected a colour"}},
    {"PositionTooShort",
     R"({"objects": [{"name": "A", "position": [1, 2]}]})",
     {},
     {"scenes/s.json: object 'A': field 'position': expected an array of 3 numbers"}},
    {"ScalarScaleOutOfRange",
     R"({"objects": [{"name": "A", "scale": 1e300}]})",
     {},
     {"scenes/s.json: object 'A': field 'scale': number out of range"}},
    {"DanglingPath",
     OneComponent(R"("other": {"ref": "A/C"})"),
     {},
     {"scenes/s.json: object 'A/B': field 'other': dangling reference 'A/C': no such object"}},
    {"DanglingRelativePath",
     OneComponent(R"("other": {"ref": "./C"})"),
     {},
     {"field 'other': dangling reference './C'"}},
    {"DanglingInList",
     OneComponent(R"("list": [{"ref": "A"}, {"ref": "Gone"}])"),
     {},
     {"field 'list': element 1: dangling reference 'Gone'"}},
    {"ReferenceNotAnObject",
     OneComponent(R"("other": "A")"),
     {},
     {"field 'other': expected {\"ref\": \"path\"}"}},
    {"ReferenceLacksComponent",
     OneComponent(R"("target": {"ref": "A"})"),
     {},
     {"scenes/s.json: object 'A/B': field 'target': dangling reference: object 'A' has no Target component"}},
    {"UnknownTemplate",
     R"({"objects": [{"template": "nope", "name": "I"}]})",
     {},
     {"templates/nope.json: cannot read the file (used by scenes/s.json object 'I')"}},
    {"UnknownTemplateInField",
     OneComponent(R"("spawn": {"template": "nope"})"),
     {},
     {"templates/nope.json: cannot read the file", "scenes/s.json object 'A/B'"}},
    {"TemplateContainsItself",
     R"({"objects": [{"template": "loop", "name": "I"}]})",
     {{"loop", R"({"name": "L", "children": [{"template": "loop"}]})"}},
     {"templates/loop.json: the template contains itself", "scenes/s.json object 'I'"}},
    {"TemplatesContainEachOther",
     R"({"objects": [{"template": "a", "name": "I"}]})",
     {{"a", R"({"name": "A", "children": [{"template": "b"}]})"},
      {"b", R"({"name": "B", "children": [{"template": "a"}]})"}},
     {"templates/a.json: the template contains itself"}},
    {"TemplateFileError",
     R"({"objects": [{"template": "t", "name": "I"}]})",
     {{"t", R"({"name": "T", "children": [{"name": "C", "components": [{"type": "Holder", "cuont": 1}]}]})"}},
     {"templates/t.json: object 'T/C': field 'cuont': unknown field of Holder",
      "(used by scenes/s.json object 'I')"}},
    {"TemplateNameWithSlash",
     R"({"objects": [{"template": "sub/t", "name": "I"}]})",
     {},
     {"template 'sub/t': a template name is letters, digits, '_' and '-' only"}},
    {"TemplateNameWithDots",
     R"({"objects": [{"template": "../../decoy", "name": "I"}]})",
     {},
     {"template '../../decoy'", "letters, digits"}},
    {"ButtonWithoutTarget",
     R"({"objects": [{"name": "A",
                      "components": [{"type": "Button", "component": "Holder", "operation": "Fire"}]}]})",
     {},
     {"scenes/s.json: object 'A': field 'target'"}},
    {"ButtonMissingComponent",
     R"({"objects": [{"name": "A", "children": [{"name": "Btn", "components": [
        {"type": "Button", "target": {"ref": "A"}, "component": "Holder", "operation": "Fire"}]}]}]})",
     {},
     {"scenes/s.json: object 'A/Btn': field 'component': object 'A' has no Holder component"}},
    {"ButtonMissingOperation",
     R"({"objects": [{"name": "A", "components": [{"type": "Holder"},
        {"type": "Button", "target": {"ref": "."}, "component": "Holder", "operation": "Fier"}]}]})",
     {},
     {"scenes/s.json: object 'A': field 'operation': Holder has no operation 'Fier'"}},
    {"SurviveOnChild",
     R"({"objects": [{"name": "A", "children": [{"name": "B", "surviveSceneLoads": true}]}]})",
     {},
     {"scenes/s.json: object 'A/B': field 'surviveSceneLoads': only a root object can survive scene loads"}},
    // Numbers beyond the double's range stop no parse: the field that meets one refuses it.
    {"NumberBeyondDoubleInAField",
     OneComponent(R"("speed": 1e400)"),
     {},
     {"scenes/s.json: object 'A/B': field 'speed': number out of range (1e400)"}},
    {"IntegerBeyondDoubleInAField",
     OneComponent(R"("count": -)" + std::string(400, '9')),
     {},
     {"scenes/s.json: object 'A/B': field 'count': integer out of the 32-bit range (-999"}},
    {"NumberBeyondDoubleInAPosition",
     R"({"objects": [{"name": "A", "position": [0, 1E+999, 0]}]})",
     {},
     {"scenes/s.json: object 'A': field 'position': number out of range (1E+999)"}},
    {"NumberBeyondDoubleAsAnObject",
     R"({"objects": [{"name": "A", "children": [1e400]}]})",
     {},
     {"scenes/s.json: object 'A/[0]': an object must be a JSON object, got a number out of range (1e400)"}},
    {"NumberBeyondDoubleInATemplate",
     R"({"objects": [{"template": "t", "name": "I"}]})",
     {{"t", R"({"name": "T", "scale": 2e308})"}},
     {"templates/t.json: object 'T': field 'scale': number out of range (2e308)",
      "(used by scenes/s.json object 'I')"}},
    {"MalformedAfterANumberBeyondDouble",
     "{\"objects\": [{\"name\": \"A\", \"scale\": 1e400,\n  x}]}",
     {},
     {"scenes/s.json: line 2, column 3: malformed JSON ("}},
    // A NUL read from a file stays in the message, with what follows it.
    {"NulInAComponentType",
     R"({"objects": [{"name": "A", "components": [{"type": "No\u0000pe"}]}]})",
     {},
     {std::string("field 'type': unknown component 'No") + '\0' + "pe'"}},
    // Nesting: a limit with a clear error, never a deep recursion.
    {"NestedOneLevelTooDeep",
     R"({"objects": [)" + Nested(65) + "]}",
     {},
     {"scenes/s.json: object 'N/N/N", "field 'children': objects nest more than 64 levels deep"}},
    {"NestedTenThousandLevels",
     R"({"objects": [)" + Nested(10000) + "]}",
     {},
     {"objects nest more than 64 levels deep"}},
    {"TemplatesUsingTemplatesTooDeep",
     R"({"objects": [{"template": "t0", "name": "I"}]})",
     TemplateChain(70),
     {"templates use templates more than 64 deep", "(used by scenes/s.json object 'I')"}},
    {"FailureAfterASurvivor",
     R"({"objects": [{"name": "Keep", "surviveSceneLoads": true},
                     {"name": "A", "components": [{"type": "Nope"}]}]})",
     {},
     {"unknown component 'Nope'"}},
};

// GoogleTest finds this by argument type, so it has to stay in the same namespace as ErrorCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the content fixture to a parameter, so each row of the table runs in a fresh folder and
// world with LoadScene at hand.
class ContentErrorTest : public ContentTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ContentErrorTest, FailsWithOneLineNamingTheFaultAndBuildsNothing) {
    const ErrorCase& c = GetParam();
    std::optional<std::string> err;
    // A failure has to come back as a value. An exception escaping from parsing or file access
    // counts as a failure of the test, even if its text is right.
    ASSERT_NO_THROW(err = LoadScene(c.scene, c.templates));
    ASSERT_TRUE(err.has_value());
    // The pieces are searched for separately, so the wording between them is free to change. They
    // are std::string, so the piece with a NUL in it is compared over its full length and does not
    // stop at the NUL.
    for (const std::string& part : c.parts)
        EXPECT_NE(err->find(part), std::string::npos) << *err << "\nlacks: " << part;
    EXPECT_EQ(err->find('\n'), std::string::npos) << *err;
    // Both lists are checked because a root marked to survive is kept apart from the scene's
    // roots. In FailureAfterASurvivor one such root comes before the faulty object, and it has to
    // go as well.
    EXPECT_TRUE(world.sceneRoots().empty());
    EXPECT_TRUE(world.survivingRoots().empty());
    // Half-built templates leave at the end of the frame; only good ones stay cached.
    world.Step(kDt);
    size_t cached = 0;
    // The one good template in the table is box: one for Box plus one for its child Lid, so 2
    // objects may remain. Only direct children are counted, which is enough while Lid has none.
    if (GameObject* box = world.FindTemplate("box")) cached = 1 + static_cast<size_t>(box->childCount());
    EXPECT_EQ(world.objectCount(), cached);
}

INSTANTIATE_TEST_SUITE_P(Content, ContentErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& c) { return c.param.name; });

// The limits a file may ask for: each holds at its edge, and one more fails before it is built.
TEST_F(ContentTest, NestingAndObjectCountsStopAtTheirLimits) {
    // 64 levels is the deepest that loads; the error table holds the case with 65.
    EXPECT_EQ(LoadScene(R"({"objects": [)" + Nested(64) + "]}"), std::nullopt);
    EXPECT_EQ(world.objectCount(), 64u);

    // A template's own levels count where it is used: 40 of its own under 25 is 64 in all.
    const Files deep = {{"deep", Nested(40)}};
    // 24 plain objects wrap one instance, and the instance is itself the first of the template's
    // 40 levels: 24 + 40 = 64.
    const std::string underLevels = Nested(25, R"("template": "deep")");
    EXPECT_EQ(LoadScene(R"({"objects": [)" + underLevels + "]}", deep), std::nullopt);
    // One more wrapper makes 25 + 40 = 65. The error names the field 'template' and not
    // 'children', because it is the copy that goes over the limit.
    const std::string tooDeep = Nested(26, R"("template": "deep")");
    const auto err = LoadScene(R"({"objects": [)" + tooDeep + "]}", deep);
    ASSERT_TRUE(err.has_value());
    EXPECT_NE(err->find("field 'template': objects nest more than 64 levels deep with template 'deep'"),
              std::string::npos)
        << *err;
}

TEST_F(ContentTest, ObjectsPerFileStopAtTheLimitCountingTemplateCopies) {
    const auto flat = [](size_t count) {
        std::string text = R"({"objects": [)";
        // The comma goes before each object but the first. Wrapping it in std::string is needed,
        // since two string literals cannot be joined with +.
        for (size_t i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + R"({"name": "O"})";
        return text + "]}";
    };
    EXPECT_EQ(LoadScene(flat(Content::kMaxObjects)), std::nullopt);
    // One object over the limit. All of them are named "O", so the path in the message cannot tell
    // which one was too many.
    const auto err = LoadScene(flat(Content::kMaxObjects + 1));
    ASSERT_TRUE(err.has_value());
    EXPECT_NE(err->find("scenes/s.json: object 'O': more than 10000 objects in one file"), std::string::npos)
        << *err;

    // 21 small templates, each with two copies of the next: a million objects if nothing stopped it.
    Files doubling;
    // A template holds one object plus two copies of the next: d20 has 1, d19 has 3, d18 has 7,
    // and so on. The leaves under d0 alone would number 2 to the 20th, or 1,048,576. At d8 the
    // size is 8191, and d7 would need 16383, so the limit of 10000 is crossed between those two.
    for (int i = 0; i < 21; ++i) {
        const std::string next = "d" + std::to_string(i + 1);
        doubling.emplace_back("d" + std::to_string(i),
                              i == 20 ? R"({"name": "Leaf"})"
                                      : R"({"name": "D", "children": [{"template": ")" + next +
                                            R"("}, {"template": ")" + next + R"("}]})");
    }
    // Lets a frame end, so objects discarded by the failed load above are gone before the next
    // load.
    world.Step(kDt);
    const auto many = LoadScene(R"({"objects": [{"template": "d0", "name": "I"}]})", doubling);
    ASSERT_TRUE(many.has_value());
    EXPECT_NE(many->find("more than 10000 objects in one file, counting those its templates bring"),
              std::string::npos)
        << *many;
    world.Step(kDt);
    // Templates that fit the limit can stay cached, so the count need not fall to zero. From d20
    // up to d8 they hold 1 + 3 + 7 + ... + 8191 = 16369 objects together, which is below twice the
    // limit.
    EXPECT_LT(world.objectCount(), 2 * Content::kMaxObjects);
}

TEST_F(ContentTest, TemplateNamesNeverReachFilesOutsideTheTemplatesFolder) {
    // A valid object, placed where the names below would lead from the templates folder: two
    // levels up, one level up, and in a subfolder. A name that got through would load and return
    // an object, not merely miss a file.
    const std::string decoy = R"({"name": "Decoy"})";
    WriteFile(outside_ / "decoy.json", decoy);
    Write("decoy.json", decoy);
    Write("templates/sub/decoy.json", decoy);
    // The list includes an absolute path because joining a folder with one gives the absolute path
    // alone, which would skip the templates folder altogether.
    const std::vector<std::string> names = {
        "../../decoy", "../decoy", "sub/decoy", "./../decoy", (outside_ / "decoy").string(), "..", ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_EQ(content.Template(world, name, error), nullptr);
        // The text has to be the refusal of the name. "Cannot read the file" would also return
        // null, but would mean that the path had been tried.
        EXPECT_NE(error.find("a template name is letters, digits"), std::string::npos) << error;
        EXPECT_EQ(world.FindTemplate(name), nullptr);
    }
    // Through a reference field, too.
    const auto err = LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Holder",
        "spawn": {"template": "../../decoy"}}]}]})");
    ASSERT_TRUE(err.has_value());
    world.Step(kDt);
    EXPECT_EQ(world.objectCount(), 0u);
}

// ---- the scene list ---------------------------------------------------------------------------

TEST_F(ContentTest, SceneListNamesScenesByIndexAndName) {
    // The indices leave a gap, 0 and then 3, so a build index cannot be mistaken for a position in
    // the list: the second entry is at position 1 with index 3.
    Write("scenes.json", R"({"scenes": [
  {"index": 0, "name": "Start",  "file": "scenes/start.json"},
  {"index": 3, "name": "Level1", "file": "scenes/levels/one.json"}
]})");
    Write("scenes/start.json", R"({"objects": [{"name": "Menu"}]})");
    Write("scenes/levels/one.json", R"({"objects": [{"name": "Road"}]})");
    ASSERT_EQ(content.LoadSceneList(), std::nullopt);
    ASSERT_EQ(content.scenes().size(), 2u);
    EXPECT_EQ(content.scenes()[1].buildIndex, 3);
    EXPECT_EQ(content.scenes()[1].name, "Level1");
    EXPECT_EQ(content.scenes()[1].file, "scenes/levels/one.json");
    content.Attach(world);
    ASSERT_EQ(world.sceneList().size(), 2u);

    ASSERT_EQ(world.LoadSceneNow(0), std::nullopt);
    EXPECT_EQ(world.activeSceneName(), "Start");
    // Requests for scenes that are not listed are refused on the spot, so the Step further down
    // has nothing queued and "Start" stays. Index 1 is a valid position in the list but not a
    // build index, and it is refused as well.
    EXPECT_FALSE(world.LoadScene("Level2"));
    EXPECT_FALSE(world.LoadScene(1));
    EXPECT_FALSE(world.LoadScene(-1));
    // The immediate form answers with an error text, where LoadScene answers with false. The
    // running scene must be left in place in both cases.
    EXPECT_TRUE(world.LoadSceneNow(5).has_value());
    world.Step(kDt);
    EXPECT_EQ(world.activeSceneName(), "Start");
    ASSERT_EQ(world.sceneRoots().size(), 1u);
    EXPECT_EQ(Root(0)->name, "Menu");

    EXPECT_TRUE(world.LoadScene("Level1"));
    world.Step(kDt);
    EXPECT_EQ(world.activeSceneBuildIndex(), 3);
    ASSERT_EQ(world.sceneRoots().size(), 1u);
    EXPECT_EQ(Root(0)->name, "Road");
    EXPECT_TRUE(world.LoadScene(0));
    world.Step(kDt);
    EXPECT_EQ(Root(0)->name, "Menu");
}

TEST_F(ContentTest, BadSceneListsAreRejectedNamingTheEntry) {
    struct Case {
        const char* list;
        std::vector<std::string> parts;
    };
    // Entries are numbered from 0 by their place in the array, not by their "index" value. When
    // two entries clash, the second is the one named.
    const std::string entry = "scenes.json: scene entry ";
    const std::vector<Case> cases = {
        {"[]", {"scenes.json: expected {\"scenes\": [ ... ]}"}},
        {R"({"scenes": {}})", {"scenes.json: expected {\"scenes\""}},
        {R"({"levels": []})", {"scenes.json: expected {\"scenes\""}},
        {"{\"scenes\": [\n  {\"index\": 0,, }]}", {"scenes.json: line 2, column 15: malformed JSON"}},
        {R"({"scenes": [7]})", {entry + "0: expected an object"}},
        {R"({"scenes": [{"name": "A", "file": "a.json"}]})", {entry + "0: field 'index'"}},
        {R"({"scenes": [{"index": "0", "name": "A", "file": "a.json"}]})", {entry + "0: field 'index'"}},
        {R"({"scenes": [{"index": 1.5, "name": "A", "file": "a.json"}]})", {entry + "0: field 'index'"}},
        {R"({"scenes": [{"index": -1, "name": "A", "file": "a.json"}]})", {entry + "0: field 'index'"}},
        {R"({"scenes": [{"index": 0, "file": "a.json"}]})", {entry + "0: field 'name'"}},
        {R"({"scenes": [{"index": 0, "name": "", "file": "a.json"}]})", {entry + "0: field 'name'"}},
        {R"({"scenes": [{"index": 0, "name": "A"}]})", {entry + "0: field 'file'"}},
        {R"({"scenes": [{"index": 0, "name": "A", "file": "a.json"},
                        {"index": 0, "name": "B", "file": "b.json"}]})",
         {entry + "1: field 'index': build index used twice"}},
        {R"({"scenes": [{"index": 0, "name": "A", "file": "a.json"},
                        {"index": 1, "name": "A", "file": "b.json"}]})",
         {entry + "1: field 'name': scene name used twice"}},
        {R"({"scenes": [{"index": 0, "name": "A", "file": "../a.json"}]})", {entry + "0: field 'file'"}},
        {R"({"scenes": [{"index": 0, "name": "A", "file": "scenes/../../a.json"}]})",
         {entry + "0: field 'file'"}},
        {R"({"scenes": [{"index": 0, "name": "A", "file": "/tmp/a.json"}]})", {entry + "0: field 'file'"}},
        {R"({"scenes": [{"index": 0, "name": "A", "file": "scenes/a.txt"}]})", {entry + "0: field 'file'"}},
        {R"({"scenes": [{"index": 0, "name": "A", "file": "scenes/a"}]})", {entry + "0: field 'file'"}},
        {R"({"scenes": [], "sharedTemplates": "palette"})",
         {"scenes.json: field 'sharedTemplates': expected an array"}},
        {R"({"scenes": [], "sharedTemplates": ["palette", "../palette"]})",
         {"scenes.json: field 'sharedTemplates': entry 1: expected a template name"}},
        {R"({"scenes": [], "sharedTemplates": [3]})", {"field 'sharedTemplates': entry 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Write("scenes.json", c.list);
        // A new reader for each row, so nothing read from an earlier list can affect the result.
        Content fresh(content.root());
        const auto err = fresh.LoadSceneList();
        ASSERT_TRUE(err.has_value());
        for (const std::string& part : c.parts)
            EXPECT_NE(err->find(part), std::string::npos) << *err;
        // A bad list leaves no scenes at all, even where the entries before the faulty one were
        // good, as in the two rows with duplicates.
        EXPECT_TRUE(fresh.scenes().empty());
    }
}

TEST_F(ContentTest, OverrideLoadsAChosenFileForAnIndex) {
    Write("scenes.json", R"({"scenes": [{"index": 0, "name": "Start", "file": "scenes/start.json"}]})");
    Write("scenes/start.json", R"({"objects": [{"name": "Menu"}]})");
    WriteFile(outside_ / "mine.json", R"({"objects": [{"name": "Mine"}]})");
    WriteFile(outside_ / "extra.json", R"({"objects": [{"name": "Extra"}]})");
    ASSERT_EQ(content.LoadSceneList(), std::nullopt);
    // Both files lie outside the content folder. The scene list would refuse such a path, but a
    // path chosen by the caller is accepted.
    content.OverrideScene(0, outside_ / "mine.json");
    // Index 7 is not in the list, so this adds a scene. It is done before Attach, which is when
    // the world gets its scenes.
    content.OverrideScene(7, outside_ / "extra.json");
    content.Attach(world);

    ASSERT_EQ(world.LoadSceneNow(0), std::nullopt);
    ASSERT_EQ(world.sceneRoots().size(), 1u);
    EXPECT_EQ(Root(0)->name, "Mine");
    // Replacing the file of a listed index keeps the listed name.
    EXPECT_EQ(world.activeSceneName(), "Start");

    ASSERT_EQ(world.LoadSceneNow(7), std::nullopt);
    ASSERT_EQ(world.sceneRoots().size(), 1u);
    EXPECT_EQ(Root(0)->name, "Extra");
    // A scene that was never listed takes its name from the file, without the extension, and can
    // then be requested by that name.
    EXPECT_EQ(world.activeSceneName(), "extra");
    EXPECT_TRUE(world.LoadScene("extra"));
}

// ---- scene loads ------------------------------------------------------------------------------

TEST_F(ContentTest, NextSceneReplacesTheOldOneButKeepsSurvivorsAndTemplates) {
    Write("scenes.json", R"({"scenes": [{"index": 0, "name": "One", "file": "scenes/one.json"},
                                        {"index": 1, "name": "Two", "file": "scenes/two.json"}]})");
    Write("scenes/one.json", R"json({"objects": [
  {"name": "Old", "components": [{"type": "Holder", "spawn": {"template": "post"}}]},
  {"template": "post", "name": "OldPost"},
  {"name": "Keeper", "surviveSceneLoads": true, "children": [{"name": "Kid"}]}
]})json");
    // "Keeper/Kid" is not in this file. It can resolve only because Keeper from the first scene is
    // still alive when the second one is built.
    Write("scenes/two.json", R"json({"objects": [
  {"name": "New",
   "components": [{"type": "Holder", "spawn": {"template": "post"}, "other": {"ref": "Keeper/Kid"}}]},
  {"template": "post", "name": "NewPost"}
]})json");
    WriteTemplates(kGateTemplates);
    ASSERT_EQ(content.LoadSceneList(), std::nullopt);
    content.Attach(world);
    ASSERT_EQ(world.LoadSceneNow(0), std::nullopt);

    // Held as Ref and not as plain pointers, because a Ref turns false once its object is
    // destroyed. That is what lets the test ask about Old after the scene has gone.
    const Ref<GameObject> old = world.Find("Old");
    const Ref<GameObject> oldPost = world.Find("OldPost");
    const Ref<GameObject> keeper = world.Find("Keeper");
    const Ref<GameObject> tmpl = world.FindTemplate("post");
    ASSERT_TRUE(old && oldPost && keeper && tmpl);
    ASSERT_EQ(world.survivingRoots().size(), 1u);
    EXPECT_EQ(world.survivingRoots()[0], keeper.get());
    // Three roots are written in the file, but Keeper is moved to the surviving roots, which
    // leaves two.
    EXPECT_EQ(world.sceneRoots().size(), 2u);

    ASSERT_TRUE(world.LoadScene(1));
    EXPECT_TRUE(old);  // the load waits for the end of the frame
    world.Step(kDt);
    // LoadScene only says that the request was accepted. A failure while building shows up here,
    // after the frame has ended.
    ASSERT_EQ(world.loadError(), std::nullopt) << *world.loadError();
    EXPECT_EQ(world.activeSceneName(), "Two");
    EXPECT_FALSE(old);
    EXPECT_FALSE(oldPost);
    ASSERT_TRUE(keeper);
    ASSERT_EQ(world.survivingRoots().size(), 1u);
    EXPECT_EQ(world.survivingRoots()[0], keeper.get());

    ASSERT_EQ(world.sceneRoots().size(), 2u);
    auto* h = Root(0)->GetComponent<Holder>();
    EXPECT_EQ(h->other.get(), keeper->Find("Kid"));  // a path may name a survivor
    // The same template object serves both scenes. If it were rebuilt for each scene, references
    // kept by survivors would be left on the old one.
    EXPECT_EQ(h->spawn, tmpl);
    GameObject* newPost = Root(1);
    EXPECT_EQ(newPost->GetComponent<Holder>()->self.get(), newPost);
    // Copies the template after its first scene is gone, to show that the references inside it
    // still work and are moved over to the new copy.
    GameObject* copy = world.Instantiate(*tmpl);
    EXPECT_EQ(copy->GetComponent<Holder>()->child.get(), copy->Find("Top"));
}

TEST_F(ContentTest, SharedTemplatesComeWithTheFirstSceneAndStayTheSameForEveryScene) {
    // Neither scene mentions "palette", so it can only come from the shared list.
    Write("scenes.json", R"({"scenes": [{"index": 0, "name": "One", "file": "scenes/one.json"},
                                        {"index": 1, "name": "Two", "file": "scenes/two.json"}],
                             "sharedTemplates": ["palette"]})");
    Write("scenes/one.json", R"({"objects": [{"name": "A"}]})");
    Write("scenes/two.json", R"({"objects": [{"name": "B"}]})");
    Write("templates/palette.json",
          R"({"name": "Palette", "components": [{"type": "Material", "color": "#FF0000"}]})");
    ASSERT_EQ(content.LoadSceneList(), std::nullopt);
    EXPECT_EQ(content.sharedTemplates(), std::vector<std::string>{"palette"});
    content.Attach(world);
    EXPECT_EQ(world.FindTemplate("palette"), nullptr) << "loaded with the first scene, not before";

    ASSERT_EQ(world.LoadSceneNow(1), std::nullopt);  // whichever scene comes first
    const Ref<GameObject> palette = world.FindTemplate("palette");
    ASSERT_TRUE(palette);
    // The channels of #FF0000 are 255, 0 and 0, which gives (1, 0, 0), and alpha is 1 because no
    // fourth pair is written.
    EXPECT_EQ(palette->GetComponent<Material>()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(world.Find("Palette"), nullptr) << "a template, not an object of the scene";
    ASSERT_TRUE(world.LoadScene(0));
    world.Step(kDt);
    EXPECT_EQ(world.activeSceneName(), "One");
    EXPECT_EQ(world.FindTemplate("palette"), palette.get()) << "the same one, never a copy per scene";
}

TEST_F(ContentTest, ASharedTemplateThatCannotBeBuiltFailsTheLoadNamingIt) {
    struct Case {
        const char* file;  // templates/palette.json; nullptr: none
        const char* error;
    };
    // The order of the cases matters. They share one folder and nothing deletes palette.json, so
    // the case that needs the file to be missing has to run before the one that writes it.
    for (const Case& c :
         {Case{nullptr, "templates/palette.json: cannot read the file"},
          Case{R"({"name": "Palette", "components": [{"type": "Nope"}]})",
               "templates/palette.json: object 'Palette': field 'type': unknown component 'Nope'"}}) {
        SCOPED_TRACE(c.error);
        Content fresh(content.root());
        Write("scenes.json", R"({"scenes": [{"index": 0, "name": "One", "file": "scenes/one.json"}],
                                 "sharedTemplates": ["palette"]})");
        Write("scenes/one.json", R"({"objects": [{"name": "A"}]})");
        if (c.file) Write("templates/palette.json", c.file);
        ASSERT_EQ(fresh.LoadSceneList(), std::nullopt);
        fresh.Attach(world);
        const auto err = world.LoadSceneNow(0);
        ASSERT_TRUE(err.has_value());
        // Compares the whole message and not just a part. The ending names the scene list instead
        // of an object, since no object in the scene asked for this template.
        EXPECT_EQ(*err, std::string(c.error) + " (a shared template of scenes.json)");
        // Scene "One" is valid by itself, but a shared template that cannot be built stops the
        // load, so not even A may be left behind.
        EXPECT_TRUE(world.sceneRoots().empty());
    }
}

// Disabled until World::DoLoad wakes the roots a scene marks to survive (it wakes sceneRoots() only).
TEST_F(ContentTest, SurvivorsOfTheLoadedSceneWakeWithIt) {
    const auto err = LoadScene(R"json({"objects": [
  {"name": "Keeper", "surviveSceneLoads": true, "components": [{"type": "Witness"}]},
  {"name": "Last"}
]})json");
    ASSERT_EQ(err, std::nullopt) << *err;
    EXPECT_EQ(Witness::seen, std::vector<std::string>{"Keeper note= peer=none last=yes"});
}

}  // namespace
}  // namespace mobrix
