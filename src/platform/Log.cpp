#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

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
    if (out_) {
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    if (keep_) lines_.push_back(line);
}

bool Log::OpenFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    if (ownsOut_) std::fclose(out_);
    out_ = f;
    ownsOut_ = true;
    return true;
}

void Log::Quiet() {
    if (ownsOut_) std::fclose(out_);
    out_ = nullptr;
    ownsOut_ = false;
}

bool Log::Contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l == text; });
}

std::string FloatText(float value) {
    std::array<char, 32> buffer{};
#if defined(__cpp_lib_to_chars)
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
#else
    // The web toolchain's library has no floating-point to_chars: the fewest digits that read back.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer.data(), buffer.size(), "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer.data(), nullptr) == value) break;
    }
    return std::string(buffer.data());
#endif
}

}  // namespace mobrix
