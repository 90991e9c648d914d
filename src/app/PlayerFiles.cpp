/*
 * Decides which folder receives the player's files and brings earlier ones along.
 * ChoosePlayerFolder takes the forced folder, else the game folder if it is writable, else a
 * per-user folder named by GameFolderId; CarryOverPlayerFiles can then fill the chosen place from
 * the game folder. Paths are compared and hashed in their resolved form, so one folder reached by
 * two names counts as one.
 */
#include "app/PlayerFiles.h"

#include <cstdint>
#include <cstdio>

#include "core/ErrorLog.h"
#include "platform/Files.h"
#include "platform/System.h"

namespace {

std::string Absolute(const std::string& dir) {
    std::string abs = dir;
    if (abs.empty() || abs[0] != '/') abs = platform::CurrentDirectory() + abs;
    return platform::WithSlash(platform::RealPath(abs));
}

std::string UserDataRoot() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    const auto xdg = platform::EnvironmentVariable("XDG_DATA_HOME");
    if (xdg && !xdg->empty() && (*xdg)[0] == '/') return platform::JoinPath(*xdg, "velunar") + "/";
    const auto home = platform::EnvironmentVariable("HOME");
    // Without a home folder the files go below /tmp, so there is still a path to use.
    const std::string base = home && !home->empty() ? *home : "/tmp";
    return platform::JoinPath(base, ".local/share/velunar") + "/";
}

// A name written by an atomic write that never finished ("<name>.tmp<pid>").
bool IsTempName(const std::string& name) { return name.find(".tmp") != std::string::npos; }

}  // namespace

std::string GameFolderId(const std::string& gameDir) {
    const std::string path = Absolute(gameDir);
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : path) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char text[17];
    // Keeps the low 48 bits, which are 12 hex digits; zero padding keeps the length fixed.
    std::snprintf(text, sizeof(text), "%012llx",
                  static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFull));
    return text;
}

bool FolderWritable(const std::string& dir) { return platform::CanCreateFileIn(dir); }

std::string ChoosePlayerFolder(const std::string& gameDir, const std::string& forced, bool* moved) {
    const std::string game = platform::WithSlash(gameDir);
    std::string chosen;
    if (!forced.empty()) {
        chosen = Absolute(forced);
    } else {
        bool writable = FolderWritable(game);
        for (const char* sub : {"sys", "save"}) {
            const std::string folder = game + sub;
            // A subfolder that does not exist yet is no obstacle, as it can be made in a writable
            // game folder. One that exists but refuses files rules the game folder out.
            if (writable && platform::IsDirectory(folder)) writable = FolderWritable(folder);
        }
        chosen = writable ? game : UserDataRoot() + GameFolderId(game) + "/";
    }
    // A forced folder that is the game folder under another name is thus not reported as moved.
    const bool differs = Absolute(chosen) != Absolute(game);
    if (moved) *moved = differs;
    // A failure is only logged; the chosen path is returned all the same.
    if (differs && !platform::MakeDirectories(chosen))
        ErrorLog().Printf("ChoosePlayerFolder: cannot make %s", chosen.c_str());
    return differs ? chosen : game;
}

int CarryOverPlayerFiles(const std::string& gameDir, const std::string& dataDir) {
    int copied = 0;
    for (const char* sub : {"sys", "save"}) {
        const std::string from = platform::JoinPath(gameDir, sub);
        const std::string to = platform::JoinPath(dataDir, sub);
        for (const std::string& name : platform::ListDirectory(from)) {
            if (name.empty() || name[0] == '.' || IsTempName(name)) continue;
            const std::string src = platform::JoinPath(from, name);
            const std::string dst = platform::JoinPath(to, name);
            // An existing file wins, so repeating the call never overwrites newer saves, and with
            // both folders the same nothing is copied.
            if (platform::IsDirectory(src) || platform::FileExists(dst)) continue;
            // The target folder is made only once there is a file for it. A failed copy is logged
            // and left out of the count, and the rest go on.
            if (!platform::MakeDirectories(to) || !platform::CopyFileAtomic(src, dst)) {
                ErrorLog().Printf("CarryOverPlayerFiles: cannot copy %s to %s", src.c_str(),
                                  dst.c_str());
                continue;
            }
            ++copied;
        }
    }
    return copied;
}
