// CharacterCatalogue: the looks the player can wear: the colour records `charcters` (a colour's
// identity, price and material) and the body records `charcters_Mesh`. A colour is addressed by its
// position in `charcters` (saved under "index"; the special characters are positions 3 to 8);
// its unlocked flag is saved under its `id` in decimal.
//
// There is one catalogue for the whole game, in content/templates/character_catalogue.json. The
// scene list names it as a shared template (`"sharedTemplates"` in content/scenes.json), so the
// loader loads it with the first scene and every scene reads the same records, however the game
// was started. It is a template: it never wakes and is never copied, it is only read.
//
//     {"type": "CharacterCatalogue",
//      "charcters": [{"id": 0, "amount": 0, "material": {"template": "mat_char_0"}}, ...],
//      "charcters_Mesh": [{"Charid": 0}]}
//
//     if (const Charcters* c = CharacterCatalogue::Colour(world, 3))
//         unlocked = SavedKeys::ReadFlag(world, SavedKeys::ColourUnlocked(c->id)) != 0;
//
// A screen that shows the records (the selection screen) keeps the tick and lock marks of their
// buttons itself, by position: the records are the same in every scene, the buttons are not.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Look.h"

namespace mobrix {

// One colour: `id` keys its unlocked flag, `amount` is its price in coins.
struct Charcters {
    int id = 0;
    int amount = 0;
    Ref<Material> material;
    bool notLocked = false;  // bought or won during this run (the saved flag is what counts)
};

// One body: `Charid` is its index among the preview models and the value saved under "Mesh_index".
struct Character_Mesh {
    int Charid = 0;
};

// Content: {"id": 7, "amount": 700, "material": {"template": "mat_char_7"}}; every key is required.
template <>
struct FieldCodec<Charcters> {
    static constexpr bool kScalar = false;
    static void Read(Charcters& v, const Json& j, const RefResolver& resolve);
};
// Content: {"Charid": 0}.
template <>
struct FieldCodec<Character_Mesh> {
    static constexpr bool kScalar = false;
    static void Read(Character_Mesh& v, const Json& j, const RefResolver& resolve);
};

class CharacterCatalogue : public Component {
public:
    // The shared template that holds the game's catalogue.
    static constexpr std::string_view kTemplate = "character_catalogue";

    std::vector<Charcters> charcters;
    std::vector<Character_Mesh> charcters_Mesh;

    // The game's catalogue, or nullptr when the content has none.
    static CharacterCatalogue* Shared(const World& world);
    // Colour record `position` of the game's catalogue, or nullptr when there is no such record.
    static const Charcters* Colour(const World& world, int position);
    // How many colour records the game's catalogue holds (0 without one).
    static int ColourCount(const World& world);

    static void Describe(TypeBuilder<CharacterCatalogue>& t);
};

}  // namespace mobrix
