// What the gamepad's buttons do: one table, read by the application when a
// WM_PADBUTTON arrives. Each button stands for an input the game already
// takes, posted as its messages: a press sends the key's or the mouse
// button's "down", a release its "up", so a held button is a held key.
#pragma once
#include <vector>

#include "platform/Gamepad.h"
#include "platform/WinTypes.h"

enum class PadAction { kLeftClick, kRightClick, kMiddleClick, kKey, kCommand };

struct PadBinding {
    platform::PadButton button;
    PadAction action;
    WPARAM value;      // the virtual key, or the menu command id
    const char* what;  // for the reader of the table
};

const std::vector<PadBinding>& PadBindings();

// The messages a press (pressed) or release of button posts, the mouse
// buttons at the pointer (client coordinates). Nothing for an unbound button.
std::vector<MSG> PadMessages(platform::PadButton button, bool pressed, POINT pointer);
