#include "flow/UIManager.h"

#include <algorithm>
#include <string>

#include "characters/Reward5X.h"
#include "characters/newSlelect.h"
#include "flow/GeneratedLevels.h"
#include "gameplay/AudioManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/Authentication.h"
#include "services/GoogleAdMobController.h"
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

bool NetworkReachable(const World& world) {
    const Device* device = world.GetSystem<Device>();
    return device && device->NetworkReachable();
}

}  // namespace

Routine RequestRewardedVideo(World& world, std::string rewardType) {
    if (GoogleAdMobController::instance) GoogleAdMobController::instance->rewardType = std::move(rewardType);
    if (NetworkReachable(world)) {
        if (UIManager::instance) Show(UIManager::instance->loadingCircle, true);
        co_await WaitForSeconds(1.4f);
        if (GoogleAdMobController::instance) {
            GoogleAdMobController::instance->ShowRewardedAd();
        } else if (UIManager::instance) {
            Show(UIManager::instance->loadingCircle, false);  // no one to ask: do not leave the screen busy
        }
    } else {
        if (UIManager::instance) {
            Show(UIManager::instance->loadingCircle, false);
            Show(UIManager::instance->noNetPopUp, true);
        }
        co_await WaitForSeconds(1);
        if (UIManager::instance) Show(UIManager::instance->noNetPopUp, false);
    }
}

namespace {

// The tab colours of the character screen: the open page's tab is purple, the other white.
constexpr Color kTabOpen{154.0f / 255, 101.0f / 255, 231.0f / 255, 1};
constexpr Color kTabClosed{1, 1, 1, 1};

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
    instance = this;
}

void UIManager::Start() {
    Show(initialPanel, true);
    Show(RestartButton, false);
    Show(winPanel, false);
    Show(SeletcharButton, true);
    Show(noNetPopUp, false);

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
    if (holdToPlayPressed) InitialPanel();

    if (squad && squad->win) {
        squad->win = false;
        // The last hand-made level, won on the first round: a word before the new levels begin.
        if (!celebrated && levelOffset == 0 &&
            BuildIndices::LevelNumber(world().activeSceneBuildIndex()) ==
                GeneratedLevels::LastHandMadeLevel(world().sceneList())) {
            celebrated = true;
            if (winTitle) winTitle->SetText(lastLevelTitle);
            Log("Every level beaten: new levels from here on");
        }
        // The reward is money: it saturates, whatever the squad's size and the wheel's multiplier.
        levelAmount = SavedKeys::AddCoins(0, int64_t{squad->numberOfStickmans} * 5);
        SetLabel(levelAmoutText, levelAmount);
        Reward5X* wheel = Reward5X::instance.get();
        if (wheel && wheel->multi) {
            levelAmount =
                SavedKeys::AddCoins(0, int64_t{wheel->PointerStopedAt} * squad->numberOfStickmans * 5);
            SetLabel(levelAmoutText, levelAmount);
            StartCoroutine(CoinAnim());
        }
    }
}

void UIManager::HoldToPlay() {
    holdToPlayPressed = true;
    if (gameanalytics::Instance) gameanalytics::Instance->OnlevelStart();
}

void UIManager::InitialPanel() {
    // Only a press that begins now counts: the finger that pressed hold-to-play, or a later one.
    if (!world().input.pressed || start) return;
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

// The coin is a screen element: screen elements move in canvas pixels, scene objects in the world.
void MoveToward(GameObject& coin, const GameObject& target, float t) {
    auto* rect = coin.GetComponent<RectTransform>();
    const auto* targetRect = target.GetComponent<RectTransform>();
    if (rect && targetRect) {
        const Vec2 at = rect->ScreenPoint();
        rect->SetScreenPoint(at + (targetRect->ScreenPoint() - at) * t);
        return;
    }
    const Vec3 at = coin.position();
    coin.SetPosition(at + (target.position() - at) * t);
}

Routine UIManager::CoinAnim() {
    if (rewardCounted) co_return;
    rewardCounted = true;
    PrefsStore& prefs = world().prefs();
    numberdcount = levelAmount / 7;
    int shown = SavedKeys::ReadCoins(world());
    for (int coin = 0; coin < 7; ++coin) {
        Show(coinPrefab, true);
        float elapsed = 0;
        Log("INside1");
        while (elapsed < lerpDuration) {
            Log("INside2");
            const float t = std::clamp(elapsed / lerpDuration, 0.0f, 1.0f);
            // From where the coin is now, so it slows down as it nears the balance label.
            if (coinPrefab && endtPos) MoveToward(*coinPrefab, *endtPos, t);
            elapsed += dt();
            Log("INside3");
            co_await NextFrame();
        }
        if (coinPrefab && startPos) MoveToward(*coinPrefab, *startPos, 1);
        AudioManager::Cue(&AudioManager::coin, 0.1f, 1, PlayMode::Over);
        shown = SavedKeys::AddCoins(shown, numberdcount);
        SetLabel(CoinAmt, shown);
        Show(coinPrefab, false);
    }
    // The last step makes up what the seven equal steps lost to the division. Like the win's
    // payout, the second writer of the balance saturates.
    const int total = SavedKeys::AddCoins(SavedKeys::ReadCoins(world()), levelAmount);
    SetLabel(CoinAmt, total);
    prefs.SetInt(SavedKeys::CoinNo, total);
    Invoke(Operations::NextLevelGap, 1);
}

void UIManager::nextLevel() {
    if (!once) return;
    StartCoroutine(nextlevelIE());
    once = false;
}

Routine UIManager::nextlevelIE() {
    co_await WaitForSeconds(0.4f);
    Show(loadingCircle, false);
    if (NetworkReachable(world()) && GoogleAdMobController::instance) {
        co_await WaitForSeconds(1.4f);
        if (GoogleAdMobController::instance) {
            GoogleAdMobController::instance->ShowInterstitialAd();
            co_return;
        }
    }
    NextLevelafterAd();
}

void UIManager::NextLevelafterAd() {
    if (PlayerManager::PlayerManagerInstance) PlayerManager::PlayerManagerInstance->win = true;
    StartCoroutine(CoinAnim());
}

void UIManager::skiplevel() {
    StartCoroutine(SkipLevelIE());
    if (Authentication::instance) Authentication::instance->SkipLevel();
}

Routine UIManager::SkipLevelIE() {
    co_await WaitForSeconds(0.4f);
    if (GoogleAdMobController::instance) GoogleAdMobController::instance->rewardType = "SkipReward";
    if (NetworkReachable(world())) {
        Show(loadingCircle, true);
        co_await WaitForSeconds(1.4f);
        if (GoogleAdMobController::instance) {
            GoogleAdMobController::instance->ShowRewardedAd();
        } else {
            Show(loadingCircle, false);  // no one to ask for the video: do not leave the screen busy
        }
    } else {
        Show(loadingCircle, false);
        if (instance) Show(instance->noNetPopUp, true);
        StartCoroutine(MakeNoNetFalse());
    }
}

Routine UIManager::MakeNoNetFalse() {
    co_await WaitForSeconds(1);
    if (instance) Show(instance->noNetPopUp, false);
}

void UIManager::Restart() {
    if (gameanalytics::Instance) gameanalytics::Instance->OnlevelFail();
    world().LoadScene(world().activeSceneBuildIndex());
    if (Authentication::instance)
        Authentication::instance->LogLevelFail("Mobrix Fail" + std::to_string(LevelNumber()), 1, 1, true);
}

void UIManager::SlectChar() {
    world().LoadScene("Selection");
    if (Authentication::instance) Authentication::instance->CharacterSelectionPage();
    Analytics(world()).SetCustomDimension01("CharSelection");
}

void UIManager::switchbuttons1() {
    ShowPage(charmateril, true);
    ShowPage(ssubsction, false);
    Tint(charmateril, kTabOpen);
    Tint(ssubsction, kTabClosed);
    // Back on the colours: whatever locked colour was being tried on gives way to the saved look.
    if (newSlelect::instance) newSlelect::instance->ShowSavedLook();
    Log("ERRROR");
}

void UIManager::switchbuttons2() {
    ShowPage(ssubsction, true);
    ShowPage(charmateril, false);
    Tint(ssubsction, kTabOpen);
    Tint(charmateril, kTabClosed);
}

void UIManager::backscene() {
    world().LoadScene(SavedKeys::ReadLevelNo(world()));
}

int UIManager::LevelNumber() const {
    return BuildIndices::LevelNumber(lno1) + levelOffset;
}

void UIManager::Describe(TypeBuilder<UIManager>& t) {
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
