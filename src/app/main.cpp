// The mobrix program: picks the front end the command line asks for.
#include <iostream>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/Curve.h"
#include "app/Desktop.h"
#include "app/Headless.h"
#include "app/LevelMap.h"
#include "app/LevelTools.h"

int main(int argc, char** argv) {
    const std::vector<std::string> rest(argv + 1, argv + argc);
    mobrix::Args args;
    // A bad command line ends here with exit code 2, before help is looked at, so a problem wins
    // over a help request.
    if (auto err = mobrix::ParseArgs(rest, args)) {
        mobrix::PrintProblem(std::cerr, *err);
        return 2;
    }
    if (args.help) {
        std::cout << mobrix::UsageText();
        return 0;
    }
    // The order is the precedence: with both levelMap and headless set, the level map runs. The
    // desktop game is what remains when no other mode is set.
    if (args.levelMap) return mobrix::RunLevelMap(args);
    if (args.curve || args.curveReport) return mobrix::RunCurve(args);
    if (args.writeLevel) return mobrix::RunWriteLevel(args);
    if (args.proveLevels) return mobrix::RunProveLevels(args);
    if (args.headless) return mobrix::RunHeadless(args);
    return mobrix::RunDesktop(args);
}
