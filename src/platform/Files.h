// Files and folders.
//
// Everything we write for the player (saves, system data, read-text record,
// settings, registry) goes through WriteFileAtomic: the data lands in a
// temporary file beside the target, is flushed to disk and then renamed over
// the target, so a crash or a full disk never leaves a half-written file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);

// Every read opens without blocking and refuses anything but a regular file
// (a named pipe given as a file must not hold the program).
enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };
constexpr std::uint64_t kNoReadLimit = ~std::uint64_t{0};
// Whole file into out. False (out emptied) when it cannot be read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& out);
// Whole file into out when it holds at most maxBytes; the size is checked
// before anything is allocated. Says why it failed.
ReadStatus ReadFileUpTo(const std::string& path, std::uint64_t maxBytes,
                        std::vector<std::uint8_t>& out);
ReadStatus ReadFileUpTo(const std::string& path, std::uint64_t maxBytes, std::string& out);
const char* ReadStatusText(ReadStatus status);
// Reads size bytes at offset. False when the file is shorter or unreadable.
[[nodiscard]] bool ReadFileRange(const std::string& path, std::uint64_t offset, void* dst,
                                 std::size_t size);
std::int64_t FileSize(const std::string& path);  // -1 when missing

[[nodiscard]] bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size);
[[nodiscard]] inline bool WriteFileAtomic(const std::string& path, const std::string& data) {
    return WriteFileAtomic(path, data.data(), data.size());
}
// Copies src to a temporary name in dst's folder, then renames it over dst.
[[nodiscard]] bool CopyFileAtomic(const std::string& src, const std::string& dst);
// Adds text at the end of the file, creating it (logs only: not atomic).
[[nodiscard]] bool AppendToFile(const std::string& path, const std::string& text);
// Removes the "<name>.tmp<pid>" files that a writer killed in the middle of
// an atomic write left in folder (never those of a process still running).
// Returns how many went.
int RemoveStaleTempFiles(const std::string& folder);

// Fault injection for tests: the hook is asked before each step of an
// atomic write of the given target; false makes that step fail as a full
// disk would (the temporary file is removed, the target left as it was).
enum class WriteStep { Open, Write, Flush, Rename };
using WriteFaultHook = std::function<bool(const std::string& target, WriteStep step)>;
void SetWriteFaultHook(WriteFaultHook hook);

// Creates the folder and its parents; an existing folder is fine.
[[nodiscard]] bool MakeDirectories(const std::string& path);
[[nodiscard]] bool RenameFile(const std::string& from, const std::string& to);
[[nodiscard]] bool RemoveFile(const std::string& path);
// Names (not paths) of the entries of a folder; empty when unreadable.
std::vector<std::string> ListDirectory(const std::string& path);

// True when a new file can be created in dir (one is made and removed
// again): permission bits alone say nothing for root or a read-only mount.
bool CanCreateFileIn(const std::string& dir);
// The absolute path with links resolved; path itself when it does not exist.
std::string RealPath(const std::string& path);

// Current directory, ending with '/'.
std::string CurrentDirectory();
// Folder of the running program, ending with '/'.
std::string ExecutableDirectory();
// Joins folder and name with exactly one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);
// Ensures a trailing '/'.
std::string WithSlash(const std::string& folder);

}  // namespace platform
