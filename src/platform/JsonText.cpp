#include "platform/JsonText.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/FileAccess.h"

namespace mobrix {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number the parser would refuse as beyond the double's range, replaced by an empty string
// that the parse turns into a marker.
struct Replacement {
    size_t stringOrdinal;  // which value string of the rewritten text it is, from 0
    size_t from, length;   // the number's place in the original text
    std::string number;
};

// The length of the JSON number at text[i], or 0 if none starts there.
size_t NumberLength(std::string_view text, size_t i) {
    const size_t start = i, n = text.size();
    if (i < n && text[i] == '-') ++i;
    if (i >= n || !IsDigit(text[i])) return 0;
    if (text[i] == '0') {
        ++i;
    } else {
        while (i < n && IsDigit(text[i]))
            ++i;
    }
    if (i < n && text[i] == '.') {
        if (++i >= n || !IsDigit(text[i])) return 0;
        while (i < n && IsDigit(text[i]))
            ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= n || !IsDigit(text[i])) return 0;
        while (i < n && IsDigit(text[i]))
            ++i;
    }
    // A number runs to a delimiter; anything else is not JSON, which the parser reports itself.
    if (i < n && !IsSpace(text[i]) && text[i] != ',' && text[i] != ']' && text[i] != '}') return 0;
    return i - start;
}

bool BeyondDouble(std::string_view number) {
    // Fewer than 300 digits and no exponent always fit.
    if (number.size() < 300 && number.find_first_of("eE") == std::string_view::npos) return false;
    return std::isinf(std::strtod(std::string(number).c_str(), nullptr));
}

// Finds the numbers beyond the double's range, counting the value strings (not the keys) before
// each, in the order the parser meets them.
std::vector<Replacement> FindHugeNumbers(std::string_view text) {
    std::vector<Replacement> found;
    size_t strings = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < text.size() && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            if (j >= text.size()) break;  // unterminated: the parser says so
            size_t k = j + 1;
            while (k < text.size() && IsSpace(text[k]))
                ++k;
            if (k >= text.size() || text[k] != ':') ++strings;
            i = j + 1;
        } else if (c == '-' || IsDigit(c)) {
            const size_t length = NumberLength(text, i);
            if (length == 0) {
                // Not a number the parser takes ("01", "1.", "-x"): skip all of it, so no
                // number is found starting inside it.
                while (i < text.size() && (IsDigit(text[i]) ||
                                           std::string_view("+-.eE").find(text[i]) != std::string_view::npos))
                    ++i;
                continue;
            }
            const std::string_view number = text.substr(i, length);
            if (BeyondDouble(number)) found.push_back({strings++, i, length, std::string(number)});
            i += length;
        } else {
            ++i;
        }
    }
    return found;
}

// Builds the document as the library's own builder does, but turns the value strings that stand
// for huge numbers into markers, and keeps a parse error instead of throwing it.
class MarkingBuilder {
public:
    MarkingBuilder(Json& root, const std::vector<Replacement>& marks) : dom_(root, false), marks_(marks) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) {
        const size_t ordinal = strings_++;
        if (next_ < marks_.size() && marks_[next_].stringOrdinal == ordinal) {
            const std::string& number = marks_[next_++].number;
            Json::binary_t marker(std::vector<uint8_t>(number.begin(), number.end()));
            return dom_.binary(marker);
        }
        return dom_.string(v);
    }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return dom_.start_object(n); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        failed_ = true;
        errorByte_ = position;
        errorText_ = e.what();
        return false;
    }

    bool failed() const { return failed_; }
    size_t errorByte() const { return errorByte_; }
    const std::string& errorText() const { return errorText_; }

private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    const std::vector<Replacement>& marks_;
    size_t strings_ = 0;
    size_t next_ = 0;
    bool failed_ = false;
    size_t errorByte_ = 0;
    std::string errorText_;
};

}  // namespace

bool ReadFileText(const fs::path& file, std::string& text, std::string& problem) {
    return ReadRegularFile(file, kMaxFileBytes, text, problem);
}

std::optional<Json> ParseJsonText(std::string_view text, std::string& problem) {
    const std::vector<Replacement> marks = FindHugeNumbers(text);
    std::string rewritten;
    std::string_view parsed = text;
    if (!marks.empty()) {
        size_t at = 0;
        for (const Replacement& r : marks) {
            rewritten.append(text.substr(at, r.from - at));
            rewritten += "\"\"";
            at = r.from + r.length;
        }
        rewritten.append(text.substr(at));
        parsed = rewritten;
    }
    Json doc;
    MarkingBuilder builder(doc, marks);
    Json::sax_parse(parsed.begin(), parsed.end(), &builder);
    if (!builder.failed()) return doc;

    // The byte the parser stopped at, back in the original text.
    size_t byte = builder.errorByte();
    for (const Replacement& r : marks) {
        const size_t placeholderEnd = r.from + 2;
        if (byte < placeholderEnd) break;
        byte += r.length - 2;
    }
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::string what = builder.errorText();
    if (auto at = what.find("parse error"); at != std::string::npos) what = what.substr(at);
    problem = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": malformed JSON (" +
              what + ")";
    return std::nullopt;
}

std::optional<Json> ReadJsonFile(const fs::path& file, std::string& problem) {
    std::string text;
    if (!ReadFileText(file, text, problem)) return std::nullopt;
    return ParseJsonText(text, problem);
}

bool IsOutOfRangeNumber(const Json& value) {
    return value.is_binary();
}

std::string OutOfRangeText(const Json& value) {
    if (!value.is_binary()) return "";
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace mobrix
