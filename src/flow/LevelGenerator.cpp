#include "flow/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "platform/Random.h"

namespace mobrix {

namespace {

using OJson = nlohmann::ordered_json;
using nlohmann::json;

// ---- the course's fixed frame: where the rows of gates stand and how the course ends ----

constexpr int kStartMembers = 12;
constexpr int kRows = 4;
constexpr float kFirstRow = 18, kRowGap = 34;
constexpr float kCheckpointAfterLastRow = 10;
constexpr float kEnemies1 = 160, kSpeedPad = 164, kEnemies2 = 170, kFinish = 178, kFight = 183, kBoss = 189;
// The boss's strength is read but decides nothing (the counts do); the shipped levels' 50.
constexpr int kBossStrength = 50;
// The boss's count: the squad must bring more to the fight. As the hand-made levels set it, to what
// the level's gates let a good player bring, within these bounds.
constexpr int kBossFewest = kFewestBossCount, kBossMost = 90;
// A member the squad's edge may leave at a side piece, per piece, when the squad is wide.
constexpr int kEdgeLossPerPiece = 2;
// How much larger the good adds are where joiners do not join (build indices before 23).
constexpr int kNoJoinersBoost = 8;
// The largest squad a wing switch may stand beside: about 1.4 units either side of its centre.
constexpr int kWingSwitchWidest = 30;

const OJson kBlue = {0.2, 0.6, 1.0, 0.5}, kGreen = {0.25, 0.85, 0.35, 0.5}, kRed = {1.0, 0.25, 0.25, 0.5};

enum class Sign { Multiply = 1, Subtract = 2, Add = 3 };

struct Gate {
    Sign sign = Sign::Add;
    int min = 0, max = 1;  // the number is drawn from [min, max)
    // The squad after it, at the gate's smallest and largest number.
    int Worst(int n) const { return Apply(n, sign == Sign::Subtract ? max - 1 : min); }
    int Best(int n) const { return Apply(n, sign == Sign::Subtract ? min : max - 1); }
    int Apply(int n, int k) const {
        switch (sign) {
            case Sign::Multiply:
                return std::min(1000, n * k);
            case Sign::Subtract:
                return std::max(0, n + k);
            case Sign::Add:
                return std::min(1000, n + k);
        }
        return n;
    }
};

// A number as a designer writes it: two decimals at most, a whole number without any.
OJson Number(double v) {
    const double r = std::round(v * 100.0) / 100.0;
    if (r == std::floor(r) && std::abs(r) < 1e6) return static_cast<int>(r);
    return r;
}

OJson Vec(float x, float y, float z) {
    return OJson::array({Number(x), Number(y), Number(z)});
}

OJson GateOverride(const Gate& g) {
    return {{"components", OJson::array({{{"type", "GateManager"},
                                          {"mSign", static_cast<int>(g.sign)},
                                          {"minPlayers", g.min},
                                          {"maxPlayers", g.max}}})}};
}

OJson PanelColour(const Gate& g) {
    const OJson& c = g.sign == Sign::Add ? kBlue : g.sign == Sign::Multiply ? kGreen : kRed;
    return {{"components", OJson::array({{{"type", "MeshRenderer"}, {"color", c}}})}};
}

OJson GatePair(const std::string& name, float z, const Gate& left, const Gate& right) {
    OJson o = {{"template", "gate_pair"}, {"name", name}, {"position", Vec(0, 0, z)}};
    o["override"] = {{"GateLeft", GateOverride(left)},
                     {"GateLeft/Panel", PanelColour(left)},
                     {"GateRight", GateOverride(right)},
                     {"GateRight/Panel", PanelColour(right)}};
    return o;
}

OJson Group(const std::string& tmpl, const std::string& name, float x, float z, const char* component,
            const char* minKey, const char* maxKey, int min, int max) {
    OJson o = {{"template", tmpl}, {"name", name}, {"position", Vec(x, 0, z)}};
    o["override"] = {
        {"Group", {{"components", OJson::array({{{"type", component}, {minKey, min}, {maxKey, max}}})}}}};
    return o;
}

// ---- trap pieces: where the designers' guide lets each stand ----

enum class Side { Left = -1, Right = 1 };

struct PieceKind {
    const char* name;  // the object's name stem
    const char* tmpl;  // the template; nullptr: the block lane (a parent object)
    float x, y;        // on the right; mirrored on the left
    bool rightOnly, leftOnly;
    bool moves;          // learnt by the autopilot: stands 25 units or more from the start
    int fromDifficulty;  // offered from this level past the last hand-made one on
    OJson scale;         // null: the template's
};

const std::vector<PieceKind>& PieceKinds() {
    static const std::vector<PieceKind> kinds = {
        {"Boulder", "trap_rock_kill", 2.2f, 0, false, false, false, 0, nullptr},
        {"Saw", "trap_groundspinsta", 2.0f, 0.8f, false, false, false, 0, nullptr},
        {"Spine", "trap_one_spine_spin_rim", 2.6f, 0.3f, false, false, false, 0, nullptr},
        {"Spikes", "trap_circle_spike", 2.3f, 0.3f, false, false, false, 0, 0.75},
        {"Blade", "trap_blade", 2.2f, 1.2f, false, false, false, 4, nullptr},
        {"Roller", "trap_spinrotateground", 1.9f, 0.9f, false, false, true, 0, OJson::array({0.5, 1, 1})},
        {"BlockLane", nullptr, 2.0f, 0, false, false, true, 2, nullptr},
        {"SpikePole", "trap_spike_Rotate", 2.4f, 0, true, false, true, 6, nullptr},
        {"Hammer", "trap_Hammer", 3.35f, 0, false, true, true, 10, 0.65},
    };
    return kinds;
}

OJson Piece(const PieceKind& k, int index, Side side, float z) {
    const float x = k.x * static_cast<float>(side);
    const std::string name = std::string(k.name) + std::to_string(index);
    if (!k.tmpl) {
        return {{"name", name},
                {"position", Vec(x, 0, z)},
                {"children", OJson::array({{{"template", "trap_rocktransform"},
                                            {"name", "Block"},
                                            {"position", Vec(1.69f, 0.45f, 0)}}})}};
    }
    OJson o = {{"template", k.tmpl}, {"name", name}, {"position", Vec(x, k.y, z)}};
    if (!k.scale.is_null()) o["scale"] = k.scale;
    return o;
}

// The wing switch behind a row's subtract gate, with a boulder before its button on the same lane:
// the good path never comes near it.
void WingSwitch(OJson& course, int index, Side side, float rowZ) {
    const float lane = 2.2f * static_cast<float>(side);
    course.push_back({{"template", "trap_rock_kill"},
                      {"name", "SwitchGuard" + std::to_string(index)},
                      {"position", Vec(lane, 0, rowZ + 3.4f)}});
    course.push_back({{"template", "trap_spikewingRemote"},
                      {"name", "WingSwitch" + std::to_string(index)},
                      {"position", Vec(0, 0, rowZ + 5)},
                      {"override", {{"Switch", {{"position", Vec(lane, 0.05f, 0)}}}}}});
}

// ---- the squad, the screen and the cameras: as every hand-made level has them ----

OJson Member(int k) {
    const double r = 0.25 * std::sqrt(static_cast<double>(k));
    const auto f = [](double v) { return std::round(v * 10000.0) / 10000.0; };
    return {{"template", "member"},
            {"name", "Member" + std::to_string(k)},
            {"position", OJson::array({f(r * std::cos(2.4 * k)), -0.55, f(r * std::sin(2.4 * k))})}};
}

OJson Squad(float roadSpeed, int coins) {
    OJson members = OJson::array();
    members.push_back(
        {{"name", "Label"},
         {"position", Vec(0, 1.05f, 0)},
         {"components", OJson::array({{{"type", "TextMesh"},
                                       {"text", std::to_string(kStartMembers)},
                                       {"characterSize", 0.45},
                                       {"color", "#FFFFFF"}}})},
         {"children",
          OJson::array(
              {{{"name", "Badge"},
                {"position", Vec(-0.55f, 0, 0)},
                {"scale", OJson::array({0.3, 0.3, 1})},
                {"components", OJson::array({{{"type", "SpriteRenderer"}, {"color", "#2F8CFF"}}})}}})}});
    for (int k = 1; k <= kStartMembers; ++k)
        members.push_back(Member(k));
    return {{"name", "Player"},
            {"tag", "Player"},
            {"position", Vec(0, 0.55f, 0)},
            {"components",
             OJson::array({{{"type", "PlayerManager"},
                            {"DistanceFactor", 0.25},
                            {"Radius", 2.4},
                            {"playerSpeed", 10},
                            {"roadSpeed", Number(std::round(roadSpeed * 10.0) / 10.0)},
                            {"totalCount", coins},
                            {"scaleMainObj", 1},
                            {"scaleLMainObj", 4.5},
                            {"stickMan", {{"template", "member"}}},
                            {"CounterTxt", {{"ref", "Player/Label"}}},
                            {"labelColor", {{"ref", "Player/Label/Badge"}}},
                            {"road", {{"ref", "Road"}}},
                            {"fightPoint", {{"ref", "Road/Course/FightPoint"}}}},
                           {{"type", "AudioSource"}, {"clip", "running"}, {"volume", 0.8}, {"loop", true}},
                           {{"type", "BoxCollider"},
                            {"isTrigger", true},
                            {"center", Vec(0, 0, 0)},
                            {"size", Vec(1, 1, 0.4f)}}})},
            {"children", members}};
}

OJson SceneHead() {
    OJson audio = {{"type", "AudioManager"}};
    for (const char* clip :
         {"gatesAudio", "enemyClashAudio", "winAudio", "deathAudio", "addingChar", "jump", "coin", "speedup",
          "fighting", "running", "doorClose", "ditchDown", "Rockfalling", "giftboxopen"})
        audio[clip] = clip;
    return OJson::array(
        {{{"template", "level_canvas"}, {"name", "Canvas"}},
         {{"name", "AudioManager"}, {"components", OJson::array({{{"type", "AudioSource"}}, audio})}},
         {{"name", "Main Camera"},
          {"tag", "MainCamera"},
          {"position", Vec(0, 5.6f, -6.2f)},
          {"rotation", Vec(30, 0, 0)},
          {"components", OJson::array({{{"type", "Camera"}, {"fieldOfView", 60}, {"farClip", 300}}})}},
         {{"template", "vcam_run"}, {"name", "RunCam"}},
         {{"template", "vcam_finish"},
          {"name", "FinishCam"},
          {"components", OJson::array({{{"type", "VirtualCamera"}, {"follow", {{"ref", "Player"}}}}})}}});
}

// The theme level's scenery: its tracks (colours and all), the props beside the track and the
// moving scenery, as they stand on its course.
OJson Scenery(const json* theme) {
    OJson out = OJson::array();
    if (!theme || !theme->contains("objects")) return out;
    const json* course = nullptr;
    for (const json& root : (*theme)["objects"]) {
        if (root.value("name", "") != "Road" || !root.contains("children")) continue;
        for (const json& c : root["children"])
            if (c.value("name", "") == "Course" && c.contains("children")) course = &c["children"];
    }
    if (!course) return out;
    int tracks = 0;
    OJson lastTrack;
    for (const json& o : *course) {
        const std::string t = o.value("template", "");
        const bool prop = t.size() > 2 && (t[0] == 'a' || t[0] == 'b') && t[1] == '_';
        if (t == "track" || prop || t.starts_with("scenery_")) out.push_back(OJson::parse(o.dump()));
        if (t == "track") {
            ++tracks;
            lastTrack = OJson::parse(o.dump());
        }
    }
    // The course runs past the first track's 160 units: a second like the first.
    if (tracks == 1) {
        lastTrack["name"] = "Track2";
        lastTrack["position"] = Vec(0, 0, 160);
        out.insert(out.begin() + 1, lastTrack);
    }
    if (tracks == 0) {
        out.insert(out.begin(), OJson{{"template", "track"}, {"name", "Track"}});
        out.insert(out.begin() + 1,
                   OJson{{"template", "track"}, {"name", "Track2"}, {"position", Vec(0, 0, 160)}});
    }
    return out;
}

// One row of gates: the good gate and the other, for a squad of `worst` to `best` members.
struct Row {
    Gate left, right;
    Side goodSide = Side::Left;
    bool subtract = false;  // the other gate takes members away
};

// `boost` makes the good gates' adds larger: where joiners do not join, the gates alone grow the squad.
Row DrawRow(Random& rng, int worstGood, int difficulty, int boost) {
    Row row;
    Gate good, other;
    // Multiplying pays while the squad is small; then larger adds.
    if (worstGood < 30 && rng.Range(0, 3) > 0) {
        const int k = rng.Range(0, 4) == 0 ? 3 : 2;
        good = {Sign::Multiply, k, k + 1};
    } else {
        const int a = 8 + rng.Range(0, 6) + worstGood / 10 + boost;
        good = {Sign::Add, a + 1, a + 4};
    }
    // A big squad cannot keep clear of the gate beside its own: above about 45 members both
    // gates of a row add, a small one beside the large one.
    if (worstGood > 45) {
        const int a = 2 + rng.Range(0, 3);
        other = {Sign::Add, a, a + 3};
    } else {
        const int s = 10 + rng.Range(0, 6) + std::min(20, difficulty / 5) + worstGood / 4;
        other = {Sign::Subtract, -(s + 6 + rng.Range(0, 4)), -s};
        row.subtract = true;
    }
    row.goodSide = rng.Range(0, 2) == 0 ? Side::Left : Side::Right;
    row.left = row.goodSide == Side::Left ? good : other;
    row.right = row.goodSide == Side::Left ? other : good;
    return row;
}

}  // namespace

int ThemeLevelFor(int number, int handMade) {
    if (handMade <= 0) return 1;
    return ((number - 1) % handMade + handMade) % handMade + 1;
}

CasualBand CasualBandFor(int number) {
    // The band falls a point every 20 levels past 27, 5 points at the most.
    const double ease = std::min(0.05, 0.01 * static_cast<double>(std::max(0, number - 27) / 20));
    return {.low = 0.6 - ease, .high = 0.75 - ease, .runs = 5, .alpha = 0.25, .screen = 2};
}

double BinomialAtMost(int k, int n, double p) {
    if (k < 0) return 0;
    if (k >= n) return 1;
    double term = std::pow(1 - p, n), sum = 0;  // P(X = 0), then P(X = i) from P(X = i - 1)
    for (int i = 0; i <= k; ++i) {
        sum += term;
        term *= static_cast<double>(n - i) / static_cast<double>(i + 1) * p / (1 - p);
    }
    return std::min(1.0, sum);
}

BossChoice ChooseBossCount(const std::vector<int>& casualAtFinish, int goodAtFinish, int badAtFinish,
                           const CasualBand& band, bool turnDownAbove) {
    BossChoice out;
    const int n = static_cast<int>(casualAtFinish.size());
    const int least = std::max(kBossFewest, badAtFinish), most = goodAtFinish - 1;
    if (n < 2 || most < least) {
        out.why = "good brings " + std::to_string(goodAtFinish) + " to the finish, not more than a boss of " +
                  std::to_string(least) + (badAtFinish > kBossFewest ? " (what bad brings)" : "");
        return out;
    }
    const auto winsAgainst = [&](int boss) {
        return static_cast<int>(
            std::count_if(casualAtFinish.begin(), casualAtFinish.end(), [&](int c) { return c > boss; }));
    };
    std::vector<int> best = casualAtFinish;
    std::sort(best.begin(), best.end(), std::greater<>());
    const double middle = (band.low + band.high) / 2, at = middle * (n + 1);
    const int w = std::clamp(static_cast<int>(std::floor(at)), 1, n - 1);
    const double past = std::clamp(at - w, 0.0, 1.0);
    // The gap below the w-th best: from one under it (share w / (n + 1)) down to the next best.
    const int top = best[static_cast<size_t>(w - 1)] - 1, bottom = best[static_cast<size_t>(w)];
    int boss = 0;
    if (top >= bottom) {
        boss = static_cast<int>(std::lround(top - past * (top - bottom)));
    } else {
        // Runs alike at the gap: the side whose wins leave a share nearer the middle.
        const auto off = [&](int b) { return std::abs((winsAgainst(b) + 0.5) / (n + 1) - middle); };
        boss = off(top) <= off(bottom) ? top : bottom;
    }
    out.bossCount = std::clamp(boss, least, most);
    const int wins = out.casualWins = winsAgainst(out.bossCount);
    const auto percent = [](double p) { return std::to_string(static_cast<int>(std::lround(p * 100))); };
    const std::string range = percent(band.low) + " to " + percent(band.high) + "%";
    const auto share = [&](int b, const std::string& what) {
        return "casual wins " + std::to_string(winsAgainst(b)) + " of " + std::to_string(n) +
               " even against a boss of " + std::to_string(b) + " (" + what + "): ";
    };
    if (BinomialAtMost(wins, n, band.low) < band.alpha) {
        out.why = share(least, "the least it may count") + "under " + range;
        return out;
    }
    if (1 - BinomialAtMost(wins - 1, n, band.high) < band.alpha) {
        out.why = share(most, "one under good's " + std::to_string(goodAtFinish)) + "above " + range;
        if (turnDownAbove) return out;
        out.above = true;
    }
    out.accepted = true;
    return out;
}

GeneratedLevel GenerateLevel(const LevelDraw& d) {
    // One stream per (seed, number, draw): neighbouring numbers share nothing.
    Random rng(d.seed * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(d.number) << 20) ^
               static_cast<uint64_t>(d.draw) * 0xD1B54A32D192ED03ull);
    const int difficulty = std::max(1, d.number - 26);
    const float roadSpeed = 7.0f + 0.5f * std::min(1.0f, static_cast<float>(difficulty) / 200.0f);
    // The margin the good path keeps over the boss's count shrinks from 12 to 6: what keeps the
    // casual player near its band (an ordinary player's slips cost it about that many).
    const int margin = std::max(6, 12 - difficulty / 16);
    // A second piece in a stretch: a third of the time at first, nearly always later.
    const int secondPieceIn100 = std::min(90, 30 + difficulty);
    const int wingSwitchIn100 = std::min(70, 10 + difficulty);

    GeneratedLevel out;
    OJson course = Scenery(d.theme);
    OJson pieces = OJson::array();

    int good = kStartMembers, bad = kStartMembers;
    int goodBest = kStartMembers;  // the widest the good squad may be
    int sidePieces = 0, pieceIndex = 0, wingIndex = 0;
    std::vector<float> rowZ;
    for (int r = 0; r < kRows; ++r)
        rowZ.push_back(kFirstRow + kRowGap * static_cast<float>(r) + static_cast<float>(rng.Range(-2, 3)));

    const auto& kinds = PieceKinds();
    std::vector<const PieceKind*> offered;
    for (const PieceKind& k : kinds)
        if (difficulty >= k.fromDifficulty) offered.push_back(&k);

    Side lastSide = Side::Left;
    for (int r = 0; r < kRows; ++r) {
        const Row row = DrawRow(rng, good, difficulty, d.joinersJoin ? 0 : kNoJoinersBoost);
        pieces.push_back(GatePair("Gates" + std::to_string(r + 1), rowZ[r], row.left, row.right));
        // Good takes the better gate at its worst, bad the worse at its best.
        // Beside a subtract gate good keeps to its own; beside a small add a big squad may fire
        // either: halfway between them.
        const int better = std::max(row.left.Worst(good), row.right.Worst(good));
        const int worse = std::min(row.left.Worst(good), row.right.Worst(good));
        good = row.subtract ? better : (better + worse) / 2;
        bad = std::min(row.left.Best(bad), row.right.Best(bad));
        goodBest = std::max(row.left.Best(goodBest), row.right.Best(goodBest));

        // The stretch after the row, up to the next one (or the checkpoint).
        float from = rowZ[r] + 4;
        const float to = (r + 1 < kRows ? rowZ[r + 1] : rowZ[r] + kCheckpointAfterLastRow) - 5;
        // A wide squad's edge reaches the switch's lane beside its own gate: only a small one passes.
        // Not on the first row: its guard boulder would stand where the autopilot is still learning.
        if (r > 0 && row.subtract && goodBest <= kWingSwitchWidest && rng.Range(0, 100) < wingSwitchIn100) {
            const Side otherSide = row.goodSide == Side::Left ? Side::Right : Side::Left;
            WingSwitch(pieces, ++wingIndex, otherSide, rowZ[r]);
            from = rowZ[r] + 12;
        }
        if (r + 1 == kRows) continue;  // the checkpoint follows the last row
        const int count = 1 + (rng.Range(0, 100) < secondPieceIn100 ? 1 : 0);
        // Pieces on the two sides take a stretch each: 14 units apart or more.
        const float span = (to - from) / static_cast<float>(count);
        for (int p = 0; p < count; ++p) {
            const float z0 = from + span * static_cast<float>(p);
            const float z = z0 + span * 0.5f + static_cast<float>(rng.Range(-2, 3));
            // The first piece after a row stands on the far side from the row's good gate, the
            // next across from it: the good path leaves a row clear, and a squad that took the
            // other gate meets the piece.
            const Side side = p == 0 ? (row.goodSide == Side::Left ? Side::Right : Side::Left)
                                     : (lastSide == Side::Left ? Side::Right : Side::Left);
            std::vector<const PieceKind*> fit;
            for (const PieceKind* k : offered)
                if ((!k->moves || z >= 30) && !(k->rightOnly && side != Side::Right) &&
                    !(k->leftOnly && side != Side::Left))
                    fit.push_back(k);
            const PieceKind& k = *fit[static_cast<size_t>(rng.Range(0, static_cast<int>(fit.size())))];
            lastSide = side;
            pieces.push_back(Piece(k, ++pieceIndex, side, z));
            ++sidePieces;
        }
        // Joiners in the first stretch, on the good lane of the row after it.
        if (r == 0 && d.joinersJoin) {
            const int a = 6 + rng.Range(0, 3);
            const int b = a + 3;
            const float x = rng.Range(0, 2) == 0 ? -1.5f : 1.5f;
            pieces.push_back(Group("joiner_group", "Joiners1", x, (from + to) * 0.5f + 3, "addingManager",
                                   "minADD", "maxADD", a, b));
            good = std::min(1000, good + a);
            goodBest = std::min(1000, goodBest + b - 1);
            bad = std::min(1000, bad + b - 1);
        }
    }

    const float checkpointZ = rowZ.back() + kCheckpointAfterLastRow;
    pieces.push_back(
        {{"template", "checkpoint_less5"}, {"name", "Checkpoint1"}, {"position", Vec(0, 0, checkpointZ)}});
    if (bad < 9) bad = 0;
    // A side piece after the checkpoint, and the last joiners across from it: two pieces on
    // opposite sides this close would be a slalom no wide squad can run.
    {
        const Side first = rng.Range(0, 2) == 0 ? Side::Left : Side::Right;
        std::vector<const PieceKind*> still;
        for (const PieceKind* k : offered)
            if (!k->rightOnly && !k->leftOnly && std::string(k->name) != "BlockLane") still.push_back(k);
        const PieceKind& piece = *still[static_cast<size_t>(rng.Range(0, static_cast<int>(still.size())))];
        pieces.push_back(Piece(piece, ++pieceIndex, first, checkpointZ + 7));
        sidePieces += 1;
        if (d.joinersJoin) {
            const int a = 8 + rng.Range(0, 4);
            const int b = a + 3;
            pieces.push_back(Group("joiner_group", "Joiners2", first == Side::Left ? 1.5f : -1.5f,
                                   checkpointZ + 16, "addingManager", "minADD", "maxADD", a, b));
            good = std::min(1000, good + a);
            goodBest = std::min(1000, goodBest + b - 1);
            bad = bad > 0 ? std::min(1000, bad + b - 1) : 0;
        }
    }

    // The enemy groups and the boss share what the good path brings beyond the margin: the groups
    // two fifths of what lies past 30 (a group takes one member for each of its figures but the
    // last), the boss the rest. Both are sized on the squad good brings at the gates' middle
    // numbers (halfway between its worst and its best), so they bite; the proof then finds
    // whether good still wins.
    const int edgeLoss = kEdgeLossPerPiece * sidePieces;
    good = std::max(0, good - edgeLoss);
    const int expected = std::max(0, good + (goodBest - good) / 2 - edgeLoss);
    // The groups take more as the levels go on: 8 at first, up to 24.
    const int take = std::max(std::min(8 + difficulty / 8, 24), (expected - margin - kBossFewest) * 2 / 5);
    const int first = std::clamp(take * 2 / 5 + rng.Range(-2, 3), 4, 400);
    const int second = std::clamp(take - first, 4, 400);
    // Each group's largest size takes `size - 1`; its range spans six.
    pieces.push_back(Group("enemy_group", "Enemies1", 0, kEnemies1, "enemyManager", "minEnemy", "maxEnemy",
                           std::max(1, first - 2), first + 1));
    pieces.push_back({{"template", "pad_speedup"}, {"name", "SpeedUp1"}, {"position", Vec(0, 0, kSpeedPad)}});
    pieces.push_back(Group("enemy_group", "Enemies2", 0, kEnemies2, "enemyManager", "minEnemy", "maxEnemy",
                           std::max(1, second - 2), second + 1));
    const int bossCount = std::clamp(expected - margin - (first + second), kBossFewest, kBossMost);
    out.bossCount = bossCount;
    out.goodAtFinishAtLeast = good - (first + second);
    out.goodAtFinishExpected = expected - (first + second);
    out.badAtFinishAtMost = std::max(0, bad - (std::max(1, first - 2) - 1) - (std::max(1, second - 2) - 1));

    pieces.push_back({{"template", "finish_line"}, {"name", "FinishLine"}, {"position", Vec(0, 0, kFinish)}});
    pieces.push_back({{"name", "FightPoint"}, {"position", Vec(0, 0, kFight)}});
    pieces.push_back({{"template", "boss"},
                      {"name", "Boss"},
                      {"position", Vec(0, 0, kBoss)},
                      {"components", OJson::array({{{"type", "BiggbossManger"},
                                                    {"BossCount", bossCount},
                                                    {"strength", kBossStrength}}})},
                      {"override",
                       {{"Counter",
                         {{"components",
                           OJson::array({{{"type", "TextMesh"}, {"text", std::to_string(bossCount)}}})}}}}}});

    // The course: the scenery's tracks first, then the pieces, then the props, the camera switch last.
    OJson laid = OJson::array();
    for (const OJson& o : course)
        if (o.value("template", "") == "track") laid.push_back(o);
    for (const OJson& o : pieces)
        laid.push_back(o);
    for (const OJson& o : course)
        if (o.value("template", "") != "track") laid.push_back(o);
    laid.push_back({{"template", "camera_switch"},
                    {"name", "CameraSwitch"},
                    {"position", Vec(0, 0, kFinish)},
                    {"components", OJson::array({{{"type", "CameraSwitcher"},
                                                  {"vCam1", {{"ref", "RunCam"}}},
                                                  {"vCam2", {{"ref", "FinishCam"}}}}})}});

    OJson objects = SceneHead();
    const int coins = 120 + 2 * std::min(difficulty, 200);
    objects.push_back(Squad(roadSpeed, coins));
    objects.push_back(
        {{"name", "Road"},
         {"rotation", Vec(0, 90, 0)},
         {"children",
          OJson::array({{{"name", "Course"}, {"rotation", Vec(0, -90, 0)}, {"children", laid}}})}});
    out.scene = {{"objects", objects}};
    return out;
}

bool SetBossCount(OJson& scene, int count) {
    if (!scene.contains("objects")) return false;
    for (OJson& root : scene["objects"]) {
        if (root.value("name", "") != "Road" || !root.contains("children")) continue;
        for (OJson& c : root["children"]) {
            if (c.value("name", "") != "Course" || !c.contains("children")) continue;
            for (OJson& o : c["children"]) {
                if (o.value("template", "") != "boss" || !o.contains("components")) continue;
                for (OJson& comp : o["components"])
                    if (comp.value("type", "") == "BiggbossManger") comp["BossCount"] = count;
                o["override"]["Counter"] = {
                    {"components", OJson::array({{{"type", "TextMesh"}, {"text", std::to_string(count)}}})}};
                return true;
            }
        }
    }
    return false;
}

std::string SceneText(const OJson& scene) {
    std::ostringstream out;
    out << "{\"objects\": [\n";
    const OJson& objects = scene["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
        const OJson& o = objects[i];
        const bool road = o.value("name", "") == "Road" && o.contains("children");
        if (!road) {
            out << "  " << o.dump();
        } else {
            out << "  {\"name\": \"Road\", \"rotation\": " << o["rotation"].dump()
                << ",\n   \"children\": [\n";
            const OJson& c = o["children"][0];
            out << "     {\"name\": \"Course\", \"rotation\": " << c["rotation"].dump()
                << ",\n      \"children\": [\n";
            const OJson& kids = c["children"];
            for (size_t k = 0; k < kids.size(); ++k)
                out << "        " << kids[k].dump() << (k + 1 < kids.size() ? ",\n" : "\n");
            out << "      ]}\n   ]}";
        }
        out << (i + 1 < objects.size() ? ",\n" : "\n");
    }
    out << "]}\n";
    return out.str();
}

// ---- the rules ----

namespace {

struct Placed {
    std::string name, tmpl;
    float x = 0, y = 0, z = 0, scaleX = 1;
    const json* node = nullptr;
};

float At(const json& o, const char* key, int i, float fallback) {
    if (!o.contains(key)) return fallback;
    const json& v = o[key];
    if (v.is_number()) return v.get<float>();
    if (v.is_array() && static_cast<int>(v.size()) > i && v[i].is_number()) return v[i].get<float>();
    return fallback;
}

const json* FindComponent(const json& o, const std::string& type) {
    if (!o.contains("components") || !o["components"].is_array()) return nullptr;
    for (const json& c : o["components"])
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

// The gate at `path` of a gate pair: its sign ("GateManager" override), or 0 when unset.
int GateSign(const json& pair, const std::string& path) {
    if (!pair.contains("override") || !pair["override"].contains(path)) return 0;
    const json* g = FindComponent(pair["override"][path], "GateManager");
    return g && g->contains("mSign") && (*g)["mSign"].is_number_integer() ? (*g)["mSign"].get<int>() : 0;
}

bool IsStaticSidePiece(const std::string& t) {
    return t == "trap_rock_kill" || t == "trap_groundspinsta" || t == "trap_blade";
}

}  // namespace

std::vector<std::string> CheckLevelRules(const json& scene) {
    std::vector<std::string> faults;
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        faults.push_back("the scene has no \"objects\" list");
        return faults;
    }
    const json& roots = scene["objects"];
    float roadSpeed = 0;
    const json* course = nullptr;
    bool canvasFirst = !roots.empty() && roots[0].value("template", "") == "level_canvas";
    bool squadSeen = false, canvasBeforeSquad = false;
    for (const json& r : roots) {
        if (r.value("template", "") == "level_canvas" && !squadSeen) canvasBeforeSquad = true;
        if (r.value("name", "") == "Player") {
            squadSeen = true;
            if (const json* pm = FindComponent(r, "PlayerManager")) roadSpeed = pm->value("roadSpeed", 0.0f);
        }
        if (r.value("name", "") == "Road" && r.contains("children"))
            for (const json& c : r["children"])
                if (c.value("name", "") == "Course" && c.contains("children")) course = &c["children"];
    }
    if (!canvasFirst) faults.push_back("the level screen (level_canvas) is not the first object");
    if (!squadSeen) faults.push_back("no squad 'Player'");
    if (squadSeen && !canvasBeforeSquad) faults.push_back("the level screen comes after the squad");
    if (!(roadSpeed > 0)) faults.push_back("'Player': no roadSpeed");
    if (!course) {
        faults.push_back("no course 'Road/Course'");
        return faults;
    }
    std::vector<Placed> placed;
    for (const json& o : *course) {
        Placed p;
        p.name = o.value("name", o.value("template", "?"));
        p.tmpl = o.value("template", "");
        p.x = At(o, "position", 0, 0);
        p.y = At(o, "position", 1, 0);
        p.z = At(o, "position", 2, 0);
        p.scaleX = At(o, "scale", 0, 1);
        p.node = &o;
        // A lane parent carries its piece as a child.
        if (p.tmpl.empty() && o.contains("children") && o["children"].is_array() && o["children"].size() == 1)
            p.tmpl = o["children"][0].value("template", "");
        placed.push_back(p);
    }
    const auto at = [](const Placed& p) { return "'Road/Course/" + p.name + "'"; };

    std::vector<const Placed*> rows;
    const Placed *finish = nullptr, *fight = nullptr, *boss = nullptr, *cameraSwitch = nullptr;
    for (const Placed& p : placed) {
        if (p.tmpl == "gate_pair") rows.push_back(&p);
        if (p.tmpl == "finish_line") finish = &p;
        if (p.name == "FightPoint") fight = &p;
        if (p.tmpl == "boss") boss = &p;
        if (p.tmpl == "camera_switch") cameraSwitch = &p;
    }
    if (!finish) faults.push_back("no finish line (finish_line) on the course");
    if (!fight) faults.push_back("no 'FightPoint' on the course");
    if (!boss) faults.push_back("no boss on the course");
    if (!cameraSwitch) faults.push_back("no camera switch (camera_switch) on the course");
    if (finish && fight && fight->z <= finish->z) faults.push_back(at(*fight) + ": not past the finish line");
    if (fight && boss && boss->z <= fight->z) faults.push_back(at(*boss) + ": not past the fight point");
    if (finish && cameraSwitch && std::abs(cameraSwitch->z - finish->z) > 0.01f)
        faults.push_back(at(*cameraSwitch) + ": not at the finish line");
    if (boss) {
        // The squad must bring more than the boss's count: one a squad of the starting size beats
        // wins by itself.
        const json* b = FindComponent(*boss->node, "BiggbossManger");
        const int count = b && b->contains("BossCount") && (*b)["BossCount"].is_number_integer()
                              ? (*b)["BossCount"].get<int>()
                              : kBossFewest;
        if (count < kBossFewest)
            faults.push_back(at(*boss) + ": a BossCount under " + std::to_string(kBossFewest));
    }
    // Every gate can be reached; rows closer than 1.5 s of running are one choice.
    std::sort(rows.begin(), rows.end(), [](const Placed* a, const Placed* b) { return a->z < b->z; });
    for (size_t i = 0; i < rows.size(); ++i) {
        if (std::abs(rows[i]->x) > 1)
            faults.push_back(at(*rows[i]) + ": its gates miss the squad's band (x -1 to 1)");
        if (i > 0 && rows[i]->z - rows[i - 1]->z < 1.5f * roadSpeed)
            faults.push_back(at(*rows[i]) + ": closer to the row before than 1.5 s of running");
    }
    const float lastRow = rows.empty() ? 0 : rows.back()->z;
    for (const Placed& p : placed) {
        const bool trap = p.tmpl.starts_with("trap_");
        const bool isSwitch =
            p.tmpl == "trap_spikewingRemote" || p.tmpl == "trap_obstacleRemote" || p.tmpl == "trap_doorclose";
        if (trap && !isSwitch && p.z < 3 * roadSpeed)
            faults.push_back(
                at(p) + ": a trap within 3 s of running from the start, before the autopilot can learn it");
        // The guide asks for x ±2 (a big squad leaves only its edge there); ±1.6 still leaves a
        // small squad the room beside it that the early levels give theirs.
        if (IsStaticSidePiece(p.tmpl) && p.node->contains("position") && std::abs(p.x) < 1.6f - 0.01f)
            faults.push_back(at(p) +
                             ": a static piece inside x -1.6 to 1.6, where no squad passes beside it");
        if (p.tmpl == "trap_spike_Rotate" && (p.x < 2.4f - 0.01f || p.x > 2.6f + 0.01f))
            faults.push_back(at(p) + ": a spike pole stands at the right edge (x 2.4 to 2.6)");
        if (p.tmpl == "trap_spinrotateground" && p.scaleX < 1 && std::abs(p.x) < 1.9f - 0.01f)
            faults.push_back(at(p) + ": a half roller covers one half: x -1.9 or 1.9");
        if (p.tmpl == "trap_obstacleRemote" && std::abs(p.x) < 1.6f - 0.01f)
            faults.push_back(at(p) + ": the boulder switch stands in a lane (x -1.6 or 1.6)");
        if (p.tmpl == "trap_spikewingRemote") {
            if (std::abs(p.x) > 0.01f)
                faults.push_back(at(p) + ": the wing switch stands at x 0 (its wings at the rails)");
            float lane = 0;
            const json& o = *p.node;
            if (o.contains("override") && o["override"].contains("Switch"))
                lane = At(o["override"]["Switch"], "position", 0, 0);
            if (std::abs(lane) < 2 - 0.01f) {
                faults.push_back(at(p) + ": its button is not moved to a lane (|x| 2 or more)");
            } else {
                // Off the good path: behind the subtract gate of the row before it.
                const Placed* row = nullptr;
                for (const Placed* r : rows)
                    if (r->z < p.z && p.z - r->z <= 12) row = r;
                const int sign = row ? GateSign(*row->node, lane < 0 ? "GateLeft" : "GateRight") : 0;
                if (!row || sign != 2)
                    faults.push_back(at(p) + ": its button is not behind a row's subtract gate");
            }
        }
        if (p.tmpl == "enemy_group" && !rows.empty() && p.z < lastRow)
            faults.push_back(at(p) + ": an enemy group before the last row of gates");
        if (p.tmpl == "checkpoint_less5" && (rows.empty() || p.z < rows.front()->z))
            faults.push_back(at(p) + ": a checkpoint before any row of gates");
        if (finish && p.z > finish->z && (trap || p.tmpl == "enemy_group" || p.tmpl == "gate_pair"))
            faults.push_back(at(p) + ": past the finish line");
    }
    return faults;
}

}  // namespace mobrix
