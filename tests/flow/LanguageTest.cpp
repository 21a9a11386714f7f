// The player's language through a game session over the shipped content: --lang, the saved choice
// and the desktop's or browser's language in that order; the globe on the start screen moving on
// to the next language, saved, with every text on screen, in the templates and on the sound
// button read anew; and the reminders in the player's language, English ones as they stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ContentRun.h"
#include "platform/Notifications.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "words/SavedKeys.h"

namespace mobrix {
namespace {

// A missing object or one without a Text gives "(none)", so a wrong path shows up as a failed
// comparison instead of a crash.
std::string TextAt(World& world, const char* path) {
    const GameObject* object = world.Find(path);
    return object && object->GetComponent<Text>() ? object->GetComponent<Text>()->text : "(none)";
}

// `asked` stands for --lang, with nullopt when it is not given; `system` is the device's list in
// order of preference. Both are copied into the returned function, which outlives this call.
ContentRun::Configure Language(std::optional<std::string> asked, std::vector<std::string> system = {}) {
    return [asked, system](SessionConfig& c) {
        c.language = asked;
        c.systemLanguages = system;
    };
}

TEST(LanguageTest, AskedThenSavedThenTheSystemsThenEnglish) {
    struct Case {
        const char* what;
        std::optional<std::string> asked;
        // The saved choice is a number, not a code: 4 is German and 1 is Spanish, their places
        // counted from zero in the list that the error message below prints.
        std::optional<int> saved;
        std::vector<std::string> system;
        // The start button's caption, which tells the languages in these cases apart.
        const char* play;
        // What the store must hold afterwards; nullopt means the key is absent. Starting up
        // neither saves a language it worked out nor corrects a saved id that fits none.
        std::optional<int> savedAfter;
    } cases[] = {
        {"nothing: English, nothing saved", std::nullopt, std::nullopt, {}, "PLAY", std::nullopt},
        {"--lang wins over the saved choice", "es", 4, {"fr_FR.UTF-8"}, "JUGAR", 4},
        {"the saved choice wins over the desktop", std::nullopt, 4, {"fr_FR.UTF-8"}, "SPIELEN", 4},
        {"the desktop's, not saved: the game follows the device",
         std::nullopt,
         std::nullopt,
         {"fr_FR.UTF-8"},
         "JOUER",
         std::nullopt},
        {"the first shipped of the browser's list",
         std::nullopt,
         std::nullopt,
         {"ja", "pt-PT", "en"},
         "JOGAR",
         std::nullopt},
        {"a saved id no language has: English", std::nullopt, 99, {}, "PLAY", 99},
        {"a region stands for its language", "es-MX", std::nullopt, {}, "JUGAR", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<int> saved = c.saved;
        ContentRun run(
            0, std::nullopt,
            [saved](PrefsStore& p) {
                // Writes the key only when the case has one, because an absent key and a saved 0
                // are different situations.
                if (saved) p.SetInt(SavedKeys::Language, *saved);
            },
            Language(c.asked, c.system));
        ASSERT_EQ(run.error, std::nullopt);
        run.Frames(1);
        EXPECT_EQ(TextAt(run.world(), "Canvas/StartButton/Caption"), c.play);
        const PrefsStore& prefs = run.world().prefs();
        // HasKey is asked first, so an absent key is compared as nullopt and not as whatever
        // default GetInt would give.
        EXPECT_EQ(prefs.HasKey(SavedKeys::Language) ? std::optional<int>(prefs.GetInt(SavedKeys::Language))
                                                    : std::nullopt,
                  c.savedAfter);
    }
    // An unknown code that was asked for stops the session with an error, unlike an unknown saved
    // id or system language, which is passed over.
    ContentRun unknown(0, std::nullopt, {}, Language("xx"));
    EXPECT_EQ(unknown.error,
              "--lang: 'xx' is not a language of the game (en, es, pt-BR, fr, de, it, tr, id)");
}

TEST(LanguageTest, TheGlobeMovesOnSavesAndEveryTextFollows) {
    // The language asked for at the start sets only where the globe begins; the tap below moves on
    // from it and saves the new choice.
    ContentRun run(0, std::nullopt, {}, Language("en"));
    ASSERT_EQ(run.error, std::nullopt);
    run.Frames(1);
    World& world = run.world();
    EXPECT_EQ(TextAt(world, "Canvas/LanguageButton/Name"), "English");
    run.Tap(*world.Find("Canvas/LanguageButton"));
    run.Frames(1);
    EXPECT_EQ(world.strings().language(), "es");
    EXPECT_EQ(world.prefs().GetInt(SavedKeys::Language), 1);
    EXPECT_EQ(TextAt(world, "Canvas/LanguageButton/Name"), "Español");
    EXPECT_EQ(TextAt(world, "Canvas/StartButton/Caption"), "JUGAR");
    // The loading overlay is hidden while this screen waits, so the switch has to reach texts that
    // are not on show.
    EXPECT_EQ(TextAt(world, "LoadingCanvas/Caption"), "Cargando...");
    EXPECT_EQ(TextAt(world, "Canvas/SoundButton/Caption"), "♪ SÍ");
    // The sound button's other caption follows too.
    run.Tap(*world.Find("Canvas/SoundButton"));
    run.Frames(1);
    EXPECT_EQ(TextAt(world, "Canvas/SoundButton/Caption"), "♪ NO");
    // Round the list and back to English.
    for (int i = 0; i < 7; ++i) {
        // The first tap led to place 1 of eight languages, so seven more reach place 8, which
        // wraps round to 0, English. A language added to the list changes this count.
        run.Tap(*world.Find("Canvas/LanguageButton"));
        run.Frames(1);
    }
    EXPECT_EQ(world.strings().language(), "en");
    EXPECT_EQ(TextAt(world, "Canvas/StartButton/Caption"), "PLAY");
    // The sound was switched off in Spanish, so the caption must come back as OFF: changing the
    // language alters the words, not the state.
    EXPECT_EQ(TextAt(world, "Canvas/SoundButton/Caption"), "♪ OFF");
}

TEST(LanguageTest, TheLevelScreenReadsInTheChosenLanguage) {
    ContentRun run(3, std::nullopt, {}, Language("de"));
    ASSERT_EQ(run.error, std::nullopt);
    run.Frames(1);
    EXPECT_EQ(TextAt(run.world(), "Canvas/InitialPanel/HoldToPlay/Hint"), "Halten zum Spielen");
    EXPECT_EQ(run.CountLines("Strings:"), 0) << "every key is German's own";
}

TEST(LanguageTest, RemindersSpeakThePlayersLanguageAndEnglishStaysAsItIs) {
    for (const char* code : {"en", "it"}) {
        SCOPED_TRACE(code);
        ContentRun run(0, std::nullopt, {}, Language(code));
        ASSERT_EQ(run.error, std::nullopt);
        run.Frames(2);
        const auto& scheduled = Notifications(run.world()).scheduled();
        // Fatal on purpose: the checks below index entries 0 and 21, the first and the last of the
        // 22.
        ASSERT_EQ(scheduled.size(), 22u);
        if (std::string(code) == "en") {
            // The English title is compared with the settings' own list rather than with a text
            // written here, so it has to be passed through unchanged.
            EXPECT_EQ(scheduled[0].title, run.world().settings().notificationTitles->at(0));
            EXPECT_EQ(scheduled[0].message,
                      "Crash obstacles and beat everyone on your way upgrade your levels");
        } else {
            // The first title and the last message are checked, so a translation that covers only
            // the start of the list fails.
            EXPECT_EQ(scheduled[0].title, "Mobrix: la tua squadra ti aspetta");
            EXPECT_EQ(scheduled[21].message,
                      "Sconfiggi il Re stickman nella battaglia finale e conquista il castello");
        }
    }
}

}  // namespace
}  // namespace mobrix
