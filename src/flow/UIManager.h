// UIManager: the screen controller of a level scene: the start panel that waits for the first
// tap, the level and coin labels, the win panel and its coin count-up, the lose panel, the skip
// offer, and the level sequencer that decides what follows a won level.
//
//     UIManager::instance->RestartButton->SetActive(true);   // the lose panel
//     UIManager::instance->NextLevelGap();                   // after the count-up: what comes next
//
// The hold-to-play control is a Button with firesOnPress bound to HoldToPlay: the same touch that
// presses it starts the run in that frame's update, and the finger, kept down, steers.
//
// The level number is the build index less 2 (build index 3 is level 1), plus the saved
// "mobrix.LevelOffset" once play has gone past the last level scene and started over from level 1's scene:
// after level 28 comes level 29, played in build index 3. LevelNumber() is the number the screen
// shows and the analytics names carry; `lno1` stays the build index.
//
// The floors below reach this screen only through what Awake connects: the skip reward and the
// busy indicator and pop-up (RewardedVideo), the step after an interstitial's place
// (GoogleAdMobController), the level number (gameanalytics), the panels the run shows (LevelScreen).
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/UI.h"

namespace mobrix {

class UIManager : public Component {
public:
    static inline Ref<UIManager> instance;

    Ref<GameObject> initialPanel;
    Ref<GameObject> winPanel;
    // The win panel's title, and what it says when the last hand-made level is won the first
    // time: from there on the levels are generated.
    Ref<Text> winTitle;
    std::string lastLevelTitle = "ALL LEVELS DONE!";
    Ref<GameObject> RestartButton;
    Ref<Text> failReason;  // on the lose panel: why the run was lost (PlayerManager writes it)
    Ref<GameObject> SeletcharButton;
    Ref<Text> levelNo;
    Ref<Text> CoinAmt;
    Ref<Text> levelAmoutText;
    int levelAmount = 0;
    Ref<GameObject> coinPrefab;
    Ref<Transform> startPos;
    Ref<Transform> endtPos;
    bool start = false;
    bool once = true;
    float lerpDuration = 3;
    Ref<GameObject> loadingCircle;
    Ref<GameObject> RateUsPanel;
    bool RateUsBool = false;
    Ref<GameObject> noNetPopUp;
    int lno1 = 0;
    Ref<GameObject> giftpanel;
    Ref<GameObject> charmateril;
    Ref<GameObject> ssubsction;
    int numberdcount = 0;
    bool holdToPlayPressed = false;
    // The saved "mobrix.LevelOffset" as the first frame read it, beside `lno1` (not set from content).
    int levelOffset = 0;
    // The reward has been counted into the balance: a claimed wheel and the continue button each
    // start the count-up, and only the first may pay (not set from content).
    bool rewardCounted = false;
    // The last hand-made level's win has had its word (not set from content).
    bool celebrated = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void HoldToPlay();
    void InitialPanel();
    Routine CoinAnim();
    void nextLevel();
    Routine nextlevelIE();
    void NextLevelafterAd();
    void skiplevel();
    Routine SkipLevelIE();
    Routine MakeNoNetFalse();
    void Restart();
    void SlectChar();
    void switchbuttons1();
    void switchbuttons2();
    void backscene();

    // What the squad controller shows here (LevelScreen): the lose panel with its reason, the
    // balance and the win panel, the select-character button gone once the run begins.
    void ShowLost(const char* reasonKey, int number);
    void ShowWon(int coins);
    void HideSelectButton();

    // The level number of this attempt: shown on the screen, carried by the analytics names.
    int LevelNumber() const;

    // The level sequencer (LevelSequencer.cpp).
    void NextLevelGap();
    void NextLevel();
    void SkipLevelAfterAd();

    static void Describe(TypeBuilder<UIManager>& t);
};

}  // namespace mobrix
