#include "characters/char_sel.h"

#include "gameplay/PlayerManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "words/SavedKeys.h"

namespace mobrix {

void char_sel::Awake() {
    instance = this;
}

GameObject* char_sel::Squad() const {
    if (Player) return Player.get();
    PlayerManager* squad = PlayerManager::PlayerManagerInstance.get();
    return squad ? squad->gameObject() : nullptr;
}

void char_sel::Start() {
    GameObject* squad = Squad();
    if (!Mainn_char && squad) Mainn_char = squad->GetChild(1);
    Main_pos = Mainn_char;

    int body = SavedKeys::ReadLook(world(), SavedKeys::MeshIndex, static_cast<int>(char1.size()));
    if (body >= static_cast<int>(char1.size())) body = 0;
    if (char1.empty() || !char1[static_cast<size_t>(body)]) return;
    GameObject& chosen = *char1[static_cast<size_t>(body)];

    // The rest of the authored squad (its members, tagged as the bodies are; not the label).
    if (squad) {
        std::vector<GameObject*> others;
        for (GameObject* figure : squad->children()) {
            if (figure != Mainn_char.get() && figure->GetSiblingIndex() > 0 && figure->CompareTag(chosen.tag))
                others.push_back(figure);
        }
        for (GameObject* figure : others)
            Replace(*figure, chosen, true);
    }
    butt(body);
}

void char_sel::butt(int i) {
    if (i < 0 || i >= static_cast<int>(char1.size()) || !char1[static_cast<size_t>(i)]) return;
    GameObject& body = *char1[static_cast<size_t>(i)];
    if (GameObject* lead = Mainn_char.get(); lead && !lead->destroying()) {
        Mainn_char = Replace(*lead, body, false);
        Main_pos = Mainn_char;
    }
    // Every member created from now on is this body, at this size.
    if (PlayerManager* squad = PlayerManager::PlayerManagerInstance.get()) squad->stickMan = &body;
    body.SetLocalScale(Vec3(bodyScale));
}

GameObject* char_sel::Replace(GameObject& figure, GameObject& body, bool keepName) {
    GameObject* parent = figure.parent() ? figure.parent() : Player.get();
    const int slot = figure.parent() ? figure.GetSiblingIndex() : -1;
    const Vec3 at = Main_pos && &figure == Mainn_char.get() ? Main_pos->position() : figure.position();
    GameObject* copy = world().Instantiate(body, at, Identity(), parent);
    if (!copy) return &figure;  // the world is full: the figure stays as it was
    if (keepName) copy->name = figure.name;
    copy->SetLocalScale(Vec3(bodyScale));
    // Out of the squad at once, not at the end of the frame: the squad's counter, the boss and
    // every ring slot read the child list in this same frame.
    figure.SetActive(false);
    figure.SetParent(nullptr, true);
    world().Destroy(&figure);
    if (slot >= 0) copy->SetSiblingIndex(slot);
    return copy;
}

void char_sel::Describe(TypeBuilder<char_sel>& t) {
    t.Field("Mainn_char", &char_sel::Mainn_char)
        .Field("Player", &char_sel::Player)
        .Field("char1", &char_sel::char1)
        .Field("Main_pos", &char_sel::Main_pos)
        .Field("bodyScale", &char_sel::bodyScale);
    t.Operation("butt", &char_sel::butt);
}

}  // namespace mobrix
