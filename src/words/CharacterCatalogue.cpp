/*
 * Reads the catalogue's records strictly from JSON and looks them up for the rest of the game.
 * Each record's Read checks the set of keys before it reads any value. The static lookups go
 * through Shared, which asks the world for the template on every call and keeps nothing between
 * calls.
 */
#include "words/CharacterCatalogue.h"

#include <initializer_list>
#include <string>

#include "platform/World.h"

namespace mobrix {

namespace {

// A record is an object holding exactly these keys: a typo or a missing key is caught at load.
void CheckKeys(const Json& j, std::initializer_list<const char*> keys) {
    if (!j.is_object()) throw FieldError("expected a record (an object), got " + detail::TypeOf(j));
    for (const char* key : keys) {
        if (!j.contains(key)) throw FieldError(std::string("missing '") + key + "'");
    }
    // The reverse pass finds extras: {"Charid": 0, "id": 1} has every required key, yet fails here
    // on 'id'.
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* k : keys)
            known = known || key == k;
        if (!known) throw FieldError("unknown key '" + key + "'");
    }
}

// Puts the key before the codec's message, so nested errors show where they arose. CheckKeys must
// run first: only FieldError is caught here.
template <typename M>
void ReadKey(M& member, const Json& j, const char* key, const RefResolver& resolve) {
    try {
        FieldCodec<M>::Read(member, j.at(key), resolve);
    } catch (const FieldError& e) {
        throw FieldError(std::string(key) + ": " + e.what());
    }
}

}  // namespace

void FieldCodec<Charcters>::Read(Charcters& v, const Json& j, const RefResolver& resolve) {
    CheckKeys(j, {"id", "amount", "material"});
    // Filled aside and assigned last, so a record that fails leaves v untouched.
    Charcters record;
    ReadKey(record.id, j, "id", resolve);
    ReadKey(record.amount, j, "amount", resolve);
    ReadKey(record.material, j, "material", resolve);
    if (!record.material) throw FieldError("material: a colour needs its material");
    v = record;
}

void FieldCodec<Character_Mesh>::Read(Character_Mesh& v, const Json& j, const RefResolver& resolve) {
    CheckKeys(j, {"Charid"});
    ReadKey(v.Charid, j, "Charid", resolve);
}

CharacterCatalogue* CharacterCatalogue::Shared(const World& world) {
    GameObject* holder = world.FindTemplate(kTemplate);
    return holder ? holder->GetComponent<CharacterCatalogue>() : nullptr;
}

int CharacterCatalogue::ColourCount(const World& world) {
    const CharacterCatalogue* catalogue = Shared(world);
    return catalogue ? static_cast<int>(catalogue->charcters.size()) : 0;
}

const Charcters* CharacterCatalogue::Colour(const World& world, int position) {
    const CharacterCatalogue* catalogue = Shared(world);
    // With 9 records, positions 0 to 8 pass and 9 gives nullptr.
    if (!catalogue || position < 0 || position >= static_cast<int>(catalogue->charcters.size()))
        return nullptr;
    // Points into the vector, so resizing charcters can leave it dangling.
    return &catalogue->charcters[static_cast<size_t>(position)];
}

void CharacterCatalogue::Describe(TypeBuilder<CharacterCatalogue>& t) {
    t.Field("charcters", &CharacterCatalogue::charcters)
        .Field("charcters_Mesh", &CharacterCatalogue::charcters_Mesh);
}

}  // namespace mobrix
