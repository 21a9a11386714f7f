/*
 * Runs a level's screen from the first touch to the payout. A press sets a flag that Update polls
 * until InitialPanel lets the squad go; a win raised on the squad is picked up by Update, which
 * works out the reward. The payout is CoinAnim, started either by a claimed wheel or by the
 * continue button through nextLevel, nextlevelIE and NextLevelafterAd. Both routes share
 * levelAmount and rewardCounted, and the route that gets there first pays and then schedules
 * NextLevelGap.
 */
#include "flow/UIManager.h"

#include <algorithm>
#include <string>

#include "characters/Reward5X.h"
#include "characters/newSlelect.h"
#include "flow/GeneratedLevels.h"
#include "gameplay/AudioManager.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/PlayerManager.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/Authentication.h"
#include "services/GoogleAdMobController.h"
#include "services/RewardedVideo.h"
#include "services/gameanalytics.h"
#include "words/BuildIndices.h"
#include "words/Operations.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

// The selection and special-character scenes carry only some of the level screen's objects:
// whatever a scene leaves out is simply not touched.
void Show(const Ref<GameObject>& object, bool visible) {
    if (object) object->SetActive(visible);
}

void SetLabel(const Ref<Text>& label, int value) {
    if (label) label->SetText(std::to_string(value));
}

// A world with no Device counts as offline, so nextlevelIE then goes on without an interstitial.
bool NetworkReachable(const World& world) {
    const Device* device = world.GetSystem<Device>();
    return device && device->NetworkReachable();
}

// The tab colours of the character screen: the open page's tab is purple, the other white.
constexpr Color kTabOpen{154.0f / 255, 101.0f / 255, 231.0f / 255, 1};
constexpr Color kTabClosed{1, 1, 1, 1};

// The colour goes on the Image of the tab's parent, not on the tab object itself; a tab without a
// parent, or a parent without an Image, is left alone.
void Tint(const Ref<GameObject>& tab, Color colour) {
    if (!tab || !tab->parent()) return;
    if (auto* image = tab->parent()->GetComponent<Image>()) image->color = colour;
}

// The page a tab switches: the first child of the tab's parent.
void ShowPage(const Ref<GameObject>& tab, bool visible) {
    if (!tab || !tab->parent()) return;
    if (GameObject* page = tab->parent()->GetChild(0)) page->SetActive(visible);
}

}  // namespace

void UIManager::Awake() {
    // Set without a check for an earlier instance: the screen that woke last is the one others
    // reach.
    instance = this;
    // The lower floors reach this screen only through what it connects here.
    RewardedVideo::Receive<&UIManager::SkipLevelAfterAd>(RewardType::SkipReward, *this);
    RewardedVideo::ShowOn<&UIManager::loadingCircle, &UIManager::noNetPopUp>(*this);
    GoogleAdMobController::afterInterstitial.Connect<&UIManager::NextLevelafterAd>(*this);
    gameanalytics::levelNumber.Connect<&UIManager::LevelNumber>(*this);
    LevelScreen::showLost.Connect<&UIManager::ShowLost>(*this);
    LevelScreen::showWon.Connect<&UIManager::ShowWon>(*this);
    LevelScreen::runStarted.Connect<&UIManager::HideSelectButton>(*this);
}

void UIManager::Start() {
    Show(initialPanel, true);
    Show(RestartButton, false);
    Show(winPanel, false);
    Show(SeletcharButton, true);
    Show(noNetPopUp, false);

    // This is the saved level, which need not be the scene now open; code that needs the open
    // scene asks for activeSceneBuildIndex instead. LevelNumber works from this and levelOffset,
    // so both are read before the label is set.
    lno1 = SavedKeys::ReadLevelNo(world());
    levelOffset = SavedKeys::ReadLevelOffset(world());
    SetLabel(levelNo, LevelNumber());
    Log("Level is" + std::to_string(lno1));
    Log("Level is...." + std::to_string(LevelNumber()));

    SetLabel(CoinAmt, SavedKeys::ReadCoins(world()));
    Show(coinPrefab, false);

    const int b = world().activeSceneBuildIndex();
    if (BuildIndices::IsRateLevel(b)) Show(RateUsPanel, false);
}

void UIManager::Update() {
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    // The squad stands still until the first tap.
    if (!start && squad) squad->gameState = false;
    // The flag stays set after the press, so this runs each frame from then on; InitialPanel
    // itself turns away the calls that come once the run has started.
    if (holdToPlayPressed) InitialPanel();

    if (squad && squad->win) {
        // Cleared at once so that one raised win is handled in one frame. NextLevelafterAd raises
        // it again, so the block can run twice for the same level.
        squad->win = false;
        // The last hand-made level, won on the first round: a word before the new levels begin.
        if (!celebrated && levelOffset == 0 &&
            BuildIndices::LevelNumber(world().activeSceneBuildIndex()) ==
                GeneratedLevels::LastHandMadeLevel(world().sceneList())) {
            // Keeps the title and the log line to one time when the win is raised again.
            celebrated = true;
            if (winTitle) winTitle->SetText(lastLevelTitle);
            Log("Every level beaten: new levels from here on");
        }
        // The reward is money: it saturates, whatever the squad's size and the wheel's multiplier.
        levelAmount = SavedKeys::AddCoins(0, int64_t{squad->numberOfStickmans} * 5);
        // Five coins a stickman: 12 of them give 60. The count is widened to 64 bits before the
        // multiplication, so the product cannot overflow an int before AddCoins limits it.
        SetLabel(levelAmoutText, levelAmount);
        Reward5X* wheel = Reward5X::instance.get();
        // A claimed wheel replaces the plain reward and does not add to it: 12 stickmen with
        // PointerStopedAt at 3 give 3 * 12 * 5 = 180, not 60 + 180. The count-up then starts here
        // without waiting for the continue button.
        if (wheel && wheel->multi) {
            levelAmount =
                SavedKeys::AddCoins(0, int64_t{wheel->PointerStopedAt} * squad->numberOfStickmans * 5);
            SetLabel(levelAmoutText, levelAmount);
            StartCoroutine(CoinAnim());
        }
    }
}

// Records the press and reports the level's start; the squad does not move until InitialPanel has
// run.
void UIManager::HoldToPlay() {
    holdToPlayPressed = true;
    if (gameanalytics::Instance) gameanalytics::Instance->OnlevelStart();
}

void UIManager::InitialPanel() {
    // Only a press that begins now counts: the finger that pressed hold-to-play, or a later one.
    if (!world().input.pressed || start) return;
    // Set before the squad is looked up, so the start panel goes away even in a scene without one.
    // It also stops Update from forcing gameState back to false each frame.
    start = true;
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    if (squad) squad->gameState = true;
    Show(initialPanel, false);
    if (!squad) return;
    if (auto* source = squad->gameObject()->GetComponent<AudioSource>()) {
        source->volume = 0.8f;
        if (AudioManager::instance) {
            source->clip = AudioManager::instance->running;
            source->Play();
        }
    }
}

// Flies the coin seven times, each flight lasting about lerpDuration seconds, while the balance
// label climbs. The new balance is saved after the last flight, and the next step follows one
// second later.
Routine UIManager::CoinAnim() {
    // Checked and set before the first wait, so a second start of the count-up ends here and the
    // reward is not paid twice.
    if (rewardCounted) co_return;
    rewardCounted = true;
    if (Reward5X* wheel = Reward5X::instance.get()) wheel->WentOn();
    PrefsStore& prefs = world().prefs();
    // Integer division drops the remainder: a reward of 60 gives steps of 8, which add up to 56
    // over the seven flights.
    numberdcount = levelAmount / 7;
    int shown = SavedKeys::ReadCoins(world());
    for (int coin = 0; coin < 7; ++coin) {
        Show(coinPrefab, true);
        float elapsed = 0;
        Log("INside1");
        // With a lerpDuration of zero or less the loop is skipped, so the division below it is not
        // reached with a zero.
        while (elapsed < lerpDuration) {
            Log("INside2");
            const float t = std::clamp(elapsed / lerpDuration, 0.0f, 1.0f);
            // From where the coin is now, so it slows down as it nears the balance label.
            if (coinPrefab && endtPos) MoveToward(*coinPrefab, *endtPos, t);
            elapsed += dt();
            Log("INside3");
            co_await NextFrame();
        }
        // Puts the coin back at its start for the next flight.
        if (coinPrefab && startPos) MoveToward(*coinPrefab, *startPos, 1);
        AudioManager::Cue(&AudioManager::coin, 0.1f, 1, PlayMode::Over);
        // This running total feeds the label alone; nothing is saved yet.
        shown = SavedKeys::AddCoins(shown, numberdcount);
        SetLabel(CoinAmt, shown);
        Show(coinPrefab, false);
    }
    // The last step makes up what the seven equal steps lost to the division. Like the win's
    // payout, the second writer of the balance saturates.
    const int total = SavedKeys::AddCoins(SavedKeys::ReadCoins(world()), levelAmount);
    // The total is built from the stored balance, not from the running label. With 100 saved and a
    // reward of 60, the label has reached 156 and now goes to 160, the same number that is stored.
    SetLabel(CoinAmt, total);
    prefs.SetInt(SavedKeys::CoinNo, total);
    // Called by name, so it depends on Describe registering the operation under this same
    // constant.
    Invoke(Operations::NextLevelGap, 1);
}

void UIManager::nextLevel() {
    // Further presses of the continue button do nothing, so a second interstitial or count-up is
    // not queued.
    if (!once) return;
    // Going on spends the wheel's claim: its video would play over the next level.
    if (Reward5X* wheel = Reward5X::instance.get()) wheel->WentOn();
    StartCoroutine(nextlevelIE());
    once = false;
}

// Offline, or with no ad controller, the count-up follows after 0.4 s. Otherwise the interstitial
// is asked for after 0.4 + 1.4 = 1.8 s, and the flow resumes through the afterInterstitial
// connection made in Awake.
Routine UIManager::nextlevelIE() {
    co_await WaitForSeconds(0.4f);
    Show(loadingCircle, false);
    if (NetworkReachable(world()) && GoogleAdMobController::instance) {
        co_await WaitForSeconds(1.4f);
        // Looked up again because the controller may have gone during the wait; in that case the
        // routine falls through to the direct path.
        if (GoogleAdMobController::instance) {
            GoogleAdMobController::instance->ShowInterstitialAd();
            // Without this return the count-up would start right away, behind the interstitial.
            co_return;
        }
    }
    NextLevelafterAd();
}

void UIManager::NextLevelafterAd() {
    // Makes Update work out levelAmount again on its next pass, taking in the wheel if it has been
    // claimed.
    if (PlayerManager::PlayerManagerInstance) PlayerManager::PlayerManagerInstance->win = true;
    StartCoroutine(CoinAnim());
}

// The Authentication call is made at the press, before the video is even requested, so it does not
// tell whether the video was watched. The skip itself arrives through SkipLevelAfterAd, connected
// in Awake.
void UIManager::skiplevel() {
    StartCoroutine(SkipLevelIE());
    if (Authentication::instance) Authentication::instance->SkipLevel();
}

Routine UIManager::SkipLevelIE() {
    co_await WaitForSeconds(0.4f);
    co_await RewardedVideo::Request(world(), RewardType::SkipReward);
}

Routine UIManager::MakeNoNetFalse() {
    return RewardedVideo::HideNoNetworkLater();
}

// The number chooses the plural form of the reason text as well as going with it. RestartButton
// stands for the whole lose panel.
void UIManager::ShowLost(const char* reasonKey, int number) {
    if (failReason) failReason->SetText(world().strings().Plural(reasonKey, number));
    Show(RestartButton, true);
}

// Takes the balance to display, not the reward, and saves nothing.
void UIManager::ShowWon(int coins) {
    SetLabel(CoinAmt, coins);
    Show(winPanel, true);
}

void UIManager::HideSelectButton() {
    Show(SeletcharButton, false);
}

void UIManager::Restart() {
    if (gameanalytics::Instance) gameanalytics::Instance->OnlevelFail();
    // Reloads the scene being played by its own index, not by the saved level, so a retry stays on
    // the same scene whatever the store holds.
    world().LoadScene(world().activeSceneBuildIndex());
    if (Authentication::instance)
        Authentication::instance->LogLevelFail("Mobrix Fail" + std::to_string(LevelNumber()), 1, 1, true);
}

void UIManager::SlectChar() {
    world().LoadScene("Selection");
    if (Authentication::instance) Authentication::instance->CharacterSelectionPage();
    Analytics(world()).SetCustomDimension01("CharSelection");
}

// Opens the page beside charmateril and closes the one beside ssubsction, with the tab colours to
// match.
void UIManager::switchbuttons1() {
    ShowPage(charmateril, true);
    ShowPage(ssubsction, false);
    Tint(charmateril, kTabOpen);
    Tint(ssubsction, kTabClosed);
    // Back on the colours: whatever locked colour was being tried on gives way to the saved look.
    if (newSlelect::instance) newSlelect::instance->ShowSavedLook();
    Log("ERRROR");
}

// The reverse of switchbuttons1, except that newSlelect is not asked to restore the saved look.
void UIManager::switchbuttons2() {
    ShowPage(ssubsction, true);
    ShowPage(charmateril, false);
    Tint(ssubsction, kTabOpen);
    Tint(charmateril, kTabClosed);
}

void UIManager::backscene() {
    // Reads the store afresh, so it returns to the level saved at this moment and not to the copy
    // Start took.
    world().LoadScene(SavedKeys::ReadLevelNo(world()));
}

int UIManager::LevelNumber() const {
    // Uses the copies held in the members, so saving a new level does not by itself change the
    // number. With lno1 at 5 and an offset of 28 it gives 3 + 28 = 31.
    return BuildIndices::LevelNumber(lno1) + levelOffset;
}

void UIManager::Describe(TypeBuilder<UIManager>& t) {
    // Scene content refers to fields by these strings, so odd spellings such as endtPos and
    // levelAmoutText have to stay in step with it. Because start and once are listed, content can
    // also change their starting values.
    t.Field("initialPanel", &UIManager::initialPanel)
        .Field("winPanel", &UIManager::winPanel)
        .Field("winTitle", &UIManager::winTitle)
        .Field("lastLevelTitle", &UIManager::lastLevelTitle)
        .Field("RestartButton", &UIManager::RestartButton)
        .Field("failReason", &UIManager::failReason)
        .Field("SeletcharButton", &UIManager::SeletcharButton)
        .Field("levelNo", &UIManager::levelNo)
        .Field("CoinAmt", &UIManager::CoinAmt)
        .Field("levelAmoutText", &UIManager::levelAmoutText)
        .Field("levelAmount", &UIManager::levelAmount)
        .Field("coinPrefab", &UIManager::coinPrefab)
        .Field("startPos", &UIManager::startPos)
        .Field("endtPos", &UIManager::endtPos)
        .Field("start", &UIManager::start)
        .Field("once", &UIManager::once)
        .Field("lerpDuration", &UIManager::lerpDuration)
        .Field("loadingCircle", &UIManager::loadingCircle)
        .Field("RateUsPanel", &UIManager::RateUsPanel)
        .Field("RateUsBool", &UIManager::RateUsBool)
        .Field("noNetPopUp", &UIManager::noNetPopUp)
        .Field("lno1", &UIManager::lno1)
        .Field("giftpanel", &UIManager::giftpanel)
        .Field("charmateril", &UIManager::charmateril)
        .Field("ssubsction", &UIManager::ssubsction)
        .Field("numberdcount", &UIManager::numberdcount)
        .Field("holdToPlayPressed", &UIManager::holdToPlayPressed);
    // Buttons name their operation by these strings, so renaming one here cuts off the content
    // that uses it.
    t.Operation("HoldToPlay", &UIManager::HoldToPlay)
        .Operation("InitialPanel", &UIManager::InitialPanel)
        .Operation("CoinAnim", &UIManager::CoinAnim)
        .Operation("nextLevel", &UIManager::nextLevel)
        .Operation("nextlevelIE", &UIManager::nextlevelIE)
        .Operation("NextLevelafterAd", &UIManager::NextLevelafterAd)
        .Operation("skiplevel", &UIManager::skiplevel)
        .Operation("SkipLevelIE", &UIManager::SkipLevelIE)
        .Operation("MakeNoNetFalse", &UIManager::MakeNoNetFalse)
        .Operation("Restart", &UIManager::Restart)
        .Operation("SlectChar", &UIManager::SlectChar)
        .Operation("switchbuttons1", &UIManager::switchbuttons1)
        .Operation("switchbuttons2", &UIManager::switchbuttons2)
        .Operation("backscene", &UIManager::backscene)
        .Operation(Operations::NextLevelGap, &UIManager::NextLevelGap)
        .Operation("NextLevel", &UIManager::NextLevel)
        .Operation("SkipLevelAfterAd", &UIManager::SkipLevelAfterAd);
}

}  // namespace mobrix
