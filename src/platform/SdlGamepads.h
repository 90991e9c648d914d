// Game controllers for the SDL window: opened as they are plugged in, closed
// as they are pulled out; buttons become WM_PADBUTTON messages, and the left
// stick gives pointer motion (client pixels) that the window applies.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <map>

#include "platform/Gamepad.h"

namespace platform {

class SdlGamepads {
  public:
    SdlGamepads() = default;
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;
    ~SdlGamepads() { Close(); }

    // Starts the controller subsystem (without it, no gamepad: not an error).
    void Open();
    void Close();

    // Takes the controller events; true when e was one. Button changes go
    // to push (message, wParam, lParam).
    bool HandleEvent(const SDL_Event& e, const std::function<void(UINT, WPARAM, LPARAM)>& push);

    // The pointer motion of the left stick since the last call, in whole
    // client pixels (the fraction is kept for the next call).
    bool StickMotion(std::uint32_t nowMs, int& dx, int& dy);
    // The stick is held away from its rest: the pointer moves every frame
    // without an event.
    bool StickHeld() const { return m_Moving || m_AxisX != 0 || m_AxisY != 0; }

    // The window's button for an SDL controller button; kCount for one the game has no use for.
    static PadButton FromSdl(int sdlButton);

  private:
    bool m_Open = false;
    std::map<SDL_JoystickID, SDL_GameController*> m_Pads;
    int m_AxisX = 0, m_AxisY = 0;
    std::uint32_t m_LastMotion = 0;
    bool m_Moving = false;
    float m_RestX = 0, m_RestY = 0;
};

}  // namespace platform
