/*
 * Plays one level with the autopilot and draws the course and the squad's path as a PNG.
 * RunLevelMap chooses the level, generating it when it lies past the hand-made ones, and makes
 * sure the picture can be written before the run is spent. RecordLevel fills a LevelRecord from a
 * callback that PlayLevel makes after each frame. DrawLevelMap cuts the course into rows of equal
 * length and has DrawRow paint each from the same record. The layout constants and Row::At tie the
 * two spaces together: course z runs to the right, course x runs down.
 */
#include "app/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>

#include "app/LevelProof.h"
#include "app/RunFiles.h"
#include "flow/GeneratedLevels.h"
#include "platform/Content.h"
#include "platform/FileAccess.h"
#include "render/Renderer.h"
#include "words/BuildIndices.h"
#include "words/Tags.h"

#ifndef MOBRIX_RENDER_ASSETS_DIR
#error "CMake passes MOBRIX_RENDER_ASSETS_DIR, the folder of the renderer's font"
#endif

namespace mobrix {

namespace fs = std::filesystem;

namespace {

// How long the traps are watched for the ground they sweep, and how often.
constexpr double kSweepSeconds = 4;
constexpr int kSweepEvery = 3;
// Size changes closer together than this along the track are shown as one.
constexpr float kMergeChanges = 3;

// The picture's layout: rows of the course, left to right.
constexpr float kRowLength = 60;    // course units per row
// With 11 pixels along and 26 across, shapes look about 2.4 times as wide across the track as they
// are. A row's track is 60 * 11 = 660 pixels long.
constexpr float kAlong = 11;        // pixels per unit along the track
constexpr float kAcross = 26;       // pixels per unit across it
// The rails end at 3.2, so 0.4 units of grass show on either side.
constexpr float kHalfWidth = 3.6f;  // units shown either side of the middle
// kAbove is the strip for labels over each row, kTitle holds the two heading lines and kLegend the
// two lines of the key.
constexpr float kLeft = 64, kRight = 24, kTitle = 84, kAbove = 40, kBelow = 22, kLegend = 64;
constexpr float kRowHeight = kAbove + 2 * kHalfWidth * kAcross + kBelow;

constexpr Color kBackground{0.13f, 0.15f, 0.19f, 1};
constexpr Color kGrass{0.53f, 0.83f, 0.42f, 1};
constexpr Color kSurface{0.80f, 0.84f, 0.89f, 1};
constexpr Color kRail{1.0f, 0.62f, 0.26f, 1};
constexpr Color kReachLine{1, 1, 1, 0.55f};
constexpr Color kAddGate{0.2f, 0.55f, 1.0f, 0.9f};
constexpr Color kMultiplyGate{0.2f, 0.75f, 0.3f, 0.9f};
constexpr Color kSubtractGate{0.95f, 0.22f, 0.22f, 0.9f};
constexpr Color kOtherGate{0.6f, 0.6f, 0.6f, 0.9f};
// Very faint, because DrawRow lays one outline per sample over the others: ground a trap covers
// often stands out from ground it crosses once.
constexpr Color kTrapSweep{0.85f, 0.1f, 0.1f, 0.07f};
constexpr Color kTrapShape{0.55f, 0.05f, 0.1f, 0.75f};
constexpr Color kEnemy{0.9f, 0.2f, 0.25f, 0.95f};
constexpr Color kJoiner{0.55f, 0.55f, 0.6f, 0.95f};
constexpr Color kBoss{0.45f, 0.2f, 0.6f, 0.95f};
constexpr Color kPath{0.1f, 0.3f, 0.95f, 1};
constexpr Color kSquadBand{0.15f, 0.35f, 1.0f, 0.22f};
constexpr Color kGain{0.55f, 1.0f, 0.55f, 1};
constexpr Color kLoss{1.0f, 0.55f, 0.5f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDim{0.75f, 0.78f, 0.85f, 1};

// Add with 10 gives "+10" and Multiply with 2 gives "x2". For None the sign picked above the test
// is not used.
std::string GateText(const GateLabel& g) {
    const char sign = g.kind == GateKind::Add ? '+' : g.kind == GateKind::Multiply ? 'x' : '-';
    if (g.kind == GateKind::None) return "?";
    std::string text = std::to_string(g.number);
    text.insert(text.begin(), sign);
    return text;
}

// The switch has no default, so a compiler that warns about unhandled enum values will point here
// when a kind is added.
Color GateColour(const GateLabel& g) {
    switch (g.kind) {
        case GateKind::Add:
            return kAddGate;
        case GateKind::Multiply:
            return kMultiplyGate;
        case GateKind::Subtract:
            return kSubtractGate;
        case GateKind::None:
            break;
    }
    return kOtherGate;
}

// std::to_string would print six decimals; 12.34 comes out as "12.3".
std::string OneDecimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Where course points land in one row of the picture.
struct Row {
    float z0;   // the course z at the row's left edge
    float top;  // the row's top in the picture
    // Takes z first, then x. In a row with z0 = -4 and top = 84, the point z = 6, x = 0 lands at
    // 64 + 10 * 11 = 174 across and 84 + 40 + 3.6 * 26 = 217.6 down. Points outside the row give
    // pixels outside it, which the clip in DrawRow cuts off.
    Vec2 At(float z, float x) const {
        return {kLeft + (z - z0) * kAlong, top + kAbove + (x + kHalfWidth) * kAcross};
    }
    Vec2 TrackMin() const { return At(z0, -kHalfWidth); }
    Vec2 TrackMax() const { return At(z0 + kRowLength, kHalfWidth); }
};

// Paints back to front, so the order of the blocks decides what stays visible: ground, bands,
// traps, gates and groups, path, then text. Each row goes through the whole record, and a shape
// lying across a row's end is painted in both rows, each showing its part.
void DrawRow(Raster& p, const Row& row, const LevelRecord& r) {
    const CourseView& c = r.course;
    const float z1 = row.z0 + kRowLength;
    // Gates, groups and traps below are drawn without testing whether they lie in this row; this
    // clip is what keeps them out of the margins and the neighbouring rows.
    p.SetClip({kLeft, row.top}, {kLeft + kRowLength * kAlong, row.top + kRowHeight});
    // The ground, the track and its rails, and the lines the squad's centre can reach.
    p.FillRect(row.TrackMin(), row.TrackMax(), kGrass);
    p.FillRect(row.At(row.z0, -3), row.At(z1, 3), kSurface);
    for (const float x : {-3.1f, 3.1f})
        p.FillRect(row.At(row.z0, x - 0.1f), row.At(z1, x + 0.1f), kRail);
    // Dashes one unit long with one-unit gaps, starting at the row's left edge. The row length is
    // an even number of units, so the pattern carries on unbroken into the next row.
    for (const float x : {-1.0f, 1.0f}) {
        for (float z = std::floor(row.z0); z < z1; z += 2)
            p.Line(row.At(z, x), row.At(z + 1, x), 1.5f, kReachLine);
    }
    // Bands across the track: checkpoints, pads and the finish.
    for (const BandView& b : c.bands) {
        if (b.z1 < row.z0 || b.z0 > z1) continue;
        if (b.tag == Tags::Finish) {
            // The finish is a checkerboard of 12 squares across and 2 along. It is 1.2 units deep
            // around the band's middle, whatever the band's own depth.
            const float step = (b.x1 - b.x0) / 12;
            for (int i = 0; i < 12; ++i) {
                for (int j = 0; j < 2; ++j) {
                    const float zm = (b.z0 + b.z1) / 2;
                    const Color square = (i + j) % 2 ? Color{0.1f, 0.1f, 0.1f, 1} : kWhite;
                    p.FillRect(
                        row.At(zm - 0.6f + 0.6f * static_cast<float>(j), b.x0 + step * static_cast<float>(i)),
                        row.At(zm + 0.6f * static_cast<float>(j), b.x0 + step * static_cast<float>(i + 1)),
                        square);
                }
            }
        } else if (b.tag == Tags::Less5) {
            // Widened by 0.2 units at each end, so even a band with no depth shows as a stripe of
            // 4.4 pixels.
            p.FillRect(row.At(b.z0 - 0.2f, b.x0), row.At(b.z1 + 0.2f, b.x1), Color{0.94f, 0.22f, 0.24f, 1});
        } else {
            p.FillRect(row.At(b.z0, b.x0), row.At(b.z1, b.x1), Color{1.0f, 0.82f, 0.25f, 0.95f});
        }
    }
    // The traps: the ground their motion sweeps, and where each stood when the level began.
    for (const LevelRecord::Trap& t : r.traps) {
        // An outline's points hold course x in x and course z in y, hence the swapped arguments to
        // At.
        for (const auto& outline : t.sweep) {
            std::vector<Vec2> points;
            for (const Vec2& q : outline)
                points.push_back(row.At(q.y, q.x));
            p.FillPolygon(points, kTrapSweep);
        }
        // The first sample stands for the trap's starting place. A trap that was not sampled has
        // no outline, and front() on an empty vector is undefined.
        if (!t.sweep.empty()) {
            std::vector<Vec2> points;
            for (const Vec2& q : t.sweep.front())
                points.push_back(row.At(q.y, q.x));
            p.FillPolygon(points, kTrapShape);
        }
    }
    // Gates, groups and the boss.
    for (const GateView& g : c.gates) {
        // Drawn 0.6 units deep around its middle, about 7 pixels, whatever the gate's real depth;
        // only the width is true to the course.
        const float zm = (g.z0 + g.z1) / 2;
        p.FillRect(row.At(zm - 0.3f, g.x0), row.At(zm + 0.3f, g.x1), GateColour(g.label));
    }
    // The circles are symbols of fixed size: 1.3 * 26 is about 34 pixels of radius for a group of
    // any count. Using kAcross for the radius keeps them round although the two scales differ.
    for (const GroupView& g : c.enemies)
        p.FillCircle(row.At((g.z0 + g.z1) / 2, (g.x0 + g.x1) / 2), 1.3f * kAcross, kEnemy);
    for (const GroupView& g : c.joiners)
        p.FillCircle(row.At((g.z0 + g.z1) / 2, (g.x0 + g.x1) / 2), 0.8f * kAcross, kJoiner);
    if (c.boss) p.FillCircle(row.At(c.boss->z, c.boss->x), 1.7f * kAcross, kBoss);

    // The path: the squad's width, then its centre.
    for (size_t i = 1; i < r.path.size(); ++i) {
        const LevelRecord::Step& a = r.path[i - 1];
        const LevelRecord::Step& b = r.path[i];
        // Takes b, the later step, as the farther end. The unit of slack on both sides lets
        // segments that touch the row's ends through, and the clip trims them.
        if (b.z < row.z0 - 1 || a.z > z1 + 1) continue;
        p.FillPolygon({row.At(a.z, a.left), row.At(b.z, b.left), row.At(b.z, b.right), row.At(a.z, a.right)},
                      kSquadBand);
    }
    // A second pass over the same steps, so that no piece of the band is painted over the centre
    // line.
    for (size_t i = 1; i < r.path.size(); ++i) {
        const LevelRecord::Step& a = r.path[i - 1];
        const LevelRecord::Step& b = r.path[i];
        if (b.z < row.z0 - 1 || a.z > z1 + 1) continue;
        p.Line(row.At(a.z, a.x), row.At(b.z, b.x), 3, kPath);
    }

    // Text last, so nothing covers it; the labels above the track may reach out of the track.
    p.SetClip({kLeft - 4, row.top}, {kLeft + kRowLength * kAlong + kRight, row.top + kRowHeight});
    // Half open, so a label on a border is written once: z = 56 belongs to the row that starts
    // there, not to the one from -4 to 56.
    const auto inRow = [&](float z) { return z >= row.z0 && z < z1; };
    for (const GateView& g : c.gates) {
        const float zm = (g.z0 + g.z1) / 2;
        // The text sits 1.9 units, about 21 pixels, before the gate, where the gate's bar does not
        // run through it. The row is chosen by the gate's middle, not by the text's place.
        if (inRow(zm)) p.Text(GateText(g.label), row.At(zm - 1.9f, (g.x0 + g.x1) / 2), 19, kWhite);
    }
    for (const BandView& b : c.bands) {
        const float zm = (b.z0 + b.z1) / 2;
        if (!inRow(zm)) continue;
        const std::string what = b.tag == Tags::Finish  ? "finish"
                                 : b.tag == Tags::Less5 ? "min " + b.label
                                                        : b.tag;
        // Twelve pixels above the grass, in the kAbove strip; the trap, enemy and boss captions
        // use the same line.
        p.Text(what, row.At(zm, -kHalfWidth) - Vec2(0, 12), 13, kDim);
    }
    for (const LevelRecord::Trap& t : r.traps) {
        if (t.sweep.empty()) continue;
        // The mean z of the first outline's points, which picks the row and the place for the
        // trap's name.
        float zc = 0;
        for (const Vec2& q : t.sweep.front())
            zc += q.y / static_cast<float>(t.sweep.front().size());
        if (inRow(zc)) p.Text(t.kind, row.At(zc, -kHalfWidth) - Vec2(0, 12), 13, Color{1, 0.6f, 0.55f, 1});
    }
    for (const GroupView& g : c.enemies) {
        const float zm = (g.z0 + g.z1) / 2;
        if (!inRow(zm)) continue;
        p.Text(std::to_string(g.count), row.At(zm, (g.x0 + g.x1) / 2), 20, kWhite);
        p.Text("enemies", row.At(zm, -kHalfWidth) - Vec2(0, 12), 13, Color{1, 0.6f, 0.55f, 1});
    }
    for (const GroupView& g : c.joiners) {
        const float zm = (g.z0 + g.z1) / 2;
        // Joiners are written like an add gate, so a group of 5 reads "+5".
        if (inRow(zm)) p.Text(GateText({GateKind::Add, g.count}), row.At(zm, (g.x0 + g.x1) / 2), 16, kWhite);
    }
    if (c.boss && inRow(c.boss->z)) {
        p.Text(std::to_string(c.boss->count), row.At(c.boss->z, c.boss->x), 22, kWhite);
        p.Text("boss", row.At(c.boss->z, -kHalfWidth) - Vec2(0, 12), 13, kDim);
    }
    for (const LevelRecord::Change& ch : r.changes) {
        if (!inRow(ch.z)) continue;
        const Vec2 at = row.At(ch.z, ch.x);
        // Equal sizes count as a gain. They can occur, because RecordLevel merges close changes:
        // 10 to 12 and soon back to 10 is stored as 10 to 10.
        p.FillCircle(at, 4, ch.to >= ch.from ? kGain : kLoss);
        // Above the path when it runs in the lower half, below it otherwise.
        const float offset = ch.x > 0 ? -16.0f : 16.0f;
        p.Text(std::to_string(ch.to), at + Vec2(0, offset), 15, ch.to >= ch.from ? kGain : kLoss);
    }
    // The z label stands in the left margin at pixel 32, outside the row's clip, so the clip has
    // to go first.
    p.ClearClip();
    p.Text("z " + std::to_string(static_cast<int>(row.z0)),
           {kLeft / 2, row.top + kAbove + kHalfWidth * kAcross}, 13, kDim);
}

}  // namespace

// On failure sets `error` and returns an empty record. On success `error` is left as it was, so
// the caller must pass it in empty. Number and name come from the build index and the scene list;
// for a level given as `sceneText` the caller puts in its own.
LevelRecord RecordLevel(const fs::path& contentDir, int buildIndex, uint64_t seed, std::string& error,
                        const std::optional<std::string>& sceneText) {
    LevelRecord record;
    record.buildIndex = buildIndex;
    record.number = BuildIndices::LevelNumber(buildIndex);
    record.seed = seed;
    Content content(contentDir);
    if (auto e = content.LoadSceneList()) {
        error = *e;
        return {};
    }
    for (const SceneInfo& s : content.scenes())
        if (s.buildIndex == buildIndex) record.name = s.name;

    // Runs parallel to record.traps: index i is the same trap in both, so the two must be filled
    // together. The reference is tested before each use, and a trap whose collider is gone just
    // stops adding outlines.
    std::vector<Ref<Collider>> traps;
    int frame = 0;
    bool started = false;
    LevelRunConfig config;
    config.contentDir = contentDir;
    config.buildIndex = buildIndex;
    config.sceneText = sceneText;
    config.mode = AutopilotMode::Good;
    config.seed = seed;
    // Captures the locals above by reference, so they must live until PlayLevel returns.
    config.afterFrame = [&](const World& world) {
        ++frame;
        // The labels are written on the first frame; the course is taken after it.
        if (frame == 2) {
            // Read once and then kept, so the map shows gates, groups and boss as they stood at
            // the start, not as the run left them.
            record.course = ReadCourse(world);
            for (const TrapView& t : record.course.traps) {
                traps.push_back(t.collider);
                record.traps.push_back({t.kind, {}});
            }
        }
        CourseView now;
        // A frame without a readable squad adds nothing, though it still counts in `frame`.
        if (!RefreshSquad(world, now)) return;
        // Samples on frames 3, 6, 9 and so on, which at a step of 1/60 s makes about 80 outlines
        // per trap. This stands before the `started` test, so traps are also watched while the
        // squad has yet to run.
        if (frame >= 2 && world.time.time <= kSweepSeconds && frame % kSweepEvery == 0) {
            for (size_t i = 0; i < traps.size(); ++i)
                if (const Collider* c = traps[i].get())
                    record.traps[i].sweep.push_back(FromAbove(CourseShape(*c, now.origin)));
        }
        // Stays true once set, so the path begins with the first running frame and goes on if the
        // squad later stops.
        started = started || now.squad.running;
        if (!started) return;
        // Member positions are offsets from the squad's centre. Starting both edges at the centre
        // gives a squad without members a width of zero.
        float left = now.squad.x, right = now.squad.x;
        for (const Vec2& m : now.squad.members) {
            left = std::min(left, now.squad.x + m.x);
            right = std::max(right, now.squad.x + m.x);
        }
        // Read before the push below, which would make back() the current step. The first step
        // compares the count with itself, so the starting size is not recorded as a change.
        const int before = record.path.empty() ? now.squad.count : record.path.back().count;
        record.path.push_back({now.squad.z, now.squad.x, left, right, now.squad.count});
        // Along the track only: at the boss the counter counts down the fight.
        const bool finished =
            std::any_of(record.course.bands.begin(), record.course.bands.end(), [&](const BandView& b) {
                // Counts as finished once the squad's front edge reaches the band: with halfDepth
                // 2 and a finish starting at 100, from z = 98.
                return b.tag == Tags::Finish && now.squad.z >= b.z0 - now.squad.halfDepth;
            });
        if (now.squad.count != before && !finished) {
            auto& changes = record.changes;
            // Only the final size of a merged change moves; its place and starting size stay.
            // Going 10 to 20 at z = 40 and on to 18 at z = 42 is kept as 10 to 18 at 40. The
            // distance is measured from that first place, so a change at 43 starts a new entry.
            if (!changes.empty() && now.squad.z - changes.back().z < kMergeChanges) {
                changes.back().to = now.squad.count;
            } else {
                changes.push_back({now.squad.z, now.squad.x, before, now.squad.count});
            }
        }
    };
    record.result = PlayLevel(config);
    if (record.result.error) {
        // A failed run may have filled part of the record, which is dropped rather than handed on.
        error = *record.result.error;
        return {};
    }
    return record;
}

// The picture's length follows the farthest band, gate, boss or path step. Traps, enemies and
// joiners do not lengthen it.
Raster DrawLevelMap(const LevelRecord& r, const render::FontAtlas* font) {
    const CourseView& c = r.course;
    float end = 0;
    for (const BandView& b : c.bands)
        end = std::max(end, b.z1);
    for (const GateView& g : c.gates)
        end = std::max(end, g.z1);
    if (c.boss) end = std::max(end, c.boss->z);
    for (const LevelRecord::Step& s : r.path)
        end = std::max(end, s.z);
    // Leaves 4 units before z = 0 and at least 6 after the end. With an end at 100 the span is 110
    // units, which takes 2 rows: -4 to 56 and 56 to 116.
    const float start = -4;
    const int rows = std::max(1, static_cast<int>(std::ceil((end + 6 - start) / kRowLength)));
    const int width = static_cast<int>(kLeft + kRowLength * kAlong + kRight);
    // Two rows give 84 + 2 * 249.2 + 64, cut to 646 pixels.
    const int height = static_cast<int>(kTitle + static_cast<float>(rows) * kRowHeight + kLegend);
    Raster p(width, height, kBackground);
    p.SetFont(font);

    // What the picture shows, and how the run came out.
    p.Text("Level " + std::to_string(r.number) + "  (" + r.name + ", build index " +
               std::to_string(r.buildIndex) + ")",
           {kLeft - 40, 22}, 22, kWhite, TextAlignment::Left);
    std::string outcome = "the good autopilot, seed " + std::to_string(r.seed) + ": ";
    if (!r.result.decided) {
        outcome += "no verdict";
    } else {
        outcome += (r.result.won ? "won in " : "lost in ") + OneDecimal(r.result.seconds()) +
                   " s from the first tap";
        // A negative count means there is none to report, while 0 is a real result and is written.
        if (r.result.finishMembers >= 0)
            outcome += ", " + std::to_string(r.result.finishMembers) + " at the finish";
    }
    p.Text(outcome, {kLeft - 40, 50}, 16, kDim, TextAlignment::Left);

    for (int i = 0; i < rows; ++i)
        DrawRow(p,
                Row{start + kRowLength * static_cast<float>(i), kTitle + kRowHeight * static_cast<float>(i)},
                r);

    // The key.
    const float y = kTitle + static_cast<float>(rows) * kRowHeight + 22;
    float x = kLeft - 40;
    // Draws one entry and moves x on by the measured width of its text, so the calls below set the
    // order from left to right.
    const auto key = [&](Color swatch, const std::string& text) {
        p.FillRect({x, y - 7}, {x + 14, y + 7}, swatch);
        p.Text(text, {x + 20, y}, 14, kDim, TextAlignment::Left);
        x += 20 + p.TextWidth(text, 14) + 18;
    };
    key(kAddGate, "add");
    key(kMultiplyGate, "multiply");
    key(kSubtractGate, "subtract");
    key(kTrapShape, "trap, and the ground it sweeps");
    key(kEnemy, "enemies");
    key(kJoiner, "joiners");
    // Back to the left edge for the second line, 24 pixels down. It sits 46 pixels into the 64
    // kept by kLegend.
    x = kLeft - 40;
    const float y2 = y + 24;
    p.FillRect({x, y2 - 2}, {x + 14, y2 + 2}, kPath);
    p.Text("the squad's path and width; its size where it changed; dashes: the farthest its centre goes",
           {x + 20, y2}, 14, kDim, TextAlignment::Left);
    return p;
}

// Needs args.levelMap to be set, as it is read without a test. Returns 0 when the picture is
// written, 2 for a problem reported in one line, and 1 for an exception.
int RunLevelMap(const Args& args, const RunnerHooks& hooks) {
    std::ostream& err = *hooks.err;
    const auto fail = [&](const std::string& line, int code = 2) {
        err << "mobrix: " << line << std::endl;
        return code;
    };
    try {
        const int number = args.levelMap->level;
        Content content(args.contentDir);
        if (auto e = content.LoadSceneList()) return fail(*e);
        const auto& scenes = content.scenes();
        const int handMade = GeneratedLevels::LastHandMadeLevel(scenes);
        if (handMade == 0) return fail("--level-map: the scene list has no level at build index 3");
        // A level past the hand-made ones is the one the game serves: generated and proven.
        std::optional<std::string> sceneText;
        std::string generatedName;
        // Levels count from 1, so level 1 is FirstLevel itself. A generated level replaces this
        // index below.
        int buildIndex = BuildIndices::FirstLevel + number - 1;
        if (number > handMade) {
            // The prover has to be in place before Serve is called, since the level is proven as
            // it is made.
            GeneratedLevels::SetProver(ProveLevel);
            const GeneratedLevels::Served& served =
                GeneratedLevels::Serve(args.contentDir, scenes, number, args.seed, nullptr);
            if (served.text.empty())
                return fail("--level-map: level " + std::to_string(number) + " cannot be made");
            // Copied out of the served entry, so the later steps do not depend on that reference.
            sceneText = served.text;
            generatedName = served.display;
            buildIndex = GeneratedLevels::BuildIndexFor(number, handMade);
        }
        // Found out now rather than after the run: the picture cannot be written there.
        const fs::path& png = args.levelMap->png;
        std::error_code ec;
        // An error here is not reported on its own; a folder that could not be made shows up when
        // the file is opened below.
        if (png.has_parent_path()) fs::create_directories(png.parent_path(), ec);
        if (auto why = CheckRunFiles(args, RunKind::LevelMap)) return fail(*why);
        // Has to be asked before the open below, which creates a missing file. Append mode leaves
        // the contents of an existing picture alone while testing that it can be written.
        const bool existed = fs::exists(png, ec);
        if (auto why = OutputFile().Open(png, OutputFile::Mode::Append))
            return fail("cannot write " + png.string() + " (" + *why + ")");
        std::string error;
        LevelRecord record = RecordLevel(args.contentDir, buildIndex, args.seed, error, sceneText);
        // RecordLevel derived both from the build index and the scene list, which do not describe
        // a generated level.
        if (sceneText) {
            record.number = number;
            record.name = generatedName;
        }
        if (!error.empty()) {
            // Takes away the empty file the write test created; a picture that was there before
            // stays.
            if (!existed) fs::remove(png, ec);
            return fail(error);
        }
        render::FontAtlas font;
        if (!font.Load(std::string(MOBRIX_RENDER_ASSETS_DIR) + "/DejaVuSans-Bold.ttf", error))
            return fail("cannot load the map's font: " + error);
        // The font is loaded by now because the key's layout depends on measured text widths.
        const Raster picture = DrawLevelMap(record, &font);
        if (!render::Renderer::WritePng(png.string(), picture.pixels(), picture.width(), picture.height()))
            return fail("cannot write " + png.string());
        return 0;
    } catch (const std::exception& e) {
        return fail(std::string("unexpected error: ") + e.what(), 1);
    }
}

}  // namespace mobrix
