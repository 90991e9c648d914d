/*
 * Settles which game to play and where the player's files go. LocateGame fills the paths, and
 * PlacePlayerFiles then reads installDir from them, so it must run after LocateGame has succeeded.
 */
#include "app/GameLocation.h"

#include <cstdio>

#include "app/PlayerFiles.h"
#include "core/ErrorLog.h"
#include "platform/Files.h"
#include "platform/Window.h"

#ifndef VELUNAR_DEMO_FROM_BIN
// Appended to the executable's folder, so a build that defines its own value must keep it
// relative.
#define VELUNAR_DEMO_FROM_BIN "../share/velunar/demo"
#endif

std::string InstalledDemoFolder() {
    const std::string dir =
        platform::WithSlash(platform::ExecutableDirectory() + VELUNAR_DEMO_FROM_BIN);
    // Script.arc is the sign that a demo is there; a folder without it is not offered.
    if (!platform::FileExists(dir + "Script.arc")) return {};
    return platform::WithSlash(platform::RealPath(dir));
}

std::string DemoOfferText(const std::string& demoDir) {
    return std::string(kNotInstalledText) + "\n一緒にインストールされたデモ（" + demoDir +
           "）を起動しますか？";
}

bool LocateGame(const CommandLine& options, InstallPaths& out) {
    if (!options.gameDir.empty()) {
        // A wrong folder ends the search, since going on could start another game than the one
        // asked for.
        if (!platform::IsDirectory(options.gameDir)) {
            platform::ShowMessageBox(kNotInstalledText, kGameTitle, MB_OK | MB_ICONERROR);
            return false;
        }
        out = PathsForGameDir(options.gameDir);
        return true;
    }
    if (ReadRegistryPaths(out)) return true;
    const std::string demo = InstalledDemoFolder();
    if (!demo.empty()) {
        // Cancel needs no further message: the question already contains the not-installed text.
        if (platform::ShowMessageBox(DemoOfferText(demo), kGameTitle,
                                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        out = PathsForGameDir(demo);
        return true;
    }
    platform::ShowMessageBox(kNotInstalledText, kGameTitle, MB_OK | MB_ICONERROR);
    return false;
}

void PlacePlayerFiles(const CommandLine& options, InstallPaths& out) {
    bool moved = false;
    out.dataDir = ChoosePlayerFolder(out.installDir, options.dataDir, &moved);
    if (!moved) return;
    const int copied = CarryOverPlayerFiles(out.installDir, out.dataDir);
    ErrorLog().Printf("PlacePlayerFiles: the player's files go to %s (%d carried over)",
                      out.dataDir.c_str(), copied);
    // Printed only when the folder was not chosen by option.
    if (options.dataDir.empty())
        std::fprintf(stderr, "velunar: %s cannot be written; saves and settings go to %s\n",
                     out.installDir.c_str(), out.dataDir.c_str());
}
