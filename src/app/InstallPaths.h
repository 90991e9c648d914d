// Single instance, install paths and the installer's registry entries.
#pragma once
#include <cstdint>
#include <string>

#include "platform/NamedMutex.h"

// Texts of this part of the start-up.
extern const char* const kGameTitle;           // "『ヴェルナール』"
extern const char* const kWindowClassName;     // "NVX_ADV_SYSTEM_APP_VELUNAR_CLASS"
extern const char* const kAppMutexName;        // "VELUNAR_app"
extern const char* const kLauncherMutexName;   // "VELUNAR_menu"
extern const char* const kLauncherRunningText;
extern const char* const kNotInstalledText;

struct InstallPaths {
    std::string installDir;  // ends with '/'
    std::string pictArc, pict2Arc, scriptArc, bgmArc, voiceArc, seArc;
    std::uint32_t installType = 0;
    std::string mediaType;
    std::string arcKey;     // registry ARC_KEY when present, else empty
    std::string kidokuKey;  // registry KIDOKU_KEY when present, else empty
    std::string saveKey;    // registry SAVE_KEY when present, else empty
    // Where the player's files go (see PlayerFiles.h); ends with '/'. The
    // game folder unless that cannot be written or --data-dir says otherwise.
    std::string dataDir;
    const std::string& PlayerDir() const { return dataDir.empty() ? installDir : dataDir; }
};

// Refuses to run beside the launcher (with its message) or beside another
// instance (silently); otherwise takes the game's mutex into `mutex`.
bool CheckSingleInstance(platform::NamedMutex& mutex);

// Reads every value of the game's registry key; any missing value shows the
// not-installed message and fails.
bool ReadInstallPaths(InstallPaths& out);
// The same without the message.
bool ReadRegistryPaths(InstallPaths& out);

// The paths of a game folder given on the command line (no registry).
InstallPaths PathsForGameDir(const std::string& dir);

// Writes the entries an installer writes for the game in dir. False with a
// message on stderr when the folder or the registry file cannot be used.
bool WriteInstallEntries(const std::string& dir);
