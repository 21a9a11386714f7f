// JsonText: how the game reads its JSON files (the scene list, scenes, templates, input scripts,
// the save): the file's bytes, then the document, each step saying what went wrong instead of
// throwing.
//
//     std::string problem;
//     auto doc = ReadJsonFile("content/scenes.json", problem);
//     if (!doc) report("scenes.json: " + problem);
//         // "cannot read the file", "cannot read the file (Input/output error)",
//         // "line 2, column 15: malformed JSON (parse error at ...)"
//     if (IsOutOfRangeNumber(value)) ...   // 1e400 in the file: OutOfRangeText(value) is "1e400"
//
// A number beyond the double's range (1e400, or an integer of 400 digits) does not end the parse:
// it becomes a marker that no reader takes for a number, a string, an array or an object, so the
// reader that meets it refuses it with the file, object and field as for any other wrong value.
// Files are read whole, up to kMaxFileBytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mobrix {

// No file the game reads is near this size; a bigger one (or an endless one, /dev/zero) is refused.
inline constexpr size_t kMaxFileBytes = size_t{32} << 20;

// The file's bytes. False with `problem` set: "cannot read the file", with the reason in brackets
// when the file exists ("(Is a directory)", "(Input/output error)", "(larger than 32 MiB)").
bool ReadFileText(const std::filesystem::path& file, std::string& text, std::string& problem);

// The document in `text`; nullopt with `problem` "line L, column C: malformed JSON (...)".
std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string& problem);

// ReadFileText, then ParseJsonText.
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::string& problem);

// A number of the text beyond the double's range, kept as its text.
bool IsOutOfRangeNumber(const nlohmann::json& value);
std::string OutOfRangeText(const nlohmann::json& value);

}  // namespace mobrix
