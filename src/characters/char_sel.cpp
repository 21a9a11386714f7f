#include "characters/char_sel.h"

#include "flow/SavedKeys.h"
#include "gameplay/PlayerManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/Prefs.h"
#include "platform/World.h"

namespace mobrix {

namespace {
constexpr float kBodyScale = 5;
}  // namespace

void char_sel::Start() {
    Main_pos = Mainn_char;
    butt(world().prefs().GetInt(SavedKeys::MeshIndex, 0));
}

void char_sel::butt(int i) {
    if (i < 0 || i >= static_cast<int>(char1.size()) || !char1[static_cast<size_t>(i)]) return;
    GameObject& body = *char1[static_cast<size_t>(i)];
    const Vec3 at = Main_pos ? Main_pos->position() : Vec3(0);
    if (Mainn_char) world().Destroy(Mainn_char.get());
    GameObject* lead = world().Instantiate(body, at, Identity());
    Mainn_char = lead;
    Main_pos = lead;
    if (Player) lead->SetParent(Player.get(), true);
    lead->SetLocalScale(Vec3(kBodyScale));
    // Every member created from now on is this body, at this size.
    if (PlayerManager* squad = PlayerManager::PlayerManagerInstance.get()) squad->stickMan = &body;
    body.SetLocalScale(Vec3(kBodyScale));
}

void char_sel::Describe(TypeBuilder<char_sel>& t) {
    t.Field("Mainn_char", &char_sel::Mainn_char)
        .Field("Player", &char_sel::Player)
        .Field("char1", &char_sel::char1)
        .Field("Main_pos", &char_sel::Main_pos);
    t.Operation("butt", &char_sel::butt);
}

}  // namespace mobrix
