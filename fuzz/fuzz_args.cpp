// Fuzzes the command line: the input is the arguments, split at NUL bytes. Each is taken or
// refused with one line; printed, that line stays one line of printable text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/Args.h"
#include "app/Headless.h"

using namespace mobrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> argv(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            argv.emplace_back();
        } else {
            argv.back() += static_cast<char>(data[i]);
        }
    }
    Args args;
    const auto error = ParseArgs(argv, args);
    if (!error) {
        fuzz::Require(!(args.scene && args.sceneFile), "one scene source");
        fuzz::Require(!(args.seconds && args.frames), "one run length");
        fuzz::Require(args.dt > 0 && args.dt <= 1, "a step in (0, 1]");
        return 0;
    }
    std::ostringstream err;
    PrintProblem(err, *error);
    const std::string line = err.str();
    fuzz::Require(line.starts_with("mobrix: "), "the program's line");
    fuzz::Require(line.find('\n') == line.size() - 1, "exactly one line");
    for (const char c : line.substr(0, line.size() - 1))
        fuzz::Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "printable text");
    return 0;
}
