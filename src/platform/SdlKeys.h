// Keyboard events of the SDL window turned into our key messages.
//
// Keys are identified by SDL key codes (layout-aware, so the letter keys
// follow the keyboard layout as virtual keys do). A key pressed while Alt is
// held becomes WM_SYSKEYDOWN / WM_SYSKEYUP, and its release stays a "system"
// key even when Alt is let go first: Alt+Enter must never reach the game as a
// plain Return.
#pragma once
#include <bitset>
#include <cstdint>

#include "platform/WinTypes.h"

namespace platform {

// SDL key code -> virtual key; 0 for keys the game has no use for.
WPARAM VirtualKeyFromSdl(std::int32_t sdlKeycode);

struct KeyMessage {
    UINT message = 0;
    WPARAM vk = 0;
};

class KeyTranslator {
  public:
    // One key event. False when it gives no message (unknown key, or a
    // release whose press was never passed on). `forward` false records the
    // press as not passed on (the menu or a message box had the keyboard).
    bool Translate(bool down, std::int32_t sdlKeycode, bool altHeld, bool forward, KeyMessage& out);
    // Keys passed on as pressed and not yet released.
    bool IsDown(WPARAM vk) const { return vk < 256 && m_Down[vk]; }

  private:
    std::bitset<256> m_Down;  // press passed on to the game
    std::bitset<256> m_Sys;   // that press was a system key (Alt held)
};

}  // namespace platform
