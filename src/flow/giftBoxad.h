// giftBoxad: the gift-box panel (`giftpanel` of the level screen), shown after some won levels
// instead of the next scene. Three closed boxes: the first one tapped opens at once, each further
// one only after a rewarded video ("giftBox"). An opened box bursts its coin pictures toward the
// balance and pays 500 coins; once the second box has paid, the panel moves on to the next level.
//
// Layout: the panel's own object has the boxes as its children 1, 2 and 3 (child 0 is not a box);
// each box has a Button and an Animator whose trigger "open" opens it. Box i belongs to entry
// i - 1 of `iconAndTick` (children: 0 the video marker, 1 the opened icon, 2 the tick) and of
// `coinParent` (the coin pictures that fly for it).
//
//     {"type": "giftBoxad", "iconAndTick": [{"ref": "GiftPanel/Box1/Marks"}, ...],
//      "coinParent": [{"ref": "GiftPanel/Coins1"}, ...], "totalmoney": {"ref":
//      "GiftPanel/Card/Balance/Amount"}}
//     {"type": "Button", "target": {"ref": "GiftPanel"}, "component": "giftBoxad", "operation":
//     "OnClicktButton(2)"}
//
// A box opened by video loses its video marker as the video pays; the last payout stays on screen
// for a moment (kLeaveAfter) before play moves on, so its "+500" and tick are seen.
//
// Money never wraps (SavedKeys::AddCoins). A box is paid when its coins have landed, so a second box
// tapped while the first one's coins still fly opens free as well; a paid box's button takes no
// more taps. Without a network the video box stays closed and the no-network pop-up shows for 1 s.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/UI.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class giftBoxad : public Component {
public:
    static inline Ref<giftBoxad> instance;
    static constexpr int kBoxCoins = 500;
    // Where the coin pictures fly, as their anchored position (the balance label).
    static constexpr float kBalanceX = 198;
    static constexpr float kBalanceY = 970;
    // Seconds the panel stays after the second payout.
    static constexpr float kLeaveAfter = 1.5f;

    bool firstDone = false;                    // a box has paid: further boxes need a video
    std::vector<Ref<GameObject>> iconAndTick;  // per box: video marker, opened icon, tick
    std::vector<Ref<GameObject>> coinParent;   // per box: its coin pictures
    int totalAmut = 0;                         // the balance after the last payout
    Ref<Text> totalmoney;                      // the panel's balance label
    Ref<Text> continueCaption;                 // the way on: "NO, THANKS", "CONTINUE" once a box paid
    int storeIndex = 0;                        // the box waiting for its video (1 to 3)
    int Count = 1;                             // 1 + the boxes paid

    void Awake() override;
    void Start() override;

    void OnClicktButton(int i);
    Routine CoinAnimation(int index);
    void SetChecks(int index);
    Routine CoinAnimationOnAd(int i);
    void GotCoinReward();
    Routine giftboxnextlevel();
    Routine MakeNoNetFalse();

    static void Describe(TypeBuilder<giftBoxad>& t);

private:
    void Open(int box);
};

}  // namespace mobrix
