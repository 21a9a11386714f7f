/*
 * Opens, writes, replaces, reads and backs up files through POSIX calls, and turns away targets
 * that are not regular files. Writers look at the path with lstat first, and OutputFile checks
 * again with fstat on the opened descriptor, because the path can change in between. Running
 * output goes through OutputFile, which keeps its first failure until the next Open. Whole-file
 * saves go through ReplaceFile, whose temporary names carry the pid that RemoveStaleTemps later
 * reads back. FileRoles keeps its own list and compares a new claim with the earlier ones.
 */
#include "platform/FileAccess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <random>
#include <system_error>

namespace mobrix {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// A bare name such as "save.json" has an empty parent path, which open() and stat() would reject,
// so "." stands for the current folder.
fs::path FolderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string Refusal(const fs::path& file, const char* kind) {
    return file.string() + " is " + kind + ", not a regular file; it was left as it is";
}

// Returns the error through err instead of leaving it in errno, so a close() made before the
// message is built cannot overwrite it.
bool WriteAll(int fd, std::string_view text, int& err) {
    const char* p = text.data();
    size_t left = text.size();
    // write() may take only part of the text: of 10 bytes it may accept 4, and the next turn then
    // sends the remaining 6 from p + 4.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            // A return of 0 sets no errno. Treating it as a full disk ends a loop that could
            // otherwise spin forever.
            err = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Syncing the folder makes a new or renamed entry in it durable; syncing the file alone covers its
// contents, not its name.
bool FsyncFolder(const fs::path& dir, std::string& error) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "open folder: " + ErrnoText(errno);
        return false;
    }
    // Some filesystems cannot sync a folder (EINVAL); the rename itself has still happened.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) error = "sync folder: " + ErrnoText(errno);
    ::close(fd);
    return ok;
}

// The random part of a temporary file's name: 16 hex digits from a source seeded once per process.
std::string TempSuffix() {
    static std::mt19937_64 source{(uint64_t{std::random_device{}()} << 32) ^ std::random_device{}() ^
                                  static_cast<uint64_t>(::getpid())};
    static constexpr char kHex[] = "0123456789abcdef";
    uint64_t bits = source();
    std::string out(16, '0');
    // Takes the lowest four bits first, so bits = 0x2F gives "f2" followed by fourteen zeros.
    for (char& c : out) {
        c = kHex[bits & 0xF];
        bits >>= 4;
    }
    return out;
}

}  // namespace

std::optional<std::string> NotWritableKind(const fs::path& file) {
    struct stat st {};
    // lstat looks at the link itself, where stat would report the regular file behind it and let
    // the link pass.
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;  // absent (or unreachable: the open says why)
    if (S_ISREG(st.st_mode)) return std::nullopt;
    return std::string(KindOf(st.st_mode));
}

std::optional<std::string> CheckWritable(const fs::path& file) {
    if (const auto kind = NotWritableKind(file)) return Refusal(file, kind->c_str());
    return std::nullopt;
}

std::optional<std::string> FileRoles::Claim(const fs::path& file, const std::string& role) {
    if (auto why = CheckWritable(file)) return role + " " + *why;
    return ClaimName(file, role);
}

std::optional<std::string> FileRoles::ClaimName(const fs::path& file, const std::string& role) {
    Held held;
    held.role = role;
    struct stat st {};
    // stat follows links, so a link and its target count as one file here. An existing file leaves
    // held.name empty, because device and inode already identify it.
    if (::stat(file.c_str(), &st) == 0) {
        held.device = st.st_dev;
        held.inode = st.st_ino;
    } else {
        // Not there yet: the same folder and the same name would make it one file.
        struct stat dir {};
        if (::stat(FolderOf(file).c_str(), &dir) == 0) {
            held.device = dir.st_dev;
            held.inode = dir.st_ino;
        }
        held.name = file.filename().string();
        if (held.name.empty()) held.name = file.string();
        // Without a folder there is no inode to compare, so the normalized absolute path takes its
        // place: "new/a" and "new/x/../a" then clash as they should.
        if (held.inode == 0) held.name = fs::absolute(file).lexically_normal().string();
    }
    for (const Held& other : held_) {
        if (other.device == held.device && other.inode == held.inode && other.name == held.name)
            return file.string() + " is already " + other.role + "; one file cannot also be " + role;
    }
    // Recorded only once no clash was found, so a refused claim leaves the list unchanged.
    held_.push_back(std::move(held));
    return std::nullopt;
}

OutputFile::~OutputFile() {
    Close();
}

std::optional<std::string> OutputFile::Open(const fs::path& file, Mode mode) {
    // Close comes before the reset because closing the previous file can itself set failure_,
    // which must not be charged to the new one.
    Close();
    failure_.reset();
    path_ = file;
    failure_ = OpenFd(file, mode);
    return failure_;
}

std::optional<std::string> OutputFile::OpenFd(const fs::path& file, Mode mode) {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the open below fails and
    // gives the reason.
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    if (auto why = CheckWritable(file)) return why;
    // O_NONBLOCK: a FIFO planted after the check must not hold the game; O_NOFOLLOW: nor a link.
    // Not O_TRUNC: nothing is cut before the file is known to be a regular one.
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : 0);
    const int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0) {
        const int err = errno;
        // With O_NOFOLLOW a link as the last name fails with ELOOP, so a link that appeared after
        // the check gets the same refusal text as one found by it.
        if (err == ELOOP) return Refusal(file, "a symbolic link");
        return ErrnoText(err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refusal(file, KindOf(st.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Appending counts on from what the file held: 120 bytes there and 30 written make 150.
    size_ = static_cast<unsigned long long>(st.st_size);
    if (mode == Mode::Truncate && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return ErrnoText(err);
    }
    if (mode == Mode::Truncate) size_ = 0;
    // Stored only after every check has passed. On the failing paths the descriptor is closed
    // locally and fd_ stays -1, so open() reports false.
    fd_ = fd;
    return std::nullopt;
}

void OutputFile::Close() {
    // A close error can be the first news of a lost write, so it is kept, but not over an earlier
    // failure, which is nearer the cause.
    if (fd_ >= 0 && ::close(fd_) != 0 && !failure_) failure_ = "close: " + ErrnoText(errno);
    fd_ = -1;
}

bool OutputFile::Write(std::string_view text) {
    // After one failure nothing more is written, even if space is freed, so no later line can
    // follow a half-written one.
    if (fd_ < 0 || failure_) return false;
    int err = 0;
    if (!WriteAll(fd_, text, err)) {
        failure_ = ErrnoText(err);
        return false;
    }
    size_ += text.size();
    return true;
}

std::optional<std::string> ReplaceFile(const fs::path& file, const std::string& text) {
    if (const auto kind = NotWritableKind(file))
        return "it is " + *kind + ", not a regular file; it was left as it is";
    const fs::path dir = FolderOf(file);
    fs::path temp;
    int fd = -1;
    // A fresh file of our own: never one that is already there, nor what a link planted under
    // the name points to. The name is the writer's pid (for RemoveStaleTemps) and a random part.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // The temporary file sits in the target's own folder because rename() cannot move a file
        // across filesystems.
        temp = dir / (file.filename().string() + ".tmp." + std::to_string(::getpid()) + "." + TempSuffix());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name collision is worth another random suffix. Other errors stop the loop at
        // once, with errno still intact for the message below.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return "create " + temp.filename().string() + ": " + ErrnoText(errno);
    std::string failure;
    int err = 0;
    // The contents are synced before the rename; otherwise a crash could leave the final name on
    // data that never reached the disk.
    if (!WriteAll(fd, text, err)) {
        failure = "write: " + ErrnoText(err);
    } else if (::fsync(fd) != 0) {
        failure = "sync: " + ErrnoText(errno);
    }
    if (::close(fd) != 0 && failure.empty()) failure = "close: " + ErrnoText(errno);
    // Checked again just before the swap: rename() would replace whatever has the name by then.
    if (failure.empty()) {
        if (const auto kind = NotWritableKind(file))
            failure = "it is " + *kind + ", not a regular file; it was left as it is";
    }
    if (failure.empty() && ::rename(temp.c_str(), file.c_str()) != 0) failure = "rename: " + ErrnoText(errno);
    // Up to here the target has not been touched, so dropping the temporary file undoes
    // everything.
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        return failure;
    }
    // A failure reported from here differs from the earlier ones: the rename is done and the file
    // already has the new text.
    if (!FsyncFolder(dir, failure)) return failure;
    return std::nullopt;
}

bool ReadRegularFile(const fs::path& file, size_t maxBytes, std::string& text, std::string& problem) {
    text.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        problem = err == ENOENT ? "cannot read the file" : "cannot read the file (" + ErrnoText(err) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // A failed fstat leaves st zeroed, which matches none of the named kinds and ends in the
        // general "not a regular file" wording.
        problem = S_ISDIR(st.st_mode) ? "cannot read the file (" + ErrnoText(EISDIR) + ")"
                                      : std::string("cannot read the file (it is ") + KindOf(st.st_mode) +
                                            ", not a regular file)";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string failure;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = ErrnoText(errno);
            break;
        }
        // Checked before appending, so text never grows past maxBytes. The limit itself is
        // allowed: with 100, a file of 100 bytes is read and one of 101 is refused.
        if (text.size() + static_cast<size_t>(n) > maxBytes) {
            failure = maxBytes >= (size_t{1} << 20) ? "larger than " + std::to_string(maxBytes >> 20) + " MiB"
                                                    : "larger than " + std::to_string(maxBytes) + " bytes";
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (failure.empty()) return true;
    // The caller gets the whole file or an empty string, never the part read before the failure.
    text.clear();
    problem = "cannot read the file (" + failure + ")";
    return false;
}

// Moves a corrupt file to the first free "<file>.corrupt[.N]"; never replaces an older backup.
bool MoveAside(const fs::path& file, fs::path& backup, std::string& error) {
    // Tries ".corrupt", then ".corrupt.1" up to ".corrupt.999", and gives up after that.
    for (int n = 0; n < 1000; ++n) {
        fs::path candidate = file;
        candidate += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        // link() refuses an existing name, so no race can overwrite a backup. A filesystem without
        // hard links falls through to check-then-rename.
        if (::link(file.c_str(), candidate.c_str()) == 0) {
            ::unlink(file.c_str());
            // The move has already succeeded, so a failed folder sync is not reported as a failed
            // move.
            std::string ignored;
            FsyncFolder(FolderOf(file), ignored);
            backup = candidate;
            return true;
        }
        if (errno == EEXIST) continue;
        std::error_code ec;
        // symlink_status does not follow links, so even a dangling link counts as a taken name.
        if (fs::symlink_status(candidate, ec).type() != fs::file_type::not_found) continue;
        fs::rename(file, candidate, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        backup = candidate;
        return true;
    }
    error = "too many old backups";
    return false;
}

void RemoveStaleTemps(const fs::path& file) {
#ifndef __EMSCRIPTEN__
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        pid_t pid = 0;
        // Parsing stops at the first character that is not a digit: for "save.json.tmp.4242.ab12"
        // it yields 4242 and leaves ".ab12".
        const auto [rest, err] = std::from_chars(first, last, pid);
        // Zero and negative values must not reach kill(), where they mean process groups. This
        // process's own files are skipped because one may still be in use.
        if (err != std::errc() || rest == first || pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
        // it gone; a refusal for lack of permission means it is still there, so its file stays.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
#else
    (void)file;
#endif
}

}  // namespace mobrix
