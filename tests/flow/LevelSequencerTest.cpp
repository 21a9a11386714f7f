// The level sequencer: every row of its two tables, the lock test on the special characters, the
// rate dialog with and without a rating, and what follows the last level scene.
//
// The scene list is the whole game's shape: scene 0 holds the services, 1 and 2 are empty stand-ins
// for the character screens, and 3 up to the last level each hold a level screen with its gift-box
// and rate panels. The catalogue's colour ids differ from their positions (id = position + 10), so
// a lock test that read the flag of the position instead of the id would show.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flow/UIManager.h"
#include "game/SceneList.h"
#include "platform/Analytics.h"
#include "platform/EngineComponents.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "support/TestWorld.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kLastLevel = 30;  // 28 levels, as many as the tables know
constexpr int kIdOffset = 10;   // colour record at position p has id p + 10

using Params = AnalyticsParams;

struct Sequence : TestWorld {
    explicit Sequence(int lastLevel = kLastLevel) {
        RegisterGame(registry);
        InstallEngineSystems(world);
        world.SetSceneList(GameSceneList(lastLevel));
        world.SetSceneLoader([this](World& w, const SceneInfo& s) -> std::optional<std::string> {
            loads.push_back(s.buildIndex);
            if (s.buildIndex == 0) {
                AddServices(w);
            } else if (s.buildIndex >= 3) {
                GameObject* canvas = w.CreateObject("Canvas");
                canvas->AddComponent<Canvas>();
                auto* ui = canvas->AddComponent<UIManager>();
                ui->levelNo = w.CreateObject("LevelNo", canvas)->AddComponent<Text>();
                for (auto [name, field] : {std::pair{"GiftPanel", &UIManager::giftpanel},
                                           std::pair{"RateUsPanel", &UIManager::RateUsPanel}}) {
                    GameObject* panel = w.CreateObject(name, canvas);
                    panel->SetActive(false);
                    ui->*field = panel;
                }
            }
            return std::nullopt;
        });
        // The shared catalogue, as the content loader leaves it: a template nobody copies.
        GameObject* holder = world.CreateTemplateObject(std::string(CharacterCatalogue::kTemplate));
        auto* catalogue = holder->AddComponent<CharacterCatalogue>();
        for (int p = 0; p < 9; ++p)
            catalogue->charcters.push_back({p + kIdOffset, 100 * p, {}, false});
        world.AddTemplate(std::string(CharacterCatalogue::kTemplate), holder);
    }

    // The services, then level `b` as the saved level, up to its first frame.
    void Play(int b) {
        EXPECT_FALSE(world.LoadSceneNow(0));
        Frame();
        prefs.SetInt(SavedKeys::LevelNo, b);
        EXPECT_FALSE(world.LoadSceneNow(b));
        Frame();
        log.Clear();
        loads.clear();
        sentBefore = Analytics(world).sent().size();
    }
    void Frame() { world.Step(kDt); }
    void Unlock(int position) { prefs.SetInt(SavedKeys::ColourUnlocked(position + kIdOffset), 1); }

    UIManager& ui() { return *UIManager::instance; }
    // What reached the analytics since Play, as "dimension X" and "event Y".
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        const auto& sent = Analytics(world).sent();
        for (size_t i = sentBefore; i < sent.size(); ++i)
            out.push_back((sent[i].kind == AnalyticsRecord::Kind::Dimension ? "dimension " : "event ") +
                          sent[i].name);
        return out;
    }
    const AnalyticsRecord& LastSent() { return Analytics(world).sent().back(); }

    std::vector<int> loads;
    size_t sentBefore = 0;
};

Params SuccessParams(int level) {
    return {{"level_name", "Mobrix Success" + std::to_string(level)},
            {"number_of_attempts", int64_t{1}},
            {"elapsed_time_sec", int64_t{1}},
            {"hint_used", int64_t{1}}};
}

enum class Shown { Nothing, GiftBox, RateDialog };

struct Row {
    int from;
    int levelNo;                 // saved afterwards
    std::optional<int> offered;  // "MatIndexNo" saved, or never written
    int scene;                   // active afterwards; `from` when nothing loads
    Shown shown;
    const char* dimension;  // the row's dimension 01; nullptr: none
};

// Table 1, one row for every level, every special character still locked.
const Row kWins[] = {
    {3, 4, {}, 4, Shown::Nothing, nullptr},
    {4, 5, {}, 5, Shown::Nothing, nullptr},
    {5, 6, 3, 2, Shown::Nothing, "SpecialChar1"},
    {6, 7, {}, 7, Shown::Nothing, nullptr},
    {7, 7, {}, 7, Shown::RateDialog, "rate"},
    {8, 9, 4, 2, Shown::Nothing, "SpecialChar2"},
    {9, 10, {}, 1, Shown::Nothing, "CharSelection"},
    {10, 11, 3, 10, Shown::GiftBox, "Giftpanel1"},
    {11, 12, 5, 2, Shown::Nothing, "SpecialChar3"},
    {12, 12, {}, 12, Shown::RateDialog, "rate"},
    {13, 14, {}, 14, Shown::Nothing, nullptr},
    {14, 15, 6, 2, Shown::Nothing, "SpecialChar4"},
    {15, 16, {}, 16, Shown::Nothing, nullptr},
    {16, 17, {}, 17, Shown::Nothing, nullptr},
    {17, 18, 7, 2, Shown::Nothing, "SpecialChar5"},
    {18, 19, 3, 18, Shown::GiftBox, "Giftpanel2"},
    {19, 20, {}, 20, Shown::Nothing, nullptr},
    {20, 21, 8, 2, Shown::Nothing, "SpecialChar6"},
    {21, 22, {}, 22, Shown::Nothing, nullptr},
    {22, 23, 3, 22, Shown::GiftBox, "Giftpanel3"},
    {23, 24, {}, 24, Shown::Nothing, nullptr},
    {24, 25, {}, 25, Shown::Nothing, nullptr},
    {25, 26, {}, 26, Shown::Nothing, nullptr},
    {26, 27, {}, 27, Shown::Nothing, nullptr},
    {27, 28, 3, 27, Shown::GiftBox, "Giftpanel4"},
    {28, 29, {}, 29, Shown::Nothing, nullptr},
    {29, 30, {}, 30, Shown::Nothing, nullptr},
    {kLastLevel, 3, {}, 3, Shown::Nothing, nullptr},  // after the last level: level 1's scene
};

// Table 2, every special character already unlocked: a skip offers it all the same, and shows
// no gift box, rate dialog or character screen.
const Row kSkips[] = {
    {3, 4, {}, 4, Shown::Nothing, nullptr},         {4, 5, {}, 5, Shown::Nothing, nullptr},
    {5, 6, 3, 2, Shown::Nothing, "SpecialChar1"},   {6, 7, {}, 7, Shown::Nothing, nullptr},
    {7, 8, {}, 8, Shown::Nothing, nullptr},         {8, 9, 4, 2, Shown::Nothing, "SpecialChar2"},
    {9, 10, {}, 10, Shown::Nothing, nullptr},       {10, 11, {}, 11, Shown::Nothing, nullptr},
    {11, 12, 5, 2, Shown::Nothing, "SpecialChar3"}, {12, 13, {}, 13, Shown::Nothing, nullptr},
    {13, 14, {}, 14, Shown::Nothing, nullptr},      {14, 15, 6, 2, Shown::Nothing, "SpecialChar4"},
    {15, 16, {}, 16, Shown::Nothing, nullptr},      {16, 17, {}, 17, Shown::Nothing, nullptr},
    {17, 18, 7, 2, Shown::Nothing, "SpecialChar5"}, {18, 19, {}, 19, Shown::Nothing, nullptr},
    {19, 20, {}, 20, Shown::Nothing, nullptr},      {20, 21, 8, 2, Shown::Nothing, "SpecialChar6"},
    {21, 22, {}, 22, Shown::Nothing, nullptr},      {22, 23, {}, 23, Shown::Nothing, nullptr},
    {23, 24, {}, 24, Shown::Nothing, nullptr},      {24, 25, {}, 25, Shown::Nothing, nullptr},
    {25, 26, {}, 26, Shown::Nothing, nullptr},      {26, 27, {}, 27, Shown::Nothing, nullptr},
    {27, 28, {}, 28, Shown::Nothing, nullptr},      {28, 29, {}, 29, Shown::Nothing, nullptr},
    {29, 30, {}, 30, Shown::Nothing, nullptr},      {kLastLevel, 3, {}, 3, Shown::Nothing, nullptr},
};

bool IsOffer(const Row& r) {
    return r.offered && r.scene == 2;
}

// The saved keys, what loaded or showed; the panels are read before the frame that unloads them.
void ExpectOutcome(Sequence& s, const Row& r) {
    const bool gift = s.ui().giftpanel->activeSelf();
    const bool rate = s.ui().RateUsPanel->activeSelf();
    s.Frame();
    EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), r.levelNo);
    if (r.offered) {
        EXPECT_EQ(s.prefs.GetInt(SavedKeys::MatIndexNo), *r.offered);
    } else {
        EXPECT_FALSE(s.prefs.HasKey(SavedKeys::MatIndexNo));
    }
    EXPECT_EQ(s.world.activeSceneBuildIndex(), r.scene);
    EXPECT_EQ(s.loads, r.scene == r.from ? std::vector<int>{} : std::vector<int>{r.scene});
    EXPECT_EQ(gift, r.shown == Shown::GiftBox);
    EXPECT_EQ(rate, r.shown == Shown::RateDialog);
    EXPECT_TRUE(s.log.Lines().empty()) << "nothing logged on the way";
}

TEST(LevelSequencer, EveryRowOfTheWinTable) {
    for (const Row& r : kWins) {
        SCOPED_TRACE("won build index " + std::to_string(r.from));
        Sequence s;
        s.Play(r.from);
        s.ui().NextLevelGap();
        const Params success = s.LastSent().params;
        ExpectOutcome(s, r);
        // The dimension first, the page and the row's dimension after the row, the success last.
        std::vector<std::string> sent{"dimension SpecialChar"};
        if (IsOffer(r)) sent.push_back("event Mobrix_SpecialChar");
        if (r.dimension) sent.push_back(std::string("dimension ") + r.dimension);
        sent.push_back("event Mobrix_success");
        EXPECT_EQ(s.Sent(), sent);
        EXPECT_EQ(success, SuccessParams(r.from - 2));
        EXPECT_EQ(Analytics(s.world).customDimension01(), r.dimension ? r.dimension : "SpecialChar");
    }
}

TEST(LevelSequencer, EveryRowOfTheSkipTable) {
    for (const Row& r : kSkips) {
        SCOPED_TRACE("skipped build index " + std::to_string(r.from));
        Sequence s;
        for (int p = 3; p <= 8; ++p)
            s.Unlock(p);
        s.Play(r.from);
        s.ui().SkipLevelAfterAd();
        ExpectOutcome(s, r);
        std::vector<std::string> sent;
        if (IsOffer(r)) sent = {"event Mobrix_SpecialChar", std::string("dimension ") + r.dimension};
        EXPECT_EQ(s.Sent(), sent) << "no success, no dimension but the offer's";
    }
}

TEST(LevelSequencer, AWonOfferLevelOpensTheOfferOnlyWhileItsCharacterIsLocked) {
    struct Case {
        const char* what;
        int from;
        std::vector<std::string> saved;  // keys holding 1 before the win
        int scene;
    };
    const std::string id3 = SavedKeys::ColourUnlocked(3 + kIdOffset);
    const std::string id4 = SavedKeys::ColourUnlocked(4 + kIdOffset);
    const Case cases[] = {
        {"nothing unlocked", 5, {}, 2},
        {"record 3 unlocked", 5, {id3}, 6},
        {"the flag under its position, not its id", 5, {"3"}, 2},
        {"another special character unlocked", 5, {id4}, 2},
        {"record 4 unlocked", 8, {id4}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sequence s;
        for (const std::string& key : c.saved)
            s.prefs.SetInt(key, 1);
        s.Play(c.from);
        s.ui().NextLevelGap();
        s.Frame();
        EXPECT_EQ(s.world.activeSceneBuildIndex(), c.scene);
        EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), c.from + 1);
        const std::vector<std::string> sent{"dimension SpecialChar", "event Mobrix_SpecialChar",
                                            c.from == 5 ? "dimension SpecialChar1" : "dimension SpecialChar2",
                                            "event Mobrix_success"};
        EXPECT_EQ(s.Sent(), sent) << "the page is logged either way";
    }
}

TEST(LevelSequencer, TheRateLevelsAskForARatingUnlessThePlayerRatedAlready) {
    for (int from : {7, 12}) {
        for (bool rated : {false, true}) {
            SCOPED_TRACE(std::to_string(from) + (rated ? ", rated" : ", not rated"));
            Sequence s;
            s.Play(from);
            s.ui().RateUsBool = rated;
            s.ui().NextLevelGap();
            EXPECT_EQ(s.ui().RateUsPanel->activeSelf(), !rated);
            EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), rated ? from + 1 : from)
                << "a game closed in the dialog resumes at the level just won";
            if (!rated) {
                s.Frame();
                EXPECT_EQ(s.world.activeSceneBuildIndex(), from) << "the dialog waits";
                s.ui().NextLevel();  // the dialog closes
            }
            s.Frame();
            EXPECT_EQ(s.world.activeSceneBuildIndex(), from + 1);
            EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), from + 1);
            EXPECT_EQ(Analytics(s.world).customDimension01(), "rate");
        }
    }
}

TEST(LevelSequencer, TheGiftBoxPanelClosesOntoTheNextLevel) {
    Sequence s;
    s.Play(10);
    s.ui().NextLevelGap();
    s.Frame();
    ASSERT_TRUE(s.ui().giftpanel->activeSelf());
    s.ui().NextLevel();
    s.Frame();
    EXPECT_EQ(s.world.activeSceneBuildIndex(), 11);
    EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), 11);
}

// After the last level scene play goes on at level 1's scene, and the level number counts on:
// "mobrix.LevelOffset" holds how far it runs ahead of the build index.
TEST(LevelSequencer, AfterTheLastLevelPlayGoesOnAtLevelOneWithTheNumberCountingOn) {
    struct Case {
        int lastLevel;
        int offsetBefore;
        int offsetAfter;
        const char* shown;  // the next level's number
    };
    struct Way {
        const char* name;
        void (UIManager::*step)();
        bool success;
    };
    const Way ways[] = {
        {"win", &UIManager::NextLevelGap, true},
        {"skip", &UIManager::SkipLevelAfterAd, false},
        {"next", &UIManager::NextLevel, false},
    };
    const Case cases[] = {
        {4, 0, 2, "3"},  // today's two levels
        {4, 2, 4, "5"},  // the second round
        {kLastLevel, 0, 28, "29"},
    };
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + " at " + std::to_string(c.lastLevel) + ", offset " +
                         std::to_string(c.offsetBefore));
            Sequence s(c.lastLevel);
            s.prefs.SetInt(SavedKeys::LevelOffset, c.offsetBefore);
            s.Play(c.lastLevel);
            EXPECT_EQ(s.ui().LevelNumber(), c.lastLevel - 2 + c.offsetBefore);
            (s.ui().*way.step)();
            (s.ui().*way.step)();  // twice in one frame: the same writes again, not a second round
            if (way.success) {
                EXPECT_EQ(s.LastSent().params, SuccessParams(c.lastLevel - 2 + c.offsetBefore));
            }
            s.Frame();
            EXPECT_EQ(s.world.activeSceneBuildIndex(), 3);
            EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), 3);
            EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelOffset), c.offsetAfter);
            s.Frame();
            EXPECT_EQ(s.ui().levelNo->text, c.shown);
            EXPECT_EQ(s.log.Lines(),
                      (std::vector<std::string>{"Level is3", std::string("Level is....") + c.shown}));
        }
    }
}

TEST(LevelSequencer, OnTheNextRoundTheLevelNamesCarryTheNumberShown) {
    Sequence s(4);
    s.prefs.SetInt(SavedKeys::LevelOffset, 2);
    s.Play(3);  // level 3 of the game, in level 1's scene
    s.ui().HoldToPlay();
    s.ui().Restart();
    s.Frame();
    s.Frame();
    s.ui().NextLevelGap();
    s.Frame();
    EXPECT_EQ(s.Sent(),
              (std::vector<std::string>{"event Mobrix Start3", "event Mobrix Fail3", "event Mobrix_fail",
                                        "dimension SpecialChar", "event Mobrix_success"}));
    EXPECT_EQ(s.LastSent().params, SuccessParams(3));
    EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelNo), 4);
    EXPECT_EQ(s.prefs.GetInt(SavedKeys::LevelOffset), 2) << "within a round the offset stays";
}

}  // namespace
}  // namespace mobrix
