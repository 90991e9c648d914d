// Hand check of the SDL window (not part of the test run): opens the window
// with the game's menu, shows a test picture and prints every message it
// queues; optionally shows a message box or goes full screen.
//
// Build after the project (from the repository root):
//   g++ -std=c++20 -Isrc tests/platform/manual/SdlWindowShow.cpp \
//       build/src/platform/libvelunar_platform.a -limgui \
//       $(pkg-config --libs sdl2 fontconfig freetype2 vorbisfile libmpg123 sndfile \
//         libavformat libavcodec libswscale libswresample libavutil stb) -o /tmp/sdlwindowshow
// Run:  /tmp/sdlwindowshow [--scale N] [--full] [--resize W H] [--box SECONDS] [--seconds N]
// (--resize: sets the window's size and puts it at 0,0, standing in for a
// window manager's full-screen switch on a bare X server.)
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Window.h"

using namespace platform;

static MenuItem Item(int id, const std::string& text, std::vector<MenuItem> children = {}) {
    MenuItem item;
    item.id = id;
    item.text = text;
    item.children = std::move(children);
    return item;
}

int main(int argc, char** argv) {
    WindowOptions options;
    options.titleUtf8 = "『ヴェルナール』";
    double boxAt = -1, seconds = 5;
    bool full = false;
    int resizeW = 0, resizeH = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc)
            options.scale = std::atoi(argv[++i]);
        else if (a == "--full")
            full = true;
        else if (a == "--resize" && i + 2 < argc)
            resizeW = std::atoi(argv[++i]), resizeH = std::atoi(argv[++i]);
        else if (a == "--box" && i + 1 < argc)
            boxAt = std::atof(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
    }
    auto window = CreateSdlWindow();
    if (!window->Create(options)) {
        std::fprintf(stderr, "window could not be created\n");
        return 1;
    }
    SetActiveWindow(window.get());
    window->SetMenu(
        {Item(0, "ﾌｧｲﾙ(&F)",
              {Item(40102, "セーブ(&S)"), Item(40103, "ロード(&L)"),
               Item(40088, "タイトル画面に戻る(&T)"), MenuItem{}, Item(40047, "終了(&X)")}),
         Item(40121, "システム(&S)"), Item(0, "ﾍﾙﾌﾟ(&H)", {Item(40046, "ﾊﾞｰｼﾞｮﾝ情報(&V)")})});
    window->SetMenuItemEnabled(40103, false);
    window->SetMenuItemChecked(40102, true);
    if (resizeW > 0) {
        for (Uint32 id = 1; id < 100; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) {
                SDL_SetWindowSize(w, resizeW, resizeH);
                SDL_SetWindowPosition(w, 0, 0);
                break;
            }
    }
    if (full) window->SetFullScreen(true);
    std::printf("desktop %dx%d full %d\n", window->DesktopWidth(), window->DesktopHeight(),
                window->IsFullScreen());

    // Test picture: gradient, a frame one pixel inside the edge, a cross in the centre.
    std::vector<std::uint32_t> frame(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            std::uint32_t c = (x * 255 / 799) << 16 | (y * 255 / 599) << 8 | 0x60;
            if (x == 0 || y == 0 || x == 799 || y == 599) c = 0xFFFFFF;
            if (x == 400 || y == 300) c = 0xFF0000;
            frame[y * 800 + x] = c;
        }
    std::uint32_t start = NowMs();
    bool boxShown = false;
    while (NowMs() - start < seconds * 1000) {
        MSG msg;
        while (window->PeekMessage(&msg)) {
            if (!window->GetMessage(&msg)) return 0;
            std::printf("msg %04X w=%lX x=%d y=%d\n", msg.message,
                        static_cast<unsigned long>(msg.wParam), GET_X_LPARAM(msg.lParam),
                        GET_Y_LPARAM(msg.lParam));
            if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == 40088)
                window->SetMenuItemText(40088, "ゲームに戻る(&T)");
        }
        std::fflush(stdout);
        window->Present(frame.data(), 800, 600, 800);
        if (boxAt >= 0 && !boxShown && NowMs() - start >= boxAt * 1000) {
            boxShown = true;
            int r = ShowMessageBox("ゲームを終了します、宜しいですか？\n（半角ｶﾀｶﾅ・記号…※も表示）",
                                   "『ヴェルナール』", MB_OKCANCEL | MB_ICONINFORMATION);
            std::printf("box answer %d\n", r);
        }
        SleepMs(33);
    }
    window->Destroy();
    return 0;
}
