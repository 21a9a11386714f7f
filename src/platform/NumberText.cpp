#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace mobrix {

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
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(std::fabs(value)));
        fixed = buffer;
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
