/*
 * Checks the settings JSON key by key and gathers every finding in a problem list instead of
 * stopping at the first. ParseSettings is the way in: it pairs each key with a check, and a check
 * answers nullopt for a good value or the reason it is bad. A key that fails leaves its setting
 * unset while the others are still read, so one mistake costs only the feature that needs that
 * key.
 */
#include "platform/Settings.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/Ads.h"
#include "platform/Device.h"

namespace mobrix {

namespace {

using Json = nlohmann::json;

// The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte is where
// char is signed.
bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A value as the problem line shows it: JSON text, so quotes and control characters stay visible
// and the line never breaks; long values are cut.
std::string Shown(const Json& value) {
    // Escaping to ASCII means the cut cannot split a UTF-8 character, and the replace handler
    // keeps invalid UTF-8 from throwing. A text of 81 characters becomes its first 77 plus three
    // dots, 80 in all.
    std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (text.size() > 80) text = text.substr(0, 77) + "...";
    return text;
}

std::string TypeName(const Json& j) {
    if (j.is_string()) return "a string";
    if (j.is_number()) return "a number";
    if (j.is_boolean()) return "true or false";
    if (j.is_array()) return "an array";
    if (j.is_object()) return "an object";
    return "null";
}

// A string that passes `check`, or the reason it does not.
using Check = std::function<std::optional<std::string>(const std::string&)>;

// `without` names what is lost when the key is missing or wrong, and goes into the problem beside
// the message. `required` decides only whether absence is reported; a wrong value is reported
// either way.
struct Key {
    const char* name;
    const char* without;
    bool required;
};

std::optional<std::string> Keyword(const std::string& s) {
    return TitleProblem(s);
}

}  // namespace

// The empty test has to come first, since front and back need at least one character. The unsigned
// cast lets UTF-8 bytes from 0x80 up pass; as signed chars they would count as below 0x20.
std::optional<std::string> TitleProblem(std::string_view s) {
    if (s.empty()) return "is empty";
    if (s.size() > 80) return "is longer than 80 characters";
    if (std::any_of(s.begin(), s.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "holds a control character";
    if (s.front() == ' ' || s.back() == ' ') return "starts or ends with a space";
    return std::nullopt;
}

bool IsHexDeviceId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), IsHex);
}

// The dashes follow from the groups 8-4-4-4-12: the first sits at index 8, the next at 8 + 1 + 4 =
// 13, then 18 and 23. With 32 digits and 4 dashes the length is 36.
bool IsUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
    }
    return true;
}

Settings ParseSettings(const Json& json, std::string_view display, std::vector<SettingsProblem>& problems) {
    Settings s;
    const std::string file(display);
    if (!json.is_object()) {
        problems.push_back(
            {"", file + ": expected an object of settings, got " + TypeName(json), "its settings"});
        // Stops here with a single problem, because the lookups below need an object.
        return s;
    }
    const auto problem = [&](const Key& key, const std::string& why) {
        problems.push_back({key.name, file + ": key '" + key.name + "': " + why, key.without});
    };
    // Each key: its value if it is there and right, else one problem.
    const auto text = [&](const Key& key, const Check& check) -> std::optional<std::string> {
        // Tested before the lookup: operator[] on a const json must not be given a missing key.
        if (!json.contains(key.name)) {
            if (key.required) problem(key, "missing");
            return std::nullopt;
        }
        const Json& v = json[key.name];
        if (!v.is_string()) {
            problem(key, "expected a string, got " + TypeName(v));
            return std::nullopt;
        }
        if (auto why = check(v.get<std::string>())) {
            problem(key, Shown(v) + " " + *why);
            return std::nullopt;
        }
        return v.get<std::string>();
    };
    // Makes a Check from a yes/no test. The lambda captures by value because it outlives this call
    // and its `what`.
    const auto form = [](bool (*ok)(std::string_view), std::string what) -> Check {
        return [ok, what](const std::string& v) -> std::optional<std::string> {
            if (ok(v)) return std::nullopt;
            return "is not " + what;
        };
    };

    const Key rewarded{"rewardedAdUnitId", "rewarded videos", true};
    const Key interstitial{"rewardedInterstitialAdUnitId", "rewarded interstitials", true};
    const Key device{"testDeviceId", "the test device", true};
    const Key keyword{"requestKeyword", "the request keyword", true};
    const Key push{"pushAppId", "push notifications", true};
    const Key store{"storePageAddress", "the store page", true};
    const Key titles{"notificationTitles", "reminder notifications", true};
    // The one key that may be left out without a problem.
    const Key ads{"ads", "the chosen ads mode (fill)", false};

    const Check unitId = form(&AdsService::IsAdUnitId, "an ad unit id (ca-app-pub-<16 digits>/<10 digits>)");
    s.rewardedAdUnitId = text(rewarded, unitId);
    s.rewardedInterstitialAdUnitId = text(interstitial, unitId);
    s.testDeviceId = text(device, form(&IsHexDeviceId, "a device id (32 hexadecimal characters)"));
    s.requestKeyword = text(keyword, Keyword);
    s.pushAppId = text(push, form(&IsUuid, "a UUID (8-4-4-4-12 hexadecimal digits)"));
    s.storePageAddress = text(store, [](const std::string& v) -> std::optional<std::string> {
        if (auto why = Device::CheckURL(v)) return "is not a store page address: " + *why;
        return std::nullopt;
    });
    s.ads = text(ads, [](const std::string& v) -> std::optional<std::string> {
        if (ParseAdsMode(v)) return std::nullopt;
        return "is not an ads mode (" + std::string(kAdsModeNames) + ")";
    });

    // Handled apart from `text`, which accepts strings only.
    if (!json.contains(titles.name)) {
        problem(titles, "missing");
    } else if (const Json& v = json[titles.name]; !v.is_array() || v.size() != kNotificationTitleCount) {
        problem(titles, "expected an array of " + std::to_string(kNotificationTitleCount) +
                            " titles (one per message), got " +
                            (v.is_array() ? std::to_string(v.size()) + " of them" : TypeName(v)));
    } else {
        std::vector<std::string> list;
        for (size_t i = 0; i < v.size(); ++i) {
            const Json& t = v[i];
            if (!t.is_string()) {
                problem(titles, "title " + std::to_string(i) + ": expected a string, got " + TypeName(t));
                // Leaves `list` short, which is how the size test after the loop learns of the bad
                // title; it also limits the key to one problem.
                break;
            }
            if (auto why = Keyword(t.get<std::string>())) {
                problem(titles, "title " + std::to_string(i) + ": " + Shown(t) + " " + *why);
                break;
            }
            list.push_back(t.get<std::string>());
        }
        // All titles or none: a bad title at index 1 leaves one entry in `list`, so the setting
        // stays unset.
        if (list.size() == kNotificationTitleCount) s.notificationTitles = std::move(list);
    }

    const Key known[] = {rewarded, interstitial, device, keyword, push, store, titles, ads};
    // Unknown keys cost no setting but are still reported, so a misspelt required key gives two
    // problems: one missing, one unknown.
    for (const auto& item : json.items()) {
        const std::string& name = item.key();
        if (std::none_of(std::begin(known), std::end(known), [&](const Key& k) { return name == k.name; }))
            problems.push_back({name, file + ": key " + Shown(Json(name)) + ": unknown key", "nothing"});
    }
    return s;
}

}  // namespace mobrix
