// Every screen in every language the game ships, laid out with the real font: each table holds
// every key of the English one and nothing else, the font has a glyph of its own for every letter
// of every text a player reads, and every screen text stays inside its box at a size still meant
// to be read (the layout shrinks a text too long for its box; a translation that only fits at half
// its size is as bad as one that spills). The screens: start, shop, special offer, cubes, and the
// level screen with all its panels (start, hint, win, lose, gift boxes, rate dialog, pause), with
// the texts the game writes into them (lose reasons, sound captions, prices, language names).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "characters/newSlelect.h"
#include "flow/SoundToggle.h"
#include "flow/UIManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/JsonText.h"
#include "platform/Strings.h"
#include "platform/UI.h"
#include "registry/GameComponents.h"
#include "render/Font.h"
#include "render/Frame.h"
#include "render/Letterbox.h"
#include "support/TestWorld.h"

namespace mobrix::render {
namespace {

const std::filesystem::path kStrings = std::filesystem::path(MOBRIX_CONTENT_DIR) / "strings";

// A text drawn smaller than this part of its font size to fit its box no longer reads as the
// designer sized it: the translation wants a shorter wording.
constexpr float kSmallestScale = 0.7f;

struct Screen : TestWorld {
    Screen(const std::string& language, int buildIndex) : content(MOBRIX_CONTENT_DIR) {
        RegisterGame(registry);
        InstallEngineSystems(world);
        error = world.strings().Load(kStrings, language, &log);
        if (!error) error = content.LoadSceneList();
        if (error) return;
        content.Attach(world);
        error = world.LoadSceneNow(buildIndex);
        if (!error) Frames(1);
    }
    Content content;
    std::optional<std::string> error;
};

const FontAtlas& Atlas() {
    static FontAtlas atlas;
    static bool loaded = [] {
        std::string why;
        return atlas.Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", why);
    }();
    EXPECT_TRUE(loaded);
    return atlas;
}

std::vector<LanguageInfo> Languages() {
    std::vector<LanguageInfo> list;
    EXPECT_EQ(ReadLanguageList(kStrings, list), std::nullopt);
    return list;
}

CanvasRect Ink(const std::vector<PlacedGlyph>& glyphs, float margin) {
    CanvasRect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const PlacedGlyph& g : glyphs) {
        r.min = glm::min(r.min, g.min + Vec2(margin));
        r.max = glm::max(r.max, g.max - Vec2(margin));
    }
    return r;
}

std::vector<uint32_t> Codepoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t at = 0; at < text.size();)
        out.push_back(NextCodepoint(text, at));
    return out;
}

TEST(EveryLanguageTest, EveryTableHoldsEveryKeyAndTheFontEveryLetter) {
    const FontAtlas& atlas = Atlas();
    const std::vector<LanguageInfo> languages = Languages();
    ASSERT_GE(languages.size(), 8u);
    std::set<std::string> english;
    for (const LanguageInfo& l : languages) {
        SCOPED_TRACE(l.code);
        std::string problem;
        const std::optional<nlohmann::json> doc = ReadJsonFile(kStrings / (l.code + ".json"), problem);
        ASSERT_TRUE(doc) << problem;
        StringTable table;
        Log log;
        log.Quiet();
        ASSERT_EQ(table.Load(kStrings, l.code, &log), std::nullopt);
        ASSERT_EQ(table.language(), l.code) << "the table loads as its own language";
        std::set<std::string> keys;
        for (const auto& [key, value] : doc->items()) {
            keys.insert(key);
            // Every text and plural form, and the language's own name on the globe; the reminders
            // are shown by the system's font, not ours.
            std::vector<std::string> texts;
            if (value.is_string()) texts.push_back(value.get<std::string>());
            if (value.is_object())
                for (const auto& form : value)
                    texts.push_back(form.get<std::string>());
            if (key.rfind("notify.", 0) == 0) continue;
            for (const std::string& text : texts)
                for (uint32_t cp : Codepoints(text))
                    EXPECT_TRUE(atlas.metrics().Has(cp))
                        << key << ": U+" << std::hex << cp << " in \"" << text << "\"";
        }
        for (uint32_t cp : Codepoints(l.name))
            EXPECT_TRUE(atlas.metrics().Has(cp)) << l.name;
        if (l.code == StringTable::kReference) english = keys;
        std::vector<std::string> missing, extra;
        const std::vector<std::string> reference = table.Keys();
        std::set_difference(reference.begin(), reference.end(), keys.begin(), keys.end(),
                            std::back_inserter(missing));
        std::set_difference(keys.begin(), keys.end(), reference.begin(), reference.end(),
                            std::back_inserter(extra));
        EXPECT_EQ(missing, std::vector<std::string>{}) << "keys the language lacks";
        EXPECT_EQ(extra, std::vector<std::string>{}) << "keys English lacks";
    }
    EXPECT_FALSE(english.empty());
}

// One screen text at every value the game may write into it.
struct Shown {
    Text* text;
    std::vector<std::string> values;
};

std::vector<Shown> TextsOf(Screen& s) {
    std::map<const Text*, std::vector<std::string>> written;
    const StringTable& words = s.world.strings();
    if (UIManager* ui = UIManager::instance.get(); ui && ui->failReason) {
        for (auto why :
             {PlayerManager::LoseReason::SquadEmptied, PlayerManager::LoseReason::CheckpointTooSmall,
              PlayerManager::LoseReason::BossStronger})
            written[ui->failReason.get()].push_back(
                words.Plural(PlayerManager::LoseKey(why), PlayerManager::kCheckpointPass));
    }
    if (newSlelect* shop = newSlelect::instance.get()) {
        for (const SelectMarks& m : shop->charcters)
            if (m.price) written[m.price.get()] = {words.Text("shop.free"), "99999"};
    }
    // The gift panel's way on reads CONTINUE once a box has paid.
    if (GameObject* way = s.world.Find("Canvas/GiftPanel/Card/Continue/Caption"))
        written[way->GetComponent<Text>()] = {way->GetComponent<Text>()->text, words.Text("win.continue")};
    std::vector<GameObject*> roots = s.world.sceneRoots();
    roots.insert(roots.end(), s.world.survivingRoots().begin(), s.world.survivingRoots().end());
    for (GameObject* root : roots) {
        for (SoundToggle* toggle : root->GetComponentsInChildren<SoundToggle>(true))
            if (toggle->caption) written[toggle->caption.get()] = {toggle->onText, toggle->offText};
        for (Text* t : root->GetComponentsInChildren<Text>(true)) {
            if (t->gameObject()->name == "Name" && t->gameObject()->parent() &&
                t->gameObject()->parent()->name == "LanguageButton") {
                for (const LanguageInfo& l : s.world.strings().languages())
                    written[t].push_back(l.name);
            }
        }
    }
    std::vector<Shown> out;
    for (GameObject* root : roots) {
        for (Text* t : root->GetComponentsInChildren<Text>(true)) {
            auto it = written.find(t);
            out.push_back({t, it != written.end() ? it->second : std::vector<std::string>{t->text}});
        }
    }
    return out;
}

TEST(EveryLanguageTest, EveryTextOfEveryScreenFitsItsBoxInEveryLanguage) {
    const FontAtlas& atlas = Atlas();
    // Start, shop, special offer, the first level (every panel of the level screen), cubes.
    const std::vector<std::pair<int, const char*>> screens = {
        {0, "start"}, {1, "shop"}, {2, "special offer"}, {3, "level"}, {40, "cubes"}};
    int checked = 0;
    for (const LanguageInfo& l : Languages()) {
        for (const auto& [buildIndex, name] : screens) {
            SCOPED_TRACE(l.code + std::string(" ") + name);
            Screen s(l.code, buildIndex);
            ASSERT_EQ(s.error, std::nullopt);
            for (const std::string& line : s.log.Lines())
                EXPECT_EQ(line.rfind("Strings:", 0), std::string::npos) << line;
            for (const Shown& shown : TextsOf(s)) {
                const GameObject& object = *shown.text->gameObject();
                const auto* rect = object.GetComponent<RectTransform>();
                ASSERT_NE(rect, nullptr) << object.Path();
                const CanvasRect box = rect->ScreenRect();
                // A mark scaled to nothing until the game shows it (the gift boxes' ticks).
                if (box.size().x <= 0 || box.size().y <= 0) continue;
                for (const std::string& value : shown.values) {
                    SCOPED_TRACE(object.Path() + " showing \"" + value + "\"");
                    for (uint32_t cp : Codepoints(value))
                        EXPECT_TRUE(atlas.metrics().Has(cp)) << "U+" << std::hex << cp;
                    Text probe = *shown.text;
                    probe.text = value;
                    std::vector<PlacedGlyph> glyphs;
                    const float size = LayoutScreenText(object, probe, atlas.metrics(), glyphs);
                    if (glyphs.empty()) continue;
                    const CanvasRect ink =
                        Ink(glyphs, FontAtlas::kPadding * size / atlas.metrics().bakeLineHeight);
                    const float slack = 0.5f;
                    EXPECT_GE(ink.min.x, box.min.x - slack);
                    EXPECT_LE(ink.max.x, box.max.x + slack);
                    EXPECT_GE(ink.min.y, box.min.y - slack);
                    EXPECT_LE(ink.max.y, box.max.y + slack);
                    EXPECT_GE(size, kSmallestScale * probe.fontSize)
                        << "drawn at " << size << " of " << probe.fontSize;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 8 * 100);
}

// A tall phone shows the same 720x1280 canvas, as large as fits and centred: every box keeps its
// place and proportion, so what fits at the reference fits there, and nothing falls off the screen.
TEST(EveryLanguageTest, TallPhonesShowTheWholeReferenceCanvas) {
    for (auto [w, h] : {std::pair{1080, 2400}, {1170, 2532}, {720, 1600}, {1440, 3200}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Viewport v = FitCanvas(w, h);
        EXPECT_EQ(v.width, w);
        EXPECT_NEAR(static_cast<float>(v.height) / v.width, 1280.0f / 720.0f, 0.01f);
        EXPECT_GE(v.y, 0);
        EXPECT_LE(v.y + v.height, h);
    }
}

}  // namespace
}  // namespace mobrix::render
