// The level map: the software drawing under it, where the map puts what the course holds (from
// made-up records: gates to the left of the squad above the middle, further along the track
// further right), and `mobrix --level-map` itself on level 1 and on what it refuses.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/LevelMap.h"
#include "app/Raster.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

int Covered(const Raster& r, Color background) {
    int n = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            n += r.At(x, y) == background ? 0 : 1;
    return n;
}

TEST(RasterTest, ShapesCoverTheirArea) {
    const Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
    struct Case {
        const char* what;
        std::function<void(Raster&)> draw;
        int area;
    };
    const std::vector<Case> cases = {
        {"a rectangle",
         [&](Raster& r) {
             r.FillRect({10, 20}, {60, 40}, white);
         },
         1000},
        {"a triangle",
         [&](Raster& r) {
             r.FillPolygon({{0, 0}, {100, 0}, {0, 100}}, white);
         },
         5000},
        // A U: the notch between its arms stays empty.
        {"a concave polygon",
         [&](Raster& r) {
             r.FillPolygon({{0, 0}, {30, 0}, {30, 90}, {60, 90}, {60, 0}, {90, 0}, {90, 100}, {0, 100}},
                           white);
         },
         9000 - 30 * 90},
        {"a circle",
         [&](Raster& r) {
             r.FillCircle({100, 100}, 40, white);
         },
         5027},
        {"a clipped rectangle",
         [&](Raster& r) {
             r.SetClip({0, 0}, {30, 200});
             r.FillRect({10, 10}, {110, 20}, white);
         },
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raster r(200, 200, black);
        c.draw(r);
        EXPECT_NEAR(Covered(r, black), c.area, c.area / 50 + 2);
    }
}

// A course of one add gate, nothing else.
LevelRecord OneGate(float z, float x0, float x1) {
    LevelRecord r;
    r.buildIndex = 3;
    r.name = "Test";
    r.course.present = true;
    r.course.gates.push_back(GateView{x0, x1, z - 0.15f, z + 0.15f, {GateKind::Add, 4}, {}});
    r.course.bands.push_back(BandView{-3, 3, 100, 100.6f, "Finish", ""});
    return r;
}

// The middle of the pixels where the two pictures differ.
Vec2 WhereTheyDiffer(const Raster& a, const Raster& b) {
    Vec2 sum{0, 0};
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.At(x, y) == b.At(x, y)) continue;
            sum += Vec2(static_cast<float>(x), static_cast<float>(y));
            ++n;
        }
    }
    return n ? sum / static_cast<float>(n) : Vec2(-1, -1);
}

TEST(LevelMapTest, PutsWhatStandsOnTheTrackWhereItStands) {
    LevelRecord empty = OneGate(10, -2.95f, -0.05f);
    empty.course.gates.clear();
    const Raster none = DrawLevelMap(empty, nullptr);
    const Vec2 left = WhereTheyDiffer(none, DrawLevelMap(OneGate(10, -2.95f, -0.05f), nullptr));
    const Vec2 right = WhereTheyDiffer(none, DrawLevelMap(OneGate(10, 0.05f, 2.95f), nullptr));
    const Vec2 further = WhereTheyDiffer(none, DrawLevelMap(OneGate(30, -2.95f, -0.05f), nullptr));
    ASSERT_GE(left.x, 0);
    // The squad's left is up, its right down; the track runs left to right.
    EXPECT_LT(left.y + 30, right.y);
    EXPECT_NEAR(left.x, right.x, 1);
    EXPECT_GT(further.x, left.x + 100);
    EXPECT_NEAR(further.y, left.y, 1);
    // A longer course takes more rows, of the same width.
    LevelRecord longer = empty;
    longer.course.bands[0].z0 = 300;
    longer.course.bands[0].z1 = 300.6f;
    const Raster tall = DrawLevelMap(longer, nullptr);
    EXPECT_EQ(tall.width(), none.width());
    EXPECT_GT(tall.height(), none.height() * 2);
}

class LevelMapRunTest : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& argv, std::string& err) {
        Args args;
        if (auto e = ParseArgs(argv, args)) {
            err = *e;
            return -1;
        }
        std::ostringstream out, errs;
        RunnerHooks hooks;
        hooks.out = &out;
        hooks.err = &errs;
        const int code = RunLevelMap(args, hooks);
        err = errs.str();
        return code;
    }
    TempFolder dir_{"mobrix-levelmap"};
};

TEST_F(LevelMapRunTest, DrawsALongLevelAsAPicture) {
    // The finale, the longest course: it is drawn in rows.
    const fs::path png = dir_ / "maps" / "level26.png";
    std::string err;
    ASSERT_EQ(Run({"--level-map", "26", png.string()}, err), 0) << err;
    EXPECT_EQ(err, "");
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "not a PNG";
    // The squad's path is drawn: its deep blue is there.
    int path = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = pixels + 4 * i;
        path += p[2] > 200 && p[0] < 60 && p[1] < 110 ? 1 : 0;
    }
    stbi_image_free(pixels);
    EXPECT_GT(h, w) << "the course in rows, one under the other";
    EXPECT_GT(path, 1000);
}

// Past the last hand-made level it draws the level the game generates there.
TEST_F(LevelMapRunTest, DrawsAGeneratedLevelPastTheLast) {
    const fs::path png = dir_ / "level40.png";
    std::string err;
    ASSERT_EQ(Run({"--level-map", "40", png.string()}, err), 0) << err;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "not a PNG";
    stbi_image_free(pixels);
    EXPECT_GT(h, w);
}

// A content folder of the test's own: the shipped one with this scene list.
fs::path ContentWithScenes(const fs::path& dir, const std::string& scenes) {
    const fs::path content = dir / "content";
    fs::create_directories(content);
    for (const auto& entry : fs::directory_iterator(MOBRIX_CONTENT_DIR))
        if (entry.path().filename() != "scenes.json")
            fs::create_directory_symlink(entry.path(), content / entry.path().filename());
    WriteFile(content / "scenes.json", scenes);
    return content;
}

TEST_F(LevelMapRunTest, RefusesWhatItCannotDraw) {
    std::string err;
    const fs::path noLevels = ContentWithScenes(dir_ / "none", R"({"scenes": [
        {"index": 0, "name": "Start", "file": "scenes/start.json"}]})");
    EXPECT_EQ(Run({"--level-map", "1", (dir_ / "x.png").string(), "--content", noLevels.string()}, err), 2);
    EXPECT_NE(err.find("no level at build index 3"), std::string::npos) << err;
    // Build index 4 is the sample scene: no squad, no level.
    const fs::path sample = ContentWithScenes(dir_ / "sample", R"({"scenes": [
        {"index": 3, "name": "Level1", "file": "scenes/level1.json"},
        {"index": 4, "name": "Sample", "file": "scenes/sample.json"}],
        "sharedTemplates": ["character_catalogue"]})");
    EXPECT_EQ(Run({"--level-map", "2", (dir_ / "x.png").string(), "--content", sample.string()}, err), 2);
    EXPECT_NE(err.find("not a level"), std::string::npos) << err;
    // A folder where the picture should go.
    fs::create_directories(dir_ / "taken.png");
    EXPECT_EQ(Run({"--level-map", "1", (dir_ / "taken.png").string()}, err), 2);
    EXPECT_NE(err.find("taken.png is a folder, not a regular file"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.png"));
}

}  // namespace
}  // namespace mobrix
