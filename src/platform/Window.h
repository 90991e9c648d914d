// The main window service: one window with an 800 x 600 client area, its
// message queue, the menu bar, message boxes and the presented picture.
//
// Two implementations: an SDL window (with an ImGui menu bar and ImGui message
// boxes) and a headless one (no display; message boxes answered from the
// scripted input and written to the trace). Everything above this layer sees
// client coordinates only: the SDL window maps scaled and letterboxed pointer
// positions back to the 800 x 600 client area.
//
// Results: a bool reports success (true) or failure (false; for the menu
// setters, no item has the id). MessageBox returns the button pressed
// (IDOK, IDCANCEL, IDYES, IDNO), not a status.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Menu.h"
#include "platform/WinTypes.h"

namespace platform {

class ScriptedInput;

struct WindowOptions {
    std::string titleUtf8;
    int width = 800;
    int height = 600;
    int scale = 1;             // integer zoom of the window
    bool startFullScreen = false;
    bool hasPosition = false;  // place the window at (x, y) instead of centring it
    int x = 0, y = 0;
    bool smooth = false;  // bilinear filtering when full screen scales by a fraction
};

class IWindow {
public:
    virtual ~IWindow() = default;

    [[nodiscard]] virtual bool Create(const WindowOptions& options) = 0;
    // Closes the window. Queued messages stay; WM_DESTROY is the caller's job.
    virtual void Destroy() = 0;
    virtual HWND Handle() const = 0;
    virtual bool IsHeadless() const = 0;

    // Message queue. PeekMessage pulls pending platform events into the queue
    // and reports whether a message is waiting, without removing it.
    // GetMessage removes the first message; it returns false for WM_QUIT.
    virtual bool PeekMessage(MSG* msg) = 0;
    virtual bool GetMessage(MSG* msg) = 0;
    virtual void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    // Rests until a platform event arrives (input, a repaint, a gamepad
    // plugged in or out) or ms have passed; returns at once while a message
    // is queued. True when an event arrived or a message is queued. A window
    // without events of its own returns false at once.
    virtual bool WaitForMessage(std::uint32_t ms) { return false; }
    // The window animates something of its own (its menu bar sliding in, an
    // open menu or box, a held gamepad stick) and needs its frames.
    virtual bool WantsFrames() const { return false; }

    // Shows the picture: width x height pixels 0x00RRGGBB, pitch in pixels.
    // The window keeps a copy for repainting and for snapshots.
    virtual void Present(const std::uint32_t* pixels, int width, int height, int pitch) = 0;
    // The same when only the rectangle [left, right) x [top, bottom) differs
    // from the picture presented last; a window may then update just that.
    virtual void PresentChanged(const std::uint32_t* pixels, int width, int height, int pitch,
                                int left, int top, int right, int bottom) {
        Present(pixels, width, height, pitch);
    }
    // Announces a new picture without handing it over. A window that shows
    // nothing keeps presentNow (which calls Present) and calls it only when
    // it needs the pixels (a snapshot); it returns true. A window that shows
    // every picture returns false and the caller presents at once.
    virtual bool PresentLater(const std::function<void()>& presentNow) { return false; }
    // Writes the last presented picture as PNG.
    [[nodiscard]] virtual bool SaveSnapshot(const std::string& path) const = 0;

    virtual void Show() = 0;
    virtual void Minimize() = 0;
    virtual void BringToFront() = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
    virtual int DesktopWidth() const = 0;
    virtual int DesktopHeight() const = 0;
    // Top-left corner of the window on the desktop (after Destroy: where it
    // last stood out of full screen); false when there is none.
    virtual bool Position(int& x, int& y) const { return false; }

    // Pointer.
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual void SetCursorPos(int clientX, int clientY) = 0;  // moves the pointer, queues WM_MOUSEMOVE
    virtual void ShowCursor(bool show) = 0;

    // Menu bar (nothing shown while the list is empty).
    virtual void SetMenu(const std::vector<MenuItem>& menu) = 0;
    [[nodiscard]] virtual bool SetMenuItemEnabled(int id, bool enabled) = 0;
    [[nodiscard]] virtual bool SetMenuItemChecked(int id, bool checked) = 0;
    [[nodiscard]] virtual bool SetMenuItemText(int id, const std::string& textUtf8) = 0;
    virtual const MenuItem* FindMenuItem(int id) const = 0;

    // Modal message box (UTF-8 texts, MB_* flags). Returns IDOK / IDCANCEL
    // (IDYES / IDNO for MB_YESNO). The window stays painted meanwhile.
    virtual int MessageBox(const std::string& textUtf8, const std::string& captionUtf8,
                           UINT flags) = 0;
};

std::unique_ptr<IWindow> CreateSdlWindow();
std::unique_ptr<IWindow> CreateHeadlessWindow();

// The window message boxes go to, once it exists (null before and after).
void SetActiveWindow(IWindow* window);
IWindow* ActiveWindow();

// Scripted input shared by both windows for message-box answers (may be null).
void SetScriptedInput(ScriptedInput* input);
ScriptedInput* GetScriptedInput();

// Message box from anywhere. Texts are UTF-8. With a window: the window's modal
// box. Without one: the system's box (or, headless, the scripted answer), and
// the text also goes to standard error. Every box is written to the trace as
// "MSGBOX <caption> | <text> -> OK|CANCEL".
int ShowMessageBox(const std::string& textUtf8, const std::string& captionUtf8, UINT flags);
// The same for Shift-JIS texts from the engine.
int ShowMessageBoxSjis(const std::string& textSjis, const std::string& captionSjis, UINT flags);

// Headless mode: set before any message box or window (--headless).
void SetHeadless(bool on);
bool IsHeadless();

}  // namespace platform
