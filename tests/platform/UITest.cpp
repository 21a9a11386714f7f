// Screen layout by anchors, which button a finger reaches, taps, and a canvas built from content.
#include <gtest/gtest.h>

#include "TempContentTest.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Prefs.h"
#include "platform/SceneDump.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60;

// Counts its hits, and what its own Update saw of them, so a test sees whether a tap ran before Update.
class Clicks : public Component {
public:
    int hits = 0;
    int hitsSeenByUpdate = 0;
    uint64_t hitFrame = 0;
    // Starts below zero so that a time of 0 could not pass for "never hit".
    double hitTime = -1;
    void Hit() {
        ++hits;
        hitFrame = world().time.frameCount;
        hitTime = world().time.time;
    }
    // A value that no binding in these tests passes, so an operation that did not run cannot be
    // mistaken for Pick(0) or Pick(-2).
    int picked = -100;
    void Pick(int which) { picked = which; }
    // Copies the count as it stands when updates run. A tap carried out after Update would leave
    // this one behind hits at the end of the frame.
    void Update() override { hitsSeenByUpdate = hits; }
    // A Button finds its operation by these names, so the strings here must match the ones in the
    // buttons' operation fields and in the scene text below.
    static void Describe(TypeBuilder<Clicks>& t) {
        t.Operation("Hit", &Clicks::Hit).Operation("Pick", &Clicks::Pick);
    }
};

// Holds the text components a game manager would, to show content binds them by reference.
class Labels : public Component {
public:
    // Both references are filled by the loader from {"ref": ...} entries; they convert to true
    // once they point at a component.
    Ref<Text> level;
    Ref<TextMesh> counter;
    static void Describe(TypeBuilder<Labels>& t) {
        t.Field("level", &Labels::level).Field("counter", &Labels::counter);
    }
};

// A world with the engine's systems and a canvas; elements are placed by their top-left corner.
struct Screen : TestWorld {
    Screen() {
        registry.Add<Clicks>("Clicks");
        InstallEngineSystems(world);
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // With anchors and pivot all at (0, 0), anchoredPosition is the element's top-left corner
    // measured from its parent's, with y growing downward. Since the two anchors coincide,
    // sizeDelta is the plain size.
    static RectTransform* Place(GameObject* o, Vec2 min, Vec2 size) {
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = min;
        rt->sizeDelta = size;
        return rt;
    }
    GameObject* Box(const std::string& name, GameObject* parent, Vec2 min, Vec2 size) {
        GameObject* o = world.CreateObject(name, parent);
        Place(o, min, size);
        return o;
    }
    // A button that counts its taps on a Clicks of its own object.
    Button* AddButton(const std::string& name, GameObject* parent, Vec2 min, Vec2 size) {
        GameObject* o = Box(name, parent, min, size);
        o->AddComponent<Clicks>();
        auto* b = o->AddComponent<Button>();
        // The button targets its own object, so each button counts its own taps and a test can
        // tell which one was hit.
        b->target = o;
        b->component = "Clicks";
        b->operation = "Hit";
        return b;
    }
    // Gives the hit as a name, with "" for no button, so that it compares directly with the want
    // column of the hit cases.
    std::string HitName(Vec2 p) {
        Button* b = HitTest(world, p);
        return b ? b->gameObject()->name : "";
    }
    // One frame of play: the finger events gathered since the last call become the world's input,
    // then the world steps. A Down and an Up made between two calls therefore land in the same
    // frame.
    void Frame() {
        world.input = finger.Take();
        world.Step(kDt);
    }

    PointerTracker finger;
    GameObject* canvas = nullptr;
};

// ---- layout -------------------------------------------------------------------------------

enum class Parent {
    Canvas,
    Panel,        // top-left (100, 200), 300 x 400
    ScaledPanel,  // 200 x 200 centred on the canvas, scale 2: shows at (160, 440)-(560, 840)
    PlainObject,  // an object without a RectTransform between the canvas and the element
};

// One element to lay out: its parent, its RectTransform values and uniform scale, and the
// rectangle it must show at in canvas pixels. The canvas measures 720 x 1280 with the origin at
// the top left.
struct PlaceCase {
    const char* name;
    Parent parent;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    float scale;
    CanvasRect want;
};

// clang-format off
const PlaceCase kPlaceCases[] = {
    // name                                     parent               anchorMin   anchorMax   pivot        position    size        scale  want
    {"stretched over the canvas",               Parent::Canvas,      {0, 0},     {1, 1},     {.5f, .5f},  {0, 0},     {0, 0},     1,     {{0, 0}, {720, 1280}}},
    {"stretched with a 20 px inset",            Parent::Canvas,      {0, 0},     {1, 1},     {.5f, .5f},  {0, 0},     {-40, -40}, 1,     {{20, 20}, {700, 1260}}},
    {"stretched, then moved",                   Parent::Canvas,      {0, 0},     {1, 1},     {.5f, .5f},  {10, -10},  {0, 0},     1,     {{10, -10}, {730, 1270}}},
    {"centred",                                 Parent::Canvas,      {.5f, .5f}, {.5f, .5f}, {.5f, .5f},  {0, 0},     {200, 100}, 1,     {{260, 590}, {460, 690}}},
    {"top-left corner",                         Parent::Canvas,      {0, 0},     {0, 0},     {0, 0},      {10, 20},   {100, 50},  1,     {{10, 20}, {110, 70}}},
    {"bottom-right corner, moved inward",       Parent::Canvas,      {1, 1},     {1, 1},     {1, 1},      {-10, -20}, {100, 50},  1,     {{610, 1210}, {710, 1260}}},
    {"bar across the top",                      Parent::Canvas,      {0, 0},     {1, 0},     {.5f, 0},    {0, 10},    {0, 80},    1,     {{0, 10}, {720, 90}}},
    {"centred on a point from the top left",    Parent::Canvas,      {0, 0},     {0, 0},     {.5f, .5f},  {198, 970}, {40, 40},   1,     {{178, 950}, {218, 990}}},
    {"scaled about a top-left pivot",           Parent::Canvas,      {0, 0},     {0, 0},     {0, 0},      {10, 20},   {100, 50},  2,     {{10, 20}, {210, 120}}},
    {"scaled about a centred pivot",            Parent::Canvas,      {.5f, .5f}, {.5f, .5f}, {.5f, .5f},  {0, 0},     {200, 100}, .5f,   {{310, 615}, {410, 665}}},
    {"mirrored",                                Parent::Canvas,      {0, 0},     {0, 0},     {0, 0},      {100, 100}, {50, 50},   -1,    {{50, 50}, {100, 100}}},
    {"stretched inside a panel with an inset",  Parent::Panel,       {0, 0},     {1, 1},     {.5f, .5f},  {0, 0},     {-20, -20}, 1,     {{110, 210}, {390, 590}}},
    {"centred in a panel",                      Parent::Panel,       {.5f, .5f}, {.5f, .5f}, {.5f, .5f},  {0, 0},     {50, 50},   1,     {{225, 375}, {275, 425}}},
    {"on a panel's bottom-right corner",        Parent::Panel,       {1, 1},     {1, 1},     {.5f, .5f},  {0, 0},     {10, 10},   1,     {{395, 595}, {405, 605}}},
    {"right half of a panel",                   Parent::Panel,       {.5f, 0},   {1, 1},     {0, 0},      {0, 0},     {0, 0},     1,     {{250, 200}, {400, 600}}},
    {"no rect in between: the canvas",          Parent::PlainObject, {0, 0},     {0, 0},     {0, 0},      {10, 20},   {100, 50},  1,     {{10, 20}, {110, 70}}},
    {"stretched inside a scaled panel",         Parent::ScaledPanel, {0, 0},     {1, 1},     {.5f, .5f},  {0, 0},     {0, 0},     1,     {{160, 440}, {560, 840}}},
    {"a scaled panel's corner, scaled with it", Parent::ScaledPanel, {0, 0},     {0, 0},     {0, 0},      {0, 0},     {10, 10},   1,     {{160, 440}, {180, 460}}},
    {"scaled inside a scaled panel",            Parent::ScaledPanel, {.5f, .5f}, {.5f, .5f}, {.5f, .5f},  {10, 0},    {20, 20},   2,     {{340, 600}, {420, 680}}},
};
// clang-format on

TEST(UILayout, ScreenRectFollowsAnchorsPivotsScalesAndParents) {
    // Before scaling, a size is the anchors' span of the parent plus sizeDelta. For the 20 px
    // inset the width is 720 - 40 = 680, and the centred pivot spreads it around x = 360, from 20
    // to 700. Scale then works about the pivot.
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.name);
        Screen s;
        GameObject* parent = s.canvas;
        switch (c.parent) {
            case Parent::Canvas:
                break;
            case Parent::Panel:
                parent = s.Box("Panel", s.canvas, {100, 200}, {300, 400});
                break;
            case Parent::ScaledPanel: {
                parent = s.world.CreateObject("Panel", s.canvas);
                // No anchors or pivot are set, so this panel relies on the component's defaults
                // being centred. Its 200 px doubled to 400 around (360, 640) give the (160,
                // 440)-(560, 840) that the cases count on.
                auto* rt = parent->AddComponent<RectTransform>();
                rt->sizeDelta = {200, 200};
                parent->SetLocalScale({2, 2, 1});
                break;
            }
            case Parent::PlainObject:
                parent = s.world.CreateObject("Group", s.canvas);
                break;
        }
        GameObject* o = s.world.CreateObject("Element", parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        o->SetLocalScale({c.scale, c.scale, 1});
        // Scales multiply down the tree and offsets grow with the parent's scale. In the last case
        // the offset 10 becomes 20, putting the centre at x = 380, and the size 20 becomes 20 * 2
        // * 2 = 80, so x runs from 340 to 420. A scale of -1 flips the element to the other side
        // of its pivot, yet min stays the smaller corner.
        const CanvasRect got = rt->ScreenRect();
        EXPECT_NEAR(got.min.x, c.want.min.x, 1e-3f);
        EXPECT_NEAR(got.min.y, c.want.min.y, 1e-3f);
        EXPECT_NEAR(got.max.x, c.want.max.x, 1e-3f);
        EXPECT_NEAR(got.max.y, c.want.max.y, 1e-3f);
    }
}

TEST(UILayout, SetScreenPointPutsThePivotThereEvenInsideAScaledPanel) {
    Screen s;
    GameObject* panel = s.Box("Panel", s.canvas, {100, 200}, {300, 400});
    panel->SetLocalScale({2, 2, 1});
    GameObject* coin = s.Box("Coin", panel, {10, 10}, {40, 40});
    auto* rt = coin->GetComponent<RectTransform>();
    // Moves the pivot from the corner Box gave it to the centre, because the pivot is the point
    // that SetScreenPoint places and ScreenPoint reads.
    rt->pivot = {0.5f, 0.5f};
    // The target has to be taken back through the panel's corner and scale: (198, 970) lies (98,
    // 770) from the corner (100, 200), which is (49, 385) in the panel's own units. (0, 0) lies
    // outside the panel and needs a negative offset.
    for (const Vec2 target : {Vec2{198, 970}, Vec2{0, 0}, Vec2{719, 1279}}) {
        rt->SetScreenPoint(target);
        EXPECT_NEAR(rt->ScreenPoint().x, target.x, 1e-3f);
        EXPECT_NEAR(rt->ScreenPoint().y, target.y, 1e-3f);
    }
}

TEST(UILayout, ObjectsWithoutARectLeaveTheNearestRectAsTheParent) {
    Screen s;
    GameObject* panel = s.Box("Panel", s.canvas, {100, 200}, {300, 400});
    GameObject* group = s.world.CreateObject("Group", panel);
    GameObject* o = s.Box("Element", group, {10, 10}, {20, 20});
    // Group has no rect and is skipped, so Element is measured from Panel: 100 + 10 and 200 + 10.
    // Whole numbers of this size are exact in a float, so no tolerance is needed.
    EXPECT_EQ(o->GetComponent<RectTransform>()->ScreenRect(), (CanvasRect{{110, 210}, {130, 230}}));
}

// ---- hit tests ----------------------------------------------------------------------------

// Canvas: Back (0,0)-(400,400); Label, text only, (50,50)-(150,150); Front (200,200)-(600,600) with a
// child image Icon (550,550)-(650,650) reaching past it.
struct HitCase {
    const char* name;
    // Alters the standard scene before the point is tested; an empty function leaves the scene as
    // it is.
    std::function<void(Screen&)> change;
    Vec2 at;
    const char* want;  // the button's name, "" for none
};

GameObject* Named(Screen& s, const char* path) {
    return s.world.Find(path);
}
// Dereferences the found object without a check, so the path must name an object that exists in
// the scene.
Button* ButtonAt(Screen& s, const char* path) {
    return Named(s, path)->GetComponent<Button>();
}

// The rects include their min edge but not their max: Back ends at x = 400, so (400, 100) misses
// it. (620, 620) lies outside Front, which ends at 600, but inside its child Icon, and a hit on a
// child image counts for the button above it.
const HitCase kHitCases[] = {
    {"overlap goes to the later sibling", {}, {300, 300}, "Front"},
    {"the earlier one keeps what is not covered, text over it too", {}, {100, 100}, "Back"},
    {"edges are half open", {}, {400, 100}, ""},
    {"an image inside a button taps the button", {}, {620, 620}, "Front"},
    {"empty space hits nothing", {}, {700, 1000}, ""},
    {"an inactive button lets taps through",
     [](Screen& s) { Named(s, "Canvas/Front")->SetActive(false); },
     {300, 300},
     "Back"},
    {"a disabled button component lets taps through",
     [](Screen& s) { ButtonAt(s, "Canvas/Front")->enabled = false; },
     {300, 300},
     "Back"},
    {"a button that is not interactable swallows the tap",
     [](Screen& s) { ButtonAt(s, "Canvas/Front")->interactable = false; },
     {300, 300},
     ""},
    {"a button that is not interactable covers only its own rect",
     [](Screen& s) { ButtonAt(s, "Canvas/Front")->interactable = false; },
     {100, 100},
     "Back"},
    {"a button shrunk about its top-left corner leaves its old rect",
     [](Screen& s) {
         // Front keeps its corner (200, 200) and now ends at (400, 400). Icon shrinks with it to
         // (375, 375)-(425, 425), so (500, 500) is clear of both.
         Named(s, "Canvas/Front")->SetLocalScale({.5f, .5f, 1});
     },
     {500, 500},
     ""},
    {"a grown button covers its new rect",
     [](Screen& s) {
         // Doubled about (200, 200), Front reaches to (1000, 1000), so the tap at (700, 700) falls
         // inside it.
         Named(s, "Canvas/Front")->SetLocalScale({2, 2, 1});
     },
     {700, 700},
     "Front"},
    {"a modal backdrop blocks what lies under it",
     [](Screen& s) {
         // The backdrop is the canvas's last child and so lies on top. Its Image takes the tap,
         // and with no button on it or above it the result is no button at all.
         s.Box("Backdrop", s.canvas, {0, 0}, {720, 1280})->AddComponent<Image>();
     },
     {100, 100},
     ""},
    {"a backdrop that is no raycast target lets taps through",
     [](Screen& s) {
         s.Box("Backdrop", s.canvas, {0, 0}, {720, 1280})->AddComponent<Image>()->raycastTarget = false;
     },
     {100, 100},
     "Back"},
    {"a canvas sorted higher is on top though earlier in the hierarchy",
     [](Screen& s) {
         GameObject* popup = s.world.CreateObject("Popup");
         popup->AddComponent<Canvas>()->sortingOrder = 1;
         s.AddButton("Ok", popup, {0, 0}, {720, 1280});
         // Puts the first canvas after Popup among the roots. By hierarchy alone it would now be
         // on top, so only sortingOrder can give the tap to Ok.
         s.canvas->SetSiblingIndex(1);
     },
     {300, 300},
     "Ok"},
    {"a canvas sorted lower is under",
     [](Screen& s) {
         GameObject* behind = s.world.CreateObject("Behind");
         // Behind is made after the first canvas and would cover it by hierarchy order; the
         // negative sortingOrder alone puts it underneath.
         behind->AddComponent<Canvas>()->sortingOrder = -1;
         s.AddButton("Wall", behind, {0, 0}, {720, 1280});
     },
     {300, 300},
     "Front"},
    {"a disabled canvas takes no taps",
     [](Screen& s) { s.canvas->GetComponent<Canvas>()->enabled = false; },
     {300, 300},
     ""},
    {"a button outside every canvas is never hit",
     [](Screen& s) {
         // A null parent makes this button a root object with no canvas above it. It covers the
         // tapped point, where nothing else lies.
         s.AddButton("Loose", nullptr, {0, 0}, {720, 1280});
     },
     {700, 1000},
     ""},
};

TEST(UIHitTest, TheTopmostTargetTakesTheTap) {
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a world of its own, so what one change hides, scales or adds cannot reach
        // the next case.
        Screen s;
        s.AddButton("Back", s.canvas, {0, 0}, {400, 400});
        s.Box("Label", s.canvas, {50, 50}, {100, 100})->AddComponent<Text>()->text = "Play";
        Button* front = s.AddButton("Front", s.canvas, {200, 200}, {400, 400});
        // Icon's position counts from Front's corner: 200 + 350 = 550, so with its 100 px it
        // reaches 50 px past Front's edge at 600.
        s.Box("Icon", front->gameObject(), {350, 350}, {100, 100})
            ->AddComponent<Image>();  // from Front's corner
        if (c.change) c.change(s);
        EXPECT_EQ(s.HitName(c.at), c.want);
    }
}

// A list kept from frame to frame, as the renderer and the UI system keep theirs, holds after each
// change to the tree what one built afresh holds: canvases made, moved, nested, switched off and
// on, reparented, destroyed; every change of one case on top of the last.
TEST(UIDrawListTest, AListKeptFromFrameToFrameFollowsEveryChangeOfTheTree) {
    Screen s;
    s.AddButton("Back", s.canvas, {0, 0}, {400, 400});
    UIDrawList kept;
    // Built once before the first change, so that from the first step on the list has old contents
    // to bring up to date.
    kept.Build(s.world);
    // The first step sets this and the later ones use it through their reference captures, so the
    // steps must run in the order they are listed.
    GameObject* popup = nullptr;
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a canvas made later and sorted higher",
         [&] {
             popup = s.world.CreateObject("Popup");
             popup->AddComponent<Canvas>()->sortingOrder = 1;
             s.AddButton("Ok", popup, {0, 0}, {720, 1280});
         }},
        {"a canvas nested in another's child",
         [&] {
             s.Box("Inner", s.canvas, {0, 0}, {10, 10})->AddComponent<Canvas>();
         }},
        {"the popup switched off", [&] { popup->GetComponent<Canvas>()->enabled = false; }},
        {"and on, its object hidden",
         [&] {
             popup->GetComponent<Canvas>()->enabled = true;
             popup->SetActive(false);
         }},
        {"shown again, first among the roots",
         [&] {
             popup->SetActive(true);
             popup->SetSiblingIndex(0);
         }},
        {"moved under the first canvas", [&] { popup->SetParent(s.canvas); }},
        {"moved out again", [&] { popup->SetParent(nullptr); }},
        {"its canvas component gone", [&] { s.world.Destroy(popup->GetComponent<Canvas>()); }},
        {"the first canvas gone with its tree", [&] { s.world.Destroy(s.canvas); }},
    };
    // The tree is not reset between steps. By the last one popup has lost its Canvas and stands at
    // the root, so destroying the first canvas, with Inner inside it, leaves no canvas at all.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        s.world.Step(1.0f / 60);  // what is destroyed goes at the end of the frame
        // A list with no past serves as the reference: whatever the kept list failed to add, drop
        // or reorder shows as a difference from it.
        UIDrawList fresh;
        fresh.Build(s.world);
        kept.Build(s.world);
        EXPECT_EQ(kept.objects(), fresh.objects());
    }
}

// ---- taps ---------------------------------------------------------------------------------

// Frames separated by '|'; in a frame, d/m/u (down, move, up) followed by A, B or E (empty space).
struct TapCase {
    // For example "dA|uA" presses A in one frame and releases it in the next; a '.' stands for a
    // frame in which the finger does nothing.
    const char* frames;
    int wantA, wantB;
};

const TapCase kTapCases[] = {
    {"dA|uA", 1, 0},        // a tap fires on release
    {"dAuA", 1, 0},         // down and up within one frame
    {"dA|.|.|uA", 1, 0},    // a long press is still a tap
    {"dA|uB", 0, 0},        // lifted over another button
    {"dA|mB|mA|uA", 1, 0},  // slid off and back
    {"dA|mE|uE", 0, 0},     // slid off to empty space
    {"dE|mA|uA", 0, 0},     // went down on nothing
    {"dA|.|.", 0, 0},       // still held
    {"dA|uA|dB|uB|dA|uA", 2, 1},
};

TEST(UITap, APressAndAReleaseOnTheSameButtonRunItsOperationBeforeUpdate) {
    for (const TapCase& c : kTapCases) {
        SCOPED_TRACE(c.frames);
        Screen s;
        Button* a = s.AddButton("A", s.canvas, {0, 0}, {100, 100});
        Button* b = s.AddButton("B", s.canvas, {200, 0}, {100, 100});
        s.Frame();
        const std::string frames = c.frames;
        // The index runs one past the text on purpose: the end closes the last frame just as a '|'
        // closes the others. Without that step the final release would never reach the world.
        for (size_t i = 0; i <= frames.size(); ++i) {
            if (i == frames.size() || frames[i] == '|') {
                s.Frame();
                continue;
            }
            if (frames[i] == '.') continue;
            // Moves on to the place letter, which leaves the action at i - 1 for the switch below.
            // The loop's own step then goes past the pair.
            const char where = frames[++i];
            const Vec2 at = where == 'A' ? Vec2{50, 50} : where == 'B' ? Vec2{250, 50} : Vec2{500, 900};
            switch (frames[i - 1]) {
                case 'd':
                    s.finger.Down(at);
                    break;
                case 'm':
                    s.finger.Move(at);
                    break;
                default:
                    s.finger.Up(at);
                    break;
            }
        }
        // The counters sit on the buttons' own objects, where AddButton put them. Comparing both
        // hits and hitsSeenByUpdate pins the order: for "dA|uA" a tap run after Update would give
        // 1 hit but 0 seen.
        auto* clicksA = a->gameObject()->GetComponent<Clicks>();
        auto* clicksB = b->gameObject()->GetComponent<Clicks>();
        EXPECT_EQ(clicksA->hits, c.wantA);
        EXPECT_EQ(clicksB->hits, c.wantB);
        // The last frame is the release: its Update already saw the tap.
        EXPECT_EQ(clicksA->hitsSeenByUpdate, c.wantA);
        EXPECT_EQ(clicksB->hitsSeenByUpdate, c.wantB);
    }
}

TEST(UITap, AHoldControlActsInTheFrameTheFingerGoesDownAndOnlyThen) {
    Screen s;
    Button* hold = s.AddButton("Hold", s.canvas, {0, 0}, {100, 100});
    // Makes the button act on the press instead of on the release; sliding off or lifting
    // elsewhere afterwards then neither takes the hit back nor adds another.
    hold->firesOnPress = true;
    auto* clicks = hold->gameObject()->GetComponent<Clicks>();
    s.Frame();
    s.finger.Down({50, 50});
    s.Frame();
    EXPECT_EQ(clicks->hits, 1);
    EXPECT_EQ(clicks->hitsSeenByUpdate, 1) << "the same frame's updates see it: the touch can start the run";
    // The press that ran the button still counts as held input for the rest of the game; the
    // button does not use it up.
    EXPECT_TRUE(s.world.input.held);
    s.finger.Move({400, 600});  // the finger slides away to steer, then lifts
    s.Frame();
    s.finger.Up({400, 600});
    s.Frame();
    s.finger.Down({500, 900});  // a touch elsewhere does not act
    s.Frame();
    EXPECT_EQ(clicks->hits, 1);
}

TEST(UITap, TheSystemsTapRunsWhereAFingersTapWould) {
    // Two separate worlds with the same button. They are stepped in pairs, so their frame counts
    // and clocks agree and can be compared.
    Screen byFinger, bySystem;
    Button* a = byFinger.AddButton("A", byFinger.canvas, {0, 0}, {100, 100});
    Button* b = bySystem.AddButton("A", bySystem.canvas, {0, 0}, {100, 100});
    for (Screen* s : {&byFinger, &bySystem})
        s->Frame();
    // Both finger events come before one Frame, because Tap below stands for a whole tap, press
    // and release together.
    byFinger.finger.Down({50, 50});
    byFinger.finger.Up({50, 50});
    bySystem.world.GetSystem<UISystem>()->Tap(*b);
    for (Screen* s : {&byFinger, &bySystem})
        s->Frame();
    auto* fa = a->gameObject()->GetComponent<Clicks>();
    auto* fb = b->gameObject()->GetComponent<Clicks>();
    ASSERT_EQ(fa->hits, 1);
    ASSERT_EQ(fb->hits, 1);
    // Tap is called between frames, yet its hit must carry the same frame and time as the
    // finger's, which runs inside the step. The times may be compared exactly, as both clocks took
    // the same steps.
    EXPECT_EQ(fb->hitFrame, fa->hitFrame);
    EXPECT_EQ(fb->hitTime, fa->hitTime);
    EXPECT_EQ(fb->hitsSeenByUpdate, 1);

    // As with a finger, a hidden or disabled button does nothing.
    auto* ui = bySystem.world.GetSystem<UISystem>();
    // Each attempt is followed by a Frame, so a tap that was merely put off would still get its
    // chance to run and show up in the count.
    b->interactable = false;
    ui->Tap(*b);
    bySystem.Frame();
    // Interactable again, so that the second attempt is stopped by the inactive object alone.
    b->interactable = true;
    b->gameObject()->SetActive(false);
    ui->Tap(*b);
    bySystem.Frame();
    EXPECT_EQ(fb->hits, 1);
}

TEST(UITap, FingersOnTheInterfaceAreMarkedForTheGame) {
    Screen s;
    s.AddButton("A", s.canvas, {0, 0}, {100, 100});
    // The flag is read again after each frame below. What decides it is where the finger went
    // down, not where it is now.
    const UISystem& ui = *s.world.GetSystem<UISystem>();
    s.finger.Down({50, 50});
    s.Frame();
    EXPECT_TRUE(ui.pointerDownOnUI());
    s.finger.Move({500, 900});  // dragging off the button keeps it a press on the interface
    s.Frame();
    EXPECT_TRUE(ui.pointerDownOnUI());
    s.finger.Up({500, 900});
    s.Frame();
    EXPECT_TRUE(ui.pointerDownOnUI());  // its release frame still belongs to it
    // A frame without any finger event clears the flag: true for the press, the drag and the
    // release, false from here on.
    s.Frame();
    EXPECT_FALSE(ui.pointerDownOnUI());
    // The same empty spot the drag ended on, now as the start of a touch, does not count as a
    // press on the interface.
    s.finger.Down({500, 900});
    s.Frame();
    EXPECT_FALSE(ui.pointerDownOnUI());
}

// ---- content ------------------------------------------------------------------------------

class UIContentTest : public TempContentTest {
protected:
    // The scene below names these types in its components, so they have to be registered before
    // LoadScene reads it.
    UIContentTest() {
        registry.Add<Clicks>("Clicks");
        registry.Add<Labels>("Labels");
    }
};

// WinPanel starts inactive, and its Next button calls an operation on the Canvas object, not on
// itself. Labels uses two kinds of reference: "Canvas/Level" is a path from the root, "./Counter"
// starts at the object that holds the component.
const char* const kCanvasScene = R"json({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Clicks"}],
   "children": [
     {"name": "WinPanel", "active": false,
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                     {"type": "Image", "color": "#00000080"}],
      "children": [
        {"name": "Next",
         "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                         "pivot": [0.5, 1], "anchoredPosition": [0, -100], "sizeDelta": [300, 120]},
                        {"type": "Image", "sprite": "button_green"},
                        {"type": "Button", "target": {"ref": "Canvas"}, "component": "Clicks", "operation": "Hit"}],
         "children": [
           {"name": "Label",
            "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                           {"type": "Text", "text": "NEXT", "fontSize": 48, "alignment": "right",
                            "color": "#FFFFFF"}]}]}]},
     {"name": "Level",
      "components": [{"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                      "anchoredPosition": [0, 40], "sizeDelta": [400, 80]},
                     {"type": "Text", "text": "Level 1", "alignment": "left"}]}]},
  {"name": "Squad", "components": [{"type": "Labels", "level": {"ref": "Canvas/Level"}, "counter": {"ref": "./Counter"}}],
   "children": [{"name": "Counter", "position": [0, 1.5, 0],
                 "components": [{"type": "TextMesh", "text": "1", "characterSize": 0.5}]}]}
]})json";

TEST_F(UIContentTest, ACanvasFromContentLaysOutBindsAndTakesTaps) {
    const auto err = LoadScene(kCanvasScene);
    ASSERT_EQ(err, std::nullopt) << *err;
    GameObject* next = world.Find("Canvas/WinPanel/Next");
    ASSERT_NE(next, nullptr);
    // Next hangs from the bottom centre: x is 360 - 150 to 360 + 150, the bottom edge is 1280 -
    // 100 = 1180 and the top 1180 - 120 = 1060. The rect can be read although the panel is still
    // inactive.
    EXPECT_EQ(next->GetComponent<RectTransform>()->ScreenRect(), (CanvasRect{{210, 1060}, {510, 1180}}));
    EXPECT_EQ(world.Find("Canvas/WinPanel/Next/Label")->GetComponent<RectTransform>()->ScreenRect(),
              (CanvasRect{{210, 1060}, {510, 1180}}));
    auto* label = world.Find("Canvas/WinPanel/Next/Label")->GetComponent<Text>();
    EXPECT_EQ(label->alignment, TextAlignment::Right);
    EXPECT_FLOAT_EQ(label->fontSize, 48);
    // Component 1 is the Text, after the RectTransform at 0. The dump writes the alignment as the
    // same word content uses, not as a number.
    EXPECT_EQ(DumpObject(*label->gameObject())["components"][1]["fields"]["alignment"], "right");

    // Text components bind by reference, and game code writes them.
    auto* labels = world.Find("Squad")->GetComponent<Labels>();
    ASSERT_TRUE(labels->level);
    ASSERT_TRUE(labels->counter);
    EXPECT_EQ(labels->level->alignment, TextAlignment::Left);
    EXPECT_FLOAT_EQ(labels->counter->characterSize, 0.5f);
    // Writing through the references must change the very components that the paths below find,
    // not copies of them.
    labels->level->SetText("Level 2");
    labels->counter->SetText(std::to_string(21));
    EXPECT_EQ(world.Find("Canvas/Level")->GetComponent<Text>()->text, "Level 2");
    EXPECT_EQ(world.Find("Squad/Counter")->GetComponent<TextMesh>()->text, "21");

    // The hidden panel takes no taps; shown, its button does, and runs the bound operation.
    auto* clicks = world.Find("Canvas")->GetComponent<Clicks>();
    // The middle of Next, whose rect was checked above. Its label covers the same point, so the
    // hit must also get past the text to the button.
    const Vec2 onNext{360, 1120};
    EXPECT_EQ(HitTest(world, onNext), nullptr);
    world.Find("Canvas/WinPanel")->SetActive(true);
    EXPECT_EQ(HitTest(world, onNext), next->GetComponent<Button>());
    // UIRaycast gives the object that was met, button or not. This point is above Next and below
    // the Level text, so only the panel's image is there.
    EXPECT_EQ(UIRaycast(world, {360, 300}), world.Find("Canvas/WinPanel"));  // the backdrop
    PointerTracker finger;
    finger.Down(onNext);
    finger.Up(onNext);
    world.input = finger.Take();
    world.Step(kDt);
    // The hit is counted on the Canvas object, which shows that the button followed its target
    // reference.
    EXPECT_EQ(clicks->hits, 1);
}

// A row of buttons shares one handler that takes the button's number, written in the binding.
TEST(UIButton, ABindingCarriesAWholeNumberToAnOperationThatTakesOne) {
    // A bare world is enough here: Press is called directly, so neither a canvas nor a finger is
    // involved.
    TestWorld s;
    s.registry.Add<Clicks>("Clicks");
    GameObject* target = s.world.CreateObject("Target");
    auto* clicks = target->AddComponent<Clicks>();
    auto* button = s.world.CreateObject("Button")->AddComponent<Button>();
    button->target = target;
    button->component = "Clicks";
    struct Case {
        const char* operation;
        bool binds;
        int picked;
    };
    // A binding is good only if the text and the operation agree: Pick needs a whole number in
    // closed brackets with nothing after them, and Hit takes none. 99999999999 is refused because
    // it does not fit an int, whose largest value is 2147483647 on the usual platforms.
    for (const Case& c :
         {Case{"Pick(3)", true, 3}, Case{"Pick(-2)", true, -2}, Case{"Pick(0)", true, 0},
          Case{"Pick", false, -100}, Case{"Pick()", false, -100}, Case{"Pick(x)", false, -100},
          Case{"Pick(3", false, -100}, Case{"Pick(3)x", false, -100}, Case{"Hit(1)", false, -100},
          Case{"Pick(99999999999)", false, -100}}) {
        SCOPED_TRACE(c.operation);
        // Puts the marker back, so a number left by the case before cannot pass for a call made by
        // this one.
        clicks->picked = -100;
        button->operation = c.operation;
        // CheckBinding gives nullopt for a good binding and Press tells whether the operation ran.
        // The two must agree, and a refused binding must leave picked untouched.
        EXPECT_EQ(button->CheckBinding() == std::nullopt, c.binds);
        EXPECT_EQ(button->Press(), c.binds);
        EXPECT_EQ(clicks->picked, c.picked);
    }
    button->operation = "Hit";
    EXPECT_TRUE(button->Press()) << "plain operations bind as before";
    EXPECT_EQ(clicks->hits, 1);
}

TEST_F(UIContentTest, AnUnknownAlignmentIsAnErrorNamingTheField) {
    const auto err = LoadScene(R"json({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
  "children": [{"name": "Title", "components": [{"type": "Text", "alignment": "middle"}]}]}]})json");
    ASSERT_NE(err, std::nullopt);
    // The message is searched for its parts, the object's path and the field with the accepted
    // words, so the wording around them is free to change.
    EXPECT_NE(err->find("Canvas/Title"), std::string::npos) << *err;
    EXPECT_NE(err->find("field 'alignment': expected \"left\", \"center\" or \"right\", got \"middle\""),
              std::string::npos)
        << *err;
}

}  // namespace
}  // namespace mobrix
