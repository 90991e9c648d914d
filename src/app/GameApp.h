// The game's application object: owns every subsystem, runs the start-up,
// the frame loop and the orderly shutdown, and handles the global keys and
// menu commands.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Confirm.h"
#include "app/InstallPaths.h"
#include "app/NVXApp.h"
#include "platform/NamedMutex.h"
#include "platform/ScriptedInput.h"

// Menu command ids.
constexpr int ID_SAVE = 40102;
constexpr int ID_LOAD = 40103;
constexpr int ID_TITLE = 40088;
constexpr int ID_EXIT = 40047;
constexpr int ID_SYSTEM = 40121;
constexpr int ID_VERSION = 40046;

class CGameApp : public CNVXApp {
public:
    CGameApp();
    ~CGameApp() override;

    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Run() override;

    // Entry steps before Create.
    bool CheckSingleInstance();
    bool ReadInstallPaths();

    // Quit confirmation: 1 when the question was asked.
    int AskQuit();
    void ToggleFullScreen();
    void ApplyFullScreen(int on);
    void SetMenuItemEnabled(int id, int enabled);
    void SetMenuItemText(int id, const char* textUtf8);

    int TransitionRunning() const { return m_TransitionRunning; }
    void SetTransitionRunning(int v) { m_TransitionRunning = v; }
    int MovieSkip() const { return m_MovieSkip; }
    const InstallPaths& Paths() const { return m_Paths; }
    CConfirm& Confirmation() { return m_Confirm; }
    bool IsConfirmRunning() { return m_Tasks.Contains(&m_Confirm) != 0; }
    int QuitRequested() const { return m_QuitRequested; }
    // Stored full-screen choice (0 window, 1 full screen).
    int FullScreenSetting() const { return m_FullScreenSetting; }

    // The menu bar as first attached.
    static std::vector<platform::MenuItem> BuildMenu();

    // The frame loop's per-frame work, split out so tests can drive frames.
    bool RunOneFrame();
    std::uint32_t Frame() const { return m_Frame; }

private:
    bool StartUp();
    void Shutdown();
    void InjectScriptedInput();
    void TakeSnapshots();
    int OnKeyUp(WPARAM key);
    int OnCommand(int id);
    bool AnyPlayTaskActive();
    void Interrupt();
    void SendReturnToTitle(bool menuOrder);
    void ReadSettingsFile();

    InstallPaths m_Paths;
    platform::NamedMutex m_Mutex;
    int m_MovieSkip = 0;
    int m_QuitRequested = 0;
    int m_TransitionRunning = 0;
    int m_FullScreenSetting = 0;
    CConfirm m_Confirm;
    platform::ScriptedInput m_Input;
    std::uint32_t m_Frame = 0;
    bool m_LoopEnded = false;
};

CGameApp* GameApp();
