/*
 * Offers one saved colour on the player's body in exchange for a rewarded video. Start reads the
 * saved look, dresses the display model and, in the offer scene only, hides the decline control
 * and starts its fade. The accept button runs RequestVideo, and the grant comes back through
 * CharRewardAfterAd, registered in Awake. That handler and nextFromCharSel both end by loading the
 * saved level, but only the handler writes to the prefs.
 */
#include "characters/char_reward.h"

#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "services/RewardedVideo.h"
#include "words/BuildIndices.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

// Returns null only for an empty table; with three entries, position 5 gives entry 0. The position
// must not be negative, and the entry found may itself be an empty Ref, so callers test both.
template <typename T>
const Ref<T>* Entry(const std::vector<Ref<T>>& table, int position) {
    if (table.empty()) return nullptr;
    return position < static_cast<int>(table.size()) ? &table[static_cast<size_t>(position)] : &table[0];
}

}  // namespace

void char_reward::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(this);
        return;
    }
    instance = this;
    RewardedVideo::Receive<&char_reward::CharRewardAfterAd>(RewardType::SplChar, *this);
}

void char_reward::Start() {
    // Kept in the member because CharRewardAfterAd later unlocks this same position; the body is
    // needed only here.
    index = SavedKeys::ReadLook(world(), SavedKeys::MatIndexNo, static_cast<int>(mats.size()));
    const int body = SavedKeys::ReadLook(world(), SavedKeys::MeshIndex, static_cast<int>(rewardChar.size()));
    const Ref<GameObject>* model = Entry(rewardChar, body);
    const Ref<Material>* material = Entry(mats, index);
    auto* renderer = model && *model ? (*model)->GetComponent<RendererBase>() : nullptr;
    if (renderer && material && *material) SetMaterial(*renderer, *material);

    if (world().activeSceneBuildIndex() == BuildIndices::SpecialCharacterOffer && nothanks) {
        // Hidden and fully transparent, so that it does not flash at full strength when
        // FadeInNoThanks activates it.
        nothanks->SetActive(false);
        if (Image* image = nothanks->GetComponent<Image>()) image->color = Color{1, 1, 1, 0};
        StartCoroutine(FadeInNoThanks());
    }
}

Routine char_reward::FadeInNoThanks() {
    co_await WaitForSeconds(1);
    // The control may have gone during the wait, so it is tested again.
    if (!nothanks) co_return;
    nothanks->SetActive(true);
    Ref<Image> image = nothanks->GetComponent<Image>();
    if (!image) co_return;
    const auto get = [](Image& i) { return i.color; };
    const auto set = [](Image& i, Color c) { i.color = c; };
    // Counted from Start: active but invisible at 1 s, fading from 2 s, at alpha 0.3 by 3 s.
    Tweens(world()).ColorTo(image, get, set, Color{1, 1, 1, 0.3f}, 1).SetDelay(1);
}

void char_reward::char_reward_buttn() {
    StartCoroutine(RequestVideo());
}

Routine char_reward::RequestVideo() {
    co_await WaitForSeconds(0.4f);
    co_await RewardedVideo::Request(world(), RewardType::SplChar);
}

Routine char_reward::MakeNoNetFalse() {
    return RewardedVideo::HideNoNetworkLater();
}

void char_reward::nextFromCharSel() {
    world().LoadScene(SavedKeys::ReadLevelNo(world()));
}

void char_reward::CharRewardAfterAd() {
    PrefsStore& prefs = world().prefs();
    // Saved before the catalogue lookup, so the colour is selected even when the catalogue has no
    // record for it.
    prefs.SetInt(SavedKeys::Index, index);
    if (CharacterCatalogue* catalogue = CharacterCatalogue::Shared(world())) {
        // The index was read against the size of mats, which may differ from the catalogue's.
        if (index >= 0 && index < static_cast<int>(catalogue->charcters.size())) {
            Charcters& record = catalogue->charcters[static_cast<size_t>(index)];
            // The saved flag goes by the record's id, not its position; notLocked updates the
            // loaded catalogue to match.
            prefs.SetInt(SavedKeys::ColourUnlocked(record.id), 1);
            record.notLocked = true;
        }
    }
    world().LoadScene(SavedKeys::ReadLevelNo(world()));
}

void char_reward::Describe(TypeBuilder<char_reward>& t) {
    t.Field("index", &char_reward::index)
        .Field("rewardChar", &char_reward::rewardChar)
        .Field("mats", &char_reward::mats)
        .Field("nothanks", &char_reward::nothanks);
    t.Operation("FadeInNoThanks", &char_reward::FadeInNoThanks)
        .Operation("char_reward_buttn", &char_reward::char_reward_buttn)
        .Operation("RequestVideo", &char_reward::RequestVideo)
        .Operation("MakeNoNetFalse", &char_reward::MakeNoNetFalse)
        .Operation("nextFromCharSel", &char_reward::nextFromCharSel)
        .Operation("CharRewardAfterAd", &char_reward::CharRewardAfterAd);
}

}  // namespace mobrix
