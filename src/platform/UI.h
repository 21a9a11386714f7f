// UI: the screen interface: canvases, rectangles placed by anchors, text, images, and taps on buttons.
//
// Canvas space is the pointer's: pixels of the 720x1280 portrait reference, origin top left, y down.
// On a screen of another shape the reference stays in the middle, but the bars follow the screen:
// an element right under a Canvas, pinned to its top edge (both anchors' y 0) and in the top
// quarter, hangs from the screen's safe top (World::safeTop, above 0 on a tall phone); one pinned
// to the bottom edge in the bottom quarter stands on World::safeBottom.
// A RectTransform places its object inside the parent rect (the nearest ancestor RectTransform, or the
// whole canvas when a Canvas, or nothing, comes first). Anchors are fractions of the parent rect:
// (0,0) its top-left corner, (1,1) its bottom-right. The pivot is a fraction of the element's own rect
// and sits at the anchor point plus anchoredPosition (pixels, +y down). sizeDelta is the size beyond
// the anchors' span: the whole size when anchorMin == anchorMax, an inset (negative) when stretched.
//
//     {"name": "Coins", "components": [
//        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
//         "anchoredPosition": [24, 24], "sizeDelta": [200, 64]},
//        {"type": "Text", "text": "0", "fontSize": 48, "alignment": "left"}]}
//
//     coinsText->SetText(std::to_string(coins));
//     CanvasRect r = coinsRect->ScreenRect();        // for the renderer and for hit tests
//     if (Button* b = HitTest(world, {360, 640})) b->Press();
//
// Draw order: canvases by sortingOrder, equal ones in hierarchy order; inside a canvas a parent draws
// before its children and child 0 before child 1. Only active objects under an enabled Canvas draw
// or take taps. Layout uses each object's localScale (x, y) about its pivot, for it and its children;
// rotation and localPosition of UI objects are ignored.
//
// Taps: a phone player expects a button to fire when the finger lifts off it, so a tap is a press
// and a release over the same button (sliding off cancels). UISystem runs after the physics step, so
// the operation runs in the release frame before any Update. The topmost raycast target under the
// finger takes the tap: a Button, or an Image with raycastTarget (a modal panel's backdrop swallows
// taps meant for what lies under it). The tap goes to the nearest Button on that object or its
// ancestors; one that is not interactable swallows it.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace mobrix {

template <typename T>
class TypeBuilder;
class Button;

// A rectangle in canvas pixels; min is the top-left corner.
struct CanvasRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Half-open, so two buttons that share an edge never both contain a point on it.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

// The root of a screen interface; its rect is the whole reference canvas.
class Canvas : public Component {
public:
    int sortingOrder = 0;  // higher draws on top of lower

    static CanvasRect FullRect() { return {{0, 0}, {kCanvasWidth, kCanvasHeight}}; }
    static void Describe(TypeBuilder<Canvas>& t);
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Where the element is on screen now, in canvas pixels (scales of it and its ancestors applied).
    CanvasRect ScreenRect() const;
    // The pivot's point on screen, in canvas pixels; setting it moves the element there.
    Vec2 ScreenPoint() const;
    void SetScreenPoint(Vec2 canvasPoint);

    static void Describe(TypeBuilder<RectTransform>& t);
};

// Moves `object` the fraction `t` of the way to `target`: in canvas pixels when both are screen
// elements, else in the world. The coin count-ups of the level and character screens use it.
void MoveToward(GameObject& object, const GameObject& target, float t);

enum class TextAlignment { Left, Center, Right };  // content: "left", "center", "right"

// Screen text, drawn inside its object's RectTransform, vertically centred; text too big for the
// rect (a number that has grown) is drawn smaller to fit it.
class Text : public Component {
public:
    std::string text;
    std::string key;      // the string table's key when content gave one: the text follows the language
    float fontSize = 36;  // canvas pixels per line
    Color color;
    TextAlignment alignment = TextAlignment::Center;

    void SetText(std::string value) {
        text = std::move(value);
        key.clear();
    }

    static void Describe(TypeBuilder<Text>& t);
};

// Text in the 3D world (the counters above the squad and the boss), laid in its object's XY plane and
// facing -Z, toward a camera behind it that looks down the track.
class TextMesh : public Component {
public:
    std::string text;
    std::string key;          // as Text's
    float characterSize = 1;  // world units per line before the object's scale
    Color color;
    TextAlignment alignment = TextAlignment::Center;

    void SetText(std::string value) {
        text = std::move(value);
        key.clear();
    }

    static void Describe(TypeBuilder<TextMesh>& t);
};

// A sprite stretched over its object's RectTransform.
class Image : public Component {
public:
    std::string sprite;  // a name the renderer knows; empty draws a plain rectangle
    Color color;
    float fillAmount = 1;       // 0..1: how much shows, filled from the left (progress bars)
    bool raycastTarget = true;  // takes taps: blocks what lies under it

    static void Describe(TypeBuilder<Image>& t);
};

// The active UI objects of a world in draw order; keeps its storage from frame to frame, and the
// world's outermost canvases (enabled or not, active or not) for as long as the shape of its tree
// stands still (World::hierarchyStamp), so a frame does not walk every object to find them.
class UIDrawList {
public:
    void Build(const World& world);
    const std::vector<GameObject*>& objects() const { return objects_; }

private:
    std::vector<Canvas*> outermost_;
    uint64_t outermostStamp_ = 0;
    std::vector<Canvas*> canvases_;
    std::vector<GameObject*> objects_;
};

// The topmost object under `canvasPoint` that takes taps (see above), or nullptr.
GameObject* UIRaycast(const UIDrawList& list, Vec2 canvasPoint);
GameObject* UIRaycast(const World& world, Vec2 canvasPoint);
// The button a tap at `canvasPoint` reaches, or nullptr when it falls on nothing, on a blocking
// image, or on a button that is not interactable.
Button* HitTest(const UIDrawList& list, Vec2 canvasPoint);
Button* HitTest(World& world, Vec2 canvasPoint);

// Turns the pointer into button taps, once a frame after the physics step (InstallUI).
class UISystem : public System {
public:
    // Taps `button` as if a finger went down and up on it (the headless runner's "press" event):
    // Press() runs in the next frame's UI stage, where a finger's tap would run it.
    void Tap(Button& button);
    // True while the current press began over a raycast target (from the frame it went down to
    // the frame it went up), so that game input can ignore fingers on the interface.
    bool pointerDownOnUI() const { return downOnUI_; }

    void Run(World& world);

private:
    UIDrawList list_;
    Ref<Button> pressed_;
    bool downOnUI_ = false;
    std::vector<Ref<Button>> taps_;
    std::vector<Ref<Button>> running_;
};

// Adds the UISystem and its step in Stage::BeforeUpdate. Install it after physics: it must see the
// frame after triggers.
UISystem& InstallUI(World& world);

}  // namespace mobrix
