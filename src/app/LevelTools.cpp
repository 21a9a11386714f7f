/*
 * Two command-line tools over the level list: one writes a level's scene text to a file, the other
 * generates a range of levels and reports how each was proven and at what CPU cost. Both load the
 * scene list first, because it tells where the hand-made levels end and generated ones begin. Both
 * set ProveLevel as the prover before they call Serve.
 */
#include "app/LevelTools.h"

#include <ctime>
#include <string>

#include "app/LevelProof.h"
#include "flow/GeneratedLevels.h"
#include "platform/Content.h"
#include "platform/FileAccess.h"
#include "platform/JsonText.h"
#include "words/BuildIndices.h"

namespace mobrix {

namespace {

namespace fs = std::filesystem;

// The process's CPU time, in seconds: what proving costs the game, whatever else the machine runs.
double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

// Returns 0 once the file is written and 2 on any failure, with the reason printed to hooks.err.
int RunWriteLevel(const Args& args, const RunnerHooks& hooks) {
    const auto fail = [&](const std::string& line) {
        PrintProblem(*hooks.err, line);
        return 2;
    };
    Content content(args.contentDir);
    if (auto e = content.LoadSceneList()) return fail(*e);
    const int number = args.writeLevel->level;
    const int handMade = GeneratedLevels::LastHandMadeLevel(content.scenes());
    std::string text, problem;
    if (number <= handMade) {
        // Level numbers start at 1, so level 1 is FirstLevel itself and level 2 the index after
        // it. If no scene has that index, text stays empty and the check below reports it.
        const int b = BuildIndices::FirstLevel + number - 1;
        for (const SceneInfo& s : content.scenes())
            if (s.buildIndex == b && !ReadFileText(args.contentDir / s.file, text, problem))
                return fail(s.file + ": " + problem);
    } else {
        GeneratedLevels::SetProver(ProveLevel);
        const GeneratedLevels::Served& served =
            GeneratedLevels::Serve(args.contentDir, content.scenes(), number, args.seed, nullptr);
        text = served.text;
        if (!text.empty()) *hooks.out << "level " << number << ": " << served.display << '\n';
    }
    if (text.empty()) return fail("--write-level: level " + std::to_string(number) + " cannot be made");
    const fs::path& file = args.writeLevel->file;
    std::error_code ec;
    // A bare file name has no parent folder to make. With ec passed, a failure here does not
    // throw.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Whole or not at all, and never through a link or onto a device.
    if (auto why = ReplaceFile(file, text)) return fail("cannot write " + file.string() + " (" + *why + ")");
    return 0;
}

// Returns 2 if the scene list does not load, 1 if a level fell back, otherwise 0.
int RunProveLevels(const Args& args, const RunnerHooks& hooks) {
    const auto fail = [&](const std::string& line) {
        PrintProblem(*hooks.err, line);
        return 2;
    };
    Content content(args.contentDir);
    if (auto e = content.LoadSceneList()) return fail(*e);
    const int handMade = GeneratedLevels::LastHandMadeLevel(content.scenes());
    GeneratedLevels::SetProver(ProveLevel);
    std::ostream& out = *hooks.out;
    int fellBack = 0;
    double total = 0, longest = 0;
    int counted = 0;
    // Hand-made levels are skipped: with 10 of them, a range of 5 to 12 proves 11 and 12.
    for (int n = std::max(args.proveLevels->from, handMade + 1); n <= args.proveLevels->to; ++n) {
        const double start = CpuSeconds();
        const GeneratedLevels::Served& served =
            GeneratedLevels::Serve(args.contentDir, content.scenes(), n, args.seed, nullptr);
        const double spent = CpuSeconds() - start;
        total += spent;
        longest = std::max(longest, spent);
        ++counted;
        // A negative draw marks a level served by the fallback.
        if (served.draw < 0) ++fellBack;
        out << "level " << n << ": " << (served.draw < 0 ? "FALLBACK" : "draw " + std::to_string(served.draw))
            << ", " << static_cast<int>(spent * 1000 + 0.5) << " ms CPU";
        if (!served.proven.empty()) out << " (" << served.proven << ")";
        for (const std::string& why : served.rejected)
            out << "; rejected " << why;
        out << '\n';
    }
    // A range with only hand-made levels counts none, and the mean would divide by zero.
    if (counted > 0)
        out << counted << " levels, " << fellBack << " fell back; CPU per level: mean "
            << static_cast<int>(total / counted * 1000 + 0.5) << " ms, longest "
            << static_cast<int>(longest * 1000 + 0.5) << " ms\n";
    out.flush();
    return fellBack > 0 ? 1 : 0;
}

}  // namespace mobrix
