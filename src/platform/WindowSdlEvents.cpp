// The SDL window's message queue: SDL events translated into window messages
// in client coordinates. Pointer and keys that belong to the menu bar or its
// open menus do not reach the game.
#include <backends/imgui_impl_sdl.h>

#include <algorithm>

#include "platform/WindowSdl.h"

namespace platform {

bool SdlWindow::PeekMessage(MSG* msg) {
    Pump();
    if (m_Queue.empty()) return false;
    if (msg) *msg = m_Queue.front();
    return true;
}

bool SdlWindow::GetMessage(MSG* msg) {
    Pump();
    // Waits for a message as a blocking message pump does; the window keeps
    // being drawn so the menu stays usable meanwhile.
    while (m_Queue.empty()) {
        if (!m_Window) {
            if (msg) *msg = MSG{};
            return true;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 33)) HandleEvent(e);
        Pump();
        RenderFrame();
    }
    MSG m = m_Queue.front();
    m_Queue.pop_front();
    if (msg) *msg = m;
    return m.message != WM_QUIT;
}

bool SdlWindow::WaitForMessage(std::uint32_t ms) {
    if (!m_Window) return false;
    if (!m_Queue.empty()) return true;
    ImGui::SetCurrentContext(m_Imgui);
    SDL_Event e;
    const int timeout = static_cast<int>(std::min<std::uint32_t>(ms, 0x7FFFFFFF));
    const bool arrived = SDL_WaitEventTimeout(&e, timeout) != 0;
    if (arrived) HandleEvent(e);
    Pump();
    return arrived || !m_Queue.empty();
}

bool SdlWindow::WantsFrames() const {
    if (!m_Window) return false;
    if (m_NeedRepaint || m_Box || AnyPopupOpen() || m_Pads.StickHeld()) return true;
    // The full-screen menu bar slides while it is partly out.
    return m_FullScreen && m_Slide.Moving();
}

void SdlWindow::Pump() {
    if (!m_Window) return;
    ImGui::SetCurrentContext(m_Imgui);
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    ApplyStick();
    if (m_NeedRepaint) RenderFrame();
}

void SdlWindow::ApplyStick() {
    int dx = 0, dy = 0;
    if (!m_Pads.StickMotion(SDL_GetTicks(), dx, dy)) return;
    POINT p{m_GameW / 2, m_GameH / 2};
    if (m_PointerX >= 0 && m_PointerY >= 0)
        p = WindowToClient(m_PointerX, m_PointerY, Picture(), m_GameW, m_GameH);
    SetCursorPos(p.x + dx, p.y + dy);
}

// Queues an input message. As with a system message queue, pointer moves and
// repaints do not pile up: the frame loop takes one message per frame, and a
// quick pointer sweep would otherwise lag behind by seconds.
void SdlWindow::Push(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE && !m_Queue.empty() && m_Queue.back().message == WM_MOUSEMOVE) {
        m_Queue.back().wParam = wParam;
        m_Queue.back().lParam = lParam;
        return;
    }
    if (message == WM_PAINT) {
        for (const MSG& m : m_Queue)
            if (m.message == WM_PAINT) return;
    }
    PostMessage(message, wParam, lParam);
}

void SdlWindow::HandleEvent(const SDL_Event& e) {
    ImGui::SetCurrentContext(m_Imgui);
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (m_Pads.HandleEvent(e, [this](UINT m, WPARAM w, LPARAM l) { Push(m, w, l); })) return;
    switch (e.type) {
        case SDL_QUIT:  // a termination signal: the same request as the close button
            Push(WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            m_NeedRepaint = true;  // the menu bar may act on it in its next drawing
            // While a menu is open the keyboard is the menu's.
            bool forward = !AnyPopupOpen() && !ImGui::GetIO().WantCaptureKeyboard;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // Escape closes an open menu, as it does on a system menu bar.
            if (down && !forward && e.key.keysym.sym == SDLK_ESCAPE && AnyPopupOpen())
                m_CloseMenus = true;
            KeyMessage km;
            if (m_Keys.Translate(down, e.key.keysym.sym, alt, forward, km)) {
                // Repeat count 1; bit 29 Alt held; bit 30 previous state; bit 31 release.
                LPARAM l = 1;
                if (alt) l |= LPARAM(1) << 29;
                if (!down || e.key.repeat) l |= LPARAM(1) << 30;
                if (!down) l |= LPARAM(1) << 31;
                Push(km.message, km.vk, l);
            }
            break;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            HandleMouseEvent(e);
            break;
        default:
            break;
    }
}

void SdlWindow::HandleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Push(WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_NeedRepaint = true;
            Push(WM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_NeedRepaint = true;
            Push(WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Push(WM_PAINT, 0, 0);
            m_NeedRepaint = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_NeedRepaint = true;
            break;
        case SDL_WINDOWEVENT_ENTER:
            m_PointerInside = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            m_PointerInside = false;
            break;
        default:
            break;
    }
}

void SdlWindow::HandleMouseEvent(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION) {
        m_PointerX = e.motion.x;
        m_PointerY = e.motion.y;
    } else if (e.type != SDL_MOUSEWHEEL) {
        m_PointerX = e.button.x;
        m_PointerY = e.button.y;
    }
    PictureRect picture = Picture();
    auto client = [&](int x, int y) {
        POINT p = WindowToClient(x, y, picture, m_GameW, m_GameH);
        return MAKELPARAM(p.x, p.y);
    };
    if (e.type == SDL_MOUSEMOTION) {
        m_ButtonsDown = e.motion.state;
        if (m_FullScreen && !m_Menu.Empty())
            m_Slide.OnPointer(e.motion.y, m_BarHeight, AnyPopupOpen());
        // The menu bar follows the pointer over it (and once more as it leaves).
        const bool onUi = PointerOnUi(e.motion.y);
        if (onUi || m_PointerOnUi) m_NeedRepaint = true;
        m_PointerOnUi = onUi;
        // A drag the game started stays the game's.
        if (onUi && m_ButtonsToGame == 0) return;
        Push(WM_MOUSEMOVE, MouseKeyState(), client(e.motion.x, e.motion.y));
        return;
    }
    if (e.type == SDL_MOUSEWHEEL) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        if (PointerOnUi(y)) return;
        int steps = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps == 0) return;
        int delta = std::clamp(steps * WHEEL_DELTA, -32768, 32767);
        WPARAM w = (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16) | MouseKeyState();
        Push(WM_MOUSEWHEEL, w, client(x, y));
        return;
    }
    // Buttons.
    unsigned mask = SDL_BUTTON(e.button.button);
    UINT downMsg, upMsg;
    switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            downMsg = WM_LBUTTONDOWN, upMsg = WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            downMsg = WM_RBUTTONDOWN, upMsg = WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            downMsg = WM_MBUTTONDOWN, upMsg = WM_MBUTTONUP;
            break;
        default:
            return;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        m_ButtonsDown |= mask;
        if (PointerOnUi(e.button.y)) {
            m_NeedRepaint = true;  // the menu opens or closes in the next drawing
            return;
        }
        m_ButtonsToGame |= mask;
        Push(downMsg, MouseKeyState(), client(e.button.x, e.button.y));
    } else {
        m_ButtonsDown &= ~mask;
        // Only a release whose press the game saw.
        if (!(m_ButtonsToGame & mask)) return;
        m_ButtonsToGame &= ~mask;
        Push(upMsg, MouseKeyState(), client(e.button.x, e.button.y));
    }
}

void SdlWindow::SetCursorPos(int clientX, int clientY) {
    int x = std::clamp(clientX, 0, m_GameW - 1);
    int y = std::clamp(clientY, 0, m_GameH - 1);
    if (m_Window) {
        POINT p = ClientToWindow(x, y, Picture(), m_GameW, m_GameH);
        SDL_WarpMouseInWindow(m_Window, p.x, p.y);
        m_PointerX = p.x;
        m_PointerY = p.y;
    }
    Push(WM_MOUSEMOVE, MouseKeyState(), MAKELPARAM(x, y));
}

// Whether the pointer at window row y belongs to the menu bar or its popups
// (then the game does not see it).
bool SdlWindow::PointerOnUi(int windowY) const {
    if (m_Menu.Empty()) return false;
    if (!m_FullScreen && windowY < MenuReserve()) return true;
    if (m_FullScreen && m_Slide.Shown() && windowY < m_BarHeight) return true;
    // An open menu takes every click (the one outside closes it). ImGui's own
    // capture flag is not used: it dates from the last frame, and a pointer that
    // jumped from the bar into the picture would still count as on the bar.
    return AnyPopupOpen();
}

WPARAM SdlWindow::MouseKeyState() const {
    WPARAM w = 0;
    if (m_ButtonsDown & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
    if (m_ButtonsDown & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
    if (m_ButtonsDown & SDL_BUTTON_MMASK) w |= MK_MBUTTON;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) w |= MK_SHIFT;
    if (mod & KMOD_CTRL) w |= MK_CONTROL;
    return w;
}

}  // namespace platform
