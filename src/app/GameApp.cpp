/*
 * Carries one run of the game from finding the installation to saving at the end. ReadInstallPaths
 * has to succeed first; then BeginPlay starts the subsystems and wires the screens, the scenario
 * and the message window together, RunOneFrame repeats until the message pump reports the quit,
 * and EndPlay saves and stops what still plays. Keys, menu commands and window events come in
 * through EventProc. Quitting by question and taking a screenshot only set a flag there, which
 * RunOneFrame acts on after the frame's tasks have run. The task list and the system data are
 * shared by nearly all of these steps.
 */
#include "app/GameApp.h"
#include "app/Entry.h"
#include "app/GamepadMap.h"
#include "app/Screenshot.h"
#include "app/GameLocation.h"
#include "app/WindowPlace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ErrorLog.h"
#include "core/MenuCommands.h"
#include "core/Mouse.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Trace.h"

// The cast is unchecked: AppPointer() must refer to a CGameApp whenever this is called.
CGameApp* GameApp() { return static_cast<CGameApp*>(AppPointer()); }

// Members are built in the order the class declares them, not in the order written here. m_Effects
// dereferences m_Transitions, so m_Transitions has to be declared before it.
CGameApp::CGameApp()
    : m_Scenario(std::make_unique<ScenarioSystem>()),
      m_Channels(std::make_unique<CSoundChannels>(&m_SoundManager, &m_Tasks)),
      m_GameMain(std::make_unique<CGameMain>()),
      m_Scene(std::make_unique<CScene>()),
      m_Transitions(std::make_unique<TransitionSet>(800, 600)),
      m_Effects(std::make_unique<EffectSet>(*m_Transitions)),
      m_TextRenderer(std::make_unique<CTextRenderer>()),
      m_MessageWindow(std::make_unique<CMessageWindow>()),
      m_MesWinDraw(std::make_unique<CMesWinDraw>()),
      m_SystemData(std::make_unique<SystemData>()) {
    // Flags start at 0 and speaker names empty until PrepareSystemData loads the stored values.
    // Raw zeroing works only while SystemData stays plain data; a member such as std::string would
    // be overwritten.
    std::memset(m_SystemData.get(), 0, sizeof(SystemData));
}

CGameApp::~CGameApp() {
    // The task list belongs to the base class and outlives our members, and
    // a member's destructor may still walk it (the transition set does): no
    // task we are about to delete may stay linked in it. A game cut off by
    // the end of the program leaves the message window task in the list.
    m_Tasks.RemoveAll();
}

// The leading :: reaches the free function, which the member of the same name hides here. Shutdown
// releases m_Mutex.
bool CGameApp::CheckSingleInstance() { return ::CheckSingleInstance(m_Mutex); }

// VelunarMain creates the window only when this returns true. A script that cannot be loaded fails
// here, before the game is looked for.
bool CGameApp::ReadInstallPaths() {
    // The scripted input may already answer the question about the demo.
    if (!LoadScriptedInput() || !LocateGame(m_Options, m_Paths)) return false;
    PlacePlayerFiles(m_Options, m_Paths);
    // The path is derived from PlayerDir(), so it is taken only after PlacePlayerFiles has worked
    // on m_Paths.
    m_WindowPlaceFile = WindowPlaceFile(m_Paths.PlayerDir());
    return true;
}

// The ids given here come back through WM_COMMAND to OnCommand, so a new entry needs a case there
// too. Headings with children carry id 0, while the system entry has no children and is a command
// itself.
std::vector<platform::MenuItem> CGameApp::BuildMenu() {
    using platform::MenuItem;
    MenuItem file{0, "ﾌｧｲﾙ(&F)"};
    file.children = {MenuItem{kMenuSave, "セーブ(&S)"}, MenuItem{kMenuLoad, "ロード(&L)"},
                     MenuItem{kMenuTitle, "タイトル画面に戻る(&T)"}, MenuItem{},
                     MenuItem{kMenuExit, "終了(&X)"}};
    MenuItem system{kMenuSystem, "システム(&S)"};
    MenuItem help{0, "ﾍﾙﾌﾟ(&H)"};
    help.children = {MenuItem{kMenuVersion, "ﾊﾞｰｼﾞｮﾝ情報(&V)"},
                     MenuItem{kMenuScreenshot, "スクリーンショット(&P)"}};
    return {file, system, help};
}

// Without a window the call is dropped silently; the log line appears only when an existing window
// refuses the id.
void CGameApp::SetMenuItemEnabled(int id, bool enabled) {
    if (auto* w = m_Window.Platform(); w && !w->SetMenuItemEnabled(id, enabled))
        ErrorLog().Printf("CGameApp::SetMenuItemEnabled no menu item %d", id);
}

void CGameApp::SetMenuItemText(int id, const char* text) {
    if (auto* w = m_Window.Platform(); w && !w->SetMenuItemText(id, text))
        ErrorLog().Printf("CGameApp::SetMenuItemText no menu item %d", id);
}

// Asks at once but does not close anything. The answer stays in m_Confirm, and m_QuitRequested,
// set for a No as well, makes RunOneFrame read it after the frame's tasks and then clear the
// request.
int CGameApp::AskQuit() {
    if (IsConfirmRunning()) return 0;
    m_Confirm.Ask("ゲームを終了します、宜しいですか？");
    // A Yes stops the movie right away instead of at the end of the frame. Both movie objects must
    // exist before MovieTask() is called.
    if (m_Confirm.Result() == CConfirm::kYes && m_DxMovie && m_MciMovie) MovieTask().Stop();
    m_QuitRequested = 1;
    return 1;
}

// Brings the window in line with the given value and leaves the stored setting alone. The window
// is switched only when its state differs, so repeated calls with the same value do nothing.
void CGameApp::ApplyFullScreen(int on) {
    platform::IWindow* w = m_Window.Platform();
    if (!w) return;
    if ((on != 0) != w->IsFullScreen()) w->SetFullScreen(on != 0);
}

// The stored setting, not the window's present state, decides the direction. The window is
// switched only if it is not already in the wanted mode, and without a window just the setting
// flips.
void CGameApp::ToggleFullScreen() {
    platform::IWindow* w = m_Window.Platform();
    std::int32_t& stored = m_SystemData->m_FullScreen;
    if (stored == 1) {
        if (w && w->IsFullScreen()) w->SetFullScreen(false);
        stored = 0;
    } else {
        if (w && !w->IsFullScreen()) w->SetFullScreen(true);
        stored = 1;
    }
}

bool CGameApp::AnyPlayTaskActive() {
    // The system menu and save/load screen join this test once built.
    auto active = [this](CScreenTask* task) {
        // A task counts as active only when it exists, is linked in the list and its link is not
        // done; a finished task still waiting in the list does not count.
        return task && m_Tasks.Contains(task) && !task->m_Link.IsDone();
    };
    return m_Screens.AnyActive() || active(m_DxMovie.get()) || active(m_MciMovie.get());
}

void CGameApp::Interrupt() {
    if (m_Tasks.Contains(m_GameMain.get())) m_GameMain->Interrupt();
}

// Bundles borrowed pointers to objects the application keeps. A screen that holds on to them must
// not be used after the application is gone.
ScreenServices CGameApp::Services() {
    ScreenServices sv;
    sv.tasks = &m_Tasks;
    sv.listeners = &m_Window.Listeners();
    sv.scripts = &ScriptArchive();
    sv.pictures = &PictArchive();
    sv.pictures2 = &Pict2Archive();
    sv.backBuffer = &m_Draw.BackBuffer();
    sv.transitions = m_Transitions.get();
    sv.channels = m_Channels.get();
    sv.scenario = m_Scenario.get();
    sv.variables = &m_Scenario->Variables();
    sv.system = m_SystemData.get();
    sv.readText = &m_ReadText;
    sv.play = &m_Play;
    sv.screens = &m_Screens;
    sv.host = this;
    return sv;
}

// Wires up the game once, from StartUp. Each object must exist before the next takes a pointer or
// reference to it: the stage before m_GameMain->Init, which receives its page, the save slots
// before the save/load screen, and the backlog before the hooks.
void CGameApp::ConnectGameMain() {
    const ScreenServices services = Services();
    CGameStage::Parts parts;
    parts.scene = m_Scene.get();
    parts.window = m_MessageWindow.get();
    parts.windowTask = m_MesWinDraw.get();
    parts.text = m_TextRenderer.get();
    parts.effects = m_Effects.get();
    parts.icons = &m_IconTable;
    parts.pictureArchive = &PictArchive();
    parts.installDir = m_Paths.PlayerDir();
    m_Stage = std::make_unique<CGameStage>(services, parts, *m_GameMain);
    m_Stage->Connect();
    m_GameMain->Init(services, m_Stage.get(), &m_Stage->Page());
    m_Saves =
        std::make_unique<SaveSlots>(services, m_Paths.PlayerDir(), MakeSaveKey(m_Paths.saveKey));
    m_Saves->SetStage(m_Stage.get());
    m_GameMain->SetSaveSlots(m_Saves.get());
    // Loading goes back through LoadGame rather than straight to m_Saves, because a load from the
    // title must start a game before there is anything to load into.
    m_SaveLoad = std::make_unique<CSaveLoadScreen>(
        services, *m_Saves, [this](int slot) { return LoadGame(slot); },
        [this] { m_GameMain->EndToMenu(); });
    m_SaveLoad->SetText(m_TextRenderer.get());
    m_Screens.Register(ScreenId::kSaveLoad, m_SaveLoad.get());
    m_Screens.Register(ScreenId::kGame, m_GameMain.get());
    m_SystemScreen = std::make_unique<CSystemScreen>(services);
    m_SystemScreen->SetLinks({[this](int on) { ApplyFullScreen(on); }, [this] { m_GameMain->EndToMenu(); },
                              [this] {
                                  if (auto* w = m_Window.Platform()) w->PostQuitMessage(0);
                              },
                              [this] { return m_GameMain->Replay(); }});
    m_Screens.Register(ScreenId::kSystemMenu, m_SystemScreen.get());
    m_DateScreen = std::make_unique<CDateScreen>(services, m_TextRenderer.get());
    // The date, training and choice screens add their own commands to the scenario. StartUp
    // finishes this wiring before it starts a script, so a script finds them from its first line.
    m_DateScreen->RegisterCommands(m_Scenario->Commands(), &m_GameMain->m_Link);
    m_Screens.Register(ScreenId::kDate, m_DateScreen.get());
    m_OptionDialog = std::make_unique<COptionDialog>(services, m_TextRenderer.get());
    m_OptionDialog->SetOnApplied(
        [this](bool loopChanged) { m_GameMain->SettingsApplied(loopChanged); });
    m_Screens.Register(ScreenId::kOptions, m_OptionDialog.get());
    m_Training = std::make_unique<CTrainingScreen>(services, m_TextRenderer.get());
    m_Training->RegisterCommands(m_Scenario->Commands(), &m_GameMain->m_Link,
                                 [this] { m_GameMain->Interrupt(); });
    m_Screens.Register(ScreenId::kTraining, m_Training.get());
    m_Select = std::make_unique<CSelect>(services);
    m_Select->SetLinks({m_TextRenderer.get(), [this] { m_Scene->RequestRedraw(); },
                        [this] { return m_GameMain->PanelOpen(); }});
    m_Select->AttachScene(*m_Scene);
    m_Select->RegisterPlaceCommands(m_Scenario->Commands());
    m_Screens.Register(ScreenId::kChoice, m_Select.get());
    // Has to come before the hooks below: they copy the pointer from m_History.get(), which would
    // be null until this call has made the object.
    ConnectBacklog(services);

    ScenarioHooks hooks;
    CGameMain* game = m_GameMain.get();
    hooks.clickWait = [game](ScenarioState& st) { game->OnClickWait(st); };
    hooks.sound = [game](ScenarioState& st, int channel, const ParsedCommand& cmd) {
        return game->OnSound(st, channel, cmd);
    };
    SpeakerTable* speakers = &m_SystemData->m_Speakers;
    // Searches the speaker table from index 0, so of two equal names the lower index wins. Empty
    // entries are skipped and an unknown name gives -1. strnlen is used because a name may fill
    // all kNameSize bytes and leave no terminator.
    hooks.findSpeaker = [speakers](std::string_view name) {
        for (int i = 0; i < SpeakerTable::kCount; ++i) {
            const char* s = speakers->m_Names[i];
            if (*s && name == std::string_view(s, strnlen(s, SpeakerTable::kNameSize))) return i;
        }
        return -1;
    };
    CHistory* backlog = m_History.get();
    ScenarioSystem* scenario = m_Scenario.get();
    hooks.pageToBacklog = [backlog, scenario](ScenarioState& st, int w) {
        backlog->Ring().Capture(st, w, scenario->m_CurrentVoiceList);
    };
    hooks.clearBacklog = [backlog] { backlog->Ring().Clear(); };
    // The message window gets the same hooks object before the scenario does; SetHooks comes last
    // so that the scenario receives the finished set.
    m_MessageWindow->InstallHooks(hooks);
    m_Scenario->SetHooks(hooks);
}

void CGameApp::ConnectBacklog(const ScreenServices& services) {
    m_History = std::make_unique<CHistory>(services);
    CHistory::Links links;
    links.window = m_MessageWindow.get();
    links.text = m_TextRenderer.get();
    links.scene = &m_Scene->m_SceneSurface;
    links.sound = &m_SoundManager;
    links.voices = &VoiceArchive();
    // Called with true when the backlog covers the game and with false when it goes. Both
    // directions must treat the same three things, or a part of the game would stay frozen
    // afterwards.
    links.cover = [this](bool covered) {
        // The game stands still under the backlog; the message-window drawing
        // and the overlays (weather, choices) are hidden with it.
        m_GameMain->m_Suspended = covered ? 1 : 0;
        m_MesWinDraw->m_Suspended = covered ? 1 : 0;
        // The range ends one below kPriorityMessageWindow. The message drawing task sits at
        // exactly that priority and is held by its own flag in the line above.
        m_Tasks.SetSuspendedRange(kPriorityOverlay, kPriorityMessageWindow - 1, covered ? 1 : 0);
    };
    links.savingAllowed = [this] { return !m_GameMain->Replay(); };
    m_History->SetLinks(std::move(links));
    m_Screens.Register(ScreenId::kBacklog, m_History.get());
}

// Returns 1 when the slot was loaded and 0 otherwise. With a live game the check below is skipped
// and LoadSlot alone decides; from the title a refused file leaves the title running, since no
// game has been started yet.
int CGameApp::LoadGame(int slot) {
    // From the title: the file is checked before a game is started for it.
    if (!m_Tasks.Contains(m_GameMain.get()) || m_GameMain->m_Killed) {
        SavePreview preview;
        std::string why;
        // Check runs only if the preview could be read.
        if (!m_Saves->ReadPreview(slot, preview, &why) || !m_Saves->Check(slot, why)) {
            ErrorLog().Printf("CGameApp::LoadGame slot %d refused: %s", slot, why.c_str());
            platform::ShowMessageBox("セーブデータが壊れています", "ERROR", MB_OK | MB_ICONERROR);
            return 0;
        }
        // Starts the main script only to have a live game for LoadSlot to fill with the saved
        // state.
        if (!StartScenario("main.txt")) return 0;
    }
    if (!m_Saves->LoadSlot(slot)) return 0;
    m_GameMain->ContinueAfterLoad();
    return 1;
}

// Refuses to start while a live game is linked. If StartNewGame fails, the task list has not been
// touched, so the caller can carry on as before.
bool CGameApp::StartScenario(const std::string& script, bool replay) {
    if (m_Tasks.Contains(m_GameMain.get()) && !m_GameMain->m_Killed) return false;
    // Sjis() makes a temporary string that lasts only until this call returns, so StartNewGame
    // must not keep the pointer.
    if (!m_GameMain->StartNewGame(Sjis(script).c_str(), replay)) return false;
    // An ended game can still be linked with its killed flag set. The same object is used again,
    // so it is unlinked and the flag cleared before Start; with the flag left on, the new game
    // would count as dead.
    if (m_Tasks.Contains(m_GameMain.get())) m_Tasks.Unlink(m_GameMain.get());
    m_GameMain->m_Killed = 0;
    m_GameMain->Start();
    m_Tasks.Insert(m_MesWinDraw.get(), kPriorityMessageWindow);
    return true;
}

void CGameApp::SendReturnToTitle(bool menuOrder) {
    if (IsConfirmRunning()) return;
    // F2: system menu, game, save/load, extras; the menu bar: system menu,
    // save/load, game, extras. The first screen that asks ends the round.
    static constexpr ScreenId kKeyOrder[] = {ScreenId::kSystemMenu, ScreenId::kGame,
                                             ScreenId::kSaveLoad, ScreenId::kExtras};
    static constexpr ScreenId kMenuOrder[] = {ScreenId::kSystemMenu, ScreenId::kSaveLoad,
                                              ScreenId::kGame, ScreenId::kExtras};
    for (ScreenId id : menuOrder ? kMenuOrder : kKeyOrder) {
        // An id without a registered screen is passed over.
        IScreen* screen = m_Screens.Get(id);
        if (screen && screen->RequestReturnToTitle() == 1) return;
    }
}

// Only F4 returns 1; the other keys return 0 even when they did something. The keys that act on
// the game interrupt it first, while F12 leaves it undisturbed.
int CGameApp::OnKeyUp(WPARAM key) {
    switch (key) {
        case VK_F1:
            Interrupt();
            AskQuit();
            return 0;
        case VK_F2:
            Interrupt();
            // While a transition runs, F2 interrupts the game but does not ask for the title.
            if (!m_Play.TransitionRunning()) SendReturnToTitle(false);
            return 0;
        case VK_F4:
            Interrupt();
            ToggleFullScreen();
            return 1;
        case VK_F5:
            Interrupt();
            return 0;
        case VK_F6:
            Interrupt();
            // The request goes to whichever is up, the running game or the title, so F6 works from
            // both.
            if (m_Tasks.Contains(m_GameMain.get()))
                m_GameMain->RequestSaveLoad(CGameMain::kCmdLoad);
            if (TitleUp()) m_Title->RequestLoad();
            return 0;
        case VK_F12:
            // Only a flag is set. The picture is taken after the frame's tasks have run, and
            // several presses within one frame give one file.
            m_ScreenshotPending = true;
            return 0;
        case VK_F9:
            Interrupt();
            if (auto* w = m_Window.Platform()) {
                // Full screen is left before minimizing. The stored setting is not changed, so it
                // still says what the player chose.
                if (w->IsFullScreen()) w->SetFullScreen(false);
                w->Minimize();
            }
            return 0;
        default:
            return 0;
    }
}

int CGameApp::OnCommand(int id) {
    switch (id) {
        case kMenuSave:
        case kMenuLoad:
            // Open the save or load screen through the game main task when one
            // of the play tasks is active.
            if (id == kMenuLoad && TitleUp()) m_Title->RequestLoad();
            // Without a game in the list a save request does nothing; only loading has a way
            // through the title.
            if (m_Tasks.Contains(m_GameMain.get()))
                m_GameMain->RequestSaveLoad(id == kMenuSave ? CGameMain::kCmdSave
                                                            : CGameMain::kCmdLoad);
            return 0;
        case kMenuTitle:
            SendReturnToTitle(true);
            return 0;
        case kMenuExit:
            AskQuit();
            return 0;
        case kMenuSystem:
            if (TitleUp()) m_Title->RequestSystem();
            // The system menu is not opened while the m_DxMovie task is in the list. The pointer
            // is tested first because the movie object may not have been created.
            if (m_Tasks.Contains(m_GameMain.get()) && !(m_DxMovie && m_Tasks.Contains(m_DxMovie.get())))
                m_GameMain->RequestSystemMenu();
            return 0;
        case kMenuScreenshot:
            m_ScreenshotPending = true;
            return 0;
        case kMenuVersion:
            platform::ShowMessageBox("『ヴェルナール』\nvelunar " VELUNAR_VERSION_TEXT, kGameTitle,
                                     MB_OK | MB_ICONINFORMATION);
            return 0;
        default:
            return 0;
    }
}

// Returns 1 when the message has been dealt with here and 0 when it has not. While the option
// dialog takes a message, nothing below sees it.
int CGameApp::EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The modal option dialog takes the pointer, the keys and the menu first.
    if (m_OptionDialog && m_OptionDialog->EventProc(hwnd, message, wParam, lParam)) return 1;
    switch (message) {
        case WM_DESTROY:
            // The quit message is what makes the message step fail and so ends the loop;
            // destroying the window alone would leave RunOneFrame going.
            if (auto* w = m_Window.Platform()) w->PostQuitMessage(0);
            return 0;
        case WM_ACTIVATEAPP:
            // wParam 0 means another application is becoming active. Full screen is given up for
            // it, but the stored setting stays.
            if (wParam == 0) {
                if (auto* w = m_Window.Platform(); w && w->IsFullScreen()) w->SetFullScreen(false);
            }
            return 0;
        case WM_KEYUP:
            return OnKeyUp(wParam);
        case WM_SYSKEYUP:
            // Alt+Enter: with Alt held, Enter arrives as a system key and not as WM_KEYUP.
            if (wParam == VK_RETURN) {
                ToggleFullScreen();
                return 1;
            }
            return 0;
        case WM_COMMAND:
            return OnCommand(static_cast<int>(LOWORD(wParam)));
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063
            // becomes 0xF060, which is SC_CLOSE. Returning 1 keeps the default close from
            // happening; the window goes only after a Yes, in RunOneFrame.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                AskQuit();
                return 1;
            }
            // Swallowing this request keeps the screen saver from starting during play.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 1;
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased, so that it is not painted between two pictures of
            // the game.
            return 1;
        case platform::WM_PADBUTTON:
            // The button is turned into ordinary window messages at the current pointer position.
            // They are posted rather than handled here, so they pass through the queue like real
            // input.
            if (auto* w = m_Window.Platform())
                for (const MSG& m : PadMessages(static_cast<platform::PadButton>(wParam),
                                                lParam != 0, Mouse().Position()))
                    w->PostMessage(m.message, m.wParam, m.lParam);
            return 1;
        default:
            return 0;
    }
}

void CGameApp::InjectScriptedInput() {
    platform::IWindow* w = m_Window.Platform();
    if (!w) return;
    for (const MSG& m : m_Input.TakeMessages(m_Frame)) {
        // Scripted pointer moves also move the real pointer in a window.
        if (m.message == WM_MOUSEMOVE && !w->IsHeadless()) {
            // With a visible window the cursor itself is moved and the scripted message is not
            // posted. In a headless run there is no cursor to move, so the message is posted like
            // the others.
            w->SetCursorPos(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
            continue;
        }
        w->PostMessage(m.message, m.wParam, m.lParam);
    }
}

// Runs before m_Frame is raised, so frame numbers count from 0: "--snapshot 0:a.png" saves the
// picture after the first pass of the tasks. Several entries for one frame are each written, and a
// failed one does not stop the rest.
void CGameApp::TakeSnapshots() {
    for (const auto& [frame, path] : m_Options.snapshots) {
        if (frame != m_Frame) continue;
        platform::IWindow* w = m_Window.Platform();
        if (!w || !w->SaveSnapshot(path)) {
            ErrorLog().Printf("CGameApp::TakeSnapshots %s を書けません", path.c_str());
            std::fprintf(stderr, "velunar: cannot write snapshot %s\n", path.c_str());
        } else {
            platform::Trace("SNAPSHOT %s", path.c_str());
        }
    }
    if (m_ScreenshotPending) TakeScreenshot();
}

void CGameApp::TakeScreenshot() {
    // Cleared before anything can fail, so that a folder or file that cannot be written costs one
    // log line and not a new attempt every frame.
    m_ScreenshotPending = false;
    platform::IWindow* w = m_Window.Platform();
    if (!w) return;
    const std::string pictures = screenshot::PicturesFolder(
        [](const char* name) { return platform::EnvironmentVariable(name); },
        [](const std::string& path, std::string& text) {
            return platform::ReadWholeFile(path, text);
        });
    const std::string folder = screenshot::Folder(w->IsHeadless(), m_Paths.installDir, pictures);
    if (folder.empty() || !platform::MakeDirectories(folder)) {
        ErrorLog().Printf("CGameApp::TakeScreenshot フォルダ %s を作れません", folder.c_str());
        return;
    }
    // The name is built from the time to the second. The existence test lets FreeName avoid a file
    // already there, as when two pictures fall into the same second.
    const std::string path =
        screenshot::FreeName(folder, platform::LocalTimeText("%Y%m%d-%H%M%S"),
                             [](const std::string& p) { return platform::FileExists(p); });
    if (!w->SaveSnapshot(path)) {
        ErrorLog().Printf("CGameApp::TakeScreenshot %s を書けません", path.c_str());
        return;
    }
    platform::Trace("SCREENSHOT %s", path.c_str());
}

// Gives the system data a view of the script variables without handing over the store. Both
// functions hold a plain pointer into m_Scenario and must not be called after it is gone.
SystemVariableAccess CGameApp::SystemVariables() {
    VariableStore* vars = &m_Scenario->Variables();
    SystemVariableAccess access;
    access.isSystem = [vars](int index) {
        // The range test has to come before At(). With 200 variables, index 200 and index -1 both
        // answer false instead of reaching outside the store.
        return index >= 0 && index < vars->Count() &&
               VariableStore::IsSystemName(vars->At(index).name);
    };
    access.setByIndex = [vars](int index, std::int32_t value) { vars->SetByIndex(index, value); };
    return access;
}

void CGameApp::PrepareSystemData() {
    m_SystemData->Load(m_Paths.PlayerDir(), ScriptArchive(), SystemVariables());
}

// The directory and the key are set before Load. An empty key in the paths leaves the one
// m_ReadText already has. A result of 0 makes StartUp show a message, but play goes on.
int CGameApp::InitReadText() {
    m_ReadText.SetInstallDir(m_Paths.PlayerDir());
    if (!m_Paths.kidokuKey.empty()) m_ReadText.SetKey(m_Paths.kidokuKey);
    std::vector<std::string> members;
    for (const auto& e : ScriptArchive().Entries()) members.push_back(e.name);
    return m_ReadText.Load(ScriptArchive(), members);
}

// Only archives or tables that fail to open stop the start; a missing font or read-text record is
// reported and play continues. The system data must be loaded before the full screen and sound
// settings taken from it are applied.
bool CGameApp::StartUp() {
    // The same --seed repeats the same random sequence; without it the time in seconds is the
    // seed.
    platform::SeedRandom(m_Options.hasSeed ? m_Options.seed
                                           : static_cast<unsigned>(platform::WallClockSeconds()));
    m_Scenario->SetRandom([this] { return Random(); });
    m_Scenario->SetBasePath(m_Paths.installDir);
    m_Scenario->SetScriptSource(&ScriptArchive());
    if (!OpenArchivesAndTables()) return false;
    RemoveStaleWrites();
    m_Play.SetTransitionRunning(false);
    PrepareSystemData();
    platform::IWindow* w = m_Window.Platform();
    w->SetMenu(BuildMenu());
    // Has to follow PrepareSystemData, which would otherwise replace the value with the stored
    // one.
    if (m_Options.fullScreen) m_SystemData->m_FullScreen = 1;
    ApplyFullScreen(m_SystemData->m_FullScreen);
    if (!InitReadText())
        platform::ShowMessageBox("既読が初期化されていません", "ERROR", MB_OK | MB_ICONERROR);
    m_Tasks.RemoveKilled();
    m_Tasks.Insert(&m_Draw, kPriorityPresent);
    m_Draw.BackBuffer().Fill(0, 0, m_ClientWidth, m_ClientHeight, 255, 255, 255);
    ReadSettingsFile();
    w->BringToFront();
    m_Channels->ApplySoundSettings(CurrentSoundSettings());
    // Starts the sound clock here, so the first AudioPump covers the time since this point and not
    // the whole time the clock has been running.
    m_LastPump = platform::NowMs();
    if (!m_TextRenderer->Init()) ErrorLog().WriteLine("CGameApp text renderer without a font");
    ConnectGameMain();
    ConnectTitle();
    // --start skips the start sequence and the title (a developer's shortcut).
    if (!m_Options.startScript.empty())
        StartScenario(m_Options.startScript);
    else
        m_Title->StartFromBeginning();
    // VelunarMain takes its exit status from this flag, so it is set only once nothing can fail
    // any more.
    m_StartedUp = true;
    return true;
}

// Saves first and stops the game, movies, transitions and sound afterwards. The window's place is
// noted before full screen is left.
void CGameApp::Shutdown() {
    RememberWindowPlace(m_Window.Platform(), m_Options.scale, m_WindowPlaceFile);
    if (auto* w = m_Window.Platform(); w && w->IsFullScreen()) w->SetFullScreen(false);
    std::int32_t values[SystemData::kVariableCount] = {};
    VariableStore& vars = m_Scenario->Variables();
    // The variables are copied while the scenario still holds them; Save is also given the
    // isSystem test to tell which of them are system variables.
    for (int i = 0; i < SystemData::kVariableCount; ++i) values[i] = vars.GetByIndex(i);
    const bool systemSaved =
        m_SystemData->Save(m_Paths.PlayerDir(), values, SystemVariables().isSystem) != 0;
    // A read-text record that was never loaded counts as saved: there is nothing to write, and the
    // player must not be told of a failure.
    const bool readSaved = !m_ReadText.IsLoaded() || m_ReadText.Save() != 0;
    if (!systemSaved || !readSaved) TellSaveFailed(systemSaved, readSaved);
    // Released only after the saves, so a new start cannot get past the single-instance check
    // while these files are still being written.
    m_Mutex.Release();
    if (m_Tasks.Contains(m_GameMain.get())) m_GameMain->Stop();
    m_ExtrasTables.Release();
    if (m_DxMovie) m_DxMovie->Stop();
    if (m_MciMovie) m_MciMovie->Stop();
    m_Transitions->AbortAll();
    m_Effects->AbortAll();
    m_Channels->StopAll();
}

// One pass takes scripted input, one window message, then the tasks and the pictures. False means
// the quit message has come, and then no further task runs.
bool CGameApp::RunOneFrame() {
    InjectScriptedInput();
    if (!PumpOneMessage()) return false;
    m_Tasks.RunFrame();
    TakeSnapshots();
    platform::SleepMs(1);
    // Picks up the request left by AskQuit. A Yes destroys the window, whose WM_DESTROY posts the
    // quit message; the loop ends when a later pass takes that message. A No just drops the
    // request.
    if (m_QuitRequested == 1 && !IsConfirmRunning()) {
        if (m_Confirm.Result() == CConfirm::kYes) {
            m_QuitRequested = 0;
            m_Window.Destroy();
        } else {
            m_QuitRequested = 0;
        }
    }
    // The condition stays true on later passes, so Exists() keeps the window from being destroyed
    // twice. With --quit-after 10, frame 10 still runs in full, snapshots included, before the
    // window goes.
    if (((m_Options.hasQuitAfter && m_Frame >= m_Options.quitAfter) || QuitSignalled()) &&
        m_Window.Exists()) {
        // The normal end of the program, without the question.
        m_Window.Destroy();
    }
    // Raised only here, so the snapshots and the quit test above work with the number of the frame
    // just run.
    ++m_Frame;
    platform::AdvanceFrame();
    // Sound timers and, without a device, the recorded mix follow the clock.
    std::uint32_t now = platform::NowMs();
    // Sound gets just the time since the last pump: with 1000 then and 1016 now, 16 ms. The clock
    // is read after AdvanceFrame, so this frame's step is included.
    platform::AudioPump(now - m_LastPump);
    m_LastPump = now;
    RestUntilDue();
    return true;
}

// Called from ReadInstallPaths and again from Run; m_InputLoaded turns the second call into a
// plain success, so the file is not read twice. Having no input file is a success too.
bool CGameApp::LoadScriptedInput() {
    if (m_Options.inputFile.empty() || m_InputLoaded) return true;
    std::string error;
    if (!m_Input.Load(m_Options.inputFile, error)) {
        std::fprintf(stderr, "velunar: %s\n", error.c_str());
        return false;
    }
    platform::SetScriptedInput(&m_Input);
    m_InputLoaded = true;
    return true;
}

// Returns 0 in every case; whether the game got going is told by StartedUp(). Once BeginPlay has
// succeeded, EndPlay runs even if the quit came before the first frame, so the data is still
// saved.
int CGameApp::Run() {
    if (!LoadScriptedInput()) return 0;
    if (!BeginPlay()) return 0;  // its message has been shown; nothing is saved
    if (!m_QuitBeforeFirstFrame) {
        while (RunOneFrame()) {
        }
    }
    EndPlay();
    return 0;
}

// After a false result EndPlay must not be called: Shutdown would save data that may not have been
// loaded.
bool CGameApp::BeginPlay() {
    if (!StartUp()) return false;
    InjectScriptedInput();
    // The one-message step also runs once before the first frame.
    m_QuitBeforeFirstFrame = !PumpOneMessage();
    return true;
}

void CGameApp::EndPlay() {
    // Set first, so it already holds while Shutdown runs.
    m_LoopEnded = true;
    Shutdown();
}

// Returns a copy of the stored steps and switches, without converting them. After the system data
// changes, the new values reach the channels only through another ApplySoundSettings.
SoundSettings CGameApp::CurrentSoundSettings() const {
    const SystemData& d = *m_SystemData;
    SoundSettings s;
    s.seStep = d.m_SeVolume;
    s.bgmStep = d.m_BgmVolume;
    s.duckStep = d.m_BgmDuckStep;
    for (int i = 0; i < kVoiceChannelCount; ++i) s.voiceSteps[i] = d.m_VoiceVolume[i];
    s.seMute = d.m_SeMute;
    s.bgmMute = d.m_BgmMute;
    s.voiceMute = d.m_VoiceMute;
    s.allMute = d.m_AllMute;
    s.duckOn = d.m_BgmDuck;
    s.loopVoices = d.m_VoiceReplayLoop;
    return s;
}

// --- what the screens ask of the application ------------------------------

int CGameApp::Random() { return platform::Random(); }

void CGameApp::SetFrameRate(int rate) { m_Draw.Pacer().SetRate(rate); }

void CGameApp::SetCursorPos(int x, int y) {
    if (auto* w = m_Window.Platform()) w->SetCursorPos(x, y);
}

// The name must not be null, because it is turned into a std::string on the way.
bool CGameApp::StartGame(const char* script) { return StartScenario(script); }

void CGameApp::GameEnded(int how) { OnGameEnded(how); }

void CGameApp::CrossFade(CDirectDrawSurface& before, CDirectDrawSurface& after, int ms,
                         TaskLink* waiter) {
    // The parameters are built from texts: 500 ms becomes {"Cross", "500"}.
    const TransitionParams params = TransitionParams::FromTexts({"Cross", std::to_string(ms)});
    m_Transitions->Cross().Start(params, &m_Draw.BackBuffer(), &before, &after, 1, waiter);
}

void CGameApp::PlayVoice(const char* name) { m_Channels->PlayVoice(name, 0, 0); }
void CGameApp::PlayBgm(const char* name) { m_Channels->PlayBgm(name, 1, 0); }
void CGameApp::StopSe() { m_Channels->StopSe(); }
void CGameApp::FadeOutBgm() { m_Channels->FadeOutBgm(); }
