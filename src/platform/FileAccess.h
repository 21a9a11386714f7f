// FileAccess: the one way the game opens files on the desktop and in headless runs. Everything it
// writes (the save, the reminder schedule, the records, the log, the pictures) and everything it
// reads whole goes through here, so no flag can make it replace a device, a folder or what a link
// points at, block on a FIFO, read without end, or write one file in two roles.
//
//     FileRoles roles;                                     // before anything is opened for writing
//     if (auto why = roles.Claim("run/save.json", "--prefs")) fail(*why);
//     if (auto why = roles.Claim("run/save.json", "--log")) fail(*why);   // "... is also --prefs"
//
//     OutputFile out;                                       // records: truncated or appended to
//     if (auto why = out.Open("run/events.jsonl", OutputFile::Mode::Truncate)) fail(*why);
//     out.Write("{...}\n");                                 // false once a write fails; failure() says why
//
//     if (auto why = ReplaceFile("save.json", text)) ...    // whole, atomically (temp, sync, rename)
//     ReadRegularFile("save.json", kMaxFileBytes, text, problem);
//
// A target may be absent (it is created) or a regular file; anything else (a symbolic link, a
// device such as /dev/null or /dev/full, a FIFO, a folder, a socket) is refused with a reason and
// left as it is. Links are never followed: files are opened with O_NOFOLLOW and checked again with
// fstat after opening, so a swap between the check and the open is caught too.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mobrix {

// What is at `file` when it is not something the game may write: "a symbolic link", "a folder",
// "a character device", ...; nullopt when it is absent or a regular file.
std::optional<std::string> NotWritableKind(const std::filesystem::path& file);

// "FILE is a character device, not a regular file; it was left as it is" for a target that must
// not be written; nullopt when it may be.
std::optional<std::string> CheckWritable(const std::filesystem::path& file);

// One role per file. Files are compared by device and inode when they exist (so two names of
// one file, a hard link or a path through another folder, are caught), by their folder's device
// and inode and their name when they do not yet.
class FileRoles {
public:
    // Takes `file` for `role` ("--prefs", "the player's save"): the reason when it is not a
    // regular file or another role has it already.
    std::optional<std::string> Claim(const std::filesystem::path& file, const std::string& role);
    // Only the one-role check (for a file that is only read, or whose own writer reports a bad kind).
    std::optional<std::string> ClaimName(const std::filesystem::path& file, const std::string& role);

private:
    struct Held {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        std::string name;  // set when the file does not exist yet: its name in that folder
        std::string role;
    };
    std::vector<Held> held_;
};

// A file written line by line (records, the log). Every write is checked: the first failure is
// kept in failure() and later writes are dropped, so a full disk is reported once, not silently.
class OutputFile {
public:
    enum class Mode { Truncate, Append };
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file's folder and opens it; the reason when it cannot be written (failure()
    // says it too).
    std::optional<std::string> Open(const std::filesystem::path& file, Mode mode);
    void Close();
    bool open() const { return fd_ >= 0; }
    // The whole text, or false (and failure() set).
    bool Write(std::string_view text);
    // Size of the file as written so far (appending: including what it held).
    unsigned long long size() const { return size_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::optional<std::string> OpenFd(const std::filesystem::path& file, Mode mode);
    int fd_ = -1;
    unsigned long long size_ = 0;
    std::optional<std::string> failure_;
    std::filesystem::path path_;
};

// Writes `text` as the whole of `file`: a fresh temporary file beside it, synced, then renamed
// over it, so a kill at any moment leaves the old file or the new one. Refuses a target that is
// not a regular file. The reason on failure ("write: No space left on device").
std::optional<std::string> ReplaceFile(const std::filesystem::path& file, const std::string& text);

// Reads a regular file of at most maxBytes whole (never a device, a FIFO or a folder, which are
// refused at once without blocking). False with a problem: "cannot read the file (...)".
bool ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& text,
                     std::string& problem);

// Moves a corrupt file to the first free "<file>.corrupt[.N]" (never over an older backup); false
// with `error` when it cannot.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& backup, std::string& error);

// Removes what killed writers left: "<name>.tmp.<pid>.<random>" of processes that are gone.
void RemoveStaleTemps(const std::filesystem::path& file);

}  // namespace mobrix
