// The engine-level application object: window, task list, presentation and
// sound device. The game-level object (CGameApp) derives from it.
#pragma once
#include <string>
#include <utility>

#include "app/CommandLine.h"
#include "app/NVXWindow.h"
#include "core/MessageListener.h"
#include "core/TaskManager.h"
#include "gfx/Draw.h"
#include "sound/SoundManager.h"

class CNVXApp : public CMessageListener {
public:
    CNVXApp();
    ~CNVXApp() override;

    // Posts the quit message on WM_DESTROY.
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // A plain message pump; 0 when WM_QUIT arrives.
    virtual int Run();
    // Window, presentation, sound device, listeners, then Run. Returns when the
    // frame loop has ended and the window is gone.
    virtual int Create(int width, int height, unsigned caps, int useDib);
    // Create's first half (everything but Run and the window's end); false
    // when the window or the presentation could not be made. Tests drive the
    // frames themselves after it.
    bool Open(int width, int height, unsigned caps, int useDib);

    CDraw& Draw() { return m_Draw; }
    CSoundManager& SoundManager() { return m_SoundManager; }
    CTaskManager& Tasks() { return m_Tasks; }
    CNVXWindow& Window() { return m_Window; }
    std::pair<int, int> ClientSize() const { return {m_ClientWidth, m_ClientHeight}; }
    const CommandLine& Options() const { return m_Options; }
    void SetOptions(const CommandLine& options) { m_Options = options; }

    // Handles at most one message: false when it was WM_QUIT.
    bool PumpOneMessage();

protected:
    // Presentation task and its listeners (log lines "CDraw Initializing" ...).
    int InitPresentation(unsigned caps, int useDib);
    // Sound output: the mixer always runs; without a usable device (or
    // headless) the game plays on silently with the same timing.
    void InitSoundDevice();
    // Trace line "INPUT <message> <args>" for every input message handled.
    void TraceInput(const MSG& msg);

    CDraw m_Draw;
    int m_ClientWidth = 0;
    int m_ClientHeight = 0;
    CTaskManager m_Tasks;
    CSoundManager m_SoundManager;
    CNVXWindow m_Window;
    CommandLine m_Options;
    // Where the window's zoom and position are remembered (empty: nowhere).
    std::string m_WindowPlaceFile;
    int m_ExitCode = 0;
};

// The process-wide application pointer (set once the main window exists).
CNVXApp* AppPointer();
void SetAppPointer(CNVXApp* app);
