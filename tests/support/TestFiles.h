// TestFiles: the files a test makes and reads back. A TempFolder is a fresh folder of the test's
// own under the test run's temporary folder, removed with everything in it when it goes; the
// free functions read a whole file, write one (making its folders), split text into lines, and
// run a shell command with what it prints caught in files.
//
//     TempFolder dir("mobrix-runner");                // <tmp>/mobrix-runner-XXXXXX, made now
//     WriteFile(dir / "content/scenes.json", "{}");
//     EXPECT_EQ(ReadFile(dir / "content/scenes.json"), "{}");
//     EXPECT_EQ(Lines("a\nb\n"), (std::vector<std::string>{"a", "b"}));
//     const ShellResult r = RunShell(ShellQuote(MOBRIX_BINARY) + " --help", dir.path());
//
// Header only, so every test program can use it without linking anything.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace mobrix {

class TempFolder {
public:
    // Throws when the folder cannot be made: the fixture's test then fails at its start.
    explicit TempFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's bytes, making its folders first.
inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The lines of `text` without their "\n"; a last line without one counts too.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// `text` in single quotes for sh, its own single quotes escaped.
inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct ShellResult {
    int code = -1;  // the exit status; -1 when the command did not exit by itself
    std::string out;
    std::string err;
};

// Runs `command` with sh and no standard input; what it prints is caught in `dir`'s stdout.txt
// and stderr.txt and read back.
inline ShellResult RunShell(const std::string& command, const std::filesystem::path& dir) {
    const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string full =
        command + " </dev/null >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
    const int status = std::system(full.c_str());
    ShellResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

}  // namespace mobrix
