// Headless: runs the game without a window, at a fixed step, for scripted checks and tests.
//
//     Args args;  ParseArgs({"--headless", "--scene", "3", "--seconds", "5", "--dump-scene"}, args);
//     return RunHeadless(args);   // 0: the run finished; 2: bad input or content (one line on stderr)
//
// The command-line contract (flags, input file format, dump formats, exit codes) is in README.md.
// A frame k (from 1) covers the runner's clock (t_{k-1}, t_k] with t_k = k * dt; an input event
// at time t is applied just before the first frame whose t_k reaches t.
#pragma once

#include <functional>
#include <iostream>
#include <string_view>

#include "app/Args.h"
#include "platform/ComponentRegistry.h"

namespace mobrix {

// Where a run prints and what it adds to the game's types; tests redirect and extend these.
struct RunnerHooks {
    std::ostream* out = &std::cout;  // the dumps
    std::ostream* err = &std::cerr;  // the one-line reason for exit status 2
    std::function<void(ComponentRegistry&)> registerExtra;
};

int RunHeadless(const Args& args, const RunnerHooks& hooks = {});

// Prints one of the program's own lines on `err`: "mobrix: " and the text made one line of
// printable text (PrintableLine), whatever a file, a name or an argument put in it.
void PrintProblem(std::ostream& err, std::string_view text);

}  // namespace mobrix
