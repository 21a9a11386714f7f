// NumberText: the one way the game writes a fractional number as text, the same on every front
// end. The native library's shortest float-to-text is not in the browser's (Emscripten's libc++
// lacks floating-point to_chars), and printf's "%g" turns 100 into "1e+02"; this function gives
// the same characters as the standard's shortest form everywhere, from printf's exactly rounded
// digits, which every C library agrees on.
//
//     FloatText(100.0f);    // "100"
//     FloatText(12.5f);     // "12.5"
//     FloatText(0.1f);      // "0.1"    (the fewest digits that read back as the same float)
//     FloatText(1e20f);     // "1e+20"  (scientific only where it is the shorter)
//
// Whole numbers of the game (counts, coins, levels) are ints and go through std::to_string.
#pragma once

#include <string>

namespace mobrix {

// The fewest significant digits that read back as `value`, in plain decimal unless scientific
// notation is strictly shorter: the characters std::to_chars(first, last, value) writes.
// Infinities and NaNs come out as "inf", "-inf", "nan" and "-nan".
std::string FloatText(float value);

}  // namespace mobrix
