/*
 * Turns a controller button's press or release into the window messages of a mouse click, a key
 * stroke or a menu command. PadMessages looks the button up in the fixed table and builds messages
 * from the entry's action and value; it sends nothing itself. No state is kept between calls: a
 * release matches its press because both find the same entry.
 */
#include "app/GamepadMap.h"

#include "core/MenuCommands.h"

using platform::PadButton;

const std::vector<PadBinding>& PadBindings() {
    // The highlight that Up/Down move brings the pointer along in every
    // screen that has one, so A at the pointer is A on the highlighted item.
    static const std::vector<PadBinding> table = {
        {PadButton::kA, PadAction::kLeftClick, 0, "left click at the pointer: read on, choose"},
        {PadButton::kB, PadAction::kRightClick, 0, "right click: the panel, back, close"},
        {PadButton::kX, PadAction::kMiddleClick, 0, "hide the message window, show it again"},
        {PadButton::kY, PadAction::kKey, VK_PRIOR, "backlog (Page Up)"},
        {PadButton::kStart, PadAction::kCommand, kMenuSystem, "system menu"},
        {PadButton::kBack, PadAction::kKey, VK_F8, "skip on/off (F8)"},
        {PadButton::kLeftShoulder, PadAction::kKey, VK_F7, "auto on/off (F7)"},
        {PadButton::kRightShoulder, PadAction::kKey, VK_CONTROL, "skip while held (Ctrl)"},
        {PadButton::kUp, PadAction::kKey, VK_UP, "up: choices, menus, the panel"},
        {PadButton::kDown, PadAction::kKey, VK_DOWN, "down: choices, menus, the panel"},
        {PadButton::kLeft, PadAction::kKey, VK_LEFT, "left"},
        {PadButton::kRight, PadAction::kKey, VK_RIGHT, "right"},
    };
    return table;
}

std::vector<MSG> PadMessages(PadButton button, bool pressed, POINT pointer) {
    const PadBinding* bound = nullptr;
    // The scan runs to the end, so a second entry for the same button would replace the first.
    for (const PadBinding& b : PadBindings())
        if (b.button == button) bound = &b;
    if (!bound) return {};
    // x goes in the low 16 bits and y in the high ones: (100, 50) becomes 0x00320064.
    const LPARAM at = MAKELPARAM(pointer.x, pointer.y);
    auto msg = [](UINT m, WPARAM w, LPARAM l) { return MSG{nullptr, m, w, l}; };
    switch (bound->action) {
        case PadAction::kLeftClick:
            return {pressed ? msg(WM_LBUTTONDOWN, MK_LBUTTON, at) : msg(WM_LBUTTONUP, 0, at)};
        case PadAction::kRightClick:
            return {pressed ? msg(WM_RBUTTONDOWN, MK_RBUTTON, at) : msg(WM_RBUTTONUP, 0, at)};
        case PadAction::kMiddleClick:
            return {pressed ? msg(WM_MBUTTONDOWN, MK_MBUTTON, at) : msg(WM_MBUTTONUP, 0, at)};
        case PadAction::kKey:
            // The 1 is a repeat count; the release also sets bits 30 and 31, the marks of a key
            // that was down and is going up.
            return {pressed ? msg(WM_KEYDOWN, bound->value, 1)
                            : msg(WM_KEYUP, bound->value, static_cast<LPARAM>(0xC0000001u))};
        case PadAction::kCommand:
            // A command has no "up" message, so acting on the release too would run it twice.
            if (pressed) return {msg(WM_COMMAND, bound->value, 0)};
            return {};
    }
    return {};
}
