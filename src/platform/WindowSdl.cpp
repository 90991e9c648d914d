// The SDL window: the presented picture (scaled, or letterboxed in full
// screen), the message queue fed from SDL events, the ImGui menu bar above the
// client area (an overlay sliding in from the top edge in full screen) and
// modal ImGui message boxes drawn over the last picture.
//
// ImGui runs one frame per shown picture: Present builds the menu bar (menu
// commands are queued as WM_COMMAND while it is built) and draws everything.
#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_internal.h>  // ClosePopupToLevel

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/Clock.h"
#include "platform/ImGuiSdlRenderer.h"
#include "platform/ScriptedInput.h"
#include "platform/SdlKeys.h"
#include "platform/Snapshot.h"
#include "platform/Window.h"
#include "platform/WindowLayout.h"

namespace platform {
namespace {

constexpr float kBaseFontPixels = 16.0f;
constexpr const char* kFallbackFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

bool Readable(const std::string& path) {
    if (path.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The Japanese UI font: fontconfig's match for IPAGothic when it really is an
// IPA face, else the packaged file, else whatever fontconfig offers.
std::string FindJapaneseFont() {
    std::string matched;
    bool isIpa = false;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
        if (pattern) {
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            if (match) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    matched = reinterpret_cast<const char*>(file);
                FcChar8* family = nullptr;
                for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch;
                     ++i) {
                    if (family && std::strstr(reinterpret_cast<const char*>(family), "IPA"))
                        isIpa = true;
                }
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
    }
    if (isIpa && Readable(matched)) return matched;
    if (Readable(kFallbackFont)) return kFallbackFont;
    if (Readable(matched)) return matched;
    return {};
}

// Next code point of a UTF-8 string; malformed bytes give U+FFFD.
unsigned NextCodePoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    unsigned cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

int AnswerFor(int answer, UINT buttons) {
    if (buttons == MB_OK) return IDOK;
    if (answer == 0) answer = IDOK;
    if (buttons == MB_YESNO) return (answer == IDOK || answer == IDYES) ? IDYES : IDNO;
    return answer == IDOK ? IDOK : IDCANCEL;
}

// Before the window exists (or inside another box): the system's box.
int SystemMessageBox(const std::string& text, const std::string& caption, UINT flags) {
    UINT buttons = flags & 0xF;
    bool yesNo = buttons == MB_YESNO;
    SDL_MessageBoxButtonData data[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, yesNo ? "はい" : "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, yesNo ? "いいえ" : "キャンセル"},
    };
    UINT icon = flags & 0xF0;
    SDL_MessageBoxData box{};
    box.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = buttons == MB_OK ? 1 : 2;
    box.buttons = data;
    int pressed = IDOK;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) pressed = IDOK;
    return AnswerFor(pressed, buttons);
}

class SdlWindow final : public IWindow {
  public:
    ~SdlWindow() override { Destroy(); }

    bool Create(const WindowOptions& options) override;
    void Destroy() override;
    HWND Handle() const override {
        return m_Window ? reinterpret_cast<HWND>(const_cast<SdlWindow*>(this)) : nullptr;
    }
    bool IsHeadless() const override { return false; }

    bool PeekMessage(MSG* msg) override;
    bool GetMessage(MSG* msg) override;
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_Queue.push_back(MSG{Handle(), message, wParam, lParam});
    }
    void PostQuitMessage(int exitCode) override {
        m_Queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
    }

    void Present(const std::uint32_t* pixels, int width, int height, int pitch) override;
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
        MenuItem* item = FindMenuItemIn(m_Menu, id);
        if (!item) return false;
        item->enabled = enabled;
        return true;
    }
    bool SetMenuItemChecked(int id, bool checked) override {
        MenuItem* item = FindMenuItemIn(m_Menu, id);
        if (!item) return false;
        item->checked = checked;
        return true;
    }
    bool SetMenuItemText(int id, const std::string& text) override {
        MenuItem* item = FindMenuItemIn(m_Menu, id);
        if (!item) return false;
        item->text = text;
        NeedGlyphs(text);
        return true;
    }
    const MenuItem* FindMenuItem(int id) const override { return FindMenuItemIn(m_Menu, id); }

    int MessageBox(const std::string& text, const std::string& caption, UINT flags) override;

  private:
    struct Box {
        std::string text, caption;
        UINT flags = 0;
        int result = 0;
        bool opened = false;
    };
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
    void HandleBoxEvent(const SDL_Event& e, Box& box);
    void Push(UINT message, WPARAM wParam, LPARAM lParam);

    void RenderFrame();
    void DrawMenuBar(float top);
    void DrawMenuItems(const std::vector<MenuItem>& items);
    void DrawMessageBox(Box& box);

    int MenuReserve() const { return (!m_FullScreen && !m_Menu.empty()) ? m_BarHeight : 0; }
    PictureRect Picture() const;
    bool PointerOnUi(int windowY) const;
    bool AnyPopupOpen() const;
    WPARAM MouseKeyState() const;
    void ResizeWindow();
    Size DesktopSize() const;

    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    SDL_Texture* m_Picture = nullptr;
    ImGuiContext* m_Imgui = nullptr;
    bool m_ImguiPlatform = false;
    ImGuiSdlRenderer m_UiRenderer;

    int m_GameW = 800, m_GameH = 600;
    int m_Scale = 1;
    float m_UiScale = 1;
    int m_BarHeight = 0;
    bool m_FullScreen = false;
    bool m_Captured = false;
    bool m_NeedRepaint = false;
    bool m_CloseMenus = false;
    std::uint32_t m_LastRenderTicks = 0;

    std::deque<MSG> m_Queue;
    std::vector<std::uint32_t> m_Frame;
    int m_FrameW = 800, m_FrameH = 600;

    std::vector<MenuItem> m_Menu;
    MenuSlide m_Slide;
    KeyTranslator m_Keys;
    int m_PointerX = -1, m_PointerY = -1;  // last pointer position from events, window pixels
    bool m_PointerInside = false;
    unsigned m_ButtonsDown = 0;    // SDL button mask as seen in events
    unsigned m_ButtonsToGame = 0;  // presses passed on to the game

    std::string m_FontPath;
    ImFontGlyphRangesBuilder m_GlyphSet;
    ImVector<ImWchar> m_GlyphRanges;  // must outlive the atlas build
    bool m_FontsDirty = false;

    Box* m_Box = nullptr;
};

// ---------------------------------------------------------------------------
// Creation

bool SdlWindow::Create(const WindowOptions& options) {
    Destroy();
    m_GameW = std::max(1, options.width);
    m_GameH = std::max(1, options.height);
    m_Scale = std::clamp(options.scale, 1, 8);
    m_UiScale = static_cast<float>(std::min(m_Scale, 2));
    m_FrameW = m_GameW;
    m_FrameH = m_GameH;
    m_Frame.assign(static_cast<size_t>(m_GameW) * m_GameH, 0);

    // Full screen is a borderless desktop-sized window; losing focus must not
    // iconify it (the game leaves full screen itself on deactivation).
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Closing the window is a request the game answers, not an SDL quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return false;
    }

    IMGUI_CHECKVERSION();
    m_Imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_Imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The game decides about the pointer's look and visibility.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.PopupRounding = 0;
    style.FrameRounding = 0;
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    style.DisplaySafeAreaPadding = ImVec2(0, 0);
    style.ItemSpacing = ImVec2(8, 6);
    style.WindowPadding = ImVec2(14, 12);
    style.ScaleAllSizes(m_UiScale);
    const float fontPixels = kBaseFontPixels * m_UiScale;
    m_BarHeight = static_cast<int>(std::ceil(fontPixels + style.FramePadding.y * 2));

    m_FontPath = FindJapaneseFont();
    m_GlyphSet.Clear();
    m_GlyphSet.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    static const ImWchar kExtra[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2460,
                                     0x24FF, 0x2500, 0x26FF, 0};
    m_GlyphSet.AddRanges(kExtra);
    NeedMenuGlyphs(m_Menu);  // a menu set before the window

    m_FullScreen = options.startFullScreen;
    Uint32 flags = SDL_WINDOW_SHOWN | (options.startFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_Window =
        SDL_CreateWindow(options.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         m_GameW * m_Scale, m_GameH * m_Scale + MenuReserve(), flags);
    if (!m_Window) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        Cleanup();
        return false;
    }
    m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_ACCELERATED);
    if (!m_Renderer) m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_Renderer) {
        std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
        Cleanup();
        return false;
    }
    m_Picture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  m_GameW, m_GameH);
    if (!m_Picture) {
        std::fprintf(stderr, "SDL texture: %s\n", SDL_GetError());
        Cleanup();
        return false;
    }
    SDL_UpdateTexture(m_Picture, nullptr, m_Frame.data(), m_GameW * 4);

    m_ImguiPlatform = ImGui_ImplSDL2_InitForSDLRenderer(m_Window);
    if (!m_ImguiPlatform || !m_UiRenderer.Init(m_Renderer) || !BuildFonts()) {
        std::fprintf(stderr, "SDL window: the menu and message boxes cannot be drawn\n");
        Cleanup();
        return false;
    }
    // No input method: keys arrive as key events only.
    SDL_StopTextInput();
    m_LastRenderTicks = SDL_GetTicks();
    RenderFrame();
    return true;
}

void SdlWindow::Cleanup() {
    if (m_Imgui) {
        ImGui::SetCurrentContext(m_Imgui);
        m_UiRenderer.Shutdown();
        if (m_ImguiPlatform) ImGui_ImplSDL2_Shutdown();
        m_ImguiPlatform = false;
        ImGui::DestroyContext(m_Imgui);
        m_Imgui = nullptr;
    }
    if (m_Picture) SDL_DestroyTexture(m_Picture);
    if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
    if (m_Window) SDL_DestroyWindow(m_Window);
    m_Picture = nullptr;
    m_Renderer = nullptr;
    m_Window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Destroy() {
    if (!m_Window && !m_Imgui) return;
    if (m_Captured && m_Window) SDL_CaptureMouse(SDL_FALSE);
    m_Captured = false;
    Cleanup();
    m_FullScreen = false;
    m_Slide.Hide();
}

// Builds the font atlas with every glyph asked for so far and uploads it.
bool SdlWindow::BuildFonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    m_GlyphRanges.clear();
    m_GlyphSet.BuildRanges(&m_GlyphRanges);
    ImFontConfig config;
    // Thousands of CJK glyphs: no horizontal oversampling keeps the atlas small.
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    ImFont* font = nullptr;
    if (!m_FontPath.empty())
        font = io.Fonts->AddFontFromFileTTF(m_FontPath.c_str(), kBaseFontPixels * m_UiScale,
                                            &config, m_GlyphRanges.Data);
    if (!font) {
        ImFontConfig fallback;
        fallback.SizePixels = 13.0f * m_UiScale;
        io.Fonts->AddFontDefault(&fallback);
    }
    io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    m_FontsDirty = false;
    return m_UiRenderer.UploadFonts();
}

// Texts shown in ImGui may hold characters outside the prepared ranges (rare
// kanji, symbols): add them and rebuild the atlas before the next frame.
void SdlWindow::NeedGlyphs(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned cp = NextCodePoint(text, i);
        if (cp < 0x20 || cp > 0xFFFF) continue;
        if (!m_GlyphSet.GetBit(cp)) {
            m_GlyphSet.SetBit(cp);
            m_FontsDirty = true;
        }
    }
}

void SdlWindow::NeedMenuGlyphs(const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        NeedGlyphs(item.text);
        NeedMenuGlyphs(item.children);
    }
}

// ---------------------------------------------------------------------------
// Geometry

PictureRect SdlWindow::Picture() const {
    int w = m_GameW * m_Scale, h = m_GameH * m_Scale + MenuReserve();
    if (m_Window) SDL_GetWindowSize(m_Window, &w, &h);
    int reserve = MenuReserve();
    return FitPicture(0, reserve, w, h - reserve, m_GameW, m_GameH);
}

SdlWindow::Size SdlWindow::DesktopSize() const {
    SDL_DisplayMode mode{};
    int display = m_Window ? SDL_GetWindowDisplayIndex(m_Window) : 0;
    if (display < 0) display = 0;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
        return {1920, 1080};
    return {mode.w, mode.h};
}

void SdlWindow::ResizeWindow() {
    if (!m_Window || m_FullScreen) return;
    SDL_SetWindowSize(m_Window, m_GameW * m_Scale, m_GameH * m_Scale + MenuReserve());
}

bool SdlWindow::AnyPopupOpen() const {
    return m_Imgui && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

// Whether the pointer at window row y belongs to the menu bar or its popups
// (then the game does not see it).
bool SdlWindow::PointerOnUi(int windowY) const {
    if (m_Menu.empty()) return false;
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

// ---------------------------------------------------------------------------
// Messages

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

void SdlWindow::Pump() {
    if (!m_Window) return;
    ImGui::SetCurrentContext(m_Imgui);
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (m_NeedRepaint) RenderFrame();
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
            Push(WM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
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
        if (m_FullScreen && !m_Menu.empty())
            m_Slide.OnPointer(e.motion.y, m_BarHeight, AnyPopupOpen());
        // A drag the game started stays the game's.
        if (PointerOnUi(e.motion.y) && m_ButtonsToGame == 0) return;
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
        if (PointerOnUi(e.button.y)) return;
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

// ---------------------------------------------------------------------------
// Picture, full screen and menu

void SdlWindow::Present(const std::uint32_t* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width) return;
    if (width != m_FrameW || height != m_FrameH) {
        m_FrameW = width;
        m_FrameH = height;
        m_Frame.assign(static_cast<size_t>(width) * height, 0);
        if (m_Renderer) {
            if (m_Picture) SDL_DestroyTexture(m_Picture);
            m_Picture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_XRGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
        }
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(&m_Frame[static_cast<size_t>(y) * width],
                    pixels + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 4);
    if (m_Picture) SDL_UpdateTexture(m_Picture, nullptr, m_Frame.data(), width * 4);
    RenderFrame();
}

void SdlWindow::SetFullScreen(bool on) {
    if (on == m_FullScreen) return;
    if (m_Window) {
        if (SDL_SetWindowFullscreen(m_Window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            std::fprintf(stderr, "SDL full screen: %s\n", SDL_GetError());
            return;
        }
    }
    m_FullScreen = on;
    m_Slide.Hide();
    ResizeWindow();
    m_NeedRepaint = true;
}

void SdlWindow::SetMenu(const std::vector<MenuItem>& menu) {
    bool hadBar = !m_Menu.empty();
    m_Menu = menu;
    NeedMenuGlyphs(m_Menu);
    // The bar sits above the client area: the window grows or shrinks by it.
    if (hadBar != !m_Menu.empty()) ResizeWindow();
    m_NeedRepaint = true;
}

void SdlWindow::RenderFrame() {
    if (!m_Window || !m_Imgui) return;
    m_NeedRepaint = false;
    ImGui::SetCurrentContext(m_Imgui);
    if (m_FontsDirty) BuildFonts();

    std::uint32_t now = SDL_GetTicks();
    m_Slide.Advance(static_cast<int>(now - m_LastRenderTicks));
    m_LastRenderTicks = now;

    ImGui_ImplSDL2_NewFrame();
    // The pointer as the window's events last placed it: the backend's polled
    // global position can lag behind on X servers without raw input events.
    if (m_PointerInside || (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MOUSE_FOCUS))
        ImGui::GetIO().MousePos =
            ImVec2(static_cast<float>(m_PointerX), static_cast<float>(m_PointerY));
    ImGui::NewFrame();
    // The ImGui backend gives up the pointer capture when no button is down;
    // the game's capture stands.
    if (m_Captured) SDL_CaptureMouse(SDL_TRUE);
    if (m_CloseMenus && !m_Box && AnyPopupOpen()) ImGui::ClosePopupToLevel(0, true);
    m_CloseMenus = false;
    if (!m_Menu.empty()) {
        if (!m_FullScreen)
            DrawMenuBar(0);
        else if (m_Slide.Visible())
            DrawMenuBar(static_cast<float>(m_Slide.BarTop(m_BarHeight)));
    }
    if (m_Box) DrawMessageBox(*m_Box);
    ImGui::Render();

    SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_Renderer);
    if (m_Picture) {
        PictureRect r = Picture();
        // Whole multiples stay sharp; other sizes (full screen) are smoothed.
        bool whole = r.w % m_FrameW == 0 && r.h % m_FrameH == 0;
        SDL_SetTextureScaleMode(m_Picture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(m_Renderer, m_Picture, nullptr, &dst);
    }
    m_UiRenderer.Render(ImGui::GetDrawData());
    SDL_RenderPresent(m_Renderer);
}

void SdlWindow::DrawMenuBar(float top) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + top));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, static_cast<float>(m_BarHeight)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##velunar_menubar", nullptr, flags)) {
        ImGui::PopStyleVar(4);
        if (ImGui::BeginMenuBar()) {
            DrawMenuItems(m_Menu);
            ImGui::EndMenuBar();
        }
    } else {
        ImGui::PopStyleVar(4);
    }
    ImGui::End();
}

void SdlWindow::DrawMenuItems(const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        ImGui::PushID(static_cast<int>(i));
        if (item.IsSeparator()) {
            ImGui::Separator();
        } else {
            std::string label = StripMnemonic(item.text);
            if (!item.children.empty()) {
                if (ImGui::BeginMenu(label.c_str(), item.enabled)) {
                    DrawMenuItems(item.children);
                    ImGui::EndMenu();
                }
            } else if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, item.enabled)) {
                Push(WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(item.id)), 0);
            }
        }
        ImGui::PopID();
    }
}

// ---------------------------------------------------------------------------
// Message boxes

int SdlWindow::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    const UINT buttons = flags & 0xF;
    if (ScriptedInput* input = GetScriptedInput()) {
        if (int answer = input->TakeAnswer(FrameNumber())) return AnswerFor(answer, buttons);
    }
    if (!m_Window || m_Box) return SystemMessageBox(text, caption, flags);

    Box box;
    box.caption = caption;
    box.flags = flags;
    // Carriage returns of "\r\n" texts would show as boxes.
    for (char c : text)
        if (c != '\r') box.text += c;
    NeedGlyphs(box.text);
    NeedGlyphs(box.caption);
    NeedGlyphs("OKキャンセルはいいえ");
    if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(m_Window);

    m_Box = &box;
    while (box.result == 0) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 16)) {
            HandleBoxEvent(e, box);
            while (box.result == 0 && SDL_PollEvent(&e)) HandleBoxEvent(e, box);
        }
        RenderFrame();
    }
    // One more frame closes the ImGui popup, then the picture alone.
    RenderFrame();
    m_Box = nullptr;
    RenderFrame();
    return box.result;
}

void SdlWindow::HandleBoxEvent(const SDL_Event& e, Box& box) {
    ImGui::SetCurrentContext(m_Imgui);
    ImGui_ImplSDL2_ProcessEvent(&e);
    const UINT buttons = box.flags & 0xF;
    const int yes = buttons == MB_YESNO ? IDYES : IDOK;
    const int no = buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
    switch (e.type) {
        case SDL_QUIT:
            box.result = no;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                box.result = no;
            else
                HandleWindowEvent(e.window);  // activation and repaint still reach the game
            break;
        case SDL_KEYDOWN:
            // The press is the box's; its release then never reaches the game.
            if (!e.key.repeat && !(e.key.keysym.mod & KMOD_ALT)) {
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    box.result = yes;
                else if (e.key.keysym.sym == SDLK_ESCAPE)
                    box.result = no;
            }
            if (!e.key.repeat) {
                KeyMessage unused;
                m_Keys.Translate(true, e.key.keysym.sym, false, false, unused);
            }
            break;
        case SDL_KEYUP: {
            // Keys the game saw pressed before the box still get their release.
            KeyMessage km;
            if (m_Keys.Translate(false, e.key.keysym.sym, false, true, km))
                Push(km.message, km.vk, (LPARAM(3) << 30) | 1);
            break;
        }
        case SDL_MOUSEMOTION:
            m_PointerX = e.motion.x;
            m_PointerY = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
            m_PointerX = e.button.x;
            m_PointerY = e.button.y;
            m_ButtonsDown |= SDL_BUTTON(e.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            m_PointerX = e.button.x;
            m_PointerY = e.button.y;
            m_ButtonsDown &= ~SDL_BUTTON(e.button.button);
            m_ButtonsToGame &= ~SDL_BUTTON(e.button.button);
            break;
        default:
            break;
    }
}

void SdlWindow::DrawMessageBox(Box& box) {
    static const char* kPopupId = "###velunar_message_box";
    std::string title = box.caption + kPopupId;
    if (!box.opened) {
        ImGui::OpenPopup(title.c_str());
        box.opened = true;
    }
    PictureRect r = Picture();
    ImGui::SetNextWindowPos(ImVec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, flags)) return;
    if (box.result != 0) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const UINT buttons = box.flags & 0xF;
    const UINT icon = box.flags & 0xF0;
    const float fontSize = ImGui::GetFontSize();

    if (icon) {
        const float radius = fontSize * 1.0f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        ImVec2 p = ImGui::GetCursorScreenPos();
        ImVec2 c(p.x + radius, p.y + radius);
        const float t = std::max(2.0f, radius * 0.22f);
        const ImU32 white = IM_COL32(255, 255, 255, 255);
        if (icon == MB_ICONERROR) {
            draw->AddCircleFilled(c, radius, IM_COL32(200, 40, 40, 255), 32);
            float d = radius * 0.42f;
            draw->AddLine(ImVec2(c.x - d, c.y - d), ImVec2(c.x + d, c.y + d), white, t);
            draw->AddLine(ImVec2(c.x - d, c.y + d), ImVec2(c.x + d, c.y - d), white, t);
        } else if (icon == MB_ICONWARNING) {
            draw->AddTriangleFilled(ImVec2(c.x, p.y), ImVec2(p.x, p.y + radius * 1.9f),
                                    ImVec2(p.x + radius * 2, p.y + radius * 1.9f),
                                    IM_COL32(240, 190, 20, 255));
            const ImU32 dark = IM_COL32(40, 40, 40, 255);
            draw->AddLine(ImVec2(c.x, p.y + radius * 0.6f), ImVec2(c.x, p.y + radius * 1.25f), dark,
                          t);
            draw->AddCircleFilled(ImVec2(c.x, p.y + radius * 1.55f), t * 0.6f, dark);
        } else if (icon == MB_ICONQUESTION) {
            draw->AddCircleFilled(c, radius, IM_COL32(40, 100, 200, 255), 32);
            ImVec2 size = ImGui::CalcTextSize("?");
            draw->AddText(ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), white, "?");
        } else {
            draw->AddCircleFilled(c, radius, IM_COL32(40, 100, 200, 255), 32);
            draw->AddCircleFilled(ImVec2(c.x, c.y - radius * 0.45f), t * 0.65f, white);
            draw->AddLine(ImVec2(c.x, c.y - radius * 0.15f), ImVec2(c.x, c.y + radius * 0.55f),
                          white, t);
        }
        ImGui::Dummy(ImVec2(radius * 2, radius * 2));
        ImGui::SameLine(0, fontSize);
    }
    const float wrap = std::min(fontSize * 32, std::max(fontSize * 10, r.w * 0.7f));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(box.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(0, fontSize * 0.5f));

    const char* labels[2] = {"OK", "キャンセル"};
    int answers[2] = {IDOK, IDCANCEL};
    int count = buttons == MB_OK ? 1 : 2;
    if (buttons == MB_YESNO) {
        labels[0] = "はい";
        labels[1] = "いいえ";
        answers[0] = IDYES;
        answers[1] = IDNO;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    float buttonW = fontSize * 5.5f;
    for (int i = 0; i < count; ++i)
        buttonW = std::max(buttonW, ImGui::CalcTextSize(labels[i]).x + style.FramePadding.x * 4);
    float rowW = buttonW * count + style.ItemSpacing.x * (count - 1);
    float avail = ImGui::GetContentRegionAvail().x;
    if (avail > rowW) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - rowW) * 0.5f);
    for (int i = 0; i < count; ++i) {
        if (i) ImGui::SameLine();
        if (ImGui::Button(labels[i], ImVec2(buttonW, 0))) box.result = answers[i];
    }
    ImGui::EndPopup();
}

}  // namespace

std::unique_ptr<IWindow> CreateSdlWindow() { return std::make_unique<SdlWindow>(); }

}  // namespace platform
