/*
 * Keeps the window's zoom and position as key=value text and carries them between that file and
 * the window. At creation ApplyWindowPlace loads the place and merges it with the command line;
 * RememberWindowPlace later reads the file again, updates it and saves it. Parsing and formatting
 * work on plain strings, apart from file access.
 */
#include "app/WindowPlace.h"

#include <cstdlib>
#include <sstream>

#include "core/ErrorLog.h"
#include "platform/Files.h"

namespace {

constexpr int kMaxScale = 8;
constexpr int kMaxCoordinate = 1 << 16;

bool ParseInt(const std::string& text, int low, int high, int& out) {
    // The longest value in range, "-65536", has six characters, so the limit of seven loses
    // nothing and keeps strtol far from overflow.
    if (text.empty() || text.size() > 7) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    // Rejects a lone "-", and also blanks or a plus sign, which strtol would accept. On failure
    // out keeps its old value.
    if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos)
        return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::string WindowPlaceFile(const std::string& playerDir) {
    return platform::JoinPath(platform::JoinPath(playerDir, "sys"), "window.ini");
}

WindowPlace ParseWindowPlace(const std::string& text) {
    WindowPlace place;
    bool hasX = false, hasY = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "scale") {
            // The last scale line decides: "scale=2" followed by "scale=9" leaves 0, none
            // remembered.
            if (!ParseInt(value, 1, kMaxScale, place.scale)) place.scale = 0;
        } else if (key == "x") {
            hasX = ParseInt(value, -kMaxCoordinate, kMaxCoordinate, place.x);
        } else if (key == "y") {
            hasY = ParseInt(value, -kMaxCoordinate, kMaxCoordinate, place.y);
        }
    }
    // A position needs both coordinates; with only "x=120" the place goes back to 0, 0 without a
    // position.
    place.hasPosition = hasX && hasY;
    if (!place.hasPosition) place.x = place.y = 0;
    return place;
}

std::string FormatWindowPlace(const WindowPlace& place) {
    std::string text;
    // A zoom outside 1 to 8 is left out, so the text reads back as none remembered.
    if (place.scale >= 1 && place.scale <= kMaxScale)
        text += "scale=" + std::to_string(place.scale) + "\n";
    if (place.hasPosition)
        text += "x=" + std::to_string(place.x) + "\ny=" + std::to_string(place.y) + "\n";
    return text;
}

WindowPlace LoadWindowPlace(const std::string& path) {
    std::string text;
    if (path.empty() || platform::ReadFileUpTo(path, 4096, text) != platform::ReadStatus::Ok)
        return {};
    return ParseWindowPlace(text);
}

bool SaveWindowPlace(const std::string& path, const WindowPlace& place) {
    const std::size_t slash = path.rfind('/');
    // A bare file name has no folder to create.
    if (slash != std::string::npos && !platform::MakeDirectories(path.substr(0, slash)))
        return false;
    return platform::WriteFileAtomic(path, FormatWindowPlace(place));
}

int ApplyWindowPlace(platform::WindowOptions& window, const CommandLine& options,
                     const std::string& path) {
    const WindowPlace place = LoadWindowPlace(path);
    // With 2 remembered, no --scale gives 2 and --scale 3 gives 3; with 0 remembered,
    // options.scale is used either way.
    window.scale = options.hasScale || place.scale == 0 ? options.scale : place.scale;
    window.hasPosition = place.hasPosition && !options.fullScreen;
    window.x = place.x;
    window.y = place.y;
    window.smooth = options.smooth;
    return window.scale;
}

void RememberWindowPlace(platform::IWindow* window, int scale, const std::string& path) {
    if (!window || window->IsHeadless() || path.empty()) return;
    // Starting from the stored place keeps the old position when the window has none to report:
    // after a full-screen run, x=120 and y=80 survive while the scale is replaced.
    WindowPlace place = LoadWindowPlace(path);
    place.scale = scale;
    int x = 0, y = 0;
    if (!window->IsFullScreen() && window->Position(x, y)) {
        place.hasPosition = true;
        place.x = x;
        place.y = y;
    }
    if (!SaveWindowPlace(path, place))
        ErrorLog().Printf("RememberWindowPlace: cannot write %s", path.c_str());
}
