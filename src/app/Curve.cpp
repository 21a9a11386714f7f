/*
 * Measures how hard levels are by letting the autopilot play them, and reports the result.
 * RunCurve has two ways to go: it plays one level with a series of seeds and writes a JSON line
 * for each run, or it reads such lines back and makes a table and a picture. PlayCurveRun plays a
 * run and watches the squad after each frame to learn where members were lost. In the report,
 * FromJsonLine feeds Summarize, whose rows go to both PrintCurveTable and DrawCurve. A median of
 * -1 means that no run had a value, and a finish below 0 that the squad did not get there.
 */
#include "app/Curve.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/CourseView.h"
#include "app/LevelProof.h"
#include "app/LevelRun.h"
#include "flow/GeneratedLevels.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "platform/Content.h"
#include "render/Renderer.h"
#include "words/BuildIndices.h"
#include "words/Tags.h"

namespace mobrix {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The course object a piece belongs to: the ancestor that stands directly on the course (the
// designer's name for it: "Arrow1", "Gates2", "Enemies").
std::string CourseName(const GameObject* object) {
    // Without a "Course" above it the climb ends at the topmost object, whose name is returned; a
    // null object gives "?".
    while (object && object->parent() && object->parent()->name != "Course")
        object = object->parent();
    return object ? object->name : "?";
}

// The nearest object with this tag under `root`, by distance along the track from z.
void Nearest(const GameObject& root, std::string_view tag, float z, const GameObject*& best, float& gap) {
    // The caller passes best as nullptr; gap means nothing until best is set. On equal distances
    // the object met first stays. Both positions are in world space, so z must be a world z too,
    // not a course z.
    if (root.tag == tag) {
        const float d = std::abs(root.position().z - z);
        if (!best || d < gap) {
            best = &root;
            gap = d;
        }
    }
    for (const GameObject* child : root.children())
        Nearest(*child, tag, z, best, gap);
}

// What took members from the squad in this frame: the clash under way, a subtract gate the squad
// stands in, or else the trap nearest to it.
std::string WhatTook(const World& world, const PlayerManager& pm) {
    // A clash is asked about first because it names its enemy group outright; the tests below only
    // judge by where the squad stands.
    if (pm.attack && pm.enemy) return CourseName(pm.enemy.get());
    const CourseView view = ReadCourse(world);
    if (!view.present) return "?";
    // From here on everything is in course coordinates, matching the gate and trap extents of the
    // view. The gate test allows 1.5 units on either side, since the squad's centre may be short
    // of the gate or past it when the count drops: a gate from 10 to 11 matches from 8.5 to 12.5.
    const float z = view.squad.z;
    for (const GateView& g : view.gates)
        if (z >= g.z0 - 1.5f && z <= g.z1 + 1.5f && g.label.kind == GateKind::Subtract)
            return CourseName(Ref<GameObject>::FromHandle(g.object).get());
    const TrapView* nearest = nullptr;
    float gap = 0;
    for (const TrapView& t : view.traps) {
        // The distance is 0 while the squad's centre is within the trap's length. For a trap from
        // 20 to 22, z = 18 gives 2 and z = 23 gives 1.
        const float d = z < t.bounds.min.z ? t.bounds.min.z - z : z > t.bounds.max.z ? z - t.bounds.max.z : 0;
        if (!nearest || d < gap) {
            nearest = &t;
            gap = d;
        }
    }
    // A trap 4 units away or more is not blamed, and the loss goes under "?".
    return nearest && gap < 4 ? CourseName(nearest->collider->gameObject()) : "?";
}

// The fewest members at the finish line that beat this boss: the squad wins when it outlasts the
// boss's count as the two count down together (PlayerManager::SquadOutlastsBoss).
int MembersTheBossNeeds(const BiggbossManger& boss) {
    return boss.BossCount + 1;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// middle two: 3, 8, 10, 20 gives 9.
double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

// seed drives the autopilot, while levelSeed goes into making a generated level, so many seeds can
// be tried on the same level. On failure error is set and the run comes back incomplete, so
// callers must look at error first.
CurveRun PlayCurveRun(const fs::path& contentDir, int level, uint64_t seed, AutopilotMode mode,
                      std::string& error, uint64_t levelSeed) {
    CurveRun run;
    run.level = level;
    run.seed = seed;
    int last = -1;
    bool running = false;
    std::string took;
    std::map<std::string, int> taken;
    // Called after each frame of PlayLevel. It captures this function's locals by reference, so it
    // must not be used after the function returns.
    const auto watch = [&](const World& world) {
        const PlayerManager* pm = PlayerManager::PlayerManagerInstance.get();
        if (!pm || &pm->world() != &world) return;
        // The need is taken the first time the boss is there and then kept, so a boss count that
        // goes down in the fight does not lower it.
        if (const BiggbossManger* boss = BiggbossManger::instance.get(); boss && run.needs == 0)
            run.needs = MembersTheBossNeeds(*boss);
        // Returning here also freezes last and running, so members spent on the boss are never
        // tallied in taken.
        if (pm->clildCount > 0) return;  // at the finish: the boss decides
        // One child is the counter label, not a member.
        const int count = pm->gameObject()->childCount() - 1;
        // last is -1 until the first count, so the first frame cannot look like a loss. A drop
        // from 12 to 9 adds 3 under the culprit's name; growth is not recorded.
        if (last >= 0 && count < last) {
            took = WhatTook(world, *pm);
            taken[took] += last - count;
        }
        // Stopped with members left, before the finish: a checkpoint.
        if (running && !pm->gameState && count > 0) {
            // running still holds the previous frame's state, so this happens once, on the frame
            // the track stops. It replaces any culprit set just above, making the checkpoint the
            // last cause known.
            const GameObject* checkpoint = nullptr;
            float gap = 0;
            if (pm->road) Nearest(*pm->road, Tags::Less5, pm->gameObject()->position().z, checkpoint, gap);
            took = checkpoint ? CourseName(checkpoint) : "stopped";
        }
        // Must stay below the tests above, which compare this frame with the one before.
        running = pm->gameState;
        last = count;
    };
    LevelRunConfig config{.contentDir = contentDir,
                          .buildIndex = BuildIndices::FirstLevel + level - 1,
                          .mode = mode,
                          .seed = seed,
                          .limitSeconds = 120,
                          .afterFrame = watch};
    Content content(contentDir);
    // The scene list has to be loaded before scenes() is used below to find the last hand-made
    // level.
    if (auto e = content.LoadSceneList()) {
        error = *e;
        return run;
    }
    // Levels past the last hand-made one have no scene of their own and are generated. With no
    // hand-made levels at all, this is skipped and the plain build index stands.
    if (const int handMade = GeneratedLevels::LastHandMadeLevel(content.scenes());
        handMade > 0 && level > handMade) {
        // The prover is put in place before Serve is called.
        GeneratedLevels::SetProver(ProveLevel);
        const GeneratedLevels::Served& served =
            GeneratedLevels::Serve(contentDir, content.scenes(), level, levelSeed, nullptr);
        // An empty text means that no level could be produced; playing on would run the wrong
        // scene.
        if (served.text.empty()) {
            error = "cannot be made";
            return run;
        }
        config.sceneText = served.text;
        config.buildIndex = GeneratedLevels::BuildIndexFor(level, handMade);
    }
    const LevelRunResult r = PlayLevel(config);
    if (r.error) {
        error = *r.error;
        return run;
    }
    // Without a verdict the run counts as not won and its time stays 0, even though up to 120
    // seconds were played.
    run.decided = r.decided;
    run.won = r.decided && r.won;
    run.seconds = r.decided ? r.seconds() : 0;
    run.finish = r.finishMembers;
    int most = 0;
    for (const auto& [name, n] : taken) {
        // Strictly more is needed to take the lead, and the map is ordered by name, so of two
        // equal culprits the alphabetically first is kept. A run that lost nobody leaves the name
        // empty.
        if (n <= most) continue;
        most = n;
        run.mostTakenAt = name;
    }
    // The order matters: no verdict comes first, then a squad that reached the finish lost to the
    // boss, and only then does the last culprit seen count. That can differ from mostTakenAt: a
    // trap may take 20 early on and a checkpoint stop the rest.
    if (!run.won)
        run.lostAt = !r.decided ? "no verdict" : r.finishMembers >= 0 ? "Boss" : took.empty() ? "?" : took;
    return run;
}

// Time is rounded to hundredths, so 31.4159 is written as 31.42. The key names must match those
// FromJsonLine asks for.
std::string ToJsonLine(const CurveRun& run) {
    json j = {{"level", run.level},
              {"seed", run.seed},
              {"decided", run.decided},
              {"won", run.won},
              {"seconds", std::round(run.seconds * 100) / 100},
              {"finish", run.finish},
              {"needs", run.needs},
              {"lostAt", run.lostAt},
              {"mostTakenAt", run.mostTakenAt}};
    return j.dump();
}

std::optional<CurveRun> FromJsonLine(const std::string& line) {
    // With exceptions turned off, broken text yields a discarded value, which is not an object and
    // is refused on the next line.
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    try {
        CurveRun run;
        run.level = j.at("level").get<int>();
        run.seed = j.at("seed").get<uint64_t>();
        run.decided = j.at("decided").get<bool>();
        run.won = j.at("won").get<bool>();
        run.seconds = j.at("seconds").get<double>();
        run.finish = j.at("finish").get<int>();
        run.needs = j.at("needs").get<int>();
        run.lostAt = j.at("lostAt").get<std::string>();
        // The one optional key: a line without it still reads, with an empty name. A missing key
        // or a wrong type elsewhere throws and ends in the catch below.
        run.mostTakenAt = j.value("mostTakenAt", std::string());
        return run;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::vector<CurveRow> Summarize(const std::vector<CurveRun>& runs) {
    // Holds pointers into runs, which is not changed here, so they stay valid. The ordered map
    // also gives the rows in rising level order, whatever the order of the input.
    std::map<int, std::vector<const CurveRun*>> byLevel;
    for (const CurveRun& r : runs)
        byLevel[r.level].push_back(&r);
    std::vector<CurveRow> rows;
    for (const auto& [level, list] : byLevel) {
        CurveRow row;
        row.level = level;
        std::vector<double> finish, seconds;
        std::map<std::string, int> lost, short_;
        for (const CurveRun* r : list) {
            ++row.runs;
            if (r->won) ++row.wins;
            // Each median has its own base: squad size counts only runs that reached the finish,
            // time only runs with a verdict. Win rate and losses cover every run, undecided ones
            // included.
            if (r->finish >= 0) finish.push_back(r->finish);
            if (r->decided) seconds.push_back(r->seconds);
            // A run that ended before the boss was seen has a need of 0; taking the largest keeps
            // such runs from hiding the real figure.
            row.needs = std::max(row.needs, r->needs);
            if (!r->won) ++lost[r->lostAt];
            // Counts where squads that reached the boss and lost had been thinned out most. Losses
            // before the finish are left out, since lostAt names their place already.
            if (!r->won && r->finish >= 0 && !r->mostTakenAt.empty()) ++short_[r->mostTakenAt];
        }
        row.medianFinish = Median(finish);
        row.medianSeconds = Median(seconds);
        // Compares counts only. The stable sort then keeps equal counts in the map's alphabetical
        // order, so the same runs print the same table.
        const auto mostFirst = [](const auto& a, const auto& b) { return a.second > b.second; };
        row.lossesAt.assign(lost.begin(), lost.end());
        std::stable_sort(row.lossesAt.begin(), row.lossesAt.end(), mostFirst);
        row.bossShortAt.assign(short_.begin(), short_.end());
        std::stable_sort(row.bossShortAt.begin(), row.bossShortAt.end(), mostFirst);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writes a Markdown table; the heading and each row must keep the same seven columns.
void PrintCurveTable(std::ostream& out, const std::vector<CurveRow>& rows) {
    out << "| level | runs | win rate | squad at the finish (median) | boss needs | tap to verdict (median "
           "s) "
           "| losses at |\n|---|---|---|---|---|---|---|\n";
    for (const CurveRow& r : rows) {
        std::ostringstream losses;
        for (size_t i = 0; i < r.lossesAt.size(); ++i) {
            losses << (i ? ", " : "") << r.lossesAt[i].first << " " << r.lossesAt[i].second;
            // Only the boss entry gets a breakdown, of three places at most. It reads like "Boss 6
            // (most taken at Arrow1 4, Gates2 2), Arrow3 1".
            if (r.lossesAt[i].first != "Boss" || r.bossShortAt.empty()) continue;
            losses << " (most taken at";
            for (size_t k = 0; k < r.bossShortAt.size() && k < 3; ++k)
                losses << (k ? ", " : " ") << r.bossShortAt[k].first << " " << r.bossShortAt[k].second;
            losses << ")";
        }
        out << "| " << r.level << " | " << r.runs << " | " << std::lround(100 * r.winRate()) << "% | ";
        if (r.medianFinish >= 0) {
            // A median is whole or ends in a half, so one decimal is enough: 12 prints as "12" and
            // 12.5 as "12.5".
            out << std::fixed << std::setprecision(r.medianFinish == std::floor(r.medianFinish) ? 0 : 1)
                << r.medianFinish;
        } else {
            out << "-";
        }
        out << " | " << r.needs << " | " << std::fixed << std::setprecision(1) << r.medianSeconds << " | "
            << (losses.str().empty() ? "-" : losses.str()) << " |\n";
        out.unsetf(std::ios::fixed);
    }
}

Raster DrawCurve(const std::vector<CurveRow>& rows, const render::FontAtlas* font) {
    constexpr float kLeft = 80, kRight = 80, kTop = 70, kPlot = 420, kBottom = 90, kColumn = 34;
    // At least one column is allowed for, so an empty report still has a plot area. Ten rows make
    // 80 + 80 + 340 = 500 pixels.
    const float width = kLeft + kRight + kColumn * static_cast<float>(std::max<size_t>(rows.size(), 1));
    const Color kBack{0.11f, 0.12f, 0.14f, 1}, kText{0.92f, 0.92f, 0.92f, 1}, kDim{0.6f, 0.62f, 0.66f, 1};
    const Color kGrid{0.25f, 0.26f, 0.3f, 1}, kWin{0.3f, 0.7f, 1, 0.8f}, kMargin{1, 0.72f, 0.25f, 1};
    const Color kBand{0.3f, 0.8f, 0.4f, 0.16f};
    Raster p(static_cast<int>(width), static_cast<int>(kTop + kPlot + kBottom), kBack);
    p.SetFont(font);
    // y grows downward, so the floor is the larger value, 490, and the plot's top is 70.
    const float y0 = kTop + kPlot;  // the plot's floor
    p.Text("Casual win rate (bars) and margin at the finish (line: median squad - what the boss needs)",
           {kLeft - 40, 28}, 18, kText, TextAlignment::Left);
    // Win rate: 0 to 100% on the left. The bands the curve aims at: 95% and more early, 60 to 75% late.
    const auto rateY = [&](double r) { return y0 - static_cast<float>(r) * kPlot; };
    // The bands are painted first so that grid and bars lie over them. The early one runs from y =
    // 70 to 91 and the late one from 175 to 238.
    p.FillRect({kLeft, rateY(1)}, {width - kRight, rateY(0.95)}, kBand);
    p.FillRect({kLeft, rateY(0.75)}, {width - kRight, rateY(0.6)}, kBand);
    for (int pct = 0; pct <= 100; pct += 25) {
        const float y = rateY(pct / 100.0);
        p.Line({kLeft, y}, {width - kRight, y}, 1, kGrid);
        std::ostringstream label;
        label << pct << '%';
        p.Text(label.str(), {kLeft - 8, y}, 14, kWin, TextAlignment::Right);
    }
    // Margin: -40 to +80 members on the right.
    constexpr float kMarginLow = -40, kMarginHigh = 80;
    const auto marginY = [&](double m) {
        // Margins beyond the scale are held at its edge, so +100 is drawn at +80. Zero lies a
        // third of the way up: 40 / 120 of 420 is 140, at y = 350.
        const double t = (std::clamp(m, double{kMarginLow}, double{kMarginHigh}) - kMarginLow) /
                         (kMarginHigh - kMarginLow);
        return y0 - static_cast<float>(t) * kPlot;
    };
    // These bounds repeat kMarginLow and kMarginHigh as plain numbers and have to change with
    // them.
    for (int m = -40; m <= 80; m += 20) {
        std::ostringstream label;
        label << std::showpos << m;
        p.Text(label.str(), {width - kRight + 8, marginY(m)}, 14, kMargin, TextAlignment::Left);
    }
    p.Line({kLeft, marginY(0)}, {width - kRight, marginY(0)}, 2, {kMargin.r, kMargin.g, kMargin.b, 0.4f});
    std::optional<Vec2> previous;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CurveRow& r = rows[i];
        const float x0 = kLeft + kColumn * static_cast<float>(i), xc = x0 + kColumn / 2;
        p.FillRect({x0 + 5, rateY(r.winRate())}, {x0 + kColumn - 5, y0}, kWin);
        p.Text(std::to_string(r.level), {xc, y0 + 16}, 14, kText);
        p.Text(std::to_string(std::lround(100 * r.winRate())), {xc, rateY(r.winRate()) - 10}, 12, kDim);
        // With no squad at the finish there is no margin to plot. Clearing previous leaves a gap
        // in the line instead of joining the levels on either side.
        if (r.medianFinish < 0) {
            previous.reset();
            continue;
        }
        // A median of 45 against a need of 30 is a margin of +15, drawn 192.5 pixels above the
        // floor at y = 297.5.
        const Vec2 at{xc, marginY(r.medianFinish - r.needs)};
        if (previous) p.Line(*previous, at, 3, kMargin);
        p.FillCircle(at, 5, kMargin);
        previous = at;
    }
    p.Text("level", {kLeft + (width - kLeft - kRight) / 2, y0 + 40}, 16, kDim);
    p.Text("shaded: the bands the curve aims at (95-100% early, 60-75% late)", {kLeft - 40, y0 + 70}, 14,
           kDim, TextAlignment::Left);
    return p;
}

// Returns 0 when done, 2 for a failure it can name and 1 for an unexpected exception. Either
// args.curve or args.curveReport must be set, and both streams in hooks must exist, as none of
// this is checked here.
int RunCurve(const Args& args, const RunnerHooks& hooks) {
    std::ostream& err = *hooks.err;
    std::ostream& out = *hooks.out;
    const auto fail = [&](const std::string& line, int code = 2) {
        err << "mobrix: " << line << std::endl;
        return code;
    };
    try {
        if (args.curve) {
            for (int k = 0; k < args.curve->seeds; ++k) {
                std::string error;
                // Only the autopilot's seed moves on; the level's seed stays. With seed 5 and
                // three runs, the player uses 5, 6 and 7 on a level made from 5.
                const CurveRun run =
                    PlayCurveRun(args.contentDir, args.curve->level, args.seed + static_cast<uint64_t>(k),
                                 args.autopilot.value_or(AutopilotMode::Casual), error, args.seed);
                // The first failing run ends the series, but the lines already written to out
                // remain.
                if (!error.empty())
                    return fail("--curve: level " + std::to_string(args.curve->level) + ": " + error);
                out << ToJsonLine(run) << "\n";
            }
            out.flush();
            return 0;
        }
        std::ifstream in(args.curveReport->runs);
        if (!in) return fail("cannot read " + args.curveReport->runs.string());
        std::vector<CurveRun> runs;
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Blank lines are skipped after being counted, so the number in an error message
            // matches the line in the file.
            if (line.empty()) continue;
            const std::optional<CurveRun> run = FromJsonLine(line);
            if (!run)
                return fail(args.curveReport->runs.string() + ": line " + std::to_string(number) +
                            ": not a run of --curve");
            runs.push_back(*run);
        }
        const std::vector<CurveRow> rows = Summarize(runs);
        // The table goes out before the font is loaded, so a failure in drawing or saving the
        // picture still leaves it printed.
        PrintCurveTable(out, rows);
        std::string error;
        render::FontAtlas font;
        if (!font.Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", error))
            return fail("cannot load the plot's font: " + error);
        const Raster picture = DrawCurve(rows, &font);
        const fs::path& png = args.curveReport->png;
        std::error_code ec;
        // The error code keeps a failure to create the folder from throwing. It is not looked at:
        // if the folder is missing, writing the picture fails and is reported below.
        if (png.has_parent_path()) fs::create_directories(png.parent_path(), ec);
        if (!render::Renderer::WritePng(png.string(), picture.pixels(), picture.width(), picture.height()))
            return fail("cannot write " + png.string());
        return 0;
    } catch (const std::exception& e) {
        return fail(std::string("unexpected error: ") + e.what(), 1);
    }
}

}  // namespace mobrix
