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
#include "res/ArcArchive.h"
#include "res/ExtrasTables.h"
#include "res/HighlightTable.h"
#include "res/IconTable.h"
#include "save/SystemData.h"
#include "script/ReadTextRecord.h"
#include "scene/Scene.h"
#include "text/MessageWindow.h"
#include "text/TextRenderer.h"
#include "scene/SceneTransitionBridge.h"
#include "scene/Effect.h"
#include "scene/TransitionSet.h"
#include "screens/MovieTask.h"
#include "screens/TimedWaitTask.h"
#include "screens/TitleScreen.h"
#include "screens/GameMain.h"
#include "screens/GameStage.h"
#include "screens/History.h"
#include "screens/Select.h"
#include "screens/SaveLoadScreen.h"
#include "screens/SaveSlots.h"
#include "screens/DateScreen.h"
#include "screens/ExtrasScreen.h"
#include "screens/TrainingScreen.h"
#include "screens/OptionDialogScreen.h"
#include "screens/SystemScreen.h"
#include "screens/ScreenServices.h"
#include "script/ScenarioSystem.h"
#include "sound/SoundChannels.h"

class CGameApp : public CNVXApp, public IScreenHost {
public:
    CGameApp();
    ~CGameApp() override;

    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Run() override;

    // Entry steps before Create.
    bool CheckSingleInstance();
    bool ReadInstallPaths();
    // True once the start-up steps all succeeded (the game was played).
    bool StartedUp() const { return m_StartedUp; }

    // Quit confirmation: 1 when the question was asked.
    int AskQuit() override;
    void ToggleFullScreen();
    void ApplyFullScreen(int on);
    void SetMenuItemEnabled(int id, bool enabled) override;
    void SetMenuItemText(int id, const char* textUtf8) override;

    // The rest of what the screens ask of the application.
    void SetFrameRate(int rate) override;
    void SetCursorPos(int x, int y) override;
    bool StartGame(const char* script) override;
    void GameEnded(int how) override;
    int Random() override;
    void CrossFade(CDirectDrawSurface& before, CDirectDrawSurface& after, int ms, TaskLink* waiter) override;
    void PlayVoice(const char* name) override;
    void PlayBgm(const char* name) override;
    void StopSe() override;
    void FadeOutBgm() override;

    // The services every screen is built with (complete once the start-up
    // has opened the archives).
    ScreenServices Services();
    ScreenDirectory& Screens() { return m_Screens; }
    PlayState& Play() { return m_Play; }
    bool TransitionRunning() const { return m_Play.TransitionRunning(); }
    int MovieSkip() const override { return m_MovieSkip; }
    const InstallPaths& Paths() const { return m_Paths; }
    CConfirm& Confirmation() { return m_Confirm; }
    bool IsConfirmRunning() { return m_Tasks.Contains(&m_Confirm) != 0; }
    int QuitRequested() const { return m_QuitRequested; }
    // Stored full-screen choice (0 window, 1 full screen).
    int FullScreenSetting() const { return m_SystemData->m_FullScreen; }

    // The six archives, in the order script, picture, picture 2, BGM, SE, voice.
    ArcArchive& ScriptArchive() { return m_Archives[0]; }
    ArcArchive& PictArchive() { return m_Archives[1]; }
    ArcArchive& Pict2Archive() { return m_Archives[2]; }
    ArcArchive& BgmArchive() { return m_Archives[3]; }
    ArcArchive& SeArchive() { return m_Archives[4]; }
    ArcArchive& VoiceArchive() { return m_Archives[5]; }
    std::string ArchiveKey() const;
    ScenarioSystem& Scenario() { return *m_Scenario; }
    CSoundChannels& Channels() { return *m_Channels; }
    CGameMain& GameMain() { return *m_GameMain; }
    CScene& Scene() { return *m_Scene; }
    CTitleScreen* Title() { return m_Title.get(); }
    // Plays "Movie/" + file with the movie task of the presentation mode;
    // 1 started, 0 not (the waiter has then been released).
    int PlayMovie(const std::string& file, TaskLink* waiter) override;
    // The volume and mute choices of the system data, as the channels take them.
    SoundSettings CurrentSoundSettings() const override;
    SystemData& System() { return *m_SystemData; }
    ReadTextTracker& ReadText() { return m_ReadText; }
    IconTable& Icons() { return m_IconTable; }
    HighlightTable& Highlights() { return m_HighlightTable; }
    const ExtrasTables& Extras() const { return m_ExtrasTables; }

    // The menu bar as first attached.
    static std::vector<platform::MenuItem> BuildMenu();

    // The frame loop in steps, so tests can drive frames: BeginPlay is the
    // start-up (false when it failed; its message has been shown),
    // RunOneFrame one frame (false once the quit message arrived), EndPlay
    // the shutdown (everything saved).
    bool BeginPlay();
    bool RunOneFrame();
    void EndPlay();
    std::uint32_t Frame() const { return m_Frame; }

private:
    bool StartUp();
    void Shutdown();
    // After a frame of a real window with nothing due: rests until the next
    // frame due or input (app/GameRest.cpp).
    void RestUntilDue();
    void InjectScriptedInput();
    // Loads --input once (false with a message when it cannot be read).
    bool LoadScriptedInput();
    void TakeSnapshots();
    // Writes the screenshot asked for by F12 or the menu (after the frame, as --snapshot).
    void TakeScreenshot();
    int OnKeyUp(WPARAM key);
    int OnCommand(int id);
    bool AnyPlayTaskActive();
    void Interrupt();
    void SendReturnToTitle(bool menuOrder);
    void ReadSettingsFile();
    // Removes what a kill in the middle of an atomic write left behind.
    void RemoveStaleWrites();
    // The shutdown save could not write a file (full disk, read-only
    // folder): the player is told once; the previous files are intact.
    void TellSaveFailed(bool systemSaved, bool readTextSaved);
    int OpenArchivesAndTables();
    void PrepareSystemData();
    int InitReadText();
    SystemVariableAccess SystemVariables();
    void ConnectGameMain();
    void ConnectBacklog(const ScreenServices& services);
    bool StartScenario(const std::string& script, bool replay = false);
    void ConnectTitle();
    void OnGameEnded(int how);
    bool TitleUp() const;
    CMovieTask& MovieTask();

    InstallPaths m_Paths;
    platform::NamedMutex m_Mutex;
    int m_MovieSkip = 0;
    int m_QuitRequested = 0;
    PlayState m_Play;
    ScreenDirectory m_Screens;
    ArcArchive m_Archives[6];
    IconTable m_IconTable;
    HighlightTable m_HighlightTable;
    std::unique_ptr<ScenarioSystem> m_Scenario;
    std::unique_ptr<CSoundChannels> m_Channels;
    std::unique_ptr<CGameMain> m_GameMain;
    std::unique_ptr<CScene> m_Scene;
    std::unique_ptr<TransitionSet> m_Transitions;
    std::unique_ptr<EffectSet> m_Effects;  // shares the transitions' environment
    std::unique_ptr<CTextRenderer> m_TextRenderer;
    std::unique_ptr<CMessageWindow> m_MessageWindow;
    std::unique_ptr<CMesWinDraw> m_MesWinDraw;
    std::unique_ptr<CGameStage> m_Stage;
    std::unique_ptr<SaveSlots> m_Saves;
    std::unique_ptr<CSaveLoadScreen> m_SaveLoad;
    std::unique_ptr<CSystemScreen> m_SystemScreen;
    std::unique_ptr<CDateScreen> m_DateScreen;
    std::unique_ptr<COptionDialog> m_OptionDialog;
    std::unique_ptr<CTrainingScreen> m_Training;
    int LoadGame(int slot);
    std::unique_ptr<CDxShowMovieTask> m_DxMovie;
    std::unique_ptr<CMciMovieTask> m_MciMovie;
    std::unique_ptr<CTimedWaitTask> m_TimedWait;
    std::unique_ptr<CTitleScreen> m_Title;
    ExtrasTables m_ExtrasTables;
    std::unique_ptr<CExtrasScreen> m_Extras;
    std::unique_ptr<CSelect> m_Select;
    std::unique_ptr<CHistory> m_History;
    std::uint32_t m_LastPump = 0;
    std::unique_ptr<SystemData> m_SystemData;
    ReadTextTracker m_ReadText;
    bool m_StartedUp = false;
    CConfirm m_Confirm;
    platform::ScriptedInput m_Input;
    bool m_InputLoaded = false;
    std::uint32_t m_Frame = 0;
    bool m_LoopEnded = false;
    bool m_QuitBeforeFirstFrame = false;
    bool m_ScreenshotPending = false;
};

CGameApp* GameApp();
