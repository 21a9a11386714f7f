#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/FileAccess.h"

namespace mobrix {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 if there is none there
// (a stray byte, an overlong form, a surrogate or a code point past U+10FFFF).
size_t Utf8Length(std::string_view s, uint32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    size_t n = 0;
    uint32_t cp = 0, least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        n = 2, cp = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, cp = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, cp = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    codePoint = cp;
    return n;
}

// Characters that move the cursor or change what follows on a terminal: C0, DEL, C1, and the
// line and paragraph separators.
bool IsControl(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

}  // namespace

std::string PrintableLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        uint32_t cp = 0;
        size_t n = Utf8Length(text, cp);
        if (n > 0 && !IsControl(cp)) {
            out.append(text.substr(0, n));
        } else if (n == 1 && cp == '\n') {
            out += "\\n";
        } else if (n == 1 && cp == '\r') {
            out += "\\r";
        } else if (n == 1 && cp == '\t') {
            out += "\\t";
        } else {
            if (n == 0) n = 1;  // a byte that starts no character: escaped alone
            for (size_t i = 0; i < n; ++i) {
                const auto b = static_cast<unsigned char>(text[i]);
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
        }
        text.remove_prefix(n);
    }
    return out;
}

Log::Log() : out_(stderr) {}

Log::~Log() {
    if (ownsOut_) std::fclose(out_);
}

void Log::Line(std::string_view text) {
    const std::string line = PrintableLine(text);
    if (file_) {
        file_->Write(line + '\n');
    } else if (out_) {
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    if (keep_) lines_.push_back(line);
}

bool Log::OpenFile(const std::string& path) {
    return !TryOpenFile(path);
}

std::optional<std::string> Log::TryOpenFile(const std::string& path) {
#ifdef __EMSCRIPTEN__
    // The page's console is /dev/stdout.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return std::string("cannot open it");
    Quiet();
    out_ = f;
    ownsOut_ = true;
    return std::nullopt;
#else
    auto file = std::make_unique<OutputFile>();
    if (auto why = file->Open(path, OutputFile::Mode::Truncate)) return why;
    Quiet();
    file_ = std::move(file);
    return std::nullopt;
#endif
}

std::optional<std::string> Log::failure() const {
    if (file_ && file_->failure()) return file_->path().string() + " (" + *file_->failure() + ")";
    return std::nullopt;
}

void Log::Quiet() {
    if (ownsOut_) std::fclose(out_);
    out_ = nullptr;
    ownsOut_ = false;
    file_.reset();
}

bool Log::Contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l == text; });
}

std::string FloatText(float value) {
    const bool negative = std::signbit(value);
    const std::string sign = negative ? "-" : "";
    if (std::isnan(value)) return sign + "nan";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";

    // The shortest digits: printf's correctly rounded scientific form with more and more digits,
    // until it reads back (nine always do for a float).
    char buffer[32];
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(std::fabs(value)));
        if (std::strtof(buffer, nullptr) == std::fabs(value)) break;
    }
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(std::fabs(value)));
    // "d.ddde+XX": the digits without the point, and the power of ten of the first one.
    const std::string text = buffer;
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : "");
    const int exponent = std::atoi(text.c_str() + e + 1);
    const int n = static_cast<int>(mantissa.size());

    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number: printf's plain form writes its exact digits, as long as the padded ones.
        char whole[48];  // a float's largest, 3.4e38, has 39
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = mantissa.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                mantissa.substr(static_cast<size_t>(exponent + 1));
    } else {
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    }
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    const std::string scientific = mantissa.substr(0, 1) + (n > 1 ? "." + mantissa.substr(1) : "") + power;
    // A tie goes to the plain form.
    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

}  // namespace mobrix
