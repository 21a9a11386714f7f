/*
 * Tests PrefsStore, a map from exact text keys to 32-bit integers that works in memory alone or,
 * once opened, mirrors itself to a JSON file. Most file tests follow one path: prepare the folder,
 * open a store with a Log, change values, then open a second store on the same path and compare
 * what it loads. The Log is evidence too: an empty Lines() means nothing was reported, and one
 * line means a problem was reported exactly once. Failures are produced with real system means,
 * such as forked children, SIGKILL, file size limits and environment variables, so the tests need
 * a POSIX system, and Linux for the /proc case.
 */
#include "platform/Prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "support/TestFiles.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator gives names in no particular order, and callers compare the
// result with a fixed list. The iterator throws if the folder does not exist.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a new fixture, and so its own folder and an empty log. SetUp only names the file
// and does not create it, so a test begins with no prefs.json unless it writes one.
class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_ / "prefs.json";
        log_.Quiet();
    }

    // Must stay declared before dir_: members are initialised in declaration order, and dir_ reads
    // its path from this one.
    TempFolder tmp_{"prefs"};
    fs::path dir_ = tmp_.path();
    fs::path file_;
    Log log_;
};

// --- reading and keys ------------------------------------------------------------------------

TEST(PrefsValues, AbsentKeyReadsAsDefaultButStoredZeroDoesNot) {
    PrefsStore prefs;
    EXPECT_EQ(prefs.GetInt("LevelNo"), 0);
    EXPECT_EQ(prefs.GetInt("LevelNo", 3), 3);
    EXPECT_FALSE(prefs.HasKey("LevelNo"));

    // The stored 0 equals the built-in default, so only HasKey and a read with another default (3)
    // can tell it from an absent key.
    prefs.SetInt("LevelNo", 0);
    EXPECT_TRUE(prefs.HasKey("LevelNo"));
    EXPECT_EQ(prefs.GetInt("LevelNo", 3), 0);
    // No Open was called, so the store has no file and the values above lived in memory only.
    EXPECT_TRUE(prefs.File().empty());
}

TEST(PrefsValues, KeysAreExactText) {
    // Case, digits, padding and emptiness all make different keys.
    const std::vector<std::string> keys = {"CoinNo", "coinNo", "COINNO", "0", "12", "7",
                                           "07",     "index",  "index ", " ", ""};
    PrefsStore prefs;
    // The values run from 1 (i = 0) to 111 (i = 10), all different and none 0. Two keys folded
    // into one, or a key lost and read as the default 0, would therefore fail the comparison
    // below.
    for (size_t i = 0; i < keys.size(); ++i)
        prefs.SetInt(keys[i], static_cast<int32_t>(i * 11 + 1));
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE("key \"" + keys[i] + "\"");
        EXPECT_EQ(prefs.GetInt(keys[i]), static_cast<int32_t>(i * 11 + 1));
    }
    EXPECT_FALSE(prefs.HasKey("Coinno"));
    EXPECT_EQ(nlohmann::json::parse(prefs.ToJson()).size(), keys.size());
}

TEST(PrefsValues, ToJsonIsCompactAndSorted) {
    PrefsStore prefs;
    EXPECT_EQ(prefs.ToJson(), "{}");
    // Set out of alphabetical order and with LevelNo written twice, so the expected text shows
    // both the sorting and that the second value replaces the first.
    prefs.SetInt("LevelNo", 4);
    prefs.SetInt("CoinNo", 250);
    prefs.SetInt("LevelNo", 5);
    EXPECT_EQ(prefs.ToJson(), R"({"CoinNo":250,"LevelNo":5})");
}

// --- the file --------------------------------------------------------------------------------

TEST_F(PrefsFileTest, ValuesSurviveIntoAFreshStore) {
    {
        PrefsStore first;
        ASSERT_TRUE(first.Open(file_, log_));
        EXPECT_EQ(first.File(), file_);
        first.SetInt("CoinNo", 250);
        first.SetInt("LevelNo", 4);
        // The two ends of the 32-bit range catch a sign or width lost on the way through JSON
        // text.
        first.SetInt("min", INT32_MIN);
        first.SetInt("max", INT32_MAX);
        first.SetInt("minus", -1);
    }
    PrefsStore second;
    ASSERT_TRUE(second.Open(file_, log_));
    EXPECT_EQ(second.ToJson(), R"({"CoinNo":250,"LevelNo":4,"max":2147483647,"min":-2147483648,"minus":-1})");

    second.SetInt("CoinNo", 300);
    // Opened while second is still alive, so the 300 must already be on disk when SetInt returns;
    // a store that saved only in its destructor would fail here.
    PrefsStore third;
    ASSERT_TRUE(third.Open(file_, log_));
    EXPECT_EQ(third.GetInt("CoinNo"), 300);
    EXPECT_EQ(third.GetInt("LevelNo"), 4);

    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"prefs.json"});  // no temp files left behind
    const std::string text = ReadFile(file_);
    // Five keys on lines of their own, plus the break after the opening brace, give at least six
    // line breaks.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 5);  // one key per line, for reading by eye
}

TEST_F(PrefsFileTest, OpenCreatesMissingFolders) {
    const fs::path nested = dir_ / "a" / "b" / "prefs.json";
    {
        PrefsStore prefs;
        ASSERT_TRUE(prefs.Open(nested, log_));
        // A missing file is an ordinary first start: Open succeeds, the store is empty and nothing
        // is logged.
        EXPECT_EQ(prefs.ToJson(), "{}");
        prefs.SetInt("LevelNo", 2);
    }
    PrefsStore again;
    ASSERT_TRUE(again.Open(nested, log_));
    EXPECT_EQ(again.GetInt("LevelNo"), 2);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PrefsFileTest, AnyKeyTextRoundTripsAndNeverBecomesAPath) {
    // Covers quotes, backslashes and control characters that JSON must escape, text outside ASCII,
    // and path-like keys. The last key needs its explicit length of 10 (3 + 1 + 6 bytes), since a
    // plain literal would end at the zero byte.
    const std::vector<std::string> keys = {"say \"hi\"", "back\\slash", "new\nline",
                                           "tab\there",  "ключ",        "🎮",
                                           "../escape",  "sub/dir/x",   std::string("nul\0inside", 10)};
    {
        PrefsStore prefs;
        ASSERT_TRUE(prefs.Open(file_, log_));
        for (size_t i = 0; i < keys.size(); ++i)
            prefs.SetInt(keys[i], static_cast<int32_t>(i + 100));
    }
    PrefsStore again;
    ASSERT_TRUE(again.Open(file_, log_));
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        // The default of -1 lies outside the stored values 100 to 108, so a lost key cannot pass
        // as a found one.
        EXPECT_EQ(again.GetInt(keys[i], -1), static_cast<int32_t>(i + 100));
    }
    // Would be true if the key with the zero byte had been cut off at it.
    EXPECT_FALSE(again.HasKey("nul"));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"prefs.json"});
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape"));
}

TEST_F(PrefsFileTest, UnchangedValueDoesNotTouchTheDisk) {
    PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(file_, log_));
    prefs.SetInt("CoinNo", 1);
    // Replaces the file behind the store's back. If the repeated SetInt below wrote anything, this
    // text would be gone.
    const std::string marker = "{\"marker\": 9}\n";
    WriteFile(file_, marker);

    prefs.SetInt("CoinNo", 1);
    EXPECT_EQ(ReadFile(file_), marker);

    prefs.SetInt("CoinNo", 2);  // a change writes the store from memory, whole
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file_)), nlohmann::json::parse(R"({"CoinNo":2})"));
}

TEST_F(PrefsFileTest, HandWrittenFilesLoad) {
    const struct {
        const char* text;
        const char* loaded;
    } cases[] = {
        {"{}", "{}"},
        {" \n{ \"a\" : 2147483647 ,\"b\":-2147483648, \"c\": 0 }\n\n",
         R"({"a":2147483647,"b":-2147483648,"c":0})"},
        {"\xEF\xBB\xBF{\"LevelNo\": 3}", R"({"LevelNo":3})"},  // an editor's byte-order mark
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(file_, c.text);
        Log log;
        log.Quiet();
        PrefsStore prefs;
        EXPECT_TRUE(prefs.Open(file_, log));
        EXPECT_EQ(prefs.ToJson(), c.loaded);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(PrefsFileTest, StaleTempFilesOfDeadWritersAreRemoved) {
    // Gets a process id that belongs to nobody: the child exits at once and waitpid reaps it.
    // Without the wait it would remain as a zombie that still holds its id.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);

    WriteFile(file_, R"({"CoinNo": 7})");
    const std::string staleName = "prefs.json.tmp." + std::to_string(dead) + ".0";
    // The parent of the test process serves as a live writer that is not the test itself.
    const std::string liveName = "prefs.json.tmp." + std::to_string(::getppid()) + ".0";
    WriteFile(dir_ / staleName, "{\"CoinNo\": 99");  // torn, as a kill leaves it
    WriteFile(dir_ / liveName, "{\"CoinNo\": 98}");

    PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(file_, log_));
    EXPECT_EQ(prefs.GetInt("CoinNo"), 7);
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_FALSE(fs::exists(dir_ / staleName));
    EXPECT_TRUE(fs::exists(dir_ / liveName));  // its writer may still rename it
}

// --- corrupt files ---------------------------------------------------------------------------

struct CorruptCase {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// CorruptCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.name;
}

class PrefsCorruptTest : public PrefsFileTest, public ::testing::WithParamInterface<CorruptCase> {};

// Damage is not a failure to open: Open returns true, moves the bytes aside unchanged, logs one
// line naming both paths and leaves an empty store. The second half repeats this with a backup
// already present, then checks that the reopened store can still save.
TEST_P(PrefsCorruptTest, IsMovedAsideOnceAndTheStoreStartsEmpty) {
    const std::string& bytes = GetParam().bytes;
    const fs::path backup = dir_ / "prefs.json.corrupt";
    const fs::path secondBackup = dir_ / "prefs.json.corrupt.1";
    WriteFile(file_, bytes);

    Log log;
    log.Quiet();
    PrefsStore prefs;
    EXPECT_TRUE(prefs.Open(file_, log));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(file_.string()), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(backup.string()), std::string::npos) << log.Lines()[0];
    EXPECT_EQ(prefs.ToJson(), "{}");
    EXPECT_FALSE(prefs.HasKey("CoinNo"));
    EXPECT_EQ(ReadFile(backup), bytes);
    // Opening alone does not write a new file; the path stays free until the first change.
    EXPECT_FALSE(fs::exists(file_));

    // Corrupt again: the first backup is kept, the new one goes beside it.
    WriteFile(file_, "again [");
    Log log2;
    log2.Quiet();
    PrefsStore reopened;
    EXPECT_TRUE(reopened.Open(file_, log2));
    ASSERT_EQ(log2.Lines().size(), 1u);
    EXPECT_NE(log2.Lines()[0].find(secondBackup.string()), std::string::npos) << log2.Lines()[0];
    EXPECT_EQ(ReadFile(backup), bytes);
    EXPECT_EQ(ReadFile(secondBackup), "again [");

    // The store is still bound to the original path after the move, so this creates a good
    // prefs.json that the next store loads without a message.
    reopened.SetInt("CoinNo", 5);
    EXPECT_EQ(log2.Lines().size(), 1u);
    Log log3;
    log3.Quiet();
    PrefsStore fresh;
    EXPECT_TRUE(fresh.Open(file_, log3));
    EXPECT_TRUE(log3.Lines().empty());
    EXPECT_EQ(fresh.ToJson(), R"({"CoinNo":5})");
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits only. The garbage row passes a length because its first byte is zero and would otherwise
// end the string.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsCorruptTest,
    ::testing::Values(CorruptCase{"GarbageBytes", std::string("\x00\xff\xfe garbage\x01", 13)},
                      CorruptCase{"TruncatedJson", R"({"CoinNo": 25, "Level)"},
                      CorruptCase{"TruncatedAfterValue", R"({"CoinNo": 25)"},
                      CorruptCase{"JsonArray", "[1, 2, 3]"}, CorruptCase{"JsonNumber", "42"},
                      CorruptCase{"JsonNull", "null"}, CorruptCase{"EmptyFile", ""},
                      CorruptCase{"OnlyWhitespace", " \n\t\n"}),
    [](const ::testing::TestParamInfo<CorruptCase>& row) { return std::string(row.param.name); });

// One value that is no 32-bit integer costs only itself: the player keeps the level and the
// coins. It is said once (the file is rewritten without it) and the file is not moved aside.
TEST_F(PrefsFileTest, OneBadValueIsDroppedAndEveryOtherValueKept) {
    // The integers sit just outside the range on both sides (2147483648 and -2147483649) or far
    // beyond it. 4294967296 is 2 to the 32nd, whose low 32 bits are all 0, so a bare narrowing
    // cast would accept it as 0. 1e400 is too large even for a double, while 1e3 and 6.0 are whole
    // numbers in floating-point notation and load as 1000 and 6.
    const struct {
        const char* bad;
        std::optional<int32_t> kept;  // a number written another way is read as the number
    } cases[] = {
        {"1.5", std::nullopt},
        {"\"abc\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"{\"v\": 1}", std::nullopt},
        {"[1]", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"4294967296", std::nullopt},
        {"1e400", std::nullopt},
        {"1e3", 1000},
        {"6.0", 6},
        {"-2147483648", -2147483648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        const std::string bytes =
            std::string(R"({"CoinNo": 500, "LevelNo": 6, "mobrix.sound": )") + c.bad + "}";
        WriteFile(file_, bytes);
        Log log;
        log.Quiet();
        PrefsStore prefs;
        EXPECT_TRUE(prefs.Open(file_, log));
        EXPECT_EQ(prefs.GetInt("CoinNo"), 500);
        EXPECT_EQ(prefs.GetInt("LevelNo"), 6);
        EXPECT_FALSE(fs::exists(dir_ / "prefs.json.corrupt"));
        if (c.kept) {
            // The default 7 is none of the kept values, so this passes only if the number was
            // really loaded.
            EXPECT_EQ(prefs.GetInt("mobrix.sound", 7), *c.kept);
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_FALSE(prefs.HasKey("mobrix.sound"));
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0],
                      "Prefs: " + file_.string() +
                          ": the value of \"mobrix.sound\" is not a 32-bit integer; the game's "
                          "default stands in, every other value is kept");
        }
        // Across the next start: the same values, nothing more said.
        Log again;
        again.Quiet();
        PrefsStore reopened;
        EXPECT_TRUE(reopened.Open(file_, again));
        EXPECT_EQ(reopened.ToJson(), prefs.ToJson());
        // The streamed message is evaluated only when the check fails, so indexing the first line
        // is fine although the list is normally empty.
        if (!c.kept) EXPECT_TRUE(again.Lines().empty()) << again.Lines()[0];
    }
}

// --- failures --------------------------------------------------------------------------------

TEST_F(PrefsFileTest, UnusableFileLeavesAWorkingMemoryStore) {
    // Both obstacles hold for root as well, which permission bits would not. In the first, a
    // regular file stands where a parent folder is needed; in the second, a non-empty folder
    // already has the file's name. The prepare functions are plain pointers, so their lambdas
    // capture nothing and take the folder as an argument.
    const struct {
        const char* name;
        fs::path file;
        void (*prepare)(const fs::path& dir);
    } cases[] = {
        {"folder blocked by a file", dir_ / "blocker" / "sub" / "prefs.json",
         [](const fs::path& dir) { WriteFile(dir / "blocker", "x"); }},
        {"file is a folder", dir_ / "taken" / "prefs.json",
         [](const fs::path& dir) { fs::create_directories(dir / "taken" / "prefs.json" / "inside"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(dir_);
        Log log;
        log.Quiet();
        PrefsStore prefs;
        EXPECT_FALSE(prefs.Open(c.file, log));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.file.string()), std::string::npos) << log.Lines()[0];
        // An empty File() shows that the store has let go of the path. The changes below then stay
        // in memory and add no further log lines.
        EXPECT_TRUE(prefs.File().empty());

        prefs.SetInt("CoinNo", 3);
        prefs.SetInt("CoinNo", 4);
        EXPECT_EQ(prefs.GetInt("CoinNo"), 4);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "prefs.json" / "inside"));  // not moved or replaced
}

// A file that cannot be read (EIO: reading this process's memory at address 0) is a store failure
// like the others: the game plays from memory, and a caller that stops instead gets the reason.
TEST_F(PrefsFileTest, AReadErrorLeavesAMemoryStoreOrGivesTheReason) {
    const fs::path unreadable = "/proc/self/mem";
    Log log;
    log.Quiet();
    PrefsStore prefs;
    EXPECT_FALSE(prefs.Open(unreadable, log));
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Prefs: /proc/self/mem: cannot read the file (Input/output "
                                       "error); saved values will last only until the game quits"});
    prefs.SetInt("CoinNo", 3);
    EXPECT_EQ(prefs.GetInt("CoinNo"), 3);
    EXPECT_TRUE(prefs.File().empty());

    Log quiet;
    quiet.Quiet();
    PrefsStore stopping;
    // TryOpen returns the bare reason and logs nothing, whereas Open above wraps the same reason
    // in a "Prefs: " prefix and a note on what it means for saved values.
    EXPECT_EQ(stopping.TryOpen(unreadable, quiet),
              "/proc/self/mem: cannot read the file (Input/output error)");
    EXPECT_TRUE(quiet.Lines().empty());
}

// The save's temporary file is a new file of its own: a link planted where one used to be
// named (pid and a serial number) is never written through.
TEST_F(PrefsFileTest, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
    const fs::path victim = dir_ / "victim.txt";
    WriteFile(victim, "keep me");
    // The store runs in this process, so getpid() gives the id its temporary names would carry.
    // Four serial numbers are planted against two saves.
    for (int n = 0; n < 4; ++n)
        fs::create_symlink(victim,
                           dir_ / ("prefs.json.tmp." + std::to_string(::getpid()) + "." + std::to_string(n)));
    PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(file_, log_));
    prefs.SetInt("CoinNo", 5);
    prefs.SetInt("CoinNo", 6);
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_TRUE(log_.Lines().empty());
    PrefsStore again;
    ASSERT_TRUE(again.Open(file_, log_));
    EXPECT_EQ(again.GetInt("CoinNo"), 6);
}

struct WriteFailureCase {
    const char* name;
    void (*breakFolder)(const fs::path& dir);
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class PrefsWriteFailureTest : public PrefsFileTest, public ::testing::WithParamInterface<WriteFailureCase> {};

// The store opens and saves normally first, so what breaks is a later write, not Open. Both
// changes after the break must remain readable, yet share a single log line.
TEST_P(PrefsWriteFailureTest, KeepsValuesInMemoryAndReportsOnce) {
    PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(file_, log_));
    prefs.SetInt("CoinNo", 1);

    GetParam().breakFolder(dir_);
    prefs.SetInt("CoinNo", 2);
    prefs.SetInt("LevelNo", 3);
    EXPECT_EQ(prefs.GetInt("CoinNo"), 2);
    EXPECT_EQ(prefs.GetInt("LevelNo"), 3);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_NE(log_.Lines()[0].find(file_.string()), std::string::npos) << log_.Lines()[0];

    // Once the folder is back, the next change saves everything held in memory.
    std::error_code ec;
    // The error_code form does not throw. It has to cope with both rows: in one the folder is
    // already gone, in the other a regular file stands in its place.
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    // Saving is triggered by a change, so a new key is set. CoinNo 2 and LevelNo 3 never reached
    // the disk before, and their presence below shows that the whole store is written, not just
    // the changed key.
    prefs.SetInt("Sound", 1);
    EXPECT_EQ(log_.Lines().size(), 1u);
    PrefsStore again;
    ASSERT_TRUE(again.Open(file_, log_));
    EXPECT_EQ(again.ToJson(), R"({"CoinNo":2,"LevelNo":3,"Sound":1})");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PrefsWriteFailureTest,
    ::testing::Values(WriteFailureCase{"FolderRemoved", [](const fs::path& dir) { fs::remove_all(dir); }},
                      WriteFailureCase{"FolderReplacedByFile",
                                       [](const fs::path& dir) {
                                           // The folder has to go first, because a file cannot be
                                           // written at a path that is still a folder.
                                           fs::remove_all(dir);
                                           WriteFile(dir, "not a folder");
                                       }}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& row) { return std::string(row.param.name); });

// Makes writes past `bytes` fail with EFBIG, like a full disk (root ignores permissions).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Passing the limit raises SIGXFSZ, whose default action ends the process. Only with the
        // signal ignored does write return EFBIG to the caller.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &oldAction_);
        // Starts from the old limits so that only the soft one changes. A lowered hard limit could
        // not be raised again by an ordinary process, and the destructor could not undo it.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the signal action is restored; in the other order, a write in
    // between could still kill the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    // A copy would restore the old settings a second time, possibly while another limit is meant
    // to be active.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
};

TEST_F(PrefsFileTest, FailedWriteKeepsTheOldFileWhole) {
    PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(file_, log_));
    prefs.SetInt("CoinNo", 1);
    const std::string before = ReadFile(file_);
    {
        // Leaves room for 4 bytes more than the old file, so a new file can be begun but not
        // finished: the quoted key "UnlockedCharacter" alone takes 19. The CoinNo save fails too,
        // since it writes that key as well. The limit covers regular files written by the whole
        // process, test output included, so the scope is kept short.
        FileSizeLimit full(before.size() + 4);
        prefs.SetInt("UnlockedCharacter", 2);
        prefs.SetInt("CoinNo", 5);
    }
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"prefs.json"});  // the partial temp is gone
    EXPECT_EQ(prefs.GetInt("UnlockedCharacter"), 2);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_NE(log_.Lines()[0].find(file_.string()), std::string::npos) << log_.Lines()[0];

    // With the limit lifted, this one change also brings the two earlier values to disk.
    prefs.SetInt("LevelNo", 4);
    PrefsStore again;
    ASSERT_TRUE(again.Open(file_, log_));
    EXPECT_EQ(again.ToJson(), R"({"CoinNo":5,"LevelNo":4,"UnlockedCharacter":2})");
}

// --- kills -----------------------------------------------------------------------------------

// A child keeps saving "k" = base+1, base+2, ... and reports each value once SetInt returned. Killed
// at random moments, it must leave a file holding the last reported value or the one after it.
TEST_F(PrefsFileTest, KillAtAnyMomentKeepsEveryReturnedWrite) {
    // A fixed seed repeats the same delays of 0 to 3000 microseconds on each run, though where the
    // kill lands still depends on scheduling.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int32_t base = 0;
    int waited = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            Log log;
            log.Quiet();
            PrefsStore prefs;
            if (!prefs.Open(file_, log)) ::_exit(2);
            // Starts above the value already in the file, because setting an equal value would
            // write nothing and the report would prove nothing.
            for (int32_t i = base + 1; i < base + 1000000; ++i) {
                prefs.SetInt("k", i);
                // A logged line means a save failed, so the child stops with its own exit code
                // instead of reporting a value that is not on disk.
                if (!log.Lines().empty()) ::_exit(3);
                // Sent only after SetInt returned, which makes the number a promise that the value
                // is saved. A write this small to a pipe is atomic, so the parent never sees half
                // a number.
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(4);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        // With nothing reported yet, the file must still hold at least what the previous round
        // left.
        int32_t last = base;
        int32_t reported = 0;
        // Most rounds let it get going first; some kill it while it is still starting up.
        if (round % 4 != 0) {
            // Blocks until the first report arrives, so at least one save has finished in this
            // round before the kill.
            ASSERT_EQ(::read(fds[0], &reported, sizeof reported), sizeof reported);
            last = reported;
            ++waited;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that stopped by itself shows up here: exit code 3, for example, gives a raw
        // status of 768.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
        // Reports still in the pipe outlive the child and are collected here. The loop ends
        // because the child is dead and the parent closed its own copy of the write end; otherwise
        // read would wait forever.
        while (::read(fds[0], &reported, sizeof reported) == sizeof reported)
            last = reported;
        ::close(fds[0]);

        Log log;
        log.Quiet();
        PrefsStore check;
        ASSERT_TRUE(check.Open(file_, log));
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        const int32_t saved = check.GetInt("k");
        // The file can be one ahead when the kill falls between the save and its report. If 57 was
        // the last number in the pipe and 58 had just been saved, then last is 57 and saved is 58.
        // Anything lower is a lost write.
        EXPECT_GE(saved, last);
        EXPECT_LE(saved, last + 1);
        // The child may have died with a temporary file half written; since it has been reaped,
        // the Open above must have removed it. A kill in the first round can leave the folder
        // empty, which the loop accepts.
        for (const std::string& name : Entries(dir_))
            EXPECT_EQ(name, "prefs.json");
        base = saved;
    }
    // 8 of the 30 rounds (0, 4, ... 28) do not wait, which leaves 22 that each raise base by at
    // least one.
    EXPECT_GE(base, waited);  // each round that waited saw a write land
}

// --- where the file lives --------------------------------------------------------------------

class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string because the pointer from getenv may become invalid once the
        // variable is changed. An empty old_ means the variable was unset, which is kept apart
        // from one set to "".
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefsDefaultFile, FollowsXdgThenHomeThenCurrentFolder) {
    const fs::path fromHome = "/home/player/.local/share/mobrix/prefs.json";
    const fs::path local = fs::path(".") / "mobrix-data" / "prefs.json";
    // A null entry means unset. Empty values are treated the same way, for XDG_DATA_HOME as for
    // HOME, and the current folder is used only when neither gives a usable path.
    const struct {
        const char* xdg;
        const char* home;
        fs::path expected;
    } cases[] = {
        {"/data/xdg", "/home/player", "/data/xdg/mobrix/prefs.json"},
        {nullptr, "/home/player", fromHome},
        {"", "/home/player", fromHome},
        {"relative/xdg", "/home/player", fromHome},  // XDG says relative values are ignored
        {"/data/xdg", nullptr, "/data/xdg/mobrix/prefs.json"},
        {nullptr, nullptr, local},
        {nullptr, "", local},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // Both variables are set on each pass and restored at its end, so no row sees what an
        // earlier one left, and the real environment of the test run does not matter.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(PrefsStore::DefaultFile(), c.expected);
    }
}

}  // namespace
}  // namespace mobrix
