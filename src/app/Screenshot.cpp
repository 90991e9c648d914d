/*
 * Works out where a screenshot is saved and under which name, without writing anything.
 * PicturesFolder finds the user's pictures folder, Folder derives the screenshot folder from it or
 * from the game folder, and FreeName picks an unused name there. Environment, file reading and the
 * existence test are passed in by the caller. An empty folder result means no place was found.
 */
#include "app/Screenshot.h"

#include <sstream>

#include "platform/Files.h"

namespace screenshot {
namespace {

// "$HOME/x" and "${HOME}/x" with the home folder put in.
std::string ExpandHome(std::string value, const std::string& home) {
    // Only a leading variable is replaced: with home "/home/u", "$HOME/Pics" becomes
    // "/home/u/Pics".
    for (const char* var : {"${HOME}", "$HOME"}) {
        const std::string v = var;
        if (value.compare(0, v.size(), v) == 0) return home + value.substr(v.size());
    }
    return value;
}

// The XDG_PICTURES_DIR line of a user-dirs.dirs text ("" without one).
std::string FromUserDirs(const std::string& text, const std::string& home) {
    std::istringstream in(text);
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        size_t start = line.find_first_not_of(" \t");
        // Comment lines drop out here too, since '#' does not match the key.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The search goes on, so the last matching line wins, as it would if a shell read the
        // file.
        found = ExpandHome(value, home);
    }
    // Only an absolute folder; "$HOME/" alone means the home folder itself.
    if (found.empty() || found[0] != '/') return "";
    return found;
}

}  // namespace

std::string PicturesFolder(const Lookup& env,
                           const std::function<bool(const std::string&, std::string&)>& readFile) {
    const std::string home = env("HOME").value_or("");
    // The environment comes first, then the user-dirs file, then "Pictures" in the home folder. A
    // relative value is passed over at each step.
    if (auto v = env("XDG_PICTURES_DIR"); v && !v->empty() && (*v)[0] == '/') return *v;
    std::string config = env("XDG_CONFIG_HOME").value_or("");
    if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
    if (!config.empty()) {
        std::string text;
        if (readFile(config + "/user-dirs.dirs", text)) {
            std::string dir = FromUserDirs(text, home);
            if (!dir.empty()) return dir;
        }
    }
    if (home.empty()) return "";
    return home + "/Pictures";
}

std::string Folder(bool headless, const std::string& gameDir, const std::string& picturesFolder) {
    // A headless run never falls back to the pictures folder, even without a game folder.
    if (headless) return gameDir.empty() ? "" : platform::JoinPath(gameDir, "screenshots");
    if (picturesFolder.empty()) return "";
    return platform::JoinPath(picturesFolder, "velunar");
}

std::string FreeName(const std::string& folder, const std::string& stamp,
                     const std::function<bool(const std::string&)>& exists) {
    const std::string base = platform::JoinPath(folder, "velunar-" + stamp);
    std::string name = base + ".png";
    // Numbering starts at 2 because the plain name counts as the first: "velunar-S.png", then
    // "velunar-S-2.png". The loop ends only when `exists` answers false.
    for (int n = 2; exists(name); ++n) name = base + "-" + std::to_string(n) + ".png";
    return name;
}

}  // namespace screenshot
