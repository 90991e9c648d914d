/*
 * Follows the pointer from window messages and holds the mouse capture while a button is down.
 * EventProc returns 0 in each case, so later listeners still get the message.
 */
#include "core/Mouse.h"

#include "platform/Window.h"

CMouse& Mouse() {
    static CMouse mouse;
    return mouse;
}

int CMouse::EventProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            m_X = LOWORD(static_cast<std::uintptr_t>(lParam));
            m_Y = HIWORD(static_cast<std::uintptr_t>(lParam));
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (auto* w = platform::ActiveWindow()) w->SetCapture();
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (auto* w = platform::ActiveWindow()) w->ReleaseCapture();
            break;
        default:
            break;
    }
    return 0;
}

void CMouse::SetPosition(int x, int y) {
    // Stored at once, so Position() is right before a move message arrives.
    m_X = x;
    m_Y = y;
    if (auto* w = platform::ActiveWindow()) w->SetCursorPos(x, y);
}
