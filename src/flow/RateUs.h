// RateUs: the rate dialog inside the level screen's RateUsPanel, offered after the levels of
// BuildIndices::RateLevels are won. Five stars, a rate button that shows once a star is tapped,
// and a close button; every way out ends in UIManager::NextLevel.
//
//     {"type": "RateUs", "feedback": {"ref": "RateUsPanel/Feedback"},
//      "Stars": [{"ref": "RateUsPanel/Card/Stars/Star1"}, ...],
//      "filledStar": "star", "emptyStar": "star_outline", "rtbutton": {"ref": "RateUsPanel/Card/Rate"},
//      "combPanel": {"ref": "RateUsPanel/Card"}}
//     {"type": "Button", "target": {"ref": "RateUsPanel"}, "component": "RateUs",
//      "operation": "OnClickStars(4)"}                                   // the fifth star
//
// Star k (from 0, left to right) lights stars 0 to k; the last star tapped is the rating. Rate with
// the fifth star opens the store page (the settings' storePageAddress, through Device::OpenURL),
// sets UIManager::RateUsBool and loads the next level at once; a lower rating shows `feedback`
// for 2 s first; close loads it 0.1 s later. The first star tap removes the Animator on the
// stars' parent (their attention animation). Only the first five entries of Stars are lit.
// Nothing is remembered: the dialog is offered again on every win of a rate level.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class RateUs : public Component {
public:
    Ref<GameObject> backPop;   // not read
    Ref<GameObject> feedback;  // shown for 2 s after a rating of four stars or fewer
    std::vector<Ref<GameObject>> Stars;
    std::string filledStar;  // sprite names
    std::string emptyStar;
    int ratedGame = 0;
    Ref<GameObject> rtbutton;
    bool isclickOnStar = false;  // star taps are ignored while set; only ever cleared here
    Ref<GameObject> combPanel;   // hidden when the feedback shows
    Ref<GameObject> closeButtn;  // not read
    bool once = false;           // the attention animation is gone

    void Start() override;

    void OnClickStars(int getRateNum);
    Routine ShowButtn();
    void OnClickRate();
    Routine feedactive();
    void OnClickClose();
    Routine OnClickCloseIE();
    void CloseRatePopUp();
    void finishlevel();
    void rate();
    void close();

    static void Describe(TypeBuilder<RateUs>& t);
};

}  // namespace mobrix
