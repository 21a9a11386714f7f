// The files a run is given on the command line: what the program does when one of them is not a
// file it may write, names another role's file, cannot be read, or stops taking writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    // The real program on the real content's start screen (which schedules the reminders and
    // writes the first analytics calls), the player's save folder inside the test's own folder.
    // The time limit: a run that blocks on a FIFO fails instead of holding the test.
    ShellResult Run(const std::vector<std::string>& extra, const std::string& before = "",
                    const std::string& frames = "3") const {
        std::string cmd = "cd " + ShellQuote(dir_.path().string()) + " && " + before +
                          "XDG_DATA_HOME=" + ShellQuote((dir_ / "data").string()) + " timeout 60 " +
                          ShellQuote(MOBRIX_BINARY) + " --headless --scene 0 --frames " + frames;
        for (const std::string& a : extra)
            cmd += " " + ShellQuote(a);
        return RunShell(cmd, dir_.path());
    }

    static void ExpectOneLine(const ShellResult& r, const std::string& wanted) {
        EXPECT_EQ(r.code, 2) << r.err;
        const auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_TRUE(lines[0].starts_with("mobrix: ")) << lines[0];
        EXPECT_NE(lines[0].find(wanted), std::string::npos) << "wanted '" << wanted << "' in: " << lines[0];
    }

    // A device node of the test's own (root only): what the program does to /dev/null or
    // /dev/full, without risking the system's.
    bool MakeDevice(const fs::path& at, unsigned minor) const {
        return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
    }

    TempFolder dir_{"mobrix-files"};
};

// Every flag that writes, given what it must not write: one line, exit 2, and the thing named
// left exactly as it was (a link still a link to the untouched file, a node still a node).
TEST_F(FilesTest, AFlagNamingSomethingThatIsNoFileOfItsOwnIsRefusedAndLeftAsItIs) {
    const fs::path save = dir_ / "save.json";
    const std::string saved = R"({"CoinNo": 500, "LevelNo": 6})";
    const fs::path other = dir_ / "other.txt";
    WriteFile(other, "precious\n");
    const fs::path link = dir_ / "link";
    fs::create_symlink(other, link);
    const fs::path folder = dir_ / "folder";
    fs::create_directories(folder);
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path null = dir_ / "null";
    const fs::path full = dir_ / "full";
    const bool devices = MakeDevice(null, 3) && MakeDevice(full, 7);

    struct Target {
        const char* name;
        fs::path path;
        const char* said;  // what the one line says about it
        bool device;
    };
    const Target targets[] = {
        {"device", null, "is a character device, not a regular file", true},
        {"full disk device", full, "is a character device, not a regular file", true},
        {"link to another file", link, "is a symbolic link, not a regular file", false},
        {"folder", folder, "is a folder, not a regular file", false},
        {"FIFO", fifo, "is a FIFO, not a regular file", false},
        {"the save", save, "is already --prefs; one file cannot also be", false},
    };
    for (const char* flag : {"--notifications", "--prefs", "--analytics", "--events", "--log"}) {
        for (const Target& t : targets) {
            if (t.device && !devices) continue;
            if (t.path == save && std::string(flag) == "--prefs") continue;
            SCOPED_TRACE(std::string(flag) + " " + t.name);
            WriteFile(save, saved);
            std::vector<std::string> argv = {flag, t.path.string()};
            if (std::string(flag) != "--prefs") argv.insert(argv.begin(), {"--prefs", save.string()});
            const ShellResult r = Run(argv);
            ExpectOneLine(r, t.said);
            EXPECT_EQ(ReadFile(save), saved);
            EXPECT_EQ(ReadFile(other), "precious\n");
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_TRUE(fs::is_directory(folder));
            EXPECT_TRUE(fs::is_fifo(fifo));
            if (devices) EXPECT_TRUE(fs::is_character_file(null) && fs::is_character_file(full));
            EXPECT_EQ(fs::directory_iterator(folder), fs::directory_iterator()) << "nothing put inside";
        }
    }
    // The system's own nodes too (read only checks: nothing is opened for writing first).
    for (const char* flag : {"--notifications", "--analytics", "--events", "--log", "--prefs"}) {
        SCOPED_TRACE(flag);
        ExpectOneLine(Run({flag, "/dev/full"}), "/dev/full is a character device");
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// Two names of one file are one file: a second name (a hard link) or a path through another
// folder. Records naming each other are refused as well, and so is the player's own save.
TEST_F(FilesTest, OneFileHasOneRoleWhateverItIsCalled) {
    const fs::path save = dir_ / "save.json";
    const std::string saved = R"({"CoinNo": 500, "LevelNo": 6})";
    WriteFile(save, saved);
    fs::create_hard_link(save, dir_ / "second-name.json");
    fs::create_directories(dir_ / "sub");
    const fs::path players = dir_ / "data" / "mobrix" / "prefs.json";
    WriteFile(players, saved);
    struct Case {
        std::vector<std::string> argv;
        std::string said;
    };
    const Case cases[] = {
        {{"--prefs", save.string(), "--log", (dir_ / "second-name.json").string()}, "is already --prefs"},
        {{"--prefs", save.string(), "--analytics", (dir_ / "sub" / ".." / "save.json").string()},
         "is already --prefs"},
        {{"--prefs", "save.json", "--events", save.string()}, "is already --prefs"},
        {{"--analytics", "rec.jsonl", "--events", (dir_ / "rec.jsonl").string()}, "is already --analytics"},
        {{"--notifications", players.string()}, "is already the player's save"},
        {{"--log", players.string()}, "is already the player's save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[1] + " " + c.argv[3 % c.argv.size()]);
        ExpectOneLine(Run(c.argv), c.said);
        EXPECT_EQ(ReadFile(save), saved);
        EXPECT_EQ(ReadFile(players), saved);
        EXPECT_FALSE(fs::exists(dir_ / "rec.jsonl"));
    }
}

// Given good paths the same run writes them all and ends well.
TEST_F(FilesTest, GoodPathsAreWritten) {
    const ShellResult r = Run({"--prefs", "p.json", "--log", "run.log", "--analytics", "a.jsonl", "--events",
                               "e.jsonl", "--notifications", "n.json"});
    EXPECT_EQ(r.code, 0) << r.err;
    for (const char* f : {"p.json", "a.jsonl", "e.jsonl", "n.json"})
        EXPECT_FALSE(ReadFile(dir_ / f).empty()) << f;
    EXPECT_TRUE(fs::exists(dir_ / "run.log"));
}

// A record that stops taking writes (the process's file size limit stands in for a full disk)
// ends the run with one line naming it; nothing is cut silently. The log goes to stderr here.
TEST_F(FilesTest, ARecordThatStopsTakingWritesEndsTheRunWithOneLine) {
    for (const char* flag : {"--analytics", "--events"}) {
        SCOPED_TRACE(flag);
        const fs::path record = dir_ / (std::string(flag + 2) + ".jsonl");
        // No byte may be written; SIGXFSZ ignored, so the write fails instead of killing the run.
        // The limit binds the program alone; its stderr goes through a pipe, which has no size.
        const std::string cmd =
            "cd " + ShellQuote(dir_.path().string()) + " && { (trap '' XFSZ; ulimit -f 0; " +
            ShellQuote(MOBRIX_BINARY) + " --headless --scene 0 --frames 3 " + flag + " " +
            ShellQuote(record.string()) + " 2>&1 >/dev/null; echo \"exit $?\") | cat >&2; }";
        const ShellResult r = RunShell(cmd, dir_.path());
        auto lines = Lines(r.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "exit 2") << r.err;
        lines.pop_back();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "mobrix: cannot write " + record.string() + " (File too large)") << r.err;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.starts_with("mobrix: "); }),
                  1);
    }
}

// A schedule that cannot be read is kept aside and rebuilt: the game always starts.
TEST_F(FilesTest, AScheduleWithABadFieldIsSetAsideAndRebuilt) {
    const fs::path schedule = dir_ / "n.json";
    const std::string good = R"({"id": 1, "delayHours": 6, "dueAt": 21600, "title": "Mobrix", "message": "Hi",
        "smallIcon": "icon_small", "smallIconColor": [0, 0.6, 1, 1], "largeIcon": "icon_large")";
    const std::string bad[] = {
        R"({"notifications":[{"id":"x"}]})",
        R"({"pushAppId": null, "notifications":[)" + good + R"(, "title": 5}]})",
        R"({"pushAppId": null, "notifications":[)" + good + R"(, "id": 2147483647}]})",
        R"({"pushAppId": null, "notifications":[)" + good + R"(, "id": 1e300}]})",
        R"({"pushAppId": null, "notifications":[)" + good + R"(, "dueAt": 1e400}]})",
        R"({"pushAppId": null, "notifications":[)" + good + R"(, "title": "a\u0007b"}]})",
        R"({"pushAppId": null, "notifications":[)" + good + R"(, "title": ")" + std::string(300, 'x') +
            R"("}]})",
        R"({"pushAppId": 12, "notifications": []})",
        R"({"notifications": {}})",
        "[1, 2]",
        "not json",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 120));
        fs::remove(dir_ / "n.json.corrupt");
        WriteFile(schedule, text);
        const ShellResult r = Run({"--notifications", schedule.string(), "--log", "run.log"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "n.json.corrupt"), text);
        const auto doc = nlohmann::json::parse(ReadFile(schedule), nullptr, false);
        ASSERT_TRUE(doc.is_object());
        EXPECT_EQ(doc["notifications"].size(), 22u) << "the start screen's week of reminders";
        const std::string log = ReadFile(dir_ / "run.log");
        EXPECT_NE(log.find("Notifications: " + schedule.string() + " cannot be read ("), std::string::npos)
            << log;
    }
    // A good one is read and kept as it was.
    WriteFile(schedule, R"({"pushAppId": null, "notifications":[)" + good + "}]}");
    fs::remove(dir_ / "n.json.corrupt");
    EXPECT_EQ(Run({"--notifications", schedule.string()}).code, 0);
    EXPECT_FALSE(fs::exists(dir_ / "n.json.corrupt"));
}

// A schedule file that is no file of its own is refused before it is read: an endless device
// or a FIFO never holds the run, a folder is not an unexpected error.
TEST_F(FilesTest, TheScheduleIsReadOnlyFromARegularFileOfBoundedSize) {
    const fs::path big = dir_ / "big.json";
    WriteFile(big, std::string(2 << 20, ' '));
    ExpectOneLine(Run({"--notifications", "/dev/zero"}), "/dev/zero is a character device");
    ExpectOneLine(Run({"--notifications", big.string()}), "larger than 1 MiB");
    EXPECT_EQ(fs::file_size(big), size_t{2} << 20);
}

}  // namespace
}  // namespace mobrix
