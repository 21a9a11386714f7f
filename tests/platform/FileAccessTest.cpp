// FileAccess: the one way the game opens files. What it refuses, what it never touches, how it
// tells two names of one file apart from two files, and the window's record that rotates.
#include "platform/FileAccess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/JsonLines.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// Checks which paths the game agrees to write, read or give a role, and that a refusal leaves the
// path as it was. Before each test the fixture fills a temporary folder with one regular file, a
// link to it, a link to nothing, a folder and a FIFO. The tests then open, replace, read or claim
// those paths and compare both the exact message and the disk afterwards. The file's text is the
// witness: had a write gone through the link, "precious" would be gone.
class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(other_, "precious\n");
        fs::create_symlink(other_, dir_ / "link");
        fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
        fs::create_directories(dir_ / "folder");
        // A fatal failure here makes gtest skip the test body, so no test runs against a FIFO that
        // was not made.
        ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    }
    TempFolder dir_{"mobrix-fileaccess"};
    // Built from dir_, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path other_ = dir_ / "other.txt";
};

TEST_F(FileAccessTest, OnlyAbsentOrRegularFilesAreWrittenAndNothingElseIsTouched) {
    const struct {
        const char* name;
        const char* kind;
    } targets[] = {
        {"link", "a symbolic link"},
        {"dangling", "a symbolic link"},
        {"folder", "a folder"},
        {"fifo", "a FIFO"},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        const fs::path target = dir_ / t.name;
        EXPECT_EQ(NotWritableKind(target), std::string(t.kind));
        OutputFile out;
        // Truncate is the harshest mode: if the file were opened before its kind was known, the
        // link's target would already be empty. The read of other_ after the loop proves it is
        // not.
        const auto why = out.Open(target, OutputFile::Mode::Truncate);
        ASSERT_TRUE(why);
        EXPECT_EQ(*why, target.string() + " is " + t.kind + ", not a regular file; it was left as it is");
        EXPECT_FALSE(out.open());
        // ReplaceFile leaves the path out of its reason, where Open puts it first.
        EXPECT_EQ(ReplaceFile(target, "new"),
                  "it is " + std::string(t.kind) + ", not a regular file; it was left as it is");
    }
    EXPECT_EQ(NotWritableKind("/dev/full"), "a character device");
    EXPECT_TRUE(OutputFile().Open("/dev/full", OutputFile::Mode::Append));
    EXPECT_EQ(ReadFile(other_), "precious\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link") && fs::is_symlink(dir_ / "dangling"));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere")) << "a dangling link is not followed to make its target";
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));

    // Absent and regular files are fine; a regular one is truncated only once it is known to be one.
    EXPECT_EQ(NotWritableKind(dir_ / "absent"), std::nullopt);
    OutputFile out;
    // Nothing has made the folder "sub", so Open has to create it for this to succeed.
    ASSERT_EQ(out.Open(dir_ / "sub" / "new.txt", OutputFile::Mode::Truncate), std::nullopt);
    EXPECT_TRUE(out.Write("one\n"));
    // The same object goes on to a second file with no Close between the two.
    ASSERT_EQ(out.Open(other_, OutputFile::Mode::Append), std::nullopt);
    // "precious\n" is 8 letters and a newline: on append the size starts from what the file
    // already holds.
    EXPECT_EQ(out.size(), 9u);
    EXPECT_TRUE(out.Write("more\n"));
    out.Close();
    EXPECT_EQ(ReadFile(other_), "precious\nmore\n");
    EXPECT_EQ(ReplaceFile(other_, "whole"), std::nullopt);
    EXPECT_EQ(ReadFile(other_), "whole");
}

TEST_F(FileAccessTest, ReadsAreOfRegularFilesAndBounded) {
    std::string text, problem;
    // A plain open of a FIFO for reading waits until someone writes, so a wrong answer here would
    // hang the test, not just fail it.
    EXPECT_FALSE(ReadRegularFile(dir_ / "fifo", 100, text, problem)) << "a FIFO must not block";
    EXPECT_EQ(problem, "cannot read the file (it is a FIFO, not a regular file)");
    EXPECT_FALSE(ReadRegularFile("/dev/zero", 100, text, problem));
    EXPECT_EQ(problem, "cannot read the file (it is a character device, not a regular file)");
    // One byte over the limit of 100, the smallest file that must be refused.
    WriteFile(dir_ / "big", std::string(101, 'x'));
    EXPECT_FALSE(ReadRegularFile(dir_ / "big", 100, text, problem));
    EXPECT_EQ(problem, "cannot read the file (larger than 100 bytes)");
    EXPECT_TRUE(text.empty());
    // Reading follows a link that writing refuses.
    EXPECT_TRUE(ReadRegularFile(dir_ / "link", 100, text, problem)) << "a link to a file may be read";
    EXPECT_EQ(text, "precious\n");
}

TEST_F(FileAccessTest, OneFileHasOneRoleUnderAnyName) {
    // Both names lead to one inode, so no tidying of the two paths could show they are the same
    // file.
    fs::create_hard_link(other_, dir_ / "second");
    // "a" has to exist for "a/.." to lead back to the folder.
    fs::create_directories(dir_ / "a");
    struct Case {
        fs::path first, second;
        bool same;
    };
    const Case cases[] = {
        {other_, dir_ / "second", true},                            // a hard link
        {other_, dir_ / "a" / ".." / "other.txt", true},            // another path to it
        {dir_ / "new.json", dir_ / "a" / ".." / "new.json", true},  // not there yet: its folder and name
        {dir_ / "new.json", dir_ / "a" / "new.json", false},
        {dir_ / "x.json", dir_ / "y.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.string() + " / " + c.second.string());
        FileRoles roles;
        ASSERT_EQ(roles.Claim(c.first, "--prefs"), std::nullopt);
        const auto why = roles.Claim(c.second, "--log");
        EXPECT_EQ(why.has_value(), c.same) << why.value_or("");
        if (c.same) {
            // The message repeats the second path as it was given, with its ".." still in it.
            EXPECT_EQ(*why, c.second.string() + " is already --prefs; one file cannot also be --log");
        }
    }
    FileRoles roles;
    EXPECT_EQ(
        roles.Claim(dir_ / "fifo", "--events"),
        "--events " + (dir_ / "fifo").string() + " is a FIFO, not a regular file; it was left as it is");
}

// The window's analytics record, appended to session after session, rotates at its limit: the
// file never passes it, the lines before go to "<file>.1", none is lost across the two.
TEST_F(FileAccessTest, ARecordThatRotatesKeepsItsLastLinesWithinTheLimit) {
    const fs::path file = dir_ / "analytics.jsonl";
    WriteFile(file, "{\"old\":0}\n");
    std::string all = "{\"old\":0}\n";
    JsonLines out;
    ASSERT_EQ(out.OpenFile(file, JsonLines::Mode::Append), std::nullopt);
    out.RotateAt(64);
    // The 20 lines take 8 bytes each up to i = 9 and 9 after that. With the 10 already there this
    // makes 180 bytes, more than two files of 64 can hold, so the record must rotate at least
    // twice and its oldest lines go.
    for (int i = 0; i < 20; ++i) {
        out.Write({{"i", i}});
        all += "{\"i\":" + std::to_string(i) + "}\n";
        EXPECT_LE(fs::file_size(file), 64u);
    }
    EXPECT_EQ(out.failure(), std::nullopt);
    const std::string kept = ReadFile(dir_ / "analytics.jsonl.1") + ReadFile(file);
    // The two files joined must be an unbroken tail of all that was written, which catches a line
    // lost, doubled or split where they meet.
    EXPECT_TRUE(all.ends_with(kept)) << kept;
    EXPECT_GT(kept.size(), 64u);
    EXPECT_LE(fs::file_size(dir_ / "analytics.jsonl.1"), 64u);
}

}  // namespace
}  // namespace mobrix
