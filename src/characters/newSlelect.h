// newSlelect: the character screen (build index 1, "Selection"): the colour buttons with their
// price, lock and tick, the body buttons, the preview model, the buy button, the coin label and the
// offer of coins for a video. The colour records themselves (id, price, material) are the shared
// catalogue's (CharacterCatalogue); this screen keeps only its buttons' marks, by the same position.
//
//     {"type": "newSlelect", "stickman": [{"ref": "Preview/Body0"}, {"ref": "Preview/Body1"}],
//      "totalmoney": {"ref": "Canvas/Top/Coins"},
//      "charcters": [{"isTick": {"ref": ".../Tick"}, "isLock": {"ref": ".../Lock"}, "price": {"ref":
//      ".../Price"}}], "charcters_Mesh": [{"isTick": {"ref": ".../Tick"}, "isLock": {"ref": ".../Lock"}}]}
//     {"type": "Button", "target": {"ref": "Canvas"}, "component": "newSlelect", "operation":
//     "SelectIndex(4)"}
//
// Contract: tapping a colour previews it; an unlocked one is also saved under "index". The buy
// button buys the colour the preview wears when the balance covers its price (no wrapping, no
// partial pay), and says so when it does not; a body tap or the colours tab dresses the preview in
// the saved colour again, and BUY then has nothing to buy. A body tap saves "Mesh_index" and shows that body
// in the saved colour. The coin video's reward counts up in five flights of 100 and writes 500 coins only
// when the fifth one lands. A saved "index" or "Mesh_index" outside the tables reads as position 0.
//
// The special-character scene (build index 2) carries a copy too, which only writes the free
// colour's flag and hides the flying coin there.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/UI.h"

namespace mobrix {

// The marks on one button of the screen: its "selected" tick, its lock icon and (colours) the
// label that shows the price.
struct SelectMarks {
    Ref<GameObject> isTick;
    Ref<GameObject> isLock;
    Ref<Text> price;
};

// Content: {"isTick": {"ref": ...}, "isLock": {"ref": ...}, "price": {"ref": ...}}; each optional.
template <>
struct FieldCodec<SelectMarks> {
    static constexpr bool kScalar = false;
    static void Read(SelectMarks& v, const Json& j, const RefResolver& resolve);
    static void Remap(SelectMarks& v, const RefRemap& remap);
};

class newSlelect : public Component {
public:
    static inline Ref<newSlelect> instance;

    Ref<GameObject> coinPrefab;
    float lerpDuration = 3;
    Ref<Transform> startPos;
    Ref<Transform> endtPos;
    int index = 0;                          // the colour being previewed
    std::vector<Ref<GameObject>> stickman;  // the preview models, by body index
    int totalAmut = 0;
    Ref<Text> totalmoney;
    std::vector<SelectMarks> charcters;       // by colour position
    std::vector<SelectMarks> charcters_Mesh;  // by body position
    // Shown for a moment when BUY finds the balance short of the price (optional).
    Ref<GameObject> notEnough;

    void Awake() override;
    void Start() override;

    void SelectIndex(int id);
    void SelectButton();
    void select_Mesh_index(int id);
    void home();
    void watchviodeCoins();
    Routine watchvideo();
    void watchVidCoinRewardAfterAd();
    Routine CoinAnim();
    Routine MakeNoNetFalse();
    // The colours tab: back to the saved look.
    void ShowSavedLook();

    // The saved colour and body, each as a position its table holds (0 for a bad save).
    int SavedColour() const;
    int SavedBody() const;

    static void Describe(TypeBuilder<newSlelect>& t);

private:
    int Colours() const;
    bool Unlocked(int colour) const;
    void Dress(int body, int colour);
    void TickColour(int colour);
    void ShowBalance(int coins);
    Routine FlashNotEnough();
    // The colour the preview model wears now: what BUY buys.
    int worn_ = 0;
    int flashes_ = 0;  // a newer flash keeps the notice up
};

}  // namespace mobrix
