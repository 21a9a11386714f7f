// Log: the developer log.
//
// Every line the game logs is part of its behaviour: it is written as given, with no prefix and
// no timestamp, one line per call. A Log writes to an output stream (stderr by default, or a
// file) and keeps the lines in memory so tests can read them. Each line goes through
// PrintableLine first, so text from a file or a name can never add a line of its own.
//
//     Log log;                       // stderr + memory
//     log.Line("Level is3");
//     log.Lines().back();            // "Level is3"
//     log.OpenFile("run.log");       // from now on to the file instead of stderr
//
// A Log belongs to its World (or to whoever made it); there is no global one.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mobrix {

class OutputFile;

// `text` as one line of printable text, the one form every message the program prints takes:
// a newline, a tab and the other control characters (NUL among them), and bytes that are not
// UTF-8, become visible escapes (\n, \t, \x00, \xff). Plain printable text comes back as it was.
//     PrintableLine("a\nmobrix: b")   // the two characters \ and n: one line that poses as no other
std::string PrintableLine(std::string_view text);

class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Line(std::string_view text);

    // Sends further lines to this file (truncated) instead of stderr. False if it cannot be opened.
    bool OpenFile(const std::string& path);
    // OpenFile with the reason it cannot be (a regular file only, never through a link).
    std::optional<std::string> TryOpenFile(const std::string& path);
    // The file and the reason once a line could not be written to it (a full disk); the lines
    // after it are dropped.
    std::optional<std::string> failure() const;
    // Sends further lines nowhere but memory (tests).
    void Quiet();
    // Stop keeping lines in memory (a long desktop session need not hoard them).
    void KeepInMemory(bool keep) { keep_ = keep; }

    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    std::FILE* out_;
    bool ownsOut_ = false;
    std::unique_ptr<OutputFile> file_;
    bool keep_ = true;
    std::vector<std::string> lines_;
};

// A float as log lines write it, the same on every front end: the fewest significant digits that
// read back as the same float, in plain decimal unless scientific notation is strictly shorter
// ("100", "0", "12.5", "-10", "0.1", "1e+20"): the characters std::to_chars writes. It is made from
// printf's exactly rounded digits, which every C library agrees on, since the browser's library has
// no floating-point to_chars and "%g" would write 100 as "1e+02". Infinities and NaNs come out as
// "inf", "-inf", "nan" and "-nan".
std::string FloatText(float value);

}  // namespace mobrix
