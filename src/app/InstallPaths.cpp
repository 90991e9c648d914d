/*
 * Guards the start-up against a second instance and finds the game's archives. The paths come
 * either from the registry key, which WriteInstallEntries fills, or straight from a folder through
 * PathsForGameDir; both ways give the same InstallPaths, with the same archive names under one
 * folder when the entries were written here. The registry reader is silent, and ReadInstallPaths
 * adds the message box around it.
 */
#include "app/InstallPaths.h"

#include <cstdio>
#include <cstdlib>

#include "core/ErrorLog.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Window.h"

const char* const kGameTitle = "『ヴェルナール』";
const char* const kWindowClassName = "NVX_ADV_SYSTEM_APP_VELUNAR_CLASS";
const char* const kAppMutexName = "VELUNAR_app";
const char* const kLauncherMutexName = "VELUNAR_menu";
const char* const kLauncherRunningText =
    "起動メニューが起動されています、起動メニューを終了して再度起動して下さい。";
const char* const kNotInstalledText = "『ヴェルナール』がインストールされていません。";

bool CheckSingleInstance(platform::NamedMutex& mutex) {
    // The launcher is asked about first, so its message is shown even when the game is running as
    // well.
    if (platform::NamedMutexExists(kLauncherMutexName)) {
        platform::ShowMessageBox(kLauncherRunningText, kGameTitle, MB_OK | MB_ICONERROR);
        return false;
    }
    if (platform::NamedMutexExists(kAppMutexName)) {
        ErrorLog().Printf("CheckSingleInstance: the game already runs (%s)",
                          platform::NamedMutexPath(kAppMutexName).c_str());
        return false;
    }
    // The check above and this call are separate steps, so another start can slip in between; the
    // result of Create is what decides. Unavailable() then tells a lock that cannot be made from
    // one that is already taken.
    if (mutex.Create(kAppMutexName)) return true;
    if (mutex.Unavailable()) {
        // The lock is a convenience: without one the game still plays.
        std::fprintf(stderr, "velunar: cannot create the lock file %s; running without it\n",
                     platform::NamedMutexPath(kAppMutexName).c_str());
        ErrorLog().Printf("CheckSingleInstance: no lock file %s, running without it",
                          platform::NamedMutexPath(kAppMutexName).c_str());
        return true;
    }
    // Lost a race with another start: behave as a second instance.
    return false;
}

bool ReadInstallPaths(InstallPaths& out) {
    if (ReadRegistryPaths(out)) return true;
    platform::ShowMessageBox(kNotInstalledText, kGameTitle, MB_OK | MB_ICONERROR);
    return false;
}

bool ReadRegistryPaths(InstallPaths& out) {
    platform::RegistryKey key;
    // The first failure skips the remaining required reads, so on false `out` may be partly filled
    // and must not be used.
    bool ok = key.Open(platform::kGameRegistryKey);
    ok = ok && key.GetString("INSTALL_PATH", out.installDir);
    ok = ok && key.GetString("PICT_ARC", out.pictArc);
    if (ok) {
        out.installDir = platform::WithSlash(out.installDir);
        // The second picture archive has no registry value and is derived from the install folder.
        // The slash must be put on first: "/games/v" gives "/games/v/Pict2.arc".
        out.pict2Arc = out.installDir + "Pict2.arc";
    }
    ok = ok && key.GetString("SCRIPT_ARC", out.scriptArc);
    ok = ok && key.GetString("BGM_ARC", out.bgmArc);
    ok = ok && key.GetString("VOICE_ARC", out.voiceArc);
    ok = ok && key.GetString("SE_ARC", out.seArc);
    ok = ok && key.GetDword("INSTALL_TYPE", out.installType);
    ok = ok && key.GetString("MEDIA_TYPE", out.mediaType);
    if (!ok) return false;
    // The results of these three reads do not count, so an absent key cannot fail the start.
    key.GetString("ARC_KEY", out.arcKey);  // optional
    key.GetString("KIDOKU_KEY", out.kidokuKey);
    key.GetString("SAVE_KEY", out.saveKey);
    return true;
}

// Builds the names without looking at the disk, so a missing archive shows up only when it is
// opened.
InstallPaths PathsForGameDir(const std::string& dir) {
    InstallPaths p;
    p.installDir = platform::WithSlash(dir);
    p.pictArc = p.installDir + "Pict.arc";
    p.pict2Arc = p.installDir + "Pict2.arc";
    p.scriptArc = p.installDir + "Script.arc";
    p.bgmArc = p.installDir + "Bgm.arc";
    p.voiceArc = p.installDir + "Voice.arc";
    p.seArc = p.installDir + "Se.arc";
    p.installType = 1;
    p.mediaType = "DIR";
    // The key may still come from the registry when one is there.
    platform::RegistryKey key;
    if (key.Open(platform::kGameRegistryKey)) {
        key.GetString("ARC_KEY", p.arcKey);
        key.GetString("KIDOKU_KEY", p.kidokuKey);
        key.GetString("SAVE_KEY", p.saveKey);
    }
    return p;
}

bool WriteInstallEntries(const std::string& dirArg) {
    std::string dir = dirArg;
    // The registry entry has to hold from whatever folder the game is started later, so a relative
    // path is made absolute here. The join adds no separator and relies on CurrentDirectory()
    // ending with '/'.
    if (!dir.empty() && dir[0] != '/') dir = platform::CurrentDirectory() + dir;
    if (!platform::IsDirectory(dir)) {
        std::fprintf(stderr, "velunar: %s is not a folder\n", dirArg.c_str());
        return false;
    }
    dir = platform::WithSlash(dir);
    platform::RegistryKey key;
    // A failed open is no error here: on a first install there may be nothing to read yet. Opening
    // has to come before the values are set, so that Save has the existing ones to keep.
    key.Open(platform::kGameRegistryKey);  // keep values the user added (ARC_KEY ...)
    key.SetString("INSTALL_PATH", dir);
    key.SetString("PICT_ARC", dir + "Pict.arc");
    key.SetString("SCRIPT_ARC", dir + "Script.arc");
    key.SetString("BGM_ARC", dir + "Bgm.arc");
    key.SetString("VOICE_ARC", dir + "Voice.arc");
    key.SetString("SE_ARC", dir + "Se.arc");
    key.SetDword("INSTALL_TYPE", 1);
    key.SetString("MEDIA_TYPE", "DIR");
    // The outcome rests on Save alone.
    if (!key.Save()) {
        std::fprintf(stderr, "velunar: cannot write %s\n", key.FilePath().c_str());
        return false;
    }
    std::printf("installed %s (registry %s)\n", dir.c_str(), key.FilePath().c_str());
    return true;
}
