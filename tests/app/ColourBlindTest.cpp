// A course that reads without colour, measured on the real program's screenshots under Xvfb: a
// small course with the three gate kinds and the squad is drawn, then drawn again without each of
// them, and the pixels that change are where that thing is. The picture then goes through a
// simulation of deuteranopia and of protanopia (Machado, Oliveira and Fernandes 2009, severity 1,
// on linear RGB), and two figures are measured for each pair:
//   - the colour distance of their mean colours (CIE76 delta E in CIELAB): do they still differ in
//     colour (above all in lightness, which these simulations leave alone)?
//   - the pattern distance of the gate kinds: the share of each kind's edge strength by direction
//     (upright, level, the two diagonals), compared as an L1 distance from 0 to 2. A kind whose
//     pattern runs another way reads apart even where two colours meet. Plain panels differ only
//     by their signs' glyphs (0.12 to 0.46 here); the patterned ones by 0.63 and more.
// A pair of gate kinds must stay apart by pattern, and the squad must stay apart from every gate
// by colour, in every vision. The figures are printed (and with MOBRIX_CVD_OUT=DIR the simulated
// pictures are written there).
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

using Mat3 = std::array<std::array<double, 3>, 3>;

struct Vision {
    const char* name;
    Mat3 m;
};
const Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::array<double, 3>> rgb;  // 0..1, sRGB
};

Picture Load(const fs::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < p.rgb.size(); ++i)
        for (int c = 0; c < 3; ++c)
            p.rgb[i][c] = data[i * 3 + c] / 255.0;
    stbi_image_free(data);
    return p;
}

double ToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double ToGamma(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

std::array<double, 3> Simulate(const Mat3& m, const std::array<double, 3>& srgb) {
    const std::array<double, 3> lin = {ToLinear(srgb[0]), ToLinear(srgb[1]), ToLinear(srgb[2])};
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = ToGamma(m[r][0] * lin[0] + m[r][1] * lin[1] + m[r][2] * lin[2]);
    return out;
}

std::array<double, 3> ToLab(const std::array<double, 3>& srgb) {
    const double r = ToLinear(srgb[0]), g = ToLinear(srgb[1]), b = ToLinear(srgb[2]);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double DeltaE(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// What one thing measures in a picture: its mean colour and the share of its edges by direction.
struct Measure {
    std::array<double, 3> lab{};
    std::array<double, 4> directions{};
    int pixels = 0;
};

Measure MeasureIn(const Picture& p, const std::vector<bool>& mask) {
    Measure m;
    std::vector<double> light(p.rgb.size());
    for (size_t i = 0; i < p.rgb.size(); ++i)
        light[i] = ToLab(p.rgb[i])[0];
    std::array<double, 3> sum{};
    for (size_t i = 0; i < p.rgb.size(); ++i) {
        if (!mask[i]) continue;
        const auto lab = ToLab(p.rgb[i]);
        for (int c = 0; c < 3; ++c)
            sum[c] += lab[c];
        ++m.pixels;
    }
    if (m.pixels)
        for (int c = 0; c < 3; ++c)
            m.lab[c] = sum[c] / m.pixels;
    // Sobel on lightness, inside the mask and off its rim (the rim is the thing's outline, alike
    // for every gate).
    const auto in = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= p.width || yy >= p.height || !mask[yy * p.width + xx])
                    return false;
            }
        return true;
    };
    const auto L = [&](int x, int y) { return light[static_cast<size_t>(y) * p.width + x]; };
    double total = 0;
    for (int y = 1; y + 1 < p.height; ++y)
        for (int x = 1; x + 1 < p.width; ++x) {
            if (!in(x, y)) continue;
            const double gx = L(x + 1, y - 1) + 2 * L(x + 1, y) + L(x + 1, y + 1) - L(x - 1, y - 1) -
                              2 * L(x - 1, y) - L(x - 1, y + 1);
            const double gy = L(x - 1, y + 1) + 2 * L(x, y + 1) + L(x + 1, y + 1) - L(x - 1, y - 1) -
                              2 * L(x, y - 1) - L(x + 1, y - 1);
            const double mag = std::hypot(gx, gy);
            if (mag < 1e-9) continue;
            // The edge's direction (across the gradient), folded to 0..180 degrees, in 4 bins.
            double a = std::atan2(gy, gx) * 180 / M_PI + 90;
            a = std::fmod(a + 360, 180);
            const int bin = static_cast<int>(std::floor((a + 22.5) / 45)) % 4;
            m.directions[bin] += mag;
            total += mag;
        }
    if (total > 0)
        for (double& d : m.directions)
            d /= total;
    return m;
}

double PatternDistance(const Measure& a, const Measure& b) {
    double d = 0;
    for (int i = 0; i < 4; ++i)
        d += std::abs(a.directions[i] - b.directions[i]);
    return d;
}

// The course: the squad, and two gates side by side down the track.
std::string Course(const std::string& left, const std::string& right, bool squad) {
    std::string objects =
        R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 5.6, -6.2], "rotation": [30, 0, 0],
           "components": [{"type": "Camera", "fieldOfView": 60, "farClip": 300}]},
          {"name": "Road", "children": [{"template": "track", "name": "Track"})";
    if (!left.empty())
        objects += R"(, {"template": ")" + left + R"(", "name": "Left", "position": [-1.5, 0, 7]})";
    if (!right.empty())
        objects += R"(, {"template": ")" + right + R"(", "name": "Right", "position": [1.5, 0, 7]})";
    objects += "]}";
    if (squad) {
        objects += R"(, {"name": "Squad", "position": [0, 0, 0], "children": [)";
        const float at[][2] = {{0, 0},      {-0.5, 0.2}, {0.5, 0.2},   {-0.3, -0.5},
                               {0.3, -0.5}, {0, 0.6},    {-0.7, -0.2}, {0.7, -0.2}};
        for (size_t i = 0; i < std::size(at); ++i)
            objects += std::string(i ? ", " : "") + R"({"template": "member", "name": "M", "position": [)" +
                       std::to_string(at[i][0]) + ", 0, " + std::to_string(at[i][1]) + "]}";
        objects += "]}";
    }
    return R"({"objects": [)" + objects + "]}";
}

class ColourBlindTest : public ::testing::Test {
protected:
    Picture Shot(const std::string& name, const std::string& scene) {
        const fs::path file = dir_ / (name + ".json"), png = dir_ / (name + ".png");
        WriteFile(file, scene);
        const int base = 100 + static_cast<int>(::getpid() % 800) * 4 + 2;
        const fs::path auth = dir_ / "Xauthority";
        if (!fs::exists(auth)) WriteFile(auth, "");
        const std::string inner = "exec " + ShellQuote(MOBRIX_BINARY) + " --scene-file " +
                                  ShellQuote(file.string()) + " --prefs " +
                                  ShellQuote((dir_ / (name + ".prefs")).string()) +
                                  " --frames 2 --window 360x640 --screenshot " + ShellQuote(png.string());
        const ShellResult r = RunShell("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -n " + std::to_string(base) +
                                           " -f " + ShellQuote(auth.string()) +
                                           " -s '-screen 0 1280x1280x24' sh -c " + ShellQuote(inner),
                                       dir_.path());
        EXPECT_EQ(r.code, 0) << r.err;
        return Load(png);
    }
    TempFolder dir_{"mobrix-colourblind"};
};

std::vector<bool> Changed(const Picture& with, const Picture& without) {
    std::vector<bool> mask(with.rgb.size(), false);
    for (size_t i = 0; i < with.rgb.size() && i < without.rgb.size(); ++i) {
        double d = 0;
        for (int c = 0; c < 3; ++c)
            d += std::abs(with.rgb[i][c] - without.rgb[i][c]);
        mask[i] = d > 6 / 255.0;
    }
    return mask;
}

TEST_F(ColourBlindTest, GateKindsAndTheSquadStayApartUnderDeuteranopiaAndProtanopia) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) FAIL() << "xvfb-run is missing";
    // Each kind on the left, beside the same right-hand gate, so each is seen from the same spot.
    const std::map<std::string, std::string> kinds = {
        {"add", "gate_add"}, {"multiply", "gate_multiply"}, {"subtract", "gate_subtract"}};
    const Picture bare = Shot("bare", Course("", "gate_add", false));
    ASSERT_GT(bare.width, 0);
    std::map<std::string, Picture> shots;
    std::map<std::string, std::vector<bool>> masks;
    for (const auto& [kind, templ] : kinds) {
        shots[kind] = Shot(kind, Course(templ, "gate_add", false));
        masks[kind] = Changed(shots[kind], bare);
    }
    shots["squad"] = Shot("squad", Course("", "gate_add", true));
    masks["squad"] = Changed(shots["squad"], bare);
    for (const auto& [name, mask] : masks)
        ASSERT_GT(std::count(mask.begin(), mask.end(), true), 2000) << name << " is on screen";

    const char* out = std::getenv("MOBRIX_CVD_OUT");
    for (const Vision& v : kVisions) {
        SCOPED_TRACE(v.name);
        std::map<std::string, Measure> m;
        for (auto& [name, shot] : shots) {
            Picture seen = shot;
            for (auto& px : seen.rgb)
                px = Simulate(v.m, px);
            m[name] = MeasureIn(seen, masks[name]);
            if (out) {
                std::vector<unsigned char> bytes;
                for (const auto& px : seen.rgb)
                    for (double c : px)
                        bytes.push_back(static_cast<unsigned char>(std::lround(c * 255)));
                const std::string file = std::string(out) + "/course_" + name + "_" + v.name + ".png";
                stbi_write_png(file.c_str(), seen.width, seen.height, 3, bytes.data(), seen.width * 3);
            }
        }
        const std::vector<std::string> gates = {"add", "multiply", "subtract"};
        for (size_t i = 0; i < gates.size(); ++i) {
            for (size_t j = i + 1; j < gates.size(); ++j) {
                const Measure &a = m[gates[i]], &b = m[gates[j]];
                const double colour = DeltaE(a.lab, b.lab), pattern = PatternDistance(a, b);
                std::printf("%-13s %-8s vs %-8s  colour dE %5.1f  pattern %.2f\n", v.name, gates[i].c_str(),
                            gates[j].c_str(), colour, pattern);
                EXPECT_GE(pattern, 0.55) << gates[i] << " and " << gates[j] << " have the same pattern";
            }
            const double squad = DeltaE(m["squad"].lab, m[gates[i]].lab);
            std::printf("%-13s squad    vs %-8s  colour dE %5.1f\n", v.name, gates[i].c_str(), squad);
            EXPECT_GE(squad, 10) << "the squad and the " << gates[i] << " gate";
        }
    }
}

}  // namespace
}  // namespace mobrix
