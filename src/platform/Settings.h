// Settings: the handful of values that live outside the code, in content/settings.json (format:
// content/README.md): the ad unit ids, the test device, the request keyword, the push app id, the
// store page and the notification titles, and the simulated ad network's mode.
//
//     std::vector<SettingsProblem> problems;
//     Settings s = ParseSettings(json, "settings.json", problems);   // Content::LoadSettings reads the file
//     world.SetSettings(s);
//     if (const auto& address = world.settings().storePageAddress) device.OpenURL(*address);
//
// Every value is checked when the game starts. A value that is missing or wrong stays unset (the
// service that needs it does without) and gives one problem naming the file and the key:
//     settings.json: key 'pushAppId': "1234" is not a UUID (8-4-4-4-12 hexadecimal digits)
// The headless runner stops on the first one (exit 2); the window and the page log each and play on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mobrix {

struct Settings {
    // The two ad units, in the SDK's form ca-app-pub-<16 digits>/<10 digits>.
    std::optional<std::string> rewardedAdUnitId;
    std::optional<std::string> rewardedInterstitialAdUnitId;
    // 32 hexadecimal characters.
    std::optional<std::string> testDeviceId;
    // Added to every ad request.
    std::optional<std::string> requestKeyword;
    // The push-notification app id, a UUID.
    std::optional<std::string> pushAppId;
    // The store page the rate dialog opens, http:// or https://.
    std::optional<std::string> storePageAddress;
    // One title per reminder message slot, in slot order.
    std::optional<std::vector<std::string>> notificationTitles;
    // The simulated ad network's mode by name ("fill", "nofill", ...); the runner's --ads wins.
    std::optional<std::string> ads;
};

inline constexpr size_t kNotificationTitleCount = 5;

struct SettingsProblem {
    std::string key;      // "" when the file as a whole is at fault
    std::string line;     // names the file and the key
    std::string without;  // what the game does without: "rewarded videos", ...
};

// Reads a parsed settings file; `display` is the file's name in problems. Unknown keys are problems
// too, so a misspelt key never goes unnoticed.
Settings ParseSettings(const nlohmann::json& json, std::string_view display,
                       std::vector<SettingsProblem>& problems);

// The form checks, each true when `text` has that form.
bool IsHexDeviceId(std::string_view text);  // 32 hexadecimal characters
bool IsUuid(std::string_view text);
// What is wrong with a short line of text shown to the player (a notification title, the request
// keyword): empty, longer than 80 characters, a control character, a space at either end.
std::optional<std::string> TitleProblem(std::string_view text);  // 8-4-4-4-12 hexadecimal digits

}  // namespace mobrix
