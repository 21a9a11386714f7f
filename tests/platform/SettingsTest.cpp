// The settings outside the code: the shipped file is whole, each bad value is one line naming the
// file and the key and leaves only that value unset, and a folder without the file has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempContentTest.h"
#include "platform/Content.h"
#include "platform/Settings.h"

namespace mobrix {
namespace {

using Json = nlohmann::json;

// A complete set of valid values. The tests below copy it and spoil one key at a time, and its
// keys also serve as the list of settings to check.
const Json kGood = {
    {"rewardedAdUnitId", "ca-app-pub-1234567890123456/1234567890"},
    {"rewardedInterstitialAdUnitId", "ca-app-pub-1234567890123456/0987654321"},
    {"testDeviceId", "0123456789abcdefABCDEF0123456789"},
    {"requestKeyword", "runner game"},
    {"pushAppId", "a9dffc25-f93c-4a93-b713-872f9095e220"},
    {"storePageAddress", "https://example.com/store/mobrix"},
    {"notificationTitles", {"One", "Two", "Three", "Four", "Five"}},
    {"ads", "nofill"},
};

// Which value of `s` a key sets.
bool IsSet(const Settings& s, const std::string& key) {
    // One line for each key of kGood. A key added there needs a line here too, or it ends at the
    // failure below.
    if (key == "rewardedAdUnitId") return s.rewardedAdUnitId.has_value();
    if (key == "rewardedInterstitialAdUnitId") return s.rewardedInterstitialAdUnitId.has_value();
    if (key == "testDeviceId") return s.testDeviceId.has_value();
    if (key == "requestKeyword") return s.requestKeyword.has_value();
    if (key == "pushAppId") return s.pushAppId.has_value();
    if (key == "storePageAddress") return s.storePageAddress.has_value();
    if (key == "notificationTitles") return s.notificationTitles.has_value();
    if (key == "ads") return s.ads.has_value();
    // Marks the test as failed but lets it continue, so a value still has to be returned.
    ADD_FAILURE() << "no such key " << key;
    return false;
}

TEST(SettingsTest, TheShippedFileIsWholeAndAGoodOneSetsEveryValue) {
    std::vector<SettingsProblem> problems;
    // Reads the real content folder. Each problem found becomes its own failure with its full
    // text, so one run shows everything wrong with the file.
    const Settings shipped = Content(MOBRIX_CONTENT_DIR).LoadSettings(problems);
    for (const SettingsProblem& p : problems)
        ADD_FAILURE() << p.line;
    // The shipped values may differ from kGood; what counts is that each of its keys is set,
    // including the mode, which could be left out.
    for (const auto& [key, value] : kGood.items())
        EXPECT_TRUE(IsSet(shipped, key)) << key;
    EXPECT_EQ(shipped.notificationTitles->size(), kNotificationTitleCount);

    const Settings good = ParseSettings(kGood, "settings.json", problems);
    EXPECT_TRUE(problems.empty());
    // Comparing an optional with a string is false when the optional is empty, so these checks
    // also prove that the value is set.
    EXPECT_EQ(good.rewardedAdUnitId, "ca-app-pub-1234567890123456/1234567890");
    EXPECT_EQ(good.testDeviceId, "0123456789abcdefABCDEF0123456789");
    EXPECT_EQ(good.storePageAddress, "https://example.com/store/mobrix");
    EXPECT_EQ(good.notificationTitles, (std::vector<std::string>{"One", "Two", "Three", "Four", "Five"}));
    EXPECT_EQ(good.ads, "nofill");
}

TEST(SettingsTest, EachBadValueIsOneLineNamingTheFileAndTheKeyAndStaysUnset) {
    struct Case {
        std::string key;
        Json value;  // null: the key is left out
        std::string line;
    };
    // Many values miss by a single detail. The first device id has 31 characters, and the second
    // has 32 but ends in "g", which is not hexadecimal. The first push id has the right digits
    // without the hyphens, and the second ends in "x". Titles are counted from 0 in the messages,
    // so "title 2" is the third one.
    const Case cases[] = {
        {"rewardedAdUnitId", "ca-app-pub-123/456",
         "settings.json: key 'rewardedAdUnitId': \"ca-app-pub-123/456\" is not an ad unit id "
         "(ca-app-pub-<16 digits>/<10 digits>)"},
        {"rewardedInterstitialAdUnitId", "1234567890123456/1234567890",
         "settings.json: key 'rewardedInterstitialAdUnitId': \"1234567890123456/1234567890\" is not an ad "
         "unit id "
         "(ca-app-pub-<16 digits>/<10 digits>)"},
        {"rewardedAdUnitId", nullptr, "settings.json: key 'rewardedAdUnitId': missing"},
        {"testDeviceId", "0123456789abcdef0123456789abcde",
         "settings.json: key 'testDeviceId': \"0123456789abcdef0123456789abcde\" is not a device id "
         "(32 hexadecimal characters)"},
        {"testDeviceId", "0123456789abcdef0123456789abcdeg",
         "settings.json: key 'testDeviceId': \"0123456789abcdef0123456789abcdeg\" is not a device id "
         "(32 hexadecimal characters)"},
        {"pushAppId", "a9dffc25f93c4a93b713872f9095e220",
         "settings.json: key 'pushAppId': \"a9dffc25f93c4a93b713872f9095e220\" is not a UUID "
         "(8-4-4-4-12 hexadecimal digits)"},
        {"pushAppId", "a9dffc25-f93c-4a93-b713-872f9095e22x",
         "settings.json: key 'pushAppId': \"a9dffc25-f93c-4a93-b713-872f9095e22x\" is not a UUID "
         "(8-4-4-4-12 hexadecimal digits)"},
        {"storePageAddress", "ftp://example.com/mobrix",
         "settings.json: key 'storePageAddress': \"ftp://example.com/mobrix\" is not a store page address: "
         "not an http:// or https:// address"},
        {"storePageAddress", "https://",
         "settings.json: key 'storePageAddress': \"https://\" is not a store page address: no host"},
        {"storePageAddress", 7, "settings.json: key 'storePageAddress': expected a string, got a number"},
        {"requestKeyword", "", "settings.json: key 'requestKeyword': \"\" is empty"},
        {"requestKeyword", "two\nlines",
         "settings.json: key 'requestKeyword': \"two\\nlines\" holds a control character"},
        {"notificationTitles", Json::array({"One", "Two"}),
         "settings.json: key 'notificationTitles': expected an array of 5 titles (one per message), got 2 of "
         "them"},
        {"notificationTitles", Json::array({"One", "Two", "", "Four", "Five"}),
         "settings.json: key 'notificationTitles': title 2: \"\" is empty"},
        {"ads", "sometimes",
         "settings.json: key 'ads': \"sometimes\" is not an ads mode "
         "(fill, nofill, load-error, show-error, close-early or slow)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new copy for each case, so the file holds exactly one bad value and exactly one
        // problem is expected.
        Json file = kGood;
        // Null works as a marker for removing the key, so a literal JSON null is not among the
        // tested values.
        if (c.value.is_null()) {
            file.erase(c.key);
        } else {
            file[c.key] = c.value;
        }
        std::vector<SettingsProblem> problems;
        const Settings s = ParseSettings(file, "settings.json", problems);
        // Stops here on any other count, since the next lines read the first problem.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, c.line);
        EXPECT_EQ(problems[0].key, c.key);
        // Compares both ways: the bad key must be unset and the other seven must be set. With a
        // bad pushAppId, for instance, ads still has its value.
        for (const auto& [key, value] : kGood.items())
            EXPECT_EQ(IsSet(s, key), key != c.key) << key;
    }

    // The mode may be left out (fill); a key the game does not know is a slip.
    Json file = kGood;
    // Two changes but one expected problem: leaving out the mode must pass silently, so the single
    // line belongs to the misspelt key.
    file.erase("ads");
    // Differs from the real key by a capital D at the end. The correct key is still present, so
    // nothing is reported as missing.
    file["rewardedAdUnitID"] = "ca-app-pub-1234567890123456/1234567890";
    std::vector<SettingsProblem> problems;
    ParseSettings(file, "settings.json", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, "settings.json: key \"rewardedAdUnitID\": unknown key");
}

// Adds nothing to the base; it gives these tests their own suite name together with the temporary
// content folder.
class SettingsFileTest : public TempContentTest {};

TEST_F(SettingsFileTest, AFolderWithoutTheFileHasNoSettingsAndABrokenFileIsOneProblem) {
    std::vector<SettingsProblem> problems;
    // Nothing has been written to the folder yet. An absent file is a normal state with no values,
    // not a problem to report.
    const Settings none = content.LoadSettings(problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(none.rewardedAdUnitId || none.ads || none.notificationTitles);

    Write("settings.json", "{\"ads\": \"fill\",\n");
    content.LoadSettings(problems);
    ASSERT_EQ(problems.size(), 1u);
    // Only the beginning is compared, so the details that follow the position are free to vary.
    EXPECT_TRUE(problems[0].line.starts_with("settings.json: line 2, column 1: malformed JSON"))
        << problems[0].line;
}

}  // namespace
}  // namespace mobrix
