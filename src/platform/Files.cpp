/*
 * Wraps POSIX file calls so that callers see plain results instead of descriptors and errno. Reads
 * pass through OpenRegularForRead, which vets the opened descriptor, and then loop until the
 * wanted bytes arrive. Atomic writes run in a fixed order: OpenTemp, WriteAllFd, then FinishTemp,
 * which flushes, closes and renames. Each of those steps first asks the shared fault hook. The
 * temporary name carries the process id, and RemoveStaleTempFiles later reads that id back to
 * decide which leftovers may go.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {

// stat follows links, so a link to a regular file counts as one, while a dangling link does not.
bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Opens a file for reading without ever blocking (a named pipe or a device
// would hold the open or the first read forever) and only when it is a
// regular file. Returns the descriptor and the size, or -1.
static int OpenRegularForRead(const std::string& path, std::uint64_t* size, ReadStatus* why) {
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY stops a terminal
    // device from becoming the controlling terminal during the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (why)
            *why =
                errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
        return -1;
    }
    // Checking the descriptor rather than the path means that the file tested is the file read,
    // even if the path is replaced in between.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = ReadStatus::NotRegular;
        return -1;
    }
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

template <typename Buffer>
static ReadStatus ReadAll(const std::string& path, Buffer& out, std::uint64_t maxBytes) {
    // Clearing first means that a failed open or an oversized file leaves out empty, not holding
    // an earlier file's bytes.
    out.clear();
    ReadStatus why = ReadStatus::Unreadable;
    std::uint64_t size = 0;
    int fd = OpenRegularForRead(path, &size, &why);
    if (fd < 0) return why;
    if (size > maxBytes) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }
    // An allocation failure becomes TooLarge instead of an exception, and the descriptor is closed
    // on that path too.
    try {
        out.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        out = Buffer();
        return ReadStatus::TooLarge;
    }
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank after its size was taken yields fewer bytes; trimming drops the zero
    // filling that resize put at the end.
    out.resize(done);
    return ReadStatus::Ok;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    return ReadAll(path, out, kNoReadLimit) == ReadStatus::Ok;
}
bool ReadWholeFile(const std::string& path, std::string& out) {
    return ReadAll(path, out, kNoReadLimit) == ReadStatus::Ok;
}
ReadStatus ReadFileUpTo(const std::string& path, std::uint64_t maxBytes,
                        std::vector<std::uint8_t>& out) {
    return ReadAll(path, out, maxBytes);
}
ReadStatus ReadFileUpTo(const std::string& path, std::uint64_t maxBytes, std::string& out) {
    return ReadAll(path, out, maxBytes);
}

const char* ReadStatusText(ReadStatus status) {
    switch (status) {
        case ReadStatus::Ok:
            return "read";
        case ReadStatus::Missing:
            return "missing";
        case ReadStatus::NotRegular:
            return "not a regular file";
        case ReadStatus::TooLarge:
            return "too large";
        case ReadStatus::Unreadable:
            // Leaving the switch here lets a value outside the enum share the final text.
            break;
    }
    return "cannot be read";
}

bool ReadFileRange(const std::string& path, std::uint64_t offset, void* dst, std::size_t size) {
    int fd = OpenRegularForRead(path, nullptr, nullptr);
    if (fd < 0) return false;
    size_t done = 0;
    // pread may deliver less than asked, so each turn moves both the destination and the offset by
    // done: after 60 of 100 bytes, the next call asks for 40 at offset + 60. A failed call may
    // already have filled part of dst.
    while (done < size) {
        ssize_t n = ::pread(fd, static_cast<char*>(dst) + done, size - done,
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == size;
}

// The suffix must stay ".tmp" followed by decimal digits, since RemoveStaleTempFiles parses
// exactly that form. Appending to the full path keeps the temporary file in the target's folder,
// and so within reach of a rename.
static std::string TempNameFor(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid());
}

// An empty hook allows every step.
static WriteFaultHook g_WriteFault;

void SetWriteFaultHook(WriteFaultHook hook) { g_WriteFault = std::move(hook); }

// False (with errno set as a full disk would) when a fault is injected at
// this step.
static bool StepAllowed(const std::string& path, WriteStep step) {
    if (g_WriteFault && !g_WriteFault(path, step)) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// WriteFileAtomic calls this once per file but CopyFileAtomic once per chunk, so a hook can see
// the Write step several times for one copy.
static bool WriteAllFd(const std::string& path, int fd, const void* data, std::size_t size) {
    if (!StepAllowed(path, WriteStep::Write)) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

static int OpenTemp(const std::string& path, const std::string& tmp) {
    if (!StepAllowed(path, WriteStep::Open)) return -1;
    // O_TRUNC discards what an earlier process with the same id may have left under this name, and
    // O_NOFOLLOW makes the open fail if the name is a symbolic link.
    return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
}

// Flushes and closes the temporary file, then renames it over path; the
// temporary file is removed on any failure so that the target is untouched.
static bool FinishTemp(const std::string& path, const std::string& tmp, int fd, bool ok) {
    // The flush comes before the rename so that the target's name is not given to data that has
    // yet to reach the disk. Once ok is false, the remaining steps are skipped.
    ok = ok && StepAllowed(path, WriteStep::Flush) && ::fsync(fd) == 0;
    // close stands on the left of the && so that it runs even after a failure; swapping the
    // operands would leak the descriptor.
    ok = (::close(fd) == 0) && ok;
    ok = ok && StepAllowed(path, WriteStep::Rename) && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size) {
    std::string tmp = TempNameFor(path);
    int fd = OpenTemp(path, tmp);
    if (fd < 0) return false;
    return FinishTemp(path, tmp, fd, WriteAllFd(path, fd, data, size));
}

// The copy moves through a 64 KiB stack buffer, so memory use does not grow with the file. A read
// or write error only clears ok; FinishTemp then closes and removes the temporary file.
bool CopyFileAtomic(const std::string& src, const std::string& dst) {
    int in = OpenRegularForRead(src, nullptr, nullptr);
    if (in < 0) return false;
    std::string tmp = TempNameFor(dst);
    int out = OpenTemp(dst, tmp);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!WriteAllFd(dst, out, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return FinishTemp(dst, tmp, out, ok);
}

int RemoveStaleTempFiles(const std::string& folder) {
    int removed = 0;
    // ListDirectory collects the names before the loop starts, so unlinking does not disturb a
    // directory scan in progress.
    for (const std::string& name : ListDirectory(folder)) {
        // The last ".tmp" is the one that counts, and a name with nothing before it is skipped:
        // "save.dat.tmp123" qualifies, ".tmp123" does not.
        const std::size_t tmp = name.rfind(".tmp");
        if (tmp == std::string::npos || tmp == 0) continue;
        const std::string digits = name.substr(tmp + 4);
        // At most nine digits fit both long and pid_t, so stol cannot throw on what passes here.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::stol(digits);
        // The file of a writer still at work (another copy of the program) stays.
        if (pid == ::getpid() || (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0)) continue;
        const std::string path = JoinPath(folder, name);
        // lstat does not follow links, so a symbolic link with a matching name is left alone.
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

bool AppendToFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose writes out the buffered text and can itself fail, so it is called first and its
    // result counts as well.
    return std::fclose(f) == 0 && ok;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    // The loop runs one step past the end so that the last component is created too: "a/b" makes
    // "a" at the slash and "a/b" at the end. With a leading '/', cur is still empty and nothing is
    // made.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!cur.empty() && !IsDirectory(cur)) {
                // EEXIST is accepted because another process may create the folder between the
                // check and the call; the final IsDirectory rejects a non-folder of that name.
                if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
            }
        }
        if (i < path.size()) cur += path[i];
    }
    return IsDirectory(path);
}

// rename replaces an existing target file and fails when the two paths lie on different file
// systems.
bool RenameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

std::string WithSlash(const std::string& folder) {
    // An empty folder stays empty; adding a slash would turn a relative path into one from the
    // root.
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return WithSlash(folder) + name;
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof(buf))) return "./";
    return WithSlash(buf);
}

std::string ExecutableDirectory() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return CurrentDirectory();
    // readlink writes no terminator, which is why one byte of buf was held back. From
    // "/opt/app/run" the result is "/opt/app/".
    buf[n] = 0;
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? CurrentDirectory() : p.substr(0, slash + 1);
}

bool CanCreateFileIn(const std::string& dir) {
    const std::string probe = JoinPath(dir, ".velunar-write-probe." + std::to_string(::getpid()));
    // O_EXCL fails if the name exists, so the unlink below removes only a file made here.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string RealPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace platform
