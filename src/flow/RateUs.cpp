/*
 * Runs the rate dialog from a star tap to the next level. A tap records the star's index in
 * ratedGame and lights the stars, and 0.3 s later the rate button appears. OnClickRate branches on
 * that index, to the store page or to the timed feedback, while OnClickClose skips both. The waits
 * run in coroutines, which look up UIManager::instance when they need it, since the level screen
 * may have gone meanwhile.
 */
#include "flow/RateUs.h"

#include "flow/UIManager.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "platform/World.h"

namespace mobrix {

namespace {

constexpr int kStars = 5;

void Show(const Ref<GameObject>& object, bool visible) {
    if (object) object->SetActive(visible);
}

// Three scale steps, one after the other, on the tweening layer's default ease.
void Punch(World& world, const Ref<GameObject>& target, float first, float second) {
    // The steps take 0.15 + 0.15 + 0.1 = 0.4 s and end at scale 1, so the target is back at its
    // normal size afterwards.
    if (!target) return;
    TweenSystem& tw = Tweens(world);
    tw.Sequence()
        .Append(tw.Scale(target, first, 0.15f))
        .Append(tw.Scale(target, second, 0.15f))
        .Append(tw.Scale(target, 1.0f, 0.1f));
}

void ButtonPunch(RateUs& dialog) {
    Punch(dialog.world(), dialog.rtbutton, 1.1f, 0.9f);
}

void SetSprite(const Ref<GameObject>& star, const std::string& sprite) {
    if (!star) return;
    if (auto* image = star->GetComponent<Image>()) image->sprite = sprite;
}

// The settings' store page; without one (a bad setting, already reported) nothing opens.
void OpenStorePage(World& world) {
    Device* device = world.GetSystem<Device>();
    const std::optional<std::string>& address = world.settings().storePageAddress;
    // Whether it opened is not checked: the level goes on either way (a refusal is logged).
    if (device && address) device->OpenURL(*address);
}

}  // namespace

void RateUs::Start() {
    Show(rtbutton, false);
    Show(feedback, false);
}

// Resets the stars only: it hides no panel and leaves ratedGame as it was. The loop stops at five
// or at the end of the list, whichever comes first, so a shorter Stars is not overrun.
void RateUs::CloseRatePopUp() {
    isclickOnStar = false;
    for (int i = 0; i < kStars && i < static_cast<int>(Stars.size()); ++i)
        SetSprite(Stars[static_cast<size_t>(i)], emptyStar);
}

void RateUs::OnClickStars(int getRateNum) {
    if (isclickOnStar) return;
    // A button bound with a star that is not there is broken content: nothing to light.
    if (getRateNum < 0 || getRateNum >= static_cast<int>(Stars.size())) return;
    const Ref<GameObject>& tapped = Stars[static_cast<size_t>(getRateNum)];
    if (!once) {
        // Only the Animator component goes; the stars' parent stays. `once` is set even when no
        // Animator was found, so later taps do not look again.
        if (tapped && tapped->parent()) {
            if (auto* attention = tapped->parent()->GetComponent<Animator>()) world().Destroy(attention);
        }
        once = true;
    }
    for (int i = 0; i < kStars && i < static_cast<int>(Stars.size()); ++i)
        SetSprite(Stars[static_cast<size_t>(i)], emptyStar);
    Punch(world(), tapped, 1.4f, 0.6f);
    ratedGame = getRateNum;
    // With getRateNum 2, stars 0 to 2 get the filled sprite and 3 and 4 the empty one, so a lower
    // second tap also takes stars away.
    for (int i = 0; i < kStars && i < static_cast<int>(Stars.size()); ++i)
        SetSprite(Stars[static_cast<size_t>(i)], i <= getRateNum ? filledStar : emptyStar);
    StartCoroutine(ShowButtn());
}

// Each accepted tap starts its own run of this routine, so two quick taps punch the button twice;
// showing it again changes nothing.
Routine RateUs::ShowButtn() {
    co_await WaitForSeconds(0.3f);
    Show(rtbutton, true);
    ButtonPunch(*this);
}

void RateUs::OnClickRate() {
    if (rtbutton) {
        if (auto* button = rtbutton->GetComponent<Button>()) button->interactable = false;
        rtbutton->SetActive(false);
    }
    ButtonPunch(*this);  // it plays on the hidden button
    // The rating counts from 0: in a list of five stars only 4, the fifth, passes, and 3, the
    // fourth, goes to the feedback below.
    if (ratedGame > 3) {
        Log("rateGame  " + std::to_string(ratedGame));
        CloseRatePopUp();
        OpenStorePage(world());
        if (UIManager::instance) UIManager::instance->RateUsBool = true;
        Log("RATE");
        // The next level loads while the player is on the store page.
        if (UIManager::instance) UIManager::instance->NextLevel();
        return;
    }
    CloseRatePopUp();
    StartCoroutine(feedactive());
}

// Counted from the call, the card goes at 0 s, the feedback shows at about 0.05 s and hides at
// 2.05 s, and the next level is asked for at 2.08 s.
Routine RateUs::feedactive() {
    Show(combPanel, false);
    co_await WaitForSeconds(0.05f);
    Show(feedback, true);
    co_await WaitForSeconds(2);
    Show(feedback, false);
    co_await WaitForSeconds(0.03f);
    if (UIManager::instance) UIManager::instance->NextLevel();
}

void RateUs::OnClickClose() {
    ButtonPunch(*this);  // the rate button's, hidden or not
    CloseRatePopUp();
    StartCoroutine(OnClickCloseIE());
}

Routine RateUs::OnClickCloseIE() {
    co_await WaitForSeconds(0.1f);
    // Without a UIManager there is neither a panel to hide nor a level to ask for, so the routine
    // ends here.
    if (!UIManager::instance) co_return;
    Show(UIManager::instance->RateUsPanel, false);
    UIManager::instance->NextLevel();
}

void RateUs::finishlevel() {
    Log("hhhh");
}

void RateUs::rate() {}

void RateUs::close() {}

void RateUs::Describe(TypeBuilder<RateUs>& t) {
    t.Field("backPop", &RateUs::backPop)
        .Field("feedback", &RateUs::feedback)
        .Field("Stars", &RateUs::Stars)
        .Field("filledStar", &RateUs::filledStar)
        .Field("emptyStar", &RateUs::emptyStar)
        .Field("ratedGame", &RateUs::ratedGame)
        .Field("rtbutton", &RateUs::rtbutton)
        .Field("isclickOnStar", &RateUs::isclickOnStar)
        .Field("combPanel", &RateUs::combPanel)
        .Field("closeButtn", &RateUs::closeButtn)
        .Field("once", &RateUs::once);
    // Buttons name these operations as text, for instance OnClickStars(4), so a name changed here
    // must change in the content too.
    t.Operation("OnClickStars", &RateUs::OnClickStars)
        .Operation("ShowButtn", &RateUs::ShowButtn)
        .Operation("OnClickRate", &RateUs::OnClickRate)
        .Operation("feedactive", &RateUs::feedactive)
        .Operation("OnClickClose", &RateUs::OnClickClose)
        .Operation("OnClickCloseIE", &RateUs::OnClickCloseIE)
        .Operation("CloseRatePopUp", &RateUs::CloseRatePopUp)
        .Operation("finishlevel", &RateUs::finishlevel)
        .Operation("rate", &RateUs::rate)
        .Operation("close", &RateUs::close);
}

}  // namespace mobrix
