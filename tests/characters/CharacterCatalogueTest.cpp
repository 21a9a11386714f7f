// The character catalogue's records as content writes them: a colour is its id, its price and its
// material, a body its index; anything else, or anything missing, stops the load naming the record.
// (The shipped catalogue itself is checked in LevelContentTest.cpp.)
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Look.h"
#include "platform/TempContentTest.h"
#include "registry/GameComponents.h"
#include "words/CharacterCatalogue.h"

namespace mobrix {
namespace {

// Every test gets a registry with the game's components and two material templates already
// written, so a record can name mat_a or mat_b and resolve it.
class CharacterCatalogueTest : public TempContentTest {
protected:
    // Registration and templates have to be in place before Load, because the scene text refers to
    // the CharacterCatalogue type and to the templates by name.
    CharacterCatalogueTest() {
        RegisterGame(registry);
        Write("templates/mat_a.json",
              R"({"name": "mat_a", "components": [{"type": "Material", "color": "#FF0000"}]})");
        Write("templates/mat_b.json",
              R"({"name": "mat_b", "components": [{"type": "Material", "color": "#00FF00"}]})");
    }
    // Splices both lists into a one-object scene as raw JSON text, so a caller can pass malformed
    // records too. Returns the load error, or nullopt when the scene loaded. The bodies default to
    // an empty list, which is accepted.
    std::optional<std::string> Load(const std::string& colours, const std::string& bodies = "[]") {
        return LoadScene(R"({"objects": [{"name": "Catalogue", "components": [{"type": "CharacterCatalogue",
            "charcters": )" +
                         colours + R"(, "charcters_Mesh": )" + bodies + "}]}]}");
    }
};

TEST_F(CharacterCatalogueTest, RecordsReadTheirIdPriceAndMaterialInOrder) {
    ASSERT_EQ(Load(R"([{"id": 7, "amount": 0, "material": {"template": "mat_a"}},
                      {"id": 12, "amount": 500, "material": {"template": "mat_b"}}])",
                   R"([{"Charid": 0}, {"Charid": 1}])"),
              std::nullopt);
    const auto* catalogue = world.Find("Catalogue")->GetComponent<CharacterCatalogue>();
    // Fatal checks on the sizes, since indexing element 1 of a shorter vector would be undefined.
    ASSERT_EQ(catalogue->charcters.size(), 2u);
    EXPECT_EQ(catalogue->charcters[1].id, 12);
    EXPECT_EQ(catalogue->charcters[1].amount, 500);
    // Compares addresses: the record must point at the template's own Material component, not at
    // an equal copy.
    EXPECT_EQ(catalogue->charcters[1].material.get(), world.FindTemplate("mat_b")->GetComponent<Material>());
    EXPECT_FALSE(catalogue->charcters[1].notLocked) << "set in play, never by content";
    ASSERT_EQ(catalogue->charcters_Mesh.size(), 2u);
    EXPECT_EQ(catalogue->charcters_Mesh[1].Charid, 1);
    EXPECT_EQ(CharacterCatalogue::Shared(world), nullptr)
        << "only the shared template is the game's catalogue";
}

TEST_F(CharacterCatalogueTest, ABadRecordStopsTheLoadNamingIt) {
    struct Case {
        const char* colours;
        const char* bodies;
        const char* error;
    };
    // The part shared by all messages. The first case, for instance, must yield this text followed
    // by 'charcters': element 0: expected a record (an object), got an integer.
    const std::string at = "scenes/s.json: object 'Catalogue': field ";
    // Each case breaks one record and leaves the other list empty, so only one error can be
    // reported. The null material sits in the second record behind a valid one, which shows that
    // the index counts from 0 and names the failing element.
    const Case cases[] = {
        {"[7]", "[]", "'charcters': element 0: expected a record (an object), got an integer"},
        {R"([{"amount": 0, "material": {"template": "mat_a"}}])", "[]",
         "'charcters': element 0: missing 'id'"},
        {R"([{"id": 1, "material": {"template": "mat_a"}}])", "[]",
         "'charcters': element 0: missing 'amount'"},
        {R"([{"id": 1, "amount": 0}])", "[]", "'charcters': element 0: missing 'material'"},
        {R"([{"id": 1, "amount": 0, "material": {"template": "mat_a"}, "price": 5}])", "[]",
         "'charcters': element 0: unknown key 'price'"},
        {R"([{"id": 1, "amount": "free", "material": {"template": "mat_a"}}])", "[]",
         "'charcters': element 0: amount: expected an integer, got a string"},
        {R"([{"id": 1, "amount": 0, "material": {"template": "mat_a"}}, {"id": 2, "amount": 0, "material": null}])",
         "[]", "'charcters': element 1: material: a colour needs its material"},
        {"[]", R"([{"Charid": 0, "figure": "stickman"}])",
         "'charcters_Mesh': element 0: unknown key 'figure'"},
        {"[]", R"([{}])", "'charcters_Mesh': element 0: missing 'Charid'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A load that succeeds returns nullopt, which never equals a string, so a bad record that
        // slips through fails here as well.
        EXPECT_EQ(Load(c.colours, c.bodies), at + c.error);
    }
}

}  // namespace
}  // namespace mobrix
