#include "platform/UI.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

// Content writes alignments as words, so a scene reads "right" rather than a number.
template <>
struct FieldCodec<TextAlignment> {
    static constexpr bool kScalar = true;
    static void Read(TextAlignment& v, const Json& j, const RefResolver&) {
        // A value that is not a string ends up matching none of the words, so it reaches the
        // throw, which then reports its type instead of its text.
        const std::string s = j.is_string() ? j.get<std::string>() : std::string();
        if (s == "left") {
            v = TextAlignment::Left;
        } else if (s == "center") {
            v = TextAlignment::Center;
        } else if (s == "right") {
            v = TextAlignment::Right;
        } else {
            throw FieldError("expected \"left\", \"center\" or \"right\", got " +
                             (j.is_string() ? "\"" + s + "\"" : detail::TypeOf(j)));
        }
    }
    // Center leaves the switch and shares the last return, so every path yields a word.
    static Json Write(const TextAlignment& v) {
        switch (v) {
            case TextAlignment::Left:
                return "left";
            case TextAlignment::Right:
                return "right";
            case TextAlignment::Center:
                break;
        }
        return "center";
    }
};

namespace {

// Maps a point of a layout space to canvas pixels: a scale, then an offset, per axis.
struct Placement {
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    Vec2 Apply(Vec2 p) const { return p * scale + offset; }
};

// For one axis with parent 0..720, anchors 0 and 1, sizeDelta -40, pivot 0.5 and no offset: the
// size is 720 - 40 = 680, the pivot lands at 360, and the element spans 20..700.
CanvasRect Place(const RectTransform& rt, const CanvasRect& parent) {
    const Vec2 anchorLo = parent.min + rt.anchorMin * parent.size();
    const Vec2 anchorHi = parent.min + rt.anchorMax * parent.size();
    const Vec2 size = anchorHi - anchorLo + rt.sizeDelta;
    // With stretched anchors the pivot's reference point is its fraction of the anchor span; with
    // equal anchors that term is zero and the point is the anchor itself.
    const Vec2 pivotAt = anchorLo + (anchorHi - anchorLo) * rt.pivot + rt.anchoredPosition;
    const Vec2 min = pivotAt - rt.pivot * size;
    return {min, min + size};
}

// Declared ahead because ParentSpace and Resolve call each other, climbing one RectTransform
// ancestor per round.
void Resolve(const RectTransform& rt, CanvasRect& rect, Placement& inner);

// The rect an element on `obj` is anchored to, and the placement of the space it is in.
void ParentSpace(const RectTransform& rt, CanvasRect& rect, Placement& toScreen) {
    const GameObject& obj = *rt.gameObject();
    for (const GameObject* a = obj.parent(); a; a = a->parent()) {
        if (a->GetComponent<Canvas>()) break;
        if (const auto* parent = a->GetComponent<RectTransform>()) {
            Resolve(*parent, rect, toScreen);
            return;
        }
    }
    rect = Canvas::FullRect();
    toScreen = {};
    // A bar (an element pinned to the canvas's top edge that lies in its top quarter) hangs from
    // the screen's safe top; one pinned to the bottom edge in the bottom quarter stands on its
    // safe bottom. The rest, what is placed mid-screen from an edge too, keeps the reference layout.
    if (rt.anchorMin.y != rt.anchorMax.y) return;
    const World& world = obj.world();
    constexpr float kBand = kCanvasHeight / 4;
    if (rt.anchorMin.y == 0 && world.safeTop != 0 && Place(rt, rect).max.y <= kBand) {
        rect = {{0, world.safeTop}, {kCanvasWidth, world.safeTop + kCanvasHeight}};
    } else if (rt.anchorMin.y == 1 && world.safeBottom != kCanvasHeight &&
               Place(rt, rect).min.y >= kCanvasHeight - kBand) {
        rect = {{0, world.safeBottom - kCanvasHeight}, {kCanvasWidth, world.safeBottom}};
    }
}

// The element's rect before its own scale, and the placement of that space with its scale applied:
// its children are laid out in the same space and scaled with it.
void Resolve(const RectTransform& rt, CanvasRect& rect, Placement& inner) {
    const GameObject& obj = *rt.gameObject();
    if (obj.GetComponent<Canvas>()) {
        rect = Canvas::FullRect();
        inner = {};
        return;
    }
    Placement outer;
    ParentSpace(rt, rect, outer);
    rect = Place(rt, rect);
    // p -> pivot + (p - pivot) * s, then the parent's placement.
    const Vec2 s{obj.localScale().x, obj.localScale().y};
    const Vec2 pivotAt = rect.min + rt.pivot * rect.size();
    inner.scale = outer.scale * s;
    inner.offset = outer.Apply(pivotAt - pivotAt * s);
}

// Looks at all components, so a disabled Button or Image does not hide an enabled one beside it. A
// Button counts even when it is not interactable, which lets it block what lies below. The
// RectTransform is required here because UIRaycast dereferences it without a check.
bool TakesTaps(const GameObject& o) {
    bool target = false;
    for (const auto& c : o.components()) {
        if (const auto* b = dynamic_cast<const Button*>(c.get())) target = target || b->enabled;
        if (const auto* img = dynamic_cast<const Image*>(c.get()))
            target = target || (img->enabled && img->raycastTarget);
    }
    return target && o.GetComponent<RectTransform>();
}

// The button that a tap on `target` reaches: the nearest one on it or up to its canvas.
Button* TapReceiver(GameObject* target) {
    // A disabled button is passed over and the climb goes on, while an enabled one that is not
    // interactable ends it with nullptr. The Canvas test comes last, so a button on the canvas
    // object can still be reached. A null target skips the loop.
    for (GameObject* a = target; a; a = a->parent()) {
        if (auto* b = a->GetComponent<Button>(); b && b->enabled) return b->interactable ? b : nullptr;
        if (a->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

// The outermost canvases, in tree order, whether enabled and active or not: a canvas inside
// another belongs to it, even to a disabled one.
void FindCanvases(GameObject& obj, std::vector<Canvas*>& out) {
    if (auto* c = obj.GetComponent<Canvas>()) {
        out.push_back(c);
        return;
    }
    for (GameObject* child : obj.children())
        FindCanvases(*child, out);
}

// Adds the parent, then its children in order. A nested canvas is drawn at its place in the
// hierarchy, without regard to its sortingOrder, and a disabled one drops its whole subtree.
void AppendDrawOrder(GameObject& obj, std::vector<GameObject*>& out) {
    if (!obj.activeInHierarchy()) return;
    out.push_back(&obj);
    for (GameObject* child : obj.children()) {
        const auto* nested = child->GetComponent<Canvas>();
        if (!nested || nested->enabled) AppendDrawOrder(*child, out);
    }
}

}  // namespace

// A placement has no rotation, so mapping two opposite corners is enough to get the whole rect.
CanvasRect RectTransform::ScreenRect() const {
    CanvasRect rect;
    Placement toScreen;
    Resolve(*this, rect, toScreen);
    const Vec2 a = toScreen.Apply(rect.min);
    const Vec2 b = toScreen.Apply(rect.max);
    return {glm::min(a, b), glm::max(a, b)};  // a negative scale mirrors
}

void UIDrawList::Build(const World& world) {
    if (outermostStamp_ != world.hierarchyStamp()) {
        outermost_.clear();
        for (const auto* roots : {&world.sceneRoots(), &world.survivingRoots()}) {
            for (GameObject* r : *roots)
                FindCanvases(*r, outermost_);
        }
        outermostStamp_ = world.hierarchyStamp();
    }
    canvases_.clear();
    objects_.clear();
    for (Canvas* c : outermost_) {
        if (c->enabled && c->gameObject()->activeInHierarchy()) canvases_.push_back(c);
    }
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases_)
        AppendDrawOrder(*c->gameObject(), objects_);
}

GameObject* UIRaycast(const UIDrawList& list, Vec2 canvasPoint) {
    const auto& objects = list.objects();
    // What is drawn last is on top, so the first hit from the back is the topmost target.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        GameObject* o = *it;
        if (TakesTaps(*o) && o->GetComponent<RectTransform>()->ScreenRect().Contains(canvasPoint)) return o;
    }
    return nullptr;
}

// Builds a fresh list on each call; for several queries in one frame, build a UIDrawList once and
// pass that.
GameObject* UIRaycast(const World& world, Vec2 canvasPoint) {
    UIDrawList list;
    list.Build(world);
    return UIRaycast(list, canvasPoint);
}

Button* HitTest(const UIDrawList& list, Vec2 canvasPoint) {
    return TapReceiver(UIRaycast(list, canvasPoint));
}

Vec2 RectTransform::ScreenPoint() const {
    const CanvasRect r = ScreenRect();
    return r.min + r.size() * pivot;
}

void RectTransform::SetScreenPoint(Vec2 canvasPoint) {
    // A pixel of anchoredPosition moves the element by the ancestors' scale; undo it.
    const Vec2 before = ScreenPoint();
    // Measures the scale by a trial move of one pixel, then takes it back. If ancestors scale by
    // 2, perPixel is 2, and going from 100 to 140 adds 40 / 2 = 20 to anchoredPosition.
    anchoredPosition += Vec2(1);
    const Vec2 perPixel = ScreenPoint() - before;
    anchoredPosition -= Vec2(1);
    for (int i = 0; i < 2; ++i) {
        // An axis that does not respond, such as one under a zero scale, keeps its value rather
        // than dividing by zero.
        if (perPixel[i] != 0) anchoredPosition[i] += (canvasPoint[i] - before[i]) / perPixel[i];
    }
}

Button* HitTest(World& world, Vec2 canvasPoint) {
    return TapReceiver(UIRaycast(world, canvasPoint));
}

void UISystem::Tap(Button& button) {
    taps_.emplace_back(button);
}

void UISystem::Run(World& world) {
    // Swapped out first: a press may queue another tap, which waits for the next frame.
    running_.swap(taps_);
    // A button destroyed since it was queued reads as null here and is skipped.
    for (const Ref<Button>& b : running_) {
        if (b) b->Press();
    }
    running_.clear();

    const Pointer& p = world.input;
    // Built after the queued taps, so the pointer is tested against whatever those presses
    // changed.
    if (p.pressed || p.released) list_.Build(world);
    // Press is handled before release, so a finger that goes down and up within one frame still
    // completes a tap.
    if (p.pressed) {
        GameObject* target = UIRaycast(list_, p.position);
        downOnUI_ = target != nullptr;
        pressed_ = TapReceiver(target);
        // pressed_ is emptied before the call, so the later release does not fire the same button
        // again.
        if (pressed_ && pressed_->firesOnPress) std::exchange(pressed_, nullptr)->Press();
    } else if (!p.held && !p.released) {
        // Cleared only on a frame with no press, hold or release, so the flag still reads true
        // during the release frame.
        downOnUI_ = false;
    }
    if (p.released) {
        const Ref<Button> down = std::exchange(pressed_, nullptr);
        // The hit test is repeated at release: a button that has since been covered, or is no
        // longer interactable, does not fire.
        if (down && HitTest(list_, p.position) == down.get()) down->Press();
    }
}

UISystem& InstallUI(World& world) {
    UISystem& ui = world.AddSystem(std::make_unique<UISystem>());
    // The step keeps a reference to the system, which holds because the world's destructor drops
    // stages before systems.
    world.AddStage(Stage::BeforeUpdate, [&ui](World& w) { ui.Run(w); });
    return ui;
}

// ---- content ------------------------------------------------------------------------------

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    // These strings are the keys that content uses, so renaming one breaks scenes that set it.
    t.Field("sortingOrder", &Canvas::sortingOrder);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Words("text", &Text::text, &Text::key)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment);
}

void TextMesh::Describe(TypeBuilder<TextMesh>& t) {
    t.Words("text", &TextMesh::text, &TextMesh::key)
        .Field("characterSize", &TextMesh::characterSize)
        .Field("color", &TextMesh::color)
        .Field("alignment", &TextMesh::alignment);
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Field("raycastTarget", &Image::raycastTarget);
}

// Screen elements move in canvas pixels, scene objects in the world.
void MoveToward(GameObject& object, const GameObject& target, float t) {
    auto* rect = object.GetComponent<RectTransform>();
    const auto* targetRect = target.GetComponent<RectTransform>();
    if (rect && targetRect) {
        const Vec2 at = rect->ScreenPoint();
        rect->SetScreenPoint(at + (targetRect->ScreenPoint() - at) * t);
        return;
    }
    const Vec3 at = object.position();
    object.SetPosition(at + (target.position() - at) * t);
}

}  // namespace mobrix
