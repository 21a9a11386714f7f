/*
 * Turns the command-line words into an Args and supplies the help text. A table pairs each flag
 * with a setter, or two setters for a flag of two values, and each setter checks its text and
 * writes one field. Parse walks the words once, feeding them to the setters of a local Args, then
 * checks which flags may stand together. The caller's struct is assigned only on success, so a
 * failed parse leaves it untouched. Errors travel as an optional string in which no value means
 * success, and ParseArgs shortens over-long arguments in the message before handing it on.
 */
#include "app/Args.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string_view>

#ifndef MOBRIX_CONTENT_DIR
#error "CMake passes MOBRIX_CONTENT_DIR, the folder of the shipped content"
#endif

namespace mobrix {

namespace {

using Result = std::optional<std::string>;

// Reads all of `text` as a decimal integer within lo to hi, both included, and sets `out` only on
// success. from_chars skips no spaces and takes no plus sign, so " 5", "+5" and "" are refused.
Result ParseWhole(const std::string& flag, const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Two cases share the range message: a number too big for int64_t, and one that was read to
    // its end but lies outside the limits. With limits 0 to 100000, "100001" and "-1" are out of
    // range, while "12x" stops at the x and falls through to the next check.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && ptr == end && (v < lo || v > hi)))
        return flag + ": " + text + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) +
               ")";
    if (ec != std::errc() || ptr != end) return flag + ": '" + text + "' is not a whole number";
    out = v;
    return std::nullopt;
}

// Kept apart from ParseWhole because a seed may use the full unsigned range, up to
// 18446744073709551615, which int64_t cannot hold. For an unsigned type from_chars accepts no
// minus sign, so "-1" is refused as no number. "12x" has already stored 12 in `out` when the error
// returns; that does no harm because Parse drops its local Args on any error.
Result ParseSeed(const std::string& text, uint64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec == std::errc::result_out_of_range) return "--seed: " + text + " is too large for 64 bits";
    if (ec != std::errc() || ptr != end) return "--seed: '" + text + "' is not a whole number from 0";
    return std::nullopt;
}

Result ParseSeconds(const std::string& flag, const std::string& text, double& out) {
    const char* end = text.data() + text.size();
#if defined(__cpp_lib_to_chars)
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Both conditions are needed: "1.5s" parses without an error but stops before the end, and
    // "1e999" is read to its end but does not fit a double.
    const bool whole = ec == std::errc() && ptr == end;
#else
    // The web toolchain's library has no floating-point from_chars. strtod reads the same text
    // once a leading space or plus sign, which from_chars refuses, is ruled out.
    char* stop = nullptr;
    const bool plain = !text.empty() && !std::isspace(static_cast<unsigned char>(text[0])) && text[0] != '+';
    out = plain ? std::strtod(text.c_str(), &stop) : 0;
    const bool whole = plain && stop == end;
#endif
    // from_chars also reads "inf" and "nan", which no run length can be.
    if (!whole || !std::isfinite(out)) return flag + ": '" + text + "' is not a number";
    return std::nullopt;
}

// One row's behaviour in the flag table. `takesValue` tells Parse whether to consume the next word
// before calling `apply`; a flag without a value has `apply` called with an empty string.
struct Flag {
    bool takesValue;
    std::function<Result(Args&, const std::string&)> apply;
    // A flag of two values gets the second here (after apply has had the first).
    std::function<Result(Args&, const std::string&)> applySecond = nullptr;
};

// Makes a flag that stands alone: the captured member pointer says which bool to set, and the
// string argument is ignored.
Flag Switch(bool Args::*member) {
    return {false, [member](Args& a, const std::string&) -> Result {
                a.*member = true;
                return std::nullopt;
            }};
}

// T is deduced from the member, so the same helper fills both the plain path contentDir and the
// optional paths, where the assignment also marks the flag as given. The path is not checked here;
// a missing file is not noticed while parsing.
template <typename T>
Flag Text(T Args::*member) {
    return {true, [member](Args& a, const std::string& v) -> Result {
                a.*member = std::filesystem::path(v);
                return std::nullopt;
            }};
}

// Build indices count from 0, unlike the level numbers below, which start at 1. The upper limit
// also keeps the cast to int from losing anything.
Result SetScene(Args& a, const std::string& v) {
    int64_t n = 0;
    if (auto e = ParseWhole("--scene", v, 0, 100000, n)) return e;
    a.scene = static_cast<int>(n);
    return std::nullopt;
}

Result SetSeconds(Args& a, const std::string& v) {
    double s = 0;
    if (auto e = ParseSeconds("--seconds", v, s)) return e;
    // A value such as "-2" gets this far because Parse only refuses values that begin with two
    // dashes. Zero is allowed.
    if (s < 0) return "--seconds must not be negative, got " + v;
    a.seconds = s;
    return std::nullopt;
}

Result SetFrames(Args& a, const std::string& v) {
    int64_t k = 0;
    // With the limit at the type's maximum, the range message appears only for a negative count or
    // a number that overflows int64_t.
    if (auto e = ParseWhole("--frames", v, 0, std::numeric_limits<int64_t>::max(), k)) return e;
    a.frames = k;
    return std::nullopt;
}

Result SetDt(Args& a, const std::string& v) {
    // Writes straight into the field that holds the default of 1/60, so a refused step is left in
    // the local Args, which Parse then discards.
    if (auto e = ParseSeconds("--dt", v, a.dt)) return e;
    if (!(a.dt > 0 && a.dt <= 1)) return "--dt must be more than 0 and at most 1 second, got " + v;
    return std::nullopt;
}

// Splits at the first "x": "540x960" gives "540" and "960". In "540x960x2" the second part is
// "960x2", which ParseWhole refuses, and "x960" fails on its empty first part.
Result SetWindow(Args& a, const std::string& v) {
    const size_t x = v.find('x');
    const std::string problem = "--window: '" + v + "' is not WIDTHxHEIGHT, e.g. 540x960";
    if (x == std::string::npos) return problem;
    int64_t w = 0, h = 0;
    // ParseWhole's own message is dropped here, since it would name only half of the value; the
    // user sees the whole text and the expected form instead.
    if (ParseWhole("--window", v.substr(0, x), 1, 16384, w) ||
        ParseWhole("--window", v.substr(x + 1), 1, 16384, h))
        return problem + " (each side 1 to 16384)";
    a.window = WindowSize{static_cast<int>(w), static_cast<int>(h)};
    return std::nullopt;
}

Result SetAds(Args& a, const std::string& v) {
    // The parsed mode goes directly into the optional field, so an unknown name leaves it empty,
    // and that is what the next line tests.
    a.ads = ParseAdsMode(v);
    if (!a.ads) return "--ads: '" + v + "' is not an ads mode (" + std::string(kAdsModeNames) + ")";
    return std::nullopt;
}

Result SetSeed(Args& a, const std::string& v) {
    return ParseSeed(v, a.seed);
}

Result SetAutopilot(Args& a, const std::string& v) {
    a.autopilot = AutopilotModeNamed(v);
    if (!a.autopilot) return "--autopilot: '" + v + "' is not good, bad or casual";
    return std::nullopt;
}

// Checks only the shape of the code: 1 to 16 letters, digits, dashes or underscores. "pt-BR"
// passes, and so does a well-formed code for a language the game does not have. The cast to
// unsigned char is needed because isalnum is undefined for negative values, which bytes of
// non-ASCII text can be.
Result SetLanguage(Args& a, const std::string& v) {
    bool plain = !v.empty() && v.size() <= 16;
    for (char c : v)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
    if (!plain) return "--lang: '" + v + "' is not a language code (such as en, es, pt-BR)";
    a.language = v;
    return std::nullopt;
}

// First half of a two-value flag. It creates the LevelMap with an empty path, which SetLevelMapPng
// fills in.
Result SetLevelMapLevel(Args& a, const std::string& v) {
    int64_t n = 0;
    if (auto e = ParseWhole("--level-map", v, 1, 100000, n)) return e;
    a.levelMap = Args::LevelMap{static_cast<int>(n), {}};
    return std::nullopt;
}

// Dereferences the optional without a test, relying on Parse to call it only after
// SetLevelMapLevel has succeeded. The other second setters rely on the same order.
Result SetLevelMapPng(Args& a, const std::string& v) {
    a.levelMap->png = v;
    return std::nullopt;
}

// Leaves the seed count at 0 until SetCurveSeeds runs; Parse fails if the second value is missing,
// so a finished Args never carries that 0.
Result SetCurveLevel(Args& a, const std::string& v) {
    int64_t n = 0;
    if (auto e = ParseWhole("--curve", v, 1, 100000, n)) return e;
    a.curve = Args::Curve{static_cast<int>(n), 0};
    return std::nullopt;
}

// At least one seed is required, so a parsed curve always asks for one run or more.
Result SetCurveSeeds(Args& a, const std::string& v) {
    int64_t n = 0;
    if (auto e = ParseWhole("--curve", v, 1, 100000, n)) return e;
    a.curve->seeds = static_cast<int>(n);
    return std::nullopt;
}

// Takes the first path as the runs to read and leaves the picture's path empty for SetCurvePng.
Result SetCurveRuns(Args& a, const std::string& v) {
    a.curveReport = Args::CurveReport{v, {}};
    return std::nullopt;
}

Result SetCurvePng(Args& a, const std::string& v) {
    a.curveReport->png = v;
    return std::nullopt;
}

// Level numbers as the screen shows them: the saved offset's range.
constexpr int64_t kMaxLevelNumber = 1000000000;

Result SetLevel(Args& a, const std::string& v) {
    int64_t n = 0;
    // The upper limit of 1000000000 is below the largest 32-bit int, 2147483647, so the cast that
    // follows keeps the value.
    if (auto e = ParseWhole("--level", v, 1, kMaxLevelNumber, n)) return e;
    a.level = static_cast<int>(n);
    return std::nullopt;
}

Result SetWriteLevel(Args& a, const std::string& v) {
    int64_t n = 0;
    if (auto e = ParseWhole("--write-level", v, 1, kMaxLevelNumber, n)) return e;
    a.writeLevel = Args::WriteLevel{static_cast<int>(n), {}};
    return std::nullopt;
}

Result SetWriteLevelFile(Args& a, const std::string& v) {
    a.writeLevel->file = v;
    return std::nullopt;
}

// Stores FROM with `to` still 0. SetProveTo reads this FROM as its lower limit, so the two setters
// cannot be swapped.
Result SetProveFrom(Args& a, const std::string& v) {
    int64_t n = 0;
    if (auto e = ParseWhole("--prove-levels", v, 1, kMaxLevelNumber, n)) return e;
    a.proveLevels = Args::ProveLevels{static_cast<int>(n), 0};
    return std::nullopt;
}

// Using FROM as the lower limit refuses a backwards range: "--prove-levels 20 10" answers that 10
// is out of range (20 to 1000000000). FROM and TO may be equal, which asks for a single level.
Result SetProveTo(Args& a, const std::string& v) {
    int64_t n = 0;
    if (auto e = ParseWhole("--prove-levels", v, a.proveLevels->from, kMaxLevelNumber, n)) return e;
    a.proveLevels->to = static_cast<int>(n);
    return std::nullopt;
}

// The one list of accepted flags. It is built on the first call and must stay unchanged
// afterwards, because FindFlag hands out pointers into it. Parse also walks it to find flags that
// do not go with --write-level or --prove-levels, so a flag added here is refused beside those two
// without further work. The help text is separate and needs its own entry.
const std::vector<std::pair<std::string, Flag>>& Flags() {
    static const std::vector<std::pair<std::string, Flag>> flags = {
        {"--help", Switch(&Args::help)},
        {"--headless", Switch(&Args::headless)},
        {"--scene", {true, SetScene}},
        {"--scene-file", Text(&Args::sceneFile)},
        {"--seconds", {true, SetSeconds}},
        {"--frames", {true, SetFrames}},
        {"--dt", {true, SetDt}},
        {"--seed", {true, SetSeed}},
        {"--prefs", Text(&Args::prefsFile)},
        {"--input", Text(&Args::inputFile)},
        {"--log", Text(&Args::logFile)},
        {"--analytics", Text(&Args::analyticsFile)},
        {"--events", Text(&Args::eventsFile)},
        {"--notifications", Text(&Args::notificationsFile)},
        {"--content", Text(&Args::contentDir)},
        {"--offline", Switch(&Args::offline)},
        {"--ads", {true, SetAds}},
        {"--dump-prefs", Switch(&Args::dumpPrefs)},
        {"--dump-scene", Switch(&Args::dumpScene)},
        {"--window", {true, SetWindow}},
        {"--screenshot", Text(&Args::screenshot)},
        {"--shot-at-first-sight", Text(&Args::shotAtFirstSight)},
        {"--autopilot", {true, SetAutopilot}},
        {"--lang", {true, SetLanguage}},
        {"--level-map", {true, SetLevelMapLevel, SetLevelMapPng}},
        {"--curve", {true, SetCurveLevel, SetCurveSeeds}},
        {"--curve-report", {true, SetCurveRuns, SetCurvePng}},
        {"--level", {true, SetLevel}},
        {"--write-level", {true, SetWriteLevel, SetWriteLevelFile}},
        {"--prove-levels", {true, SetProveFrom, SetProveTo}},
    };
    return flags;
}

// Matches the whole name exactly, so neither abbreviations nor the "--flag=value" form are found.
// Returns null for an unknown name; otherwise the pointer stays valid for the rest of the program.
const Flag* FindFlag(std::string_view name) {
    for (const auto& [n, f] : Flags()) {
        if (n == name) return &f;
    }
    return nullptr;
}

// An argument this long is shown by its start only, so a slip cannot print a line of megabytes.
constexpr size_t kShownArgumentBytes = 100;

// `line` with every over-long argument it echoes cut to its start, saying so.
std::string CutArguments(std::string line, const std::vector<std::string>& argv) {
    for (const std::string& arg : argv) {
        // Skipping short arguments also keeps empty ones away from the search below, where an
        // empty string would match at every position.
        if (arg.size() <= kShownArgumentBytes) continue;
        const std::string shown =
            arg.substr(0, kShownArgumentBytes) + "... (cut: " + std::to_string(arg.size()) + " bytes in all)";
        // Replaces each occurrence and resumes after the inserted text, so the loop always moves
        // forward. A 300-byte argument becomes its first 100 bytes followed by "... (cut: 300
        // bytes in all)".
        for (size_t at = line.find(arg); at != std::string::npos; at = line.find(arg, at + shown.size()))
            line.replace(at, arg.size(), shown);
    }
    return line;
}

// Declared ahead so that ParseArgs, which sits outside the unnamed namespace, can call it; the
// definition below reopens that same namespace.
std::optional<std::string> Parse(const std::vector<std::string>& argv, Args& out);

}  // namespace

// Shortening happens here, in one place, so each setter can echo its value in full without minding
// its length.
std::optional<std::string> ParseArgs(const std::vector<std::string>& argv, Args& out) {
    if (auto e = Parse(argv, out)) return CutArguments(std::move(*e), argv);
    return std::nullopt;
}

namespace {

// Works in two stages: the loop applies each flag in the order given, then the checks below look
// at combinations. Keeping those checks after the loop makes them independent of the order of the
// flags.
std::optional<std::string> Parse(const std::vector<std::string>& argv, Args& out) {
    Args a;
    a.contentDir = MOBRIX_CONTENT_DIR;
    std::set<std::string> seen;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& name = argv[i];
        const Flag* flag = FindFlag(name);
        if (!flag) {
            // Any leading dash counts as an attempted flag, so a stray "-5" is called an unknown
            // flag and a stray "level3" an unexpected argument.
            if (name.starts_with("-")) return "unknown flag '" + name + "' (see --help)";
            return "unexpected argument '" + name + "' (see --help)";
        }
        // A repeated flag is a scripting slip; taking either value silently would hide it.
        if (!seen.insert(name).second) return name + " is given twice";
        // "--log --dump-scene" forgot the file name rather than naming a file "--dump-scene".
        const auto next = [&](std::string& value) -> Result {
            // Only two dashes mark a forgotten value, so "-5" is passed on and the setter can
            // explain what is wrong with it. A file whose name really starts with two dashes can
            // be given as "./--name".
            if (i + 1 >= argv.size() || argv[i + 1].starts_with("--") || argv[i + 1].empty())
                return name + (flag->applySecond ? " needs two values" : " needs a value");
            // Advances the loop's own index, so the value is not looked at again as a flag.
            value = argv[++i];
            return std::nullopt;
        };
        std::string value;
        if (flag->takesValue) {
            if (auto err = next(value)) return err;
        }
        if (auto err = flag->apply(a, value)) return err;
        if (flag->applySecond) {
            // The second value is fetched only after `apply` has accepted the first, so a bad
            // first value is reported before a missing second one.
            if (auto err = next(value)) return err;
            if (auto err = flag->applySecond(a, value)) return err;
        }
    }
    // Flags that contradict each other are refused even beside --help: the run asked for is not one.
    if (a.scene && a.sceneFile) return "give either --scene or --scene-file, not both";
    if (a.inputFile && a.autopilot) return "give either --input or --autopilot, not both";
    if (a.seconds && a.frames) return "give either --seconds or --frames, not both";
    if (a.level && (a.scene || a.sceneFile)) return "give either --level or --scene/--scene-file, not both";
    // Help returns before the remaining checks, so "--help --headless" is accepted although
    // --headless alone would be refused for lack of a scene. Bad values and unknown flags have
    // already been reported by then.
    if (a.help) {
        out = std::move(a);
        return std::nullopt;
    }
    if (a.writeLevel || a.proveLevels) {
        // Made from the content alone, as the map is.
        const char* tool = a.writeLevel ? "--write-level" : "--prove-levels";
        // Because every flag but the three named is refused, giving both tools also fails: `tool`
        // is then --write-level and the loop meets --prove-levels. The message names the first
        // offender in table order, not in the order typed.
        for (const auto& [n, f] : Flags()) {
            if (seen.count(n) && n != tool && n != "--seed" && n != "--content")
                return std::string(tool) + " takes only --seed and --content, not " + n;
        }
        out = std::move(a);
        return std::nullopt;
    }
    if (a.levelMap || a.curve || a.curveReport) {
        const std::string mode = a.levelMap ? "--level-map" : a.curve ? "--curve" : "--curve-report";
        // Counts the modes that were given, since `mode` holds just one name and could not show
        // that two were asked for.
        if ((a.levelMap ? 1 : 0) + (a.curve ? 1 : 0) + (a.curveReport ? 1 : 0) > 1)
            return "give one of --level-map, --curve and --curve-report";
        // A map or a curve is drawn from the content alone: the runs it shows are the autopilot's.
        for (const char* other :
             {"--headless", "--scene", "--scene-file", "--seconds", "--frames", "--dt", "--prefs", "--input",
              "--log", "--offline", "--dump-prefs", "--dump-scene", "--window", "--screenshot",
              "--shot-at-first-sight", "--autopilot", "--ads", "--lang", "--level"}) {
            // The curve is the casual player's unless --autopilot names another, to compare.
            if (a.curve && std::string_view(other) == "--autopilot") continue;
            // Looks in `seen` rather than at the fields, because fields with defaults, such as
            // `dt`, cannot tell whether their flag was typed.
            if (seen.count(other))
                return mode +
                       (a.curve ? " takes only --seed, --autopilot and --content, not "
                                : " takes only --seed and --content, not ") +
                       other;
        }
        out = std::move(a);
        return std::nullopt;
    }
    // Any of the three starting points will do. The window run has no such demand, as it starts
    // from build index 0 by default.
    if (a.headless && !a.scene && !a.sceneFile && !a.level)
        return "--headless needs --scene N, --level N or --scene-file PATH";
    if (a.headless && a.window) return "--window opens a window: drop --headless";
    if (a.headless && a.screenshot) return "--screenshot needs the window: drop --headless";
    if (a.headless && a.shotAtFirstSight) return "--shot-at-first-sight needs the window: drop --headless";
    if (a.screenshot && a.shotAtFirstSight)
        return "give either --screenshot or --shot-at-first-sight, not both";
    // Both dumps belong to the headless run. If both were asked for, the message names
    // --dump-prefs.
    if (!a.headless && (a.dumpPrefs || a.dumpScene))
        return std::string(a.dumpPrefs ? "--dump-prefs" : "--dump-scene") + " needs --headless";
    out = std::move(a);
    return std::nullopt;
}

}  // namespace

// The text is one raw string, printed with its line breaks and spacing as written here. A closing
// parenthesis directly followed by a double quote would end it early. Defaults and ranges quoted
// in it are plain words, so a change to a limit or default in the code has to be repeated here.
std::string UsageText() {
    return R"(usage: mobrix [--scene N | --scene-file PATH] [window options]
       mobrix --headless (--scene N | --scene-file PATH) [options]
       mobrix --level-map N out.png [--seed N] [--content DIR]
       mobrix --curve N K [--seed N] [--autopilot MODE] [--content DIR]
       mobrix --curve-report runs.jsonl out.png
       mobrix --write-level N out.json [--seed N] [--content DIR]
       mobrix --prove-levels FROM TO [--seed N] [--content DIR]

Without --headless the game opens a window (build index 0 unless --scene or --scene-file) and
plays until it is closed (Esc). It keeps the player's save unless --prefs is given.

  --window WxH        the window's size in pixels (default 540x960)
  --screenshot PATH   run --seconds (or --frames) at the fixed step without waiting, draw the
                      last frame, write the window's picture to PATH as PNG, and exit
  --shot-at-first-sight DIR
                      run --seconds (or --frames) at the fixed step without waiting, and write
                      the window's picture into DIR each time a piece of a course (a trap, a
                      switch, a gate, a group, ...) first comes into view, listed in
                      DIR/sights.jsonl
  --seconds S         without --screenshot: quit after S seconds of play
  also: --scene, --scene-file, --frames, --dt, --seed, --prefs, --input, --autopilot, --offline,
        --ads, --log, --analytics, --events, --notifications, --content, --lang

With --headless it runs the game without a window at a fixed step and exits.

  --scene N           start from build index N of the scene list
  --scene-file PATH   start from this scene file (it stands in for build index 3)
  --level N           start at level N as the player numbers it (1 is the first; past the last
                      hand-made level, the generated one), with the saved level of a player who
                      got there (also in the window)
  --seconds S         run S seconds (default 10)
  --frames K          run K frames instead
  --dt SECONDS        the fixed step, more than 0 and at most 1 (default 1/60)
  --seed N            the world's random seed (default 1)
  --prefs FILE        keep saved values in FILE (default: in memory only)
  --input FILE        replay pointer events, button presses and the app going to the
                      background and back, from a JSON array
  --autopilot MODE    let the game play itself through the pointer: good plays to win, bad to
                      lose, casual as an ordinary player, who wins some and loses some (not
                      with --input)
  --offline           behave as if there were no network
  --ads MODE          how the simulated ad network answers: fill, nofill, load-error,
                      show-error, close-early or slow (default: the content's setting, else fill)
  --log FILE          write the developer log to FILE (default: stderr)
  --analytics FILE    write every analytics call to FILE, one JSON line each
  --events FILE       write every sound played, analytics call and ad call to FILE, one JSON
                      line each, in the order they happen
  --notifications FILE  keep the reminder schedule and the push registration in FILE
  --dump-prefs        print the saved values as JSON at exit
  --dump-scene        print the object tree as JSON at exit
                      (with --dump-prefs: one object {"prefs": ..., "scene": ...})
  --content DIR       the content folder (default: the one built in)
  --lang CODE         play in this language (en, es, pt-BR, fr, de, it, tr, id); without it the
                      language the player chose, else (window, page) the desktop's or browser's
  --help              print this text

With --level-map it plays level N (1 is the first level) with the good autopilot and draws the
level from above into out.png: the gates and their numbers, the traps, the enemy groups and the
path the squad took. Past the last hand-made level it draws the level the game generates there.

With --write-level it writes level N as the game serves it (past the last hand-made level: the
generated and proven one) as a scene file a designer can edit and add to the scene list.
With --prove-levels it generates and proves every level from FROM to TO, one line each with the
draw taken and the CPU time, and exits 1 if one of them had to fall back to the stand-in.

With --curve it plays level N with the casual autopilot (or the one --autopilot names) on K
seeds (from --seed on) and prints
one JSON line a run: won, the seconds from the tap to the verdict, the squad at the finish and
what the boss needs, and where a lost run was lost. --curve-report reads such lines and prints a
table by level (win rate, medians, where the losses happen) and draws it into out.png
(scripts/difficulty.sh runs both).

Exit status: 0 when the run finished, 2 on bad arguments, input or content,
1 when no window can be opened or on an unexpected error.
)";
}

}  // namespace mobrix
