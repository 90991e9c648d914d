// The window's zoom and position, remembered between runs in a small file of
// its own beside the settings ("sys/window.ini" in the player's folder), so
// that the system data and the settings file keep their exact form.
//
//   scale=2
//   x=120
//   y=80
#pragma once
#include <string>

#include "app/CommandLine.h"
#include "platform/Window.h"

struct WindowPlace {
    int scale = 0;  // 0: none remembered
    bool hasPosition = false;
    int x = 0, y = 0;
};

std::string WindowPlaceFile(const std::string& playerDir);

// Unknown lines and values out of range are ignored; a missing or unreadable
// file gives an empty place.
WindowPlace ParseWindowPlace(const std::string& text);
std::string FormatWindowPlace(const WindowPlace& place);
WindowPlace LoadWindowPlace(const std::string& path);
[[nodiscard]] bool SaveWindowPlace(const std::string& path, const WindowPlace& place);

// The window's creation options from the command line and the remembered
// place: --scale wins over the remembered zoom; the position is used only
// without --fullscreen. Returns the zoom chosen.
int ApplyWindowPlace(platform::WindowOptions& window, const CommandLine& options,
                     const std::string& path);

// Writes the window's zoom and (when it is a real window, not full screen)
// its position. Nothing is written for a headless run or without a file.
void RememberWindowPlace(platform::IWindow* window, int scale, const std::string& path);
