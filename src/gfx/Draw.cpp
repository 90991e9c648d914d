/*
 * Drawing reaches the window in two steps. Present converts the back buffer's dirty rectangle into
 * m_Frame and merges it into m_Pending; DeliverPending then hands both over, at once or when the
 * window asks for them. Init must succeed before Flip runs, because it creates the back buffer,
 * sizes m_Frame and sets the pace. Window messages switch the display mode and save or bring back
 * the picture.
 */
#include "gfx/Draw.h"

#include <algorithm>
#include <cstdio>

#include "core/ErrorLog.h"
#include "gfx/DirectDrawManager.h"
#include "platform/Window.h"

namespace {
CDraw* g_Draw = nullptr;
}

void CDisplayMode::Init(platform::IWindow* window, int gameWidth, int gameHeight, int fullScreen) {
    m_Window = window;
    m_GameWidth = gameWidth;
    m_GameHeight = gameHeight;
    m_FullScreen = 0;
    m_MenuOffset = 0;
    m_DesktopWidth = window ? window->DesktopWidth() : gameWidth;
    m_DesktopHeight = window ? window->DesktopHeight() : gameHeight;
}

int CDisplayMode::EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window limits its own size and shows the menu bar in full screen by
    // itself; nothing to do for WM_GETMINMAXINFO or WM_MOUSEMOVE here.
    return 0;
}

CDraw* CDraw::Instance() { return g_Draw; }

CDraw::CDraw() {
    m_Name = "CDraw::Flip";
    m_ListenerName = "CDraw";
    SetHandler(0, static_cast<Handler>(&CDraw::FlipHandler));
}

CDraw::~CDraw() {
    // An object whose Init failed was never registered, so it must not clear the pointer to
    // another one.
    if (g_Draw == this) g_Draw = nullptr;
}

// Only a missing back buffer makes this fail; trouble with the manager or the primary surface is
// logged and the start goes on. A failed back buffer is tried once more in DIB mode, unless that
// mode was already in use.
int CDraw::Init(platform::IWindow* window, ListenerList& listeners, int width, int height, int fullScreen,
                unsigned caps, int useDib, int format) {
    CDisplayMode::Init(window, width, height, fullScreen);
    CDirectDrawManager& manager = DirectDrawManager();
    HWND handle = window ? window->Handle() : nullptr;
    if (manager.Init(handle, useDib, format) != 0) ErrorLog().Printf("DirectDrawManagerの初期化に失敗");
    listeners.Add(&manager, 1);
    if (manager.CreatePrimary(m_PrimarySurface) != 0) ErrorLog().Printf("PrimarySurfaceの作成に失敗");
    const int r = manager.CreateBackBuffer(m_BackBuffer, width, height, caps);
    if (r != 0) {
        ErrorLog().Printf("SecondarySurfaceの作成に失敗");
        if (manager.Format() != gfx::kFormatDib) {
            char text[64];
            std::snprintf(text, sizeof text, "SecondarySurfaceの作成に失敗%d", r);
            platform::ShowMessageBox(text, "", MB_OK);
            manager.SetFormat(gfx::kFormatDib);
            m_PrimarySurface.m_Primary = 0;
            if (manager.CreateBackBuffer(m_BackBuffer, width, height, caps) != 0) return 0;
        } else {
            return 0;
        }
    }
    m_BackBuffer.m_Presented = 1;
    listeners.Add(static_cast<CDisplayMode*>(this), 1);
    listeners.Add(&m_BackBuffer, 1);
    m_Pacer.SetRate(30);
    // Sized once here, while ConvertRect finds its rows by the back buffer's width, so the two
    // must keep the same dimensions.
    m_Frame.assign(static_cast<std::size_t>(width) * height, 0);
    g_Draw = this;
    // CDisplayMode::Init left the mode at windowed. The switch comes last because it marks the
    // whole back buffer dirty, which needs its final size.
    if (fullScreen) SetFullScreen(fullScreen);
    return 1;
}

int CDraw::Flip() {
    if (m_PresentationSuspended)
        m_Hook->Call();
    else
        Present();
    m_Pacer.Wait();
    return 0;
}

void CDraw::ConvertRect(int left, int top, int right, int bottom) {
    const int w = m_BackBuffer.Width(), h = m_BackBuffer.Height();
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, w), bottom = std::min(bottom, h);
    // Rows follow each other without padding: at a width of 800, pixel (10, 2) goes to index 1610.
    for (int y = top; y < bottom; ++y)
        m_BackBuffer.ReadRowRGB(y, left, right - left, m_Frame.data() + static_cast<std::size_t>(y) * w + left);
}

void CDraw::Present() {
    if (!m_BackBuffer.HasPixels()) return;
    const int w = m_BackBuffer.Width(), h = m_BackBuffer.Height();
    RECT d{0, 0, w, h};
    if (DirectDrawManager().Format() == gfx::kFormatDib) {
        ConvertRect(0, 0, w, h);
    } else {
        // In a window an unchanged picture ends here. In full screen it goes on with an empty
        // rectangle, so the window is still served and the count still rises.
        if (!m_FullScreen && !m_BackBuffer.HasDirty()) return;
        if (m_BackBuffer.HasDirty()) {
            d = m_BackBuffer.GetDirty();
            ConvertRect(d.left, d.top, d.right, d.bottom);
        } else {
            d = RECT{};
        }
    }
    // What the window has not been handed yet.
    if (m_Pending.right <= m_Pending.left || m_Pending.bottom <= m_Pending.top) {
        m_Pending = d;
    } else if (d.right > d.left && d.bottom > d.top) {
        // Pictures not yet delivered add up to one union: (10, 10, 50, 50) joined with (40, 0, 90,
        // 20) gives (10, 0, 90, 50).
        m_Pending.left = std::min(m_Pending.left, d.left);
        m_Pending.top = std::min(m_Pending.top, d.top);
        m_Pending.right = std::max(m_Pending.right, d.right);
        m_Pending.bottom = std::max(m_Pending.bottom, d.bottom);
    }
    // The changed pixels are already in m_Frame, so the next frame collects its own changes from
    // nothing.
    m_BackBuffer.ClearDirty();
    ++m_PresentCount;
    // A window that shows nothing copies the picture only when it needs it.
    m_Deferred = m_Window && m_Window->PresentLater([this] { DeliverPending(); });
    if (!m_Deferred) DeliverPending();
}

// One call covers every Present since the last delivery, since m_Frame holds their combined
// result. The rectangle is clamped here because dirty rectangles are merged unclipped.
void CDraw::DeliverPending() {
    m_Deferred = false;
    const RECT r = m_Pending;
    m_Pending = RECT{};
    const int w = m_BackBuffer.Width(), h = m_BackBuffer.Height();
    if (m_Window)
        m_Window->PresentChanged(m_Frame.data(), w, h, w, std::clamp<int>(r.left, 0, w),
                                 std::clamp<int>(r.top, 0, h), std::clamp<int>(r.right, 0, w),
                                 std::clamp<int>(r.bottom, 0, h));
}

int CDraw::SetFullScreen(int on) {
    // Display messages that arrive during the switch find this set, and EventProc then skips the
    // reload and the restoring of the saved picture.
    m_Switching = 1;
    m_FullScreen = on ? 1 : 0;
    if (m_FullScreen) ErrorLog().Printf("setdisplaymode fullscreen");
    if (m_Window) m_Window->SetFullScreen(m_FullScreen != 0);
    // A desktop as narrow as the game cannot hold the window: stay in full screen.
    if (!m_FullScreen && m_DesktopWidth == m_GameWidth) {
        m_FullScreen = 1;
        if (m_Window) m_Window->SetFullScreen(true);
    }
    m_BackBuffer.MarkAllDirty();
    m_Switching = 0;
    return 0;
}

int CDraw::EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CDisplayMode::EventProc(hwnd, message, wParam, lParam);
    const char* name = nullptr;
    switch (message) {
    case WM_DESTROY:
        if (m_FullScreen) SetFullScreen(0);
        DirectDrawManager().ClearRegistry();
        return 0;
    case WM_ACTIVATEAPP:
        if (wParam == 0) {
            // Only the picture kept across a display-mode change lives here
            // (made when first needed); without it the screen is drawn again
            // from the next frame.
            if (!m_SavedImage.IsCreated() && m_SavedImage.Create(m_BackBuffer.Width(), m_BackBuffer.Height()) != 0)
                ErrorLog().WriteLine("CDraw saved picture not created");
            m_SavedValid = m_SavedImage.CopyFrom(m_BackBuffer) == 0;
            if (m_FullScreen) SetFullScreen(0);
        }
        return 0;
    case WM_SYSCOLORCHANGE: name = "WM_SYSCOLORCHANGE"; break;
    case WM_DEVMODECHANGE: name = "WM_DEVMODECHANGE"; break;
    case WM_DISPLAYCHANGE: name = "WM_DISPLAYCHANGE"; break;
    case WM_QUERYNEWPALETTE: name = "WM_QUERYNEWPALETTE"; break;
    case WM_PALETTEISCHANGING: name = "WM_PALETTEISCHANGING"; break;
    case WM_PALETTECHANGED: name = "WM_PALETTECHANGED"; break;
    default: return 0;
    }
    ErrorLog().Printf("CDraw::WndProcに%sが来たよ", name);
    if (!m_Switching) {
        DirectDrawManager().Reload();
        // Brings back the picture saved when the application last lost activation; CopyFromDIB
        // marks the whole surface dirty, so the next Present shows it.
        if (m_SavedValid) m_BackBuffer.CopyFromDIB(m_SavedImage);
    }
    return 0;
}
