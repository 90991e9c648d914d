/*
 * Maps SDL key codes to virtual keys and pairs each release with the press that was passed on.
 * Translate looks the key up, then works on two bit tables indexed by virtual key: one says that a
 * press went out, the other whether it went out as a system key. A release is answered from these
 * tables and not from the current Alt state, so events must be fed in the order they happened.
 */
#include "platform/SdlKeys.h"

#include <SDL.h>

namespace platform {

// SDL letter codes are lower-case ASCII and virtual keys upper-case, so SDLK_c gives 'A' + 2 =
// 'C'.
WPARAM VirtualKeyFromSdl(std::int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        default:
            return 0;
    }
}

bool KeyTranslator::Translate(bool down, std::int32_t sdlKeycode, bool altHeld, bool forward,
                              KeyMessage& out) {
    WPARAM vk = VirtualKeyFromSdl(sdlKeycode);
    // Both tables hold 256 bits, and indexing past them is undefined.
    if (vk == 0 || vk >= 256) return false;
    if (down) {
        if (!forward) {
            // A press the game does not see: its release must not reach it either.
            m_Down[vk] = false;
            return false;
        }
        // Alt itself and keys pressed with Alt held are system keys.
        bool sys = altHeld || vk == VK_MENU;
        // With Alt+Enter, a repeat of Enter after Alt is let go still goes out as WM_SYSKEYDOWN.
        if (!m_Down[vk]) m_Sys[vk] = sys;  // auto-repeat keeps the first press's kind
        m_Down[vk] = true;
        out.message = m_Sys[vk] ? WM_SYSKEYDOWN : WM_KEYDOWN;
        out.vk = vk;
        return true;
    }
    if (!m_Down[vk]) return false;
    m_Down[vk] = false;
    out.message = m_Sys[vk] ? WM_SYSKEYUP : WM_KEYUP;
    out.vk = vk;
    return true;
}

}  // namespace platform
