// The SDL window's class, shared by the files that implement it:
//   WindowSdl.cpp            creation, fonts, geometry, the picture and the frame
//   WindowSdlEvents.cpp      the message queue and SDL event translation
//   WindowSdlMenuBar.cpp     the ImGui menu bar over the menu model
//   WindowSdlMessageBox.cpp  modal ImGui message boxes and the system's box
// Only those files include this header; everything else sees IWindow.
//
// The SDL window: the presented picture (scaled, or letterboxed in full
// screen), the message queue fed from SDL events, the ImGui menu bar above the
// client area (an overlay sliding in from the top edge in full screen) and
// modal ImGui message boxes drawn over the last picture.
//
// ImGui runs one frame per shown picture: Present builds the menu bar (menu
// commands are queued as WM_COMMAND while it is built) and draws everything.
#pragma once
#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/ImGuiSdlRenderer.h"
#include "platform/Menu.h"
#include "platform/SdlGamepads.h"
#include "platform/SdlKeys.h"
#include "platform/Snapshot.h"
#include "platform/Window.h"
#include "platform/WindowLayout.h"

namespace platform {

// A modal message box while it is open.
struct SdlMessageBox {
    std::string text, caption;
    UINT flags = 0;
    int result = 0;
    bool opened = false;
};

// Draws the menu bar at `top` (window pixels) as one ImGui window of the given
// height; a chosen item's command id goes to onCommand.
void DrawImGuiMenuBar(const MenuModel& menu, float top, float height, void (*onCommand)(void*, int),
                      void* user);
// Draws the open box centred on the picture; a pressed button sets box.result.
void DrawImGuiMessageBox(SdlMessageBox& box, const PictureRect& picture);
// The system's box (before the window exists, or inside another box).
int SystemMessageBox(const std::string& text, const std::string& caption, UINT flags);
// The answer a box gives for a scripted or pressed button under the flags' buttons.
int MessageBoxAnswer(int answer, UINT buttons);

class SdlWindow final : public IWindow {
  public:
    ~SdlWindow() override;
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool Create(const WindowOptions& options) override;
    void Destroy() override;
    HWND Handle() const override {
        return m_Window ? reinterpret_cast<HWND>(const_cast<SdlWindow*>(this)) : nullptr;
    }
    bool IsHeadless() const override { return false; }
    bool Position(int& x, int& y) const override;

    bool PeekMessage(MSG* msg) override;
    bool GetMessage(MSG* msg) override;
    bool WaitForMessage(std::uint32_t ms) override;
    bool WantsFrames() const override;
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_Queue.push_back(MSG{Handle(), message, wParam, lParam});
    }
    void PostQuitMessage(int exitCode) override {
        m_Queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
    }

    void Present(const std::uint32_t* pixels, int width, int height, int pitch) override;
    void PresentChanged(const std::uint32_t* pixels, int width, int height, int pitch, int left,
                        int top, int right, int bottom) override;
    bool SaveSnapshot(const std::string& path) const override {
        return WritePng(path, m_Frame.data(), m_FrameW, m_FrameH, m_FrameW);
    }

    void Show() override {
        if (m_Window) SDL_ShowWindow(m_Window);
    }
    void Minimize() override {
        if (m_Window) SDL_MinimizeWindow(m_Window);
    }
    void BringToFront() override {
        if (m_Window) SDL_RaiseWindow(m_Window);
    }
    void SetFullScreen(bool on) override;
    bool IsFullScreen() const override { return m_FullScreen; }
    int DesktopWidth() const override { return DesktopSize().w; }
    int DesktopHeight() const override { return DesktopSize().h; }

    void SetCapture() override {
        m_Captured = true;
        if (m_Window) SDL_CaptureMouse(SDL_TRUE);
    }
    void ReleaseCapture() override {
        m_Captured = false;
        if (m_Window) SDL_CaptureMouse(SDL_FALSE);
    }
    void SetCursorPos(int clientX, int clientY) override;
    void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    void SetMenu(const std::vector<MenuItem>& menu) override;
    bool SetMenuItemEnabled(int id, bool enabled) override {
        return m_Menu.SetEnabled(id, enabled);
    }
    bool SetMenuItemChecked(int id, bool checked) override {
        return m_Menu.SetChecked(id, checked);
    }
    bool SetMenuItemText(int id, const std::string& text) override;
    const MenuItem* FindMenuItem(int id) const override { return m_Menu.Find(id); }

    int MessageBox(const std::string& text, const std::string& caption, UINT flags) override;

  private:
    struct Size {
        int w, h;
    };

    void Cleanup();
    bool BuildFonts();
    void NeedGlyphs(const std::string& text);
    void NeedMenuGlyphs(const std::vector<MenuItem>& items);

    void Pump();
    void HandleEvent(const SDL_Event& e);
    void HandleWindowEvent(const SDL_WindowEvent& e);
    void HandleMouseEvent(const SDL_Event& e);
    void ApplyStick();  // the gamepad stick moves the pointer
    void HandleBoxEvent(const SDL_Event& e, SdlMessageBox& box);
    void Push(UINT message, WPARAM wParam, LPARAM lParam);

    void RenderFrame();
    bool RenderChanged(const SDL_Rect& changed);

    int MenuReserve() const { return (!m_FullScreen && !m_Menu.Empty()) ? m_BarHeight : 0; }
    PictureRect Picture() const;
    bool PointerOnUi(int windowY) const;
    bool AnyPopupOpen() const;
    WPARAM MouseKeyState() const;
    void ResizeWindow();
    Size DesktopSize() const;

    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    bool m_SurfaceRenderer = false;  // SDL's software renderer, drawing into the window surface
    SDL_Texture* m_Picture = nullptr;
    ImGuiContext* m_Imgui = nullptr;
    bool m_ImguiPlatform = false;
    ImGuiSdlRenderer m_UiRenderer;

    int m_GameW = 800, m_GameH = 600;
    int m_Scale = 1;
    bool m_Smooth = false;  // bilinear when the picture is scaled by a fraction
    bool m_HasLastPosition = false;  // the window's place when it was destroyed
    int m_LastX = 0, m_LastY = 0;
    float m_UiScale = 1;
    int m_BarHeight = 0;
    bool m_FullScreen = false;
    bool m_Captured = false;
    bool m_NeedRepaint = false;
    bool m_CloseMenus = false;
    std::uint32_t m_LastRenderTicks = 0;

    std::deque<MSG> m_Queue;
    std::vector<std::uint32_t> m_Frame;
    bool m_OverlayInFrame = false;  // m_Frame holds a frame overlay composed over the picture
    int m_FrameW = 800, m_FrameH = 600;

    MenuModel m_Menu;
    MenuSlide m_Slide;
    KeyTranslator m_Keys;
    SdlGamepads m_Pads;
    int m_PointerX = -1, m_PointerY = -1;  // last pointer position from events, window pixels
    bool m_PointerInside = false;
    bool m_PointerOnUi = false;    // the last pointer move was over the menu bar or a menu
    unsigned m_ButtonsDown = 0;    // SDL button mask as seen in events
    unsigned m_ButtonsToGame = 0;  // presses passed on to the game

    std::string m_FontPath;
    ImFontGlyphRangesBuilder m_GlyphSet;
    ImVector<ImWchar> m_GlyphRanges;  // must outlive the atlas build
    bool m_FontsDirty = false;

    SdlMessageBox* m_Box = nullptr;
};

}  // namespace platform
