// Screenshots (F12, or "スクリーンショット(&P)" in the help menu): the picture
// on screen as PNG, in the player's pictures folder.
//
// Where: $XDG_PICTURES_DIR/velunar/ (the variable, else its line in
// user-dirs.dirs), else ~/Pictures/velunar/; without a window (headless), the
// game folder's screenshots/. Name: velunar-YYYYMMDD-HHMMSS.png from the local
// time, with -2, -3 ... added when that name is taken. Trace: "SCREENSHOT <file>".
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace screenshot {

using Lookup = std::function<std::optional<std::string>(const char* name)>;

// The pictures folder of the desktop's user folders, "" when neither the
// variables nor HOME say where it is. env looks environment variables up;
// readFile reads user-dirs.dirs.
std::string PicturesFolder(const Lookup& env,
                           const std::function<bool(const std::string&, std::string&)>& readFile);

// The folder a screenshot goes to ("" when there is none).
std::string Folder(bool headless, const std::string& gameDir, const std::string& picturesFolder);

// The first free name for the stamp (YYYYMMDD-HHMMSS) in folder.
std::string FreeName(const std::string& folder, const std::string& stamp,
                     const std::function<bool(const std::string&)>& exists);

}  // namespace screenshot
