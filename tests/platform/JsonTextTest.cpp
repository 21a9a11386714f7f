// Reading the game's JSON files: read errors and numbers beyond the double's range answered, not thrown.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/JsonText.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

TEST(JsonTextTest, ReadErrorsSayWhyAndNeverThrow) {
    std::string pattern = (fs::temp_directory_path() / "mobrix-json-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    struct Case {
        fs::path file;
        std::string problem;
    };
    const Case cases[] = {
        {dir / "missing.json", "cannot read the file"},
        {dir, "cannot read the file (Is a directory)"},
        // Reading this process's memory at address 0 fails with EIO, as a failing disk does.
        {"/proc/self/mem", "cannot read the file (Input/output error)"},
        // Only regular files are read: an endless device or a FIFO without a writer never holds the game.
        {"/dev/zero", "cannot read the file (it is a character device, not a regular file)"},
        {dir / "fifo", "cannot read the file (it is a FIFO, not a regular file)"},
        {dir / "huge.json", "cannot read the file (larger than 32 MiB)"},
    };
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::ofstream(dir / "huge.json").close();
    fs::resize_file(dir / "huge.json", kMaxFileBytes + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::string problem;
        EXPECT_FALSE(ReadJsonFile(c.file, problem).has_value());
        EXPECT_EQ(problem, c.problem);
    }
    fs::remove_all(dir);
}

TEST(JsonTextTest, NumbersBeyondTheDoubleBecomeMarkersInTheirPlace) {
    std::string problem;
    // The largest double is about 1.8e308, so 1e400 and 1E999 cannot be held, while 2.5e-400 is
    // merely too small.
    const auto doc =
        ParseJsonText(R"({"a": [1, -1e400, "1e400", 2.5e-400], "b": {"1e999": 1E999}, "c": 0})", problem);
    ASSERT_TRUE(doc.has_value()) << problem;
    const auto& a = (*doc)["a"];
    EXPECT_EQ(a[0], 1);
    EXPECT_TRUE(IsOutOfRangeNumber(a[1]));
    EXPECT_EQ(OutOfRangeText(a[1]), "-1e400");
    EXPECT_EQ(a[2], "1e400");  // a string that looks like one stays a string
    EXPECT_EQ(a[3], 0.0);      // too small only rounds to zero
    EXPECT_EQ(OutOfRangeText((*doc)["b"]["1e999"]), "1E999");
    EXPECT_EQ((*doc)["c"], 0);
    for (const auto& v : {a[1], (*doc)["b"]["1e999"]})
        EXPECT_FALSE(v.is_number() || v.is_string() || v.is_array() || v.is_object());

    // Plain digits overflow too: 400 sevens make about 7.8e399, with no exponent to give it away.
    const auto huge = ParseJsonText(std::string(400, '7'), problem);
    ASSERT_TRUE(huge.has_value()) << problem;
    EXPECT_EQ(OutOfRangeText(*huge), std::string(400, '7'));
}

TEST(JsonTextTest, MalformedJsonNamesItsPlaceInTheOriginalText) {
    struct Case {
        std::string text;
        std::string problem;
    };
    const Case cases[] = {
        {"{\"a\": 1,\n  }", "line 2, column 3: malformed JSON (parse error"},
        {"[1e400, 1e400, 1e400,\n 1e400 x]", "line 2, column 8: malformed JSON (parse error"},
        {"[01e400]", "line 1, column 7: malformed JSON (parse error"},
        {"", "line 1, column 1: malformed JSON (parse error"},
    };
    // In the second case the x is column 8 of its line: a space, the five characters of 1e400, a
    // space, then x. The earlier 1e400s must not shift that count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        EXPECT_FALSE(ParseJsonText(c.text, problem).has_value());
        // Only the head is compared, so whatever follows the parser's own "parse error" is left
        // open.
        EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
    }
}

}  // namespace
}  // namespace mobrix
