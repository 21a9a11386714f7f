#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace mobrix {

Log::Log() : out_(stderr) {}

Log::~Log() {
    if (ownsOut_) std::fclose(out_);
}

void Log::Line(std::string_view text) {
    if (out_) {
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    if (keep_) lines_.emplace_back(text);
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
