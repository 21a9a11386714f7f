// The string table: a key the chosen language lacks reads in English and is logged once; plural
// forms follow each language's rule; a locale or browser tag finds the shipped language that
// serves it; a text field given by a key English lacks is a content error naming the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/UI.h"

namespace mobrix {
namespace {

TEST(StringsTest, AMissingKeyReadsInEnglishLoggedOncePerKey) {
    // The shipped tables, then a Spanish one that holds a single key.
    Log log;
    log.Quiet();
    StringTable t;
    ASSERT_EQ(t.Load(std::filesystem::path(MOBRIX_CONTENT_DIR) / "strings", "es", &log), std::nullopt);
    ASSERT_EQ(t.language(), "es");
    // Passing false loads this text as the chosen language's table in place of the shipped Spanish
    // one, so from here es knows start.play alone and the other two keys have to fall back.
    ASSERT_EQ(t.LoadText(R"({"start.play": "JUGAR"})", false, "es"), std::nullopt);
    // Two keys missing from es are read three times each, six fallbacks in all. Only the first
    // read of a key may log, so the count below is 2, not 6.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.Text("start.play"), "JUGAR");
        EXPECT_EQ(t.Text("level.skip"), "SKIP");
        EXPECT_EQ(t.Text("win.title"), "LEVEL COMPLETE");
    }
    // rfind with a start of 0 can match at the beginning alone, which makes this a prefix test
    // that skips other log lines.
    const auto fallbacks = std::count_if(log.Lines().begin(), log.Lines().end(), [](const std::string& l) {
        return l.rfind("Strings: es has no", 0) == 0;
    });
    EXPECT_EQ(fallbacks, 2);
    EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(),
                        "Strings: es has no 'level.skip'; it reads in English"),
              log.Lines().end());
    EXPECT_EQ(t.Find("no.such.key"), std::nullopt);
    EXPECT_EQ(t.Text("no.such.key"), "no.such.key") << "a visible fault, never a blank";
}

TEST(StringsTest, PluralFormsFollowEachLanguage) {
    struct Case {
        const char* language;
        int64_t n;
        const char* category;
    } cases[] = {{"en", 1, "one"},   {"en", 0, "other"}, {"en", 2, "other"}, {"de", 1, "one"},
                 {"fr", 0, "one"},   {"fr", 1, "one"},   {"fr", 2, "other"}, {"pt-BR", 0, "one"},
                 {"es", 0, "other"}, {"id", 1, "other"}, {"tr", 1, "one"},   {"it", 21, "other"}};
    // Zero tells the rules apart: fr and pt-BR count it as one, en and es as other. Indonesian
    // takes other even for 1, and Italian 21 shows that the whole number counts, not its last
    // digit.
    for (const Case& c : cases)
        EXPECT_STREQ(PluralCategory(c.language, c.n), c.category) << c.language << " " << c.n;
    StringTable t;
    ASSERT_EQ(t.LoadText(R"({"c": {"one": "{n} COIN", "other": "{n} COINS"}, "p": "LEVEL"})", true),
              std::nullopt);
    EXPECT_EQ(t.Plural("c", 1), "1 COIN");
    EXPECT_EQ(t.Plural("c", 0), "0 COINS");
    EXPECT_EQ(t.Plural("p", 7), "LEVEL") << "a text without forms stands as it is";
    // The French table lies over the English one and brings its own rule: 0 now picks the "one"
    // form, where English gave 0 COINS above.
    ASSERT_EQ(t.LoadText(R"({"c": {"one": "{n} PIÈCE", "other": "{n} PIÈCES"}})", false, "fr"), std::nullopt);
    EXPECT_EQ(t.Plural("c", 0), "0 PIÈCE");
}

TEST(StringsTest, BadTablesAreRefusedWithTheirKey) {
    StringTable t;
    // A refused table is reported by the returned message. True marks the text as the English
    // table, which is why the messages name strings/en.json though the text is given inline.
    EXPECT_EQ(t.LoadText(R"({"a": 3})", true),
              "strings/en.json: key 'a': expected a text or plural forms {\"one\", \"other\"}");
    EXPECT_EQ(t.LoadText(R"({"a": {"one": "x"}})", true),
              "strings/en.json: key 'a': a plural needs its \"other\" form");
    EXPECT_EQ(t.LoadText(R"({"a": {"few": "x", "other": "y"}})", true),
              "strings/en.json: key 'a': plural form 'few' is not \"one\" or \"other\"");
}

TEST(StringsTest, LocaleAndBrowserTagsFindTheLanguageThatServesThem) {
    const std::vector<LanguageInfo> shipped = {{"en", 0, "English"},
                                               {"es", 1, "Español"},
                                               {"pt-BR", 2, "Português"},
                                               {"de", 4, "Deutsch"},
                                               {"tr", 6, "Türkçe"}};
    // Encoding and modifier are dropped, case is ignored, and a region that is not shipped falls
    // back to its language: pt_PT gets pt-BR, the one Portuguese in the list. A tag without a
    // match gives nullopt, not English.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"de_DE.UTF-8", "de"},   {"pt-BR", "pt-BR"}, {"pt_PT", "pt-BR"},        {"pt", "pt-BR"},
        {"es-419", "es"},        {"TR", "tr"},       {"C", std::nullopt},       {"POSIX", std::nullopt},
        {"ja_JP", std::nullopt}, {"", std::nullopt}, {"en_GB.UTF-8@euro", "en"}};
    for (const auto& [tag, want] : cases)
        EXPECT_EQ(MatchLanguage(shipped, tag), want) << tag;
}

TEST(StringsTest, ATextByAKeyNoTableHoldsIsAContentError) {
    ComponentRegistry registry;
    registry.Add<Text>("Text");
    const ComponentType* type = registry.Find("Text");
    ASSERT_NE(type, nullptr);
    StringTable table;
    ASSERT_EQ(table.LoadText(R"({"start.play": "PLAY"})", true), std::nullopt);
    RefResolver r;
    // The resolver looks keys up through this hook. The lambda holds table by reference, so table
    // has to outlive r.
    r.words = [&](std::string_view key) { return table.Find(key); };
    Text text;
    type->FindField("text")->read(text, nlohmann::json::parse(R"({"key": "start.play"})"), r);
    EXPECT_EQ(text.text, "PLAY");
    EXPECT_EQ(text.key, "start.play");
    try {
        // This read must throw FieldError. If it returns instead, ADD_FAILURE on the next line is
        // what fails the test.
        type->FindField("text")->read(text, nlohmann::json::parse(R"({"key": "start.plya"})"), r);
        ADD_FAILURE() << "a key no table holds was taken";
    } catch (const FieldError& e) {
        EXPECT_EQ(e.text(), "no text for key 'start.plya' in strings/en.json");
    }
    // A plain text clears the key, so a change of language leaves it alone.
    type->FindField("text")->read(text, "42", r);
    EXPECT_EQ(text.key, "");
}

}  // namespace
}  // namespace mobrix
