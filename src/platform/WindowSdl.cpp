// The SDL window: creation, the UI fonts, geometry, the presented picture and
// the frame that draws it with the menu bar and an open message box over it.
// (The class and the other parts: WindowSdl.h.)
#include "platform/WindowSdl.h"

#include <backends/imgui_impl_sdl.h>
#include <imgui_internal.h>  // ClosePopupToLevel

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/FrameOverlay.h"
#include "platform/ImGuiText.h"

namespace platform {
namespace {

constexpr float kBaseFontPixels = 16.0f;

// Whether OpenGL here can only be a software rasteriser: no render node of
// a graphics device, or software rendering forced. Such a driver costs far
// more time and memory than SDL's own software renderer for what the window
// draws (one picture and the menu bar), so the window then does without it.
// SDL_RENDER_DRIVER, when set, decides instead.
bool OnlySoftwareOpenGl() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
    DIR* dri = opendir("/dev/dri");
    if (!dri) return true;
    bool renderNode = false;
    while (dirent* e = readdir(dri))
        if (std::strncmp(e->d_name, "renderD", 7) == 0) renderNode = true;
    closedir(dri);
    return !renderNode;
}

SDL_Renderer* CreateRendererFor(SDL_Window* window) {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (!(chosen && *chosen) && OnlySoftwareOpenGl()) {
        // The window surface must not be backed by an OpenGL texture either.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return r;
    }
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) return r;
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

SdlWindow::~SdlWindow() { Destroy(); }

namespace {

// True when a good part of the window's title bar area would be on one of
// the displays (a remembered place from a monitor since unplugged is not).
bool PlaceOnSomeDisplay(int x, int y, int w, int h) {
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayUsableBounds(i, &bounds) != 0 && SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        const SDL_Rect top{x, y, std::min(w, 200), std::min(h, 40)};
        SDL_Rect common{};
        if (SDL_IntersectRect(&top, &bounds, &common) && common.w * common.h * 2 >= top.w * top.h)
            return true;
    }
    return false;
}

}  // namespace

bool SdlWindow::Position(int& x, int& y) const {
    if (m_Window) {
        SDL_GetWindowPosition(m_Window, &x, &y);
        return true;
    }
    x = m_LastX;
    y = m_LastY;
    return m_HasLastPosition;
}

bool SdlWindow::Create(const WindowOptions& options) {
    Destroy();
    m_GameW = std::max(1, options.width);
    m_GameH = std::max(1, options.height);
    m_Scale = std::clamp(options.scale, 1, 8);
    m_Smooth = options.smooth;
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

    m_Pads.Open();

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

    m_FontPath = FindJapaneseUiFont();
    m_GlyphSet.Clear();
    m_GlyphSet.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    static const ImWchar kExtra[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2460,
                                     0x24FF, 0x2500, 0x26FF, 0};
    m_GlyphSet.AddRanges(kExtra);
    NeedMenuGlyphs(m_Menu.Items());  // a menu set before the window

    m_FullScreen = options.startFullScreen;
    Uint32 flags = SDL_WINDOW_SHOWN | (options.startFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    const int windowW = m_GameW * m_Scale, windowH = m_GameH * m_Scale + MenuReserve();
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options.hasPosition && PlaceOnSomeDisplay(options.x, options.y, windowW, windowH)) {
        x = options.x;
        y = options.y;
    }
    m_Window = SDL_CreateWindow(options.titleUtf8.c_str(), x, y, windowW, windowH, flags);
    if (!m_Window) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        Cleanup();
        return false;
    }
    m_Renderer = CreateRendererFor(m_Window);
    if (!m_Renderer) {
        std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
        Cleanup();
        return false;
    }
    SDL_RendererInfo info{};
    m_SurfaceRenderer = SDL_GetRendererInfo(m_Renderer, &info) == 0 &&
                        (info.flags & SDL_RENDERER_SOFTWARE) != 0 && info.name &&
                        std::strcmp(info.name, "software") == 0;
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
    m_Pads.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Destroy() {
    if (!m_Window && !m_Imgui) return;
    if (m_Captured && m_Window) SDL_CaptureMouse(SDL_FALSE);
    m_Captured = false;
    // Where the window stood, for whoever remembers it after the window is gone.
    if (m_Window && !m_FullScreen) {
        SDL_GetWindowPosition(m_Window, &m_LastX, &m_LastY);
        m_HasLastPosition = true;
    }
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
    if (AddTextGlyphs(m_GlyphSet, text)) m_FontsDirty = true;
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

// ---------------------------------------------------------------------------
// Picture, full screen and the frame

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
    m_OverlayInFrame = HasFrameOverlay();
    ComposeFrameOverlay(m_Frame.data(), width, height, width);
    if (m_Picture) SDL_UpdateTexture(m_Picture, nullptr, m_Frame.data(), width * 4);
    RenderFrame();
}

void SdlWindow::PresentChanged(const std::uint32_t* pixels, int width, int height, int pitch,
                               int left, int top, int right, int bottom) {
    // An overlay is composed over the whole picture, and one just removed
    // left its pixels all over m_Frame: those take the whole picture.
    if (!pixels || width != m_FrameW || height != m_FrameH || pitch < width || m_FullScreen ||
        m_OverlayInFrame || HasFrameOverlay() || left < 0 || top < 0 || right > width ||
        bottom > height) {
        Present(pixels, width, height, pitch);
        return;
    }
    // Only rows that really differ are taken; an unchanged picture (an
    // animation holding its frame) is not drawn again.
    bool changed = false;
    const size_t rowBytes = static_cast<size_t>(right > left ? right - left : 0) * 4;
    for (int y = top; y < bottom && rowBytes; ++y) {
        std::uint32_t* to = &m_Frame[static_cast<size_t>(y) * width + left];
        const std::uint32_t* from = pixels + static_cast<size_t>(y) * pitch + left;
        if (std::memcmp(to, from, rowBytes) != 0) {
            std::memcpy(to, from, rowBytes);
            changed = true;
        }
    }
    if (!changed && !m_NeedRepaint) return;
    if (!changed) {
        RenderFrame();
        return;
    }
    const SDL_Rect r{left, top, right - left, bottom - top};
    if (m_Picture)
        SDL_UpdateTexture(m_Picture, &r, &m_Frame[static_cast<size_t>(top) * width + left],
                          width * 4);
    if (!RenderChanged(r)) RenderFrame();
}

// Draws only the changed part of the picture into the window surface and
// shows just that: possible with the software renderer (which draws straight
// into the window surface) while nothing else in the window changes. False
// when the whole frame must be drawn.
bool SdlWindow::RenderChanged(const SDL_Rect& changed) {
    if (!m_SurfaceRenderer || !m_Picture || !m_Window || !m_Imgui || m_NeedRepaint ||
        m_FontsDirty || m_FullScreen || m_Box || AnyPopupOpen())
        return false;
    const PictureRect p = Picture();
    // Whole multiples only: a scaled part of the picture then lands on exact pixels.
    if (p.w % m_FrameW != 0 || p.h % m_FrameH != 0) return false;
    const int sx = p.w / m_FrameW, sy = p.h / m_FrameH;
    SDL_Rect dst{p.x + changed.x * sx, p.y + changed.y * sy, changed.w * sx, changed.h * sy};
    SDL_SetTextureScaleMode(m_Picture, SDL_ScaleModeNearest);
    if (SDL_RenderCopy(m_Renderer, m_Picture, &changed, &dst) != 0) return false;
    SDL_RenderFlush(m_Renderer);
    return SDL_UpdateWindowSurfaceRects(m_Window, &dst, 1) == 0;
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
    if (!m_Menu.Empty() && (!m_FullScreen || m_Slide.Visible())) {
        const float top = m_FullScreen ? static_cast<float>(m_Slide.BarTop(m_BarHeight)) : 0.0f;
        auto onCommand = [](void* self, int id) {
            static_cast<SdlWindow*>(self)->Push(WM_COMMAND,
                                                static_cast<WPARAM>(static_cast<WORD>(id)), 0);
        };
        DrawImGuiMenuBar(m_Menu, top, static_cast<float>(m_BarHeight), onCommand, this);
    }
    if (m_Box) DrawImGuiMessageBox(*m_Box, Picture());
    ImGui::Render();

    SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
    const PictureRect r = Picture();
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(m_Window, &windowW, &windowH);
    const int reserve = MenuReserve();
    if (!m_Picture || r.x > 0 || r.y > reserve || r.x + r.w < windowW || r.y + r.h < windowH) {
        SDL_RenderClear(m_Renderer);  // letterboxed: black borders
    } else if (reserve > 0) {
        const SDL_Rect bar{0, 0, windowW, reserve};
        SDL_RenderFillRect(m_Renderer, &bar);  // under the menu bar
    }
    if (m_Picture) {
        // Whole multiples stay sharp; other sizes (full screen) are smoothed
        // only when asked for.
        bool whole = r.w % m_FrameW == 0 && r.h % m_FrameH == 0;
        SDL_SetTextureScaleMode(m_Picture,
                                whole || !m_Smooth ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(m_Renderer, m_Picture, nullptr, &dst);
    }
    m_UiRenderer.Render(ImGui::GetDrawData());
    SDL_RenderPresent(m_Renderer);
}

std::unique_ptr<IWindow> CreateSdlWindow() { return std::make_unique<SdlWindow>(); }

}  // namespace platform
