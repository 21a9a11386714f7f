/*
 * Drives the character screen from the saved coin balance, colour position and body position.
 * Start turns them into labels and marks, taps write them back, and Dress paints the preview
 * model. Dress also records the colour in worn_, and SelectButton buys from there, so the purchase
 * matches the preview. Balances are read from the save again before a purchase or a payout,
 * because totalAmut holds just the last balance shown.
 */
#include "characters/newSlelect.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "gameplay/AudioManager.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "services/Authentication.h"
#include "services/RewardedVideo.h"
#include "words/BuildIndices.h"
#include "words/CharacterCatalogue.h"
#include "words/SavedKeys.h"

namespace mobrix {

namespace {

// The label counts up in steps of kCoinStep while the save gets the product at once, 5 * 100 =
// 500. Deriving the total keeps the two equal when either number changes.
constexpr int kCoinFlights = 5;
constexpr int kCoinStep = 100;
constexpr int kVideoCoins = kCoinFlights * kCoinStep;

// An unset reference is skipped, so content may leave out a mark or panel.
void Show(const Ref<GameObject>& object, bool visible) {
    if (object) object->SetActive(visible);
}

// A saved position outside its table (an older or edited save) is position 0.
int InTable(World& world, const char* key, size_t size) {
    const int position = SavedKeys::ReadLook(world, key, static_cast<int>(size));
    // The cast turns a negative position into a huge one, so one comparison rejects both ends:
    // with size 3, -1 and 3 both give 0. An empty table gives 0 too, so a caller must still check
    // before it indexes.
    return static_cast<size_t>(position) < size ? position : 0;
}

}  // namespace

void FieldCodec<SelectMarks>::Read(SelectMarks& v, const Json& j, const RefResolver& resolve) {
    if (!j.is_object()) throw FieldError("expected a record (an object), got " + detail::TypeOf(j));
    // Filled aside and copied at the end, so a bad key leaves v as it was. A key the record omits
    // ends up as an empty reference.
    SelectMarks marks;
    for (const auto& [key, value] : j.items()) {
        try {
            if (key == "isTick")
                FieldCodec<Ref<GameObject>>::Read(marks.isTick, value, resolve);
            else if (key == "isLock")
                FieldCodec<Ref<GameObject>>::Read(marks.isLock, value, resolve);
            else if (key == "price")
                FieldCodec<Ref<Text>>::Read(marks.price, value, resolve);
            else
                throw FieldError("unknown key '" + key + "'");
        } catch (const FieldError& e) {
            // Puts the key in front of the nested message, so the error tells which mark was
            // wrong. The unknown-key error above passes through here too.
            throw FieldError(key + ": " + e.what());
        }
    }
    v = marks;
}

// Covers the same three references as Read; a reference added to SelectMarks has to be added in
// both.
void FieldCodec<SelectMarks>::Remap(SelectMarks& v, const RefRemap& remap) {
    FieldCodec<Ref<GameObject>>::Remap(v.isTick, remap);
    FieldCodec<Ref<GameObject>>::Remap(v.isLock, remap);
    FieldCodec<Ref<Text>>::Remap(v.price, remap);
}

void newSlelect::Awake() {
    // The first live screen keeps the instance. A second one asks for its own removal and does not
    // register for the reward, but the rest of Awake still runs for it.
    if (instance && instance.get() != this) {
        world().Destroy(this);
    } else {
        instance = this;
        RewardedVideo::Receive<&newSlelect::CoinAnim>(RewardType::XtraCoins, *this);
    }
    const int body = SavedBody();
    Dress(body, SavedColour());
    for (SelectMarks& marks : charcters_Mesh)
        Show(marks.isLock, false);
}

void newSlelect::Start() {
    PrefsStore& prefs = world().prefs();
    ShowBalance(SavedKeys::ReadCoins(world()));
    if (const Charcters* free = CharacterCatalogue::Colour(world(), 0)) {
        // Colour 0 is given to the player by writing its flag on each start. This has to come
        // before the lock loop below, which asks Unlocked and would otherwise show a lock on it in
        // a new save.
        prefs.SetInt(SavedKeys::ColourUnlocked(free->id), 1);
        if (!charcters.empty()) Show(charcters[0].isLock, false);
    }
    if (world().activeSceneBuildIndex() != BuildIndices::SpecialCharacterOffer) {
        for (SelectMarks& marks : charcters_Mesh)
            Show(marks.isLock, false);
        TickColour(SavedColour());
        const int colours = Colours();
        for (int i = 0; i < static_cast<int>(charcters.size()); ++i) {
            SelectMarks& marks = charcters[static_cast<size_t>(i)];
            // A button past the end of the catalogue has no record to buy, so it gets no lock; its
            // price label falls to the "shop.free" text below, as does a price of 0.
            Show(marks.isLock, i < colours && !Unlocked(i));
            const Charcters* record = CharacterCatalogue::Colour(world(), i);
            if (marks.price)
                marks.price->SetText(record && record->amount > 0 ? std::to_string(record->amount)
                                                                  : world().strings().Text("shop.free"));
        }
        const int body = SavedBody();
        for (int i = 0; i < static_cast<int>(charcters_Mesh.size()); ++i)
            Show(charcters_Mesh[static_cast<size_t>(i)].isTick, i == body);
    }
    Show(coinPrefab, false);
}

void newSlelect::SelectIndex(int id) {
    // An id outside the catalogue leaves index alone, and the preview then returns to the colour
    // tried last.
    if (id >= 0 && id < Colours()) index = id;
    Dress(SavedBody(), index);
    // A locked colour stops here as a preview: the save and the tick stay with the earlier choice.
    if (!Unlocked(index)) return;
    world().prefs().SetInt(SavedKeys::Index, index);
    TickColour(index);
}

void newSlelect::SelectButton() {
    // What the screen shows: a colour tried on earlier and since taken off is not bought.
    index = worn_;
    const Charcters* record = CharacterCatalogue::Colour(world(), index);
    // Refusing an unlocked colour keeps a second tap on BUY from charging again.
    if (!record || Unlocked(index)) return;
    PrefsStore& prefs = world().prefs();
    // Refreshes totalAmut first, since the subtraction below works on it and the saved balance may
    // have changed since it was last shown.
    ShowBalance(SavedKeys::ReadCoins(world()));
    // In 64 bits: a price above the balance is refused, never wrapped into a large balance.
    const int64_t rest = int64_t{totalAmut} - record->amount;
    // With 300 coins and a price of 500, rest is -200: the notice flashes and nothing is written.
    // With 700 coins, rest is 200 and the purchase goes on.
    if (rest < 0) {
        StartCoroutine(FlashNotEnough());
        return;
    }
    // Sets totalAmut to the remainder, which the next line saves, so these two must stay in this
    // order.
    ShowBalance(static_cast<int>(rest));
    prefs.SetInt(SavedKeys::CoinNo, totalAmut);
    prefs.SetInt(SavedKeys::ColourUnlocked(record->id), 1);
    if (static_cast<size_t>(index) < charcters.size())
        Show(charcters[static_cast<size_t>(index)].isLock, false);
    // Keeps the shared record in step with the saved flag. Unlocked reads the saved flag, not this
    // field. The index needs no check of its own here, as a record was found at it above.
    if (CharacterCatalogue* catalogue = CharacterCatalogue::Shared(world()))
        catalogue->charcters[static_cast<size_t>(index)].notLocked = true;
    prefs.SetInt(SavedKeys::Index, index);
    TickColour(index);
}

void newSlelect::select_Mesh_index(int id) {
    if (id < 0 || static_cast<size_t>(id) >= charcters_Mesh.size()) return;
    const CharacterCatalogue* catalogue = CharacterCatalogue::Shared(world());
    // The tapped position is translated to a body through the catalogue's Charid; without an entry
    // the position itself is used. If entry 2 has Charid 0, tapping button 2 ticks button 0 and
    // shows body 0.
    const int k = catalogue && static_cast<size_t>(id) < catalogue->charcters_Mesh.size()
                      ? catalogue->charcters_Mesh[static_cast<size_t>(id)].Charid
                      : id;
    for (int i = 0; i < static_cast<int>(charcters_Mesh.size()); ++i)
        Show(charcters_Mesh[static_cast<size_t>(i)].isTick, i == k);
    // A body without a slot among the preview models is not saved, because SavedBody checks the
    // saved value against that same list.
    if (k < 0 || static_cast<size_t>(k) >= stickman.size()) return;
    world().prefs().SetInt(SavedKeys::MeshIndex, k);
    Dress(k, SavedColour());
}

void newSlelect::ShowSavedLook() {
    Dress(SavedBody(), SavedColour());
}

void newSlelect::home() {
    world().LoadScene(SavedKeys::ReadLevelNo(world()));
}

void newSlelect::watchviodeCoins() {
    StartCoroutine(watchvideo());
    if (Authentication::instance) Authentication::instance->RewardCoins();
}

// Pays nothing itself: it waits 0.4 seconds and asks for the video. The coins come from CoinAnim,
// which Awake registered for this reward type.
Routine newSlelect::watchvideo() {
    co_await WaitForSeconds(0.4f);
    co_await RewardedVideo::Request(world(), RewardType::XtraCoins);
}

Routine newSlelect::MakeNoNetFalse() {
    return RewardedVideo::HideNoNetworkLater();
}

void newSlelect::watchVidCoinRewardAfterAd() {
    StartCoroutine(CoinAnim());
}

Routine newSlelect::CoinAnim() {
    // A running count for the label alone. From 120 saved coins the label goes 220, 320, 420, 520,
    // 620, while the save still holds 120 until the loop is over.
    int shown = SavedKeys::ReadCoins(world());
    for (int flight = 0; flight < kCoinFlights; ++flight) {
        Show(coinPrefab, true);
        float t = 0;
        // Each flight lasts lerpDuration seconds, so at 3 the five take about 15. A duration of 0
        // skips the loop, and with it the division.
        while (t < lerpDuration) {
            if (coinPrefab && endtPos)
                MoveToward(*coinPrefab, *endtPos, std::clamp(t / lerpDuration, 0.0f, 1.0f));
            t += dt();
            co_await NextFrame();
        }
        // Sends the coin back before it is hidden, so the next flight starts from startPos.
        if (coinPrefab && startPos) MoveToward(*coinPrefab, *startPos, 1);
        shown = SavedKeys::AddCoins(shown, kCoinStep);
        if (totalmoney) totalmoney->SetText(std::to_string(shown));
        Show(coinPrefab, false);
        AudioManager::Cue(&AudioManager::coin, 0.2f, 0.8f, PlayMode::Over);
    }
    // Read again: only the last flight's landing pays, so leaving the screen earlier pays nothing.
    ShowBalance(SavedKeys::AddCoins(SavedKeys::ReadCoins(world()), kVideoCoins));
    world().prefs().SetInt(SavedKeys::CoinNo, totalAmut);
}

int newSlelect::SavedColour() const {
    return InTable(world(), SavedKeys::Index, static_cast<size_t>(Colours()));
}

int newSlelect::SavedBody() const {
    return InTable(world(), SavedKeys::MeshIndex, stickman.size());
}

// Without a catalogue there are 0 colours: no locks are shown, SelectIndex accepts no id and
// SavedColour gives 0.
int newSlelect::Colours() const {
    const CharacterCatalogue* catalogue = CharacterCatalogue::Shared(world());
    return catalogue ? static_cast<int>(catalogue->charcters.size()) : 0;
}

// The flag is looked up by the record's id, not its position, so a purchase stays with its colour
// if the catalogue is reordered. A position without a record counts as locked.
bool newSlelect::Unlocked(int colour) const {
    const Charcters* record = CharacterCatalogue::Colour(world(), colour);
    return record && SavedKeys::ReadFlag(world(), SavedKeys::ColourUnlocked(record->id)) != 0;
}

Routine newSlelect::FlashNotEnough() {
    // Each flash takes a number and hides the notice only if it is still the newest. With taps at
    // 0 and 1 seconds, the first wakes at 1.5, finds flashes_ at 2 and leaves the notice up; the
    // second hides it at 2.5.
    const int mine = ++flashes_;
    Show(notEnough, true);
    co_await WaitForSeconds(1.5f);
    if (mine == flashes_) Show(notEnough, false);
}

void newSlelect::Dress(int body, int colour) {
    // Recorded before the models are touched, so BUY follows the requested colour even if no model
    // can be painted.
    worn_ = colour;
    const Charcters* record = CharacterCatalogue::Colour(world(), colour);
    for (int i = 0; i < static_cast<int>(stickman.size()); ++i) {
        GameObject* model = stickman[static_cast<size_t>(i)].get();
        if (!model) continue;
        model->SetActive(i == body);
        if (i != body || !record) continue;
        // The renderer is looked for on the model's child 1, so a body model must keep that child
        // order; one without it is shown in its own material.
        GameObject* figure = model->GetChild(1);
        if (auto* renderer = figure ? figure->GetComponent<RendererBase>() : nullptr)
            SetMaterial(*renderer, record->material);
    }
}

void newSlelect::TickColour(int colour) {
    for (int i = 0; i < static_cast<int>(charcters.size()); ++i)
        Show(charcters[static_cast<size_t>(i)].isTick, i == colour);
}

// Updates the field and the label together but saves nothing; the callers that change the balance
// write CoinNo themselves.
void newSlelect::ShowBalance(int coins) {
    totalAmut = coins;
    if (totalmoney) totalmoney->SetText(std::to_string(coins));
}

void newSlelect::Describe(TypeBuilder<newSlelect>& t) {
    // These strings are the keys content uses, so renaming one means changing the content as well.
    t.Field("coinPrefab", &newSlelect::coinPrefab)
        .Field("lerpDuration", &newSlelect::lerpDuration)
        .Field("startPos", &newSlelect::startPos)
        .Field("endtPos", &newSlelect::endtPos)
        .Field("index", &newSlelect::index)
        .Field("stickman", &newSlelect::stickman)
        .Field("totalAmut", &newSlelect::totalAmut)
        .Field("totalmoney", &newSlelect::totalmoney)
        .Field("charcters", &newSlelect::charcters)
        .Field("charcters_Mesh", &newSlelect::charcters_Mesh)
        .Field("notEnough", &newSlelect::notEnough);
    t.Operation("SelectIndex", &newSlelect::SelectIndex)
        .Operation("SelectButton", &newSlelect::SelectButton)
        .Operation("select_Mesh_index", &newSlelect::select_Mesh_index)
        .Operation("home", &newSlelect::home)
        .Operation("watchviodeCoins", &newSlelect::watchviodeCoins)
        .Operation("watchVidCoinRewardAfterAd", &newSlelect::watchVidCoinRewardAfterAd)
        .Operation("CoinAnim", &newSlelect::CoinAnim)
        .Operation("ShowSavedLook", &newSlelect::ShowSavedLook);
}

}  // namespace mobrix
