/*
 * Compares the squad's count with the one from the previous call and shows the difference as a
 * floating number. A change either joins the number already rising or creates a new one, whose
 * tweens lift it, fade it and finally destroy it.
 */
#include "gameplay/CountPop.h"

#include <cstdlib>
#include <string>

#include "platform/GameObject.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace mobrix {

namespace {

constexpr Color kGain{0.30f, 0.85f, 0.39f, 1};  // the game's green
constexpr Color kLoss{0.94f, 0.22f, 0.24f, 1};  // the warning red of the traps

std::string Signed(int n) {
    return (n >= 0 ? "+" : "-") + std::to_string(std::abs(n));
}

}  // namespace

void CountPop::Refresh(World& world, const GameObject* label, int count) {
    // The first count after construction or Reset is only a baseline; a run starting with 5
    // members shows no "+5".
    if (!known_) {
        known_ = true;
        last_ = count;
        return;
    }
    const int change = count - last_;
    // Stored before the early return, so a change that happens while the counter is hidden is
    // dropped, not shown later.
    last_ = count;
    // No counter on screen (hidden with an emptied squad), no number beside it.
    if (change == 0 || !label || !label->activeInHierarchy() || !world.GetSystem<TweenSystem>()) return;
    const double now = world.time.time;
    // Joining needs a number that still exists, a recent change and the same direction. Each
    // change renews the 0.4 s window, so losses at 0, 0.3 and 0.6 s read "-1", "-2", "-3" on one
    // number, but its rise and fade are not restarted.
    const bool fresh = text_ && now - since_ < kGather && (sum_ > 0) == (change > 0);
    since_ = now;
    if (fresh) {
        sum_ += change;
        text_->SetText(Signed(sum_));
        return;
    }
    sum_ = change;
    // Beside the counter, to its right, so neither hides the other.
    GameObject* pop = world.CreateObject("CountPop");
    pop->SetPosition(label->position() + Vec3(0.9f, 0.25f, 0));
    pop->SetLocalScale(label->localScale());
    auto* text = pop->AddComponent<TextMesh>();
    text->characterSize = 0.5f;
    text->color = change > 0 ? kGain : kLoss;
    text->SetText(Signed(change));
    text_ = Ref<TextMesh>(text);

    auto& tweens = Tweens(world);
    Ref<GameObject> rising(pop);
    tweens.Move(rising, pop->position() + Vec3(0, 1.2f, 0), kRise).SetEase(Ease::OutQuad);
    Color faded = text->color;
    faded.a = 0;
    // Holds full colour for 0.55 s, fades for 0.55 s, then removes the object at 1.1 s, when the
    // rise ends.
    tweens.Sequence()
        .AppendInterval(kRise * 0.5f)
        .Append(tweens.ColorTo(
            text_, [](TextMesh& t) { return t.color; }, [](TextMesh& t, Color c) { t.color = c; }, faded,
            kRise * 0.5f))
        .AppendCallback([&world, rising] {
            if (rising) world.Destroy(rising.get());
        });
}

}  // namespace mobrix
