// Gamepad buttons as the window hands them on: one message WM_PADBUTTON per
// press and per release (wParam: the PadButton, lParam: 1 pressed, 0
// released), from a game controller or from scripted input ("pad NAME").
// What each button does is the application's table; the left stick moves the
// pointer inside the window layer and sends no messages of its own.
#pragma once
#include <string>

#include "platform/WinTypes.h"

namespace platform {

constexpr UINT WM_PADBUTTON = WM_USER + 0x70;

enum class PadButton : int {
    kA,
    kB,
    kX,
    kY,
    kStart,
    kBack,
    kLeftShoulder,
    kRightShoulder,
    kUp,
    kDown,
    kLeft,
    kRight,
    kCount
};

// "A", "B", "X", "Y", "START", "BACK", "LB", "RB", "UP", "DOWN", "LEFT", "RIGHT".
const char* PadButtonName(PadButton button);
// The button of a name (case ignored; also LEFTSHOULDER, RIGHTSHOULDER), or
// kCount when unknown.
PadButton PadButtonFromName(const std::string& name);

}  // namespace platform
