/*
 * Brings up the application around one main window and pumps its messages until it is told to
 * quit. Open makes the window first, since the presentation, the sound and the listeners all hang
 * on it, and Create adds the loop and the window's end. Each message is traced, then handed to the
 * window procedure, which passes it on to the listeners. Closing takes the same path: WM_DESTROY
 * reaches EventProc, which posts the quit message, and that makes PumpOneMessage return false and
 * ends Run.
 */
#include "app/NVXApp.h"

#include <cstdio>
#include <string>

#include "app/WindowPlace.h"
#include "core/ErrorLog.h"
#include "core/Mouse.h"
#include "gfx/EffectTables.h"
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "platform/Gamepad.h"
#include "platform/Trace.h"

namespace {
// Not owned; null until Open has made the window and registers itself.
CNVXApp* g_App = nullptr;
std::string g_CurrentDirectory;
}  // namespace

CNVXApp* AppPointer() { return g_App; }
void SetAppPointer(CNVXApp* app) { g_App = app; }

CNVXApp::CNVXApp() { m_ListenerName = "CNVXApp"; }

CNVXApp::~CNVXApp() = default;

int CNVXApp::EventProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_DESTROY && m_Window.Platform()) m_Window.Platform()->PostQuitMessage(0);
    return 0;
}

bool CNVXApp::PumpOneMessage() {
    platform::IWindow* w = m_Window.Platform();
    if (!w) return false;
    MSG msg;
    // True also stands for an empty queue, so it does not prove that a message was handled. False
    // means the quit message or no platform window.
    if (!w->PeekMessage(&msg)) return true;
    if (!w->GetMessage(&msg)) {
        // The quit message carries the exit code in wParam; it is kept in m_ExitCode and not
        // returned by Run here.
        m_ExitCode = static_cast<int>(msg.wParam);
        return false;
    }
    // Traced before dispatch, so the line precedes whatever the handlers trace, and a message the
    // window swallows is still recorded.
    TraceInput(msg);
    m_Window.WndProc(m_Window.Handle(), msg.message, msg.wParam, msg.lParam);
    return true;
}

void CNVXApp::TraceInput(const MSG& msg) {
    if (!platform::TraceEnabled()) return;
    const char* name = nullptr;
    switch (msg.message) {
        case WM_KEYDOWN: name = "WM_KEYDOWN"; break;
        case WM_KEYUP: name = "WM_KEYUP"; break;
        case WM_SYSKEYUP: name = "WM_SYSKEYUP"; break;
        case WM_MOUSEMOVE: name = "WM_MOUSEMOVE"; break;
        case WM_LBUTTONDOWN: name = "WM_LBUTTONDOWN"; break;
        case WM_LBUTTONUP: name = "WM_LBUTTONUP"; break;
        case WM_RBUTTONDOWN: name = "WM_RBUTTONDOWN"; break;
        case WM_RBUTTONUP: name = "WM_RBUTTONUP"; break;
        case WM_MBUTTONDOWN: name = "WM_MBUTTONDOWN"; break;
        case WM_MOUSEWHEEL: name = "WM_MOUSEWHEEL"; break;
        case WM_COMMAND: name = "WM_COMMAND"; break;
        case WM_SYSCOMMAND: name = "WM_SYSCOMMAND"; break;
        // Leaves at once because its arguments, a button name and 1 or 0 for down or up, fit none
        // of the formats below.
        case platform::WM_PADBUTTON:
            platform::Trace("INPUT WM_PADBUTTON %s %d",
                            platform::PadButtonName(static_cast<platform::PadButton>(msg.wParam)),
                            msg.lParam != 0 ? 1 : 0);
            return;
        default: return;
    }
    // Keys and commands print the code in wParam, the wheel prints whole notches (a delta of -240
    // gives -2), and the other mouse messages print the pointer position.
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP ||
        msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND) {
        platform::Trace("INPUT %s %u", name, static_cast<unsigned>(msg.wParam));
    } else if (msg.message == WM_MOUSEWHEEL) {
        platform::Trace("INPUT %s %d", name, GET_WHEEL_DELTA_WPARAM(msg.wParam) / WHEEL_DELTA);
    } else {
        platform::Trace("INPUT %s %d %d", name, GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    }
}

int CNVXApp::Run() {
    while (PumpOneMessage()) {
    }
    return 0;
}

int CNVXApp::Create(int width, int height, unsigned caps, int useDib) {
    // A failed Open returns 0 just as a finished run does, so the result does not tell them apart.
    if (!Open(width, height, caps, useDib)) return 0;
    Run();
    // When closing the window was what ended the loop, its handle is already null and this call
    // does nothing.
    m_Window.Destroy();
    return 0;
}

bool CNVXApp::Open(int width, int height, unsigned caps, int useDib) {
    g_CurrentDirectory = platform::CurrentDirectory();
    EffectTables().Build(width, height);
    m_ClientWidth = width;
    m_ClientHeight = height;
    ErrorLog().WriteLine("CreateWindow");
    platform::WindowOptions options;
    options.titleUtf8 = "『ヴェルナール』";
    options.width = width;
    options.height = height;
    // Can change `options` as well as the scale, so it has to run before the window is created
    // from them.
    m_Options.scale = ApplyWindowPlace(options, m_Options, m_WindowPlaceFile);
    options.startFullScreen = false;
    if (!m_Window.Create(options, m_Options.headless)) {
        platform::ShowMessageBox("Create Window error.", "err", MB_OK);
        return false;
    }
    ErrorLog().WriteLine("CreateWindow done");
    SetAppPointer(this);
    m_Window.Listeners().Add(this, 1);
    if (!InitPresentation(caps, useDib)) return false;
    InitSoundDevice();
    m_Window.Listeners().Add(&Mouse(), 1);
    // Shown last, when drawing, sound and mouse input are already connected.
    m_Window.Platform()->Show();
    return true;
}

int CNVXApp::InitPresentation(unsigned caps, int useDib) {
    ErrorLog().WriteLine("CDraw Initializing");
    if (!m_Draw.Init(m_Window.Platform(), m_Window.Listeners(), m_ClientWidth, m_ClientHeight, 0,
                     caps, useDib))
        return 0;
    ErrorLog().WriteLine("CDraw Initalized");
    return 1;
}

void CNVXApp::InitSoundDevice() {
    // The mixer always runs, so the game plays with the same timing whether
    // it is heard, recorded or neither; only a window without a usable device
    // is worth a word, once.
    std::string why;
    if (!platform::AudioStartup(m_Options.headless, m_Options.audioOut, &why)) {
        ErrorLog().Printf("no usable sound device (%s): sound is silent", why.c_str());
        // With the log enabled the line above is enough; stderr gets it only when the log would
        // drop it.
        if (!ErrorLog().IsEnabled())
            std::fprintf(stderr, "velunar: no usable sound device (%s): sound is silent\n",
                         why.c_str());
    }
    m_SoundManager.Initialise(m_Window.Handle());
    m_Window.Listeners().Add(&m_SoundManager, 1);
}
