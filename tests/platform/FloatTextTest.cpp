// FloatText: the one float-to-text of the game, which must read the same in the window, in the
// browser and headless. Its table is the characters the standard's shortest form gives; on a
// library that has that form (the native one) every float of a wide sample must match it too.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Log.h"

namespace mobrix {
namespace {

TEST(FloatTextTest, TheFewestDigitsThatReadBackInPlainDecimalUnlessScientificIsShorter) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {100, "100"},  // the squad's strength at the verdict: "Win100", never "Win1e+02"
        {0, "0"},
        {-0.0f, "-0"},
        {50, "50"},
        {12.5f, "12.5"},
        {-3.25f, "-3.25"},
        {0.1f, "0.1"},
        {0.05f, "0.05"},
        {1.0f / 3, "0.33333334"},
        {2.4f, "2.4"},
        {1000000, "1e+06"},  // as short as "1000000"? no: 5 characters against 7
        {123456, "123456"},
        {100000, "1e+05"},
        {10000, "10000"},             // a tie (5 and 5) goes to the plain form
        {123456792.0f, "123456792"},  // a whole float past 2^24: its own exact digits
        {1e20f, "1e+20"},
        {0.001f, "0.001"},
        {0.0001f, "1e-04"},
        {0.00001f, "1e-05"},
        {1.5e-7f, "1.5e-07"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.4e-45f, "1e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatText(c.value), c.text) << "for " << c.text;
}

#if defined(__cpp_lib_to_chars)
TEST(FloatTextTest, MatchesTheStandardShortestFormOverAWideSampleOfFloats) {
    // Every 40009th bit pattern: all exponents, both signs, subnormals, a hundred thousand values.
    int checked = 0;
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 40009) {
        const auto b = static_cast<uint32_t>(bits);
        float value;
        std::memcpy(&value, &b, sizeof value);
        if (std::isnan(value)) continue;
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        ASSERT_EQ(FloatText(value), std::string(buffer, result.ptr)) << "bits " << std::hex << b;
        ++checked;
    }
    EXPECT_GT(checked, 100000);
}
#endif

}  // namespace
}  // namespace mobrix
