// The level sequencer: what follows a won or skipped level, by the build index b just left. Each of
// its two tables is a list of rows tested in order; the first row taken for b is carried out by
// Follow, always in the same order: the saved keys ("LevelNo", then "MatIndexNo"), the next step,
// the special-character page (offer rows only), then custom dimension 01.
//
// The level after b is b + 1 while the scene list has that scene. After the last level scene, play
// goes on at BuildIndices::ReplayFrom and the level number counts on (see SaveLevelAfter), so
// "LevelNo" always names a scene the game has, however many levels the list holds. A build index
// whose number is past the last level loads the generated level of that number in its place
// (GeneratedLevels::SceneSource); the tables here follow the build index, so the interludes
// come round as they do in the first round.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "flow/UIManager.h"
#include "platform/Analytics.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/Authentication.h"
#include "words/BuildIndices.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

// What a row does once its keys are saved.
enum class Next {
    FollowingLevel,      // load the level after b
    OfferIfLocked,       // scene 2 while the offered colour is locked, else the level saved under "LevelNo"
    Offer,               // scene 2, locked or not
    GiftPanel,           // show `giftpanel` over the level; nothing loads
    CharacterSelection,  // scene 1
    RateDialog,          // NextLevel() at once if the player rated already, else show `RateUsPanel`
};

struct Row {
    std::vector<int> wonAt;      // the build indices the row is for; none: every other
    bool savesLevel;             // "LevelNo" := the level after b
    std::optional<int> offered;  // "MatIndexNo" := this colour position
    Next next;
    const char* dimension;  // custom dimension 01 at the end; nullptr: left as it is
};

// The special characters, colour positions 3 to 8, each offered after its level. Both tables
// open with these rows: a win tests the lock first, a skip offers the character regardless.
struct SpecialCharacter {
    int wonAt;
    int colour;
    const char* dimension;
};
constexpr SpecialCharacter kSpecialCharacters[] = {
    {5, 3, "SpecialChar1"},  {8, 4, "SpecialChar2"},  {11, 5, "SpecialChar3"},
    {14, 6, "SpecialChar4"}, {17, 7, "SpecialChar5"}, {20, 8, "SpecialChar6"},
};

std::vector<Row> OfferRows(Next how) {
    std::vector<Row> rows;
    for (const SpecialCharacter& s : kSpecialCharacters)
        rows.push_back({{s.wonAt}, true, s.colour, how, s.dimension});
    return rows;
}

std::vector<Row> Then(std::vector<Row> rows, const std::vector<Row>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

const Row kPlainRow{{}, true, std::nullopt, Next::FollowingLevel, nullptr};

// After a won level (NextLevelGap).
const std::vector<Row> kAfterWin = Then(
    OfferRows(Next::OfferIfLocked), {
                                        {{10}, true, 3, Next::GiftPanel, "Giftpanel1"},
                                        {{18}, true, 3, Next::GiftPanel, "Giftpanel2"},
                                        {{22}, true, 3, Next::GiftPanel, "Giftpanel3"},
                                        {{27}, true, 3, Next::GiftPanel, "Giftpanel4"},
                                        {{9}, true, std::nullopt, Next::CharacterSelection, "CharSelection"},
                                        {{BuildIndices::RateLevels.begin(), BuildIndices::RateLevels.end()},
                                         false,
                                         std::nullopt,
                                         Next::RateDialog,
                                         "rate"},
                                        kPlainRow,
                                    });

// After a level skipped with a rewarded video (SkipLevelAfterAd): no gift box, rate dialog or
// character selection, and no lock test.
const std::vector<Row> kAfterSkip = Then(OfferRows(Next::Offer), {kPlainRow});

bool InSceneList(const World& world, int buildIndex) {
    const auto& scenes = world.sceneList();
    return std::any_of(scenes.begin(), scenes.end(),
                       [&](const SceneInfo& s) { return s.buildIndex == buildIndex; });
}

// "LevelNo" := the level after b, which it returns. Past the last level scene the number counts on:
// "mobrix.LevelOffset" becomes this attempt's offset plus the levels from ReplayFrom to b, so the level
// that follows shows the number after this one. It starts from the offset the screen read on its
// first frame, so a second run in the same scene writes the same values again.
int SaveLevelAfter(const UIManager& ui, int b) {
    PrefsStore& prefs = ui.world().prefs();
    const int next = InSceneList(ui.world(), b + 1) ? b + 1 : BuildIndices::ReplayFrom;
    prefs.SetInt(SavedKeys::LevelNo, next);
    // Held below its limit, so the level number shown never overflows.
    if (next != b + 1)
        prefs.SetInt(SavedKeys::LevelOffset,
                     static_cast<int32_t>(std::min<int64_t>(int64_t{ui.levelOffset} + (b + 1 - next),
                                                            SavedKeys::kMaxLevelOffset)));
    return next;
}

bool Takes(const Row& row, int b) {
    return row.wonAt.empty() || std::find(row.wonAt.begin(), row.wonAt.end(), b) != row.wonAt.end();
}

void Show(const Ref<GameObject>& panel) {
    if (panel) panel->SetActive(true);
}

// Carries out the first row of `table` taken for build index b.
void Follow(UIManager& ui, const std::vector<Row>& table, int b) {
    World& world = ui.world();
    PrefsStore& prefs = world.prefs();
    const auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return Takes(r, b); });
    if (row == table.end()) return;

    int levelAfter = b;
    if (row->savesLevel) levelAfter = SaveLevelAfter(ui, b);
    if (row->offered) prefs.SetInt(SavedKeys::MatIndexNo, *row->offered);

    switch (row->next) {
        case Next::FollowingLevel:
            world.LoadScene(levelAfter);
            break;
        case Next::OfferIfLocked: {
            // Everything read back from the store, as the offer scene will read it. A catalogue
            // without that record has no character to offer: play goes on.
            const Charcters* offered = CharacterCatalogue::Colour(
                world,
                SavedKeys::ReadChoice(world, SavedKeys::MatIndexNo, CharacterCatalogue::ColourCount(world)));
            const bool unlocked =
                !offered || SavedKeys::ReadFlag(world, SavedKeys::ColourUnlocked(offered->id)) != 0;
            world.LoadScene(unlocked ? SavedKeys::ReadLevelNo(world) : BuildIndices::SpecialCharacterOffer);
            break;
        }
        case Next::Offer:
            world.LoadScene(BuildIndices::SpecialCharacterOffer);
            break;
        case Next::GiftPanel:
            // In place of the win panel: its card would show through the gift panel's dimmed edge.
            if (ui.winPanel) ui.winPanel->SetActive(false);
            Show(ui.giftpanel);
            break;
        case Next::CharacterSelection:
            world.LoadScene(BuildIndices::CharacterSelection);
            break;
        case Next::RateDialog:
            if (ui.RateUsBool) {
                ui.NextLevel();
            } else {
                Show(ui.RateUsPanel);  // its close calls NextLevel
            }
            break;
    }

    const bool offerRow = row->next == Next::OfferIfLocked || row->next == Next::Offer;
    if (offerRow && Authentication::instance) Authentication::instance->SpecialCharSelectionPage();
    if (row->dimension) Analytics(world).SetCustomDimension01(row->dimension);
}

}  // namespace

void UIManager::NextLevelGap() {
    Analytics(world()).SetCustomDimension01("SpecialChar");
    Follow(*this, kAfterWin, world().activeSceneBuildIndex());
    if (Authentication::instance) {
        Authentication::instance->LogLevelSuccess("Mobrix Success" + std::to_string(LevelNumber()), 1, 1,
                                                  true);
    }
}

void UIManager::SkipLevelAfterAd() {
    Follow(*this, kAfterSkip, world().activeSceneBuildIndex());
}

void UIManager::NextLevel() {
    world().LoadScene(SaveLevelAfter(*this, world().activeSceneBuildIndex()));
}

}  // namespace mobrix
