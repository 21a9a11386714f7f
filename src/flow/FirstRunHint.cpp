/*
 * Start decides once whether the sliding-finger hint is wanted, and Update moves the hand until
 * UIManager reports that a run has started, then saves the flag and hides the hint.
 */
#include "flow/FirstRunHint.h"

#include <cmath>
#include <numbers>

#include "flow/UIManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "words/SavedKeys.h"

namespace mobrix {

void FirstRunHint::Start() {
    const Device* device = world().GetSystem<Device>();
    const bool wanted =
        device && device->attended() && !SavedKeys::ReadSwitch(world(), SavedKeys::HintShown, false);
    // Taken before Update first moves the hand, since each later position is an offset from it.
    if (hand) homeX_ = hand->anchoredPosition.x;
    Show(wanted);
}

void FirstRunHint::Update() {
    if (!showing) return;
    const UIManager* screen = UIManager::instance.get();
    if (screen && screen->start) {
        world().prefs().SetInt(SavedKeys::HintShown, 1);
        Show(false);
        return;
    }
    // Real time: the start panel may sit under a paused clock, the hint plays on regardless.
    phase_ += time().unscaledDeltaTime;
    if (hand && period > 0) {
        // With reach 150 and period 1.6, the hand is 150 to the right at 0.4 seconds, home at 0.8
        // and 150 to the left at 1.2.
        const double turn = 2 * std::numbers::pi * phase_ / period;
        hand->anchoredPosition.x = homeX_ + reach * static_cast<float>(std::sin(turn));
    }
}

void FirstRunHint::Show(bool shown) {
    showing = shown;
    if (hint) hint->SetActive(shown);
    // Always the opposite of the hint, so two fingers do not show together.
    if (stillFinger) stillFinger->SetActive(!shown);
}

void FirstRunHint::Describe(TypeBuilder<FirstRunHint>& t) {
    t.Field("hint", &FirstRunHint::hint)
        .Field("hand", &FirstRunHint::hand)
        .Field("stillFinger", &FirstRunHint::stillFinger)
        .Field("reach", &FirstRunHint::reach)
        .Field("period", &FirstRunHint::period)
        .Field("showing", &FirstRunHint::showing);
}

}  // namespace mobrix
