// The presentation task "CDraw::Flip": once per frame (last task of pass 0)
// it shows the back buffer in the platform window and then waits for the next
// frame time at 30 frames per second. Its display-mode part switches between
// a window and full screen.
//
// On this platform the window letterboxes full screen at desktop resolution
// itself: no display mode changes, no lost surfaces. The reload paths only log.
// Results: Init reports 1 on success and 0 on failure (unlike the surface
// operations of gfx/, which report 0 on success).
#pragma once
#include <cstdint>
#include <vector>

#include "core/ListenerList.h"
#include "core/MessageListener.h"
#include "core/Task.h"
#include "gfx/DIB.h"
#include "gfx/DirectDrawSurface.h"
#include "gfx/FramePacer.h"

namespace platform {
class IWindow;
}

class CDisplayMode : public CMessageListener {
public:
    CDisplayMode() { m_ListenerName = "CDisplayMode"; }
    void Init(platform::IWindow* window, int gameWidth, int gameHeight, int fullScreen);
    int IsFullScreen() const { return m_FullScreen; }
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_MenuOffset = 0;  // the platform slides the menu bar in itself: always 0 here
    int m_DesktopWidth = 0, m_DesktopHeight = 0;
    int m_GameWidth = 800, m_GameHeight = 600;
    platform::IWindow* m_Window = nullptr;
    int m_FullScreen = 0;
};

// Called instead of presenting while presentation is suspended (movies).
struct PresentHook {
    virtual ~PresentHook() = default;
    virtual void Call() {}
};

class CDraw : public CTask, public CDisplayMode {
public:
    CDraw();
    ~CDraw() override;

    // 1 on success, 0 when not even a DIB back buffer could be made. Registers
    // the device manager, this listener and the back buffer with keep set.
    // format: the packed display format (8888 by default); useDib selects DIB mode.
    [[nodiscard]] int Init(platform::IWindow* window, ListenerList& listeners, int width, int height, int fullScreen,
             unsigned caps, int useDib, int format = gfx::kFormat8888);

    int Flip();
    // Presenting follows what was drawn: nothing of its own is due, except
    // in full screen and while a movie presents through the hook.
    std::uint32_t FramesUntilDue(std::uint32_t) const override {
        return m_PresentationSuspended || m_FullScreen ? 1 : kNoFrameDue;
    }
    void Present();
    // While suspended others show pictures in the window (movies): after it,
    // the next picture goes to the window whole.
    void SetPresentationSuspended(int flag) {
        if (m_PresentationSuspended && !flag)
            m_Pending = RECT{0, 0, m_BackBuffer.Width(), m_BackBuffer.Height()};
        m_PresentationSuspended = flag;
    }
    void SetPresentHook(PresentHook* hook) { m_Hook = hook ? hook : &m_NullHook; }
    int SetFullScreen(int on);
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    CDirectDrawSurface& BackBuffer() { return m_BackBuffer; }
    const CDIB& SavedImage() const { return m_SavedImage; }
    FramePacer& Pacer() { return m_Pacer; }
    // Count of pictures handed to the window (for tests and the trace).
    int PresentCount() const { return m_PresentCount; }

    // The initialised presentation task (null before Init and after destruction).
    static CDraw* Instance();

    int m_PresentationSuspended = 0;
    int m_Switching = 0;

private:
    int FlipHandler() { return Flip(); }
    void ConvertRect(int left, int top, int right, int bottom);
    // Converts what changed since the window last took a picture, and hands it over.
    void DeliverPending();

    PresentHook m_NullHook;
    PresentHook* m_Hook = &m_NullHook;
    FramePacer m_Pacer;
    CDirectDrawSurface m_PrimarySurface;
    CDirectDrawSurface m_BackBuffer;
    CDIB m_SavedImage;
    int m_SavedValid = 0;
    std::vector<std::uint32_t> m_Frame;  // the picture in 0x00RRGGBB handed to the window
    int m_PresentCount = 0;
    RECT m_Pending{};         // changed since the last picture handed to the window
    bool m_Deferred = false;  // the window holds a request for the latest picture
};
