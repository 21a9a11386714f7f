#include "platform/Log.h"

#include <algorithm>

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

}  // namespace mobrix
