#include "app/GameApp.h"
#include "app/Entry.h"
#include "app/SystemButtons.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/ErrorLog.h"
#include "scene/PictureEntries.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Trace.h"

CGameApp* GameApp() { return static_cast<CGameApp*>(AppPointer()); }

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
    std::memset(m_SystemData.get(), 0, sizeof(SystemData));
}

CGameApp::~CGameApp() {
    // The task list belongs to the base class and outlives our members, and
    // a member's destructor may still walk it (the transition set does): no
    // task we are about to delete may stay linked in it. A game cut off by
    // the end of the program leaves the message window task in the list.
    m_Tasks.RemoveAll();
}

bool CGameApp::CheckSingleInstance() { return ::CheckSingleInstance(m_Mutex); }

bool CGameApp::ReadInstallPaths() {
    if (!m_Options.gameDir.empty()) {
        if (!platform::IsDirectory(m_Options.gameDir)) {
            platform::ShowMessageBox(kNotInstalledText, kGameTitle, MB_OK | MB_ICONERROR);
            return false;
        }
        m_Paths = PathsForGameDir(m_Options.gameDir);
        return true;
    }
    return ::ReadInstallPaths(m_Paths);
}

std::vector<platform::MenuItem> CGameApp::BuildMenu() {
    using platform::MenuItem;
    MenuItem file{0, "ﾌｧｲﾙ(&F)"};
    file.children = {MenuItem{ID_SAVE, "セーブ(&S)"}, MenuItem{ID_LOAD, "ロード(&L)"},
                     MenuItem{ID_TITLE, "タイトル画面に戻る(&T)"}, MenuItem{},
                     MenuItem{ID_EXIT, "終了(&X)"}};
    MenuItem system{ID_SYSTEM, "システム(&S)"};
    MenuItem help{0, "ﾍﾙﾌﾟ(&H)"};
    help.children = {MenuItem{ID_VERSION, "ﾊﾞｰｼﾞｮﾝ情報(&V)"}};
    return {file, system, help};
}

void CGameApp::SetMenuItemEnabled(int id, int enabled) {
    if (auto* w = m_Window.Platform()) w->SetMenuItemEnabled(id, enabled != 0);
}

void CGameApp::SetMenuItemText(int id, const char* text) {
    if (auto* w = m_Window.Platform()) w->SetMenuItemText(id, text);
}

int CGameApp::AskQuit() {
    if (IsConfirmRunning()) return 0;
    m_Confirm.Ask("ゲームを終了します、宜しいですか？");
    if (m_Confirm.Result() == CConfirm::kYes && m_DxMovie && m_MciMovie) MovieTask().Stop();
    m_QuitRequested = 1;
    return 1;
}

void CGameApp::ApplyFullScreen(int on) {
    platform::IWindow* w = m_Window.Platform();
    if (!w) return;
    if ((on != 0) != w->IsFullScreen()) w->SetFullScreen(on != 0);
}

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
    auto active = [this](CScreenTask* task) { return task && m_Tasks.Contains(task) && !task->m_Link.IsDone(); };
    return active(m_GameMain.get()) || active(m_Title.get()) || active(m_DxMovie.get()) || active(m_MciMovie.get());
}

void CGameApp::Interrupt() {
    if (m_Tasks.Contains(m_GameMain.get())) m_GameMain->Interrupt();
}

void CGameApp::ConnectGameMain() {
    GameMainContext ctx;
    ctx.scenario = m_Scenario.get();
    ctx.tasks = &m_Tasks;
    ctx.listeners = &m_Window.Listeners();
    ctx.system = m_SystemData.get();
    ctx.readText = &m_ReadText;
    ctx.channels = m_Channels.get();
    ctx.soundSettings = [this] { return CurrentSoundSettings(); };
    ctx.askQuit = [this] { AskQuit(); };
    ctx.onEnded = [this](int how) { OnGameEnded(how); };
    ctx.setFrameRate = [this](int rate) { m_Draw.Pacer().SetRate(rate); };
    CScene* scene = m_Scene.get();
    ScenarioSystem* scenario = m_Scenario.get();
    CMessageWindow* mw = m_MessageWindow.get();
    CMessageWindow::Services text;
    text.renderer = m_TextRenderer.get();
    text.system = m_SystemData.get();
    text.icons = &m_IconTable;
    text.pictures = &PictArchive();
    text.format = m_Draw.BackBuffer().Format();
    mw->Init(text);
    m_PageView = std::make_unique<CPageView>(*mw, *scenario, [scene] { scene->m_Redraw = 1; });
    ctx.page = m_PageView.get();
    ctx.newScene = [scene, scenario, mw] {
        scene->NewScenario(scenario->State());
        mw->NewGame(scenario->State());
        scene->m_MessageWindowActive = 1;
    };
    ctx.drawFrame = [this, scene, scenario] { scene->DrawFrame(scenario->State(), m_Draw.BackBuffer()); };
    ctx.skipChanged = [scene, scenario](bool skipping, bool fast) {
        bool leavingFast = scene->m_FastSkip && !fast;
        scene->m_Skipping = skipping ? 1 : 0;
        scene->m_FastSkip = fast ? 1 : 0;
        if (leavingFast) scene->EndFastSkip(scenario->State());
    };
    ctx.resetScene = [this, scene] {
        scene->Reset();
        m_MesWinDraw->m_Killed = 1;
    };
    ctx.taskStarted = [scene] { return scene->m_TransitionState == CScene::kTransitionRunning; };
    ctx.taskEnded = [scene] {
        // The game screen is drawn again from the new scene.
        scene->m_TransitionState = CScene::kTransitionNone;
        scene->m_Redraw = 1;
    };
    ctx.setReturnItemText = [this](bool replay) {
        SetMenuItemText(ID_TITLE, replay ? "メニューに戻る(&T)" : "タイトル画面に戻る(&T)");
    };
    ctx.buttonsChanged = [scene] { scene->m_Redraw = 1; };
    ctx.screenFade = [this, scene, scenario, mw](int ms) {
        CDirectDrawSurface& back = m_Draw.BackBuffer();
        if (!back.HasPixels() || !scene->m_SceneSurface.HasPixels() || !scene->m_ScreenSurface.HasPixels())
            return false;
        if (!m_FadeFrom.HasPixels() && m_FadeFrom.CreateInMemory(back.Width(), back.Height()) != 0) return false;
        m_FadeFrom.Blit(0, 0, back.Width(), back.Height(), back, 0, 0, 0);
        CDirectDrawSurface& screen = scene->m_ScreenSurface;
        screen.Blit(0, 0, screen.Width(), screen.Height(), scene->m_SceneSurface, 0, 0, 0);
        if (!m_PageView->Hidden()) mw->DrawLayers(scenario->State(), screen);
        SetTransitionRunning(1);
        TransitionParams fade = TransitionParams::FromTexts({"Cross", std::to_string(ms)});
        if (m_Transitions->Start(fade, &back, &m_FadeFrom, &screen, 1, &m_GameMain->m_Link) != 1) {
            SetTransitionRunning(0);
            scene->m_Redraw = 1;
            return false;
        }
        scene->m_TransitionState = CScene::kTransitionRunning;
        return true;
    };
    ctx.movePointer = [this](int x, int y) {
        if (auto* w = m_Window.Platform()) w->SetCursorPos(x, y);
    };
    m_GameMain->SetContext(ctx);
    CGameMain* gm = m_GameMain.get();
    mw->SetButtonsPainter([this, mw, gm, scenario](CDirectDrawSurface& dest) {
        if (!gm->IsRunning()) return;
        const ScenarioState& st = scenario->State();
        const int w = st.currentWindow;
        const bool frameShown = w >= 0 && w < 3 &&
                                st.messageLayers[CMessageWindow::kFrameLayer + w].shown == 1;
        const bool quickSave = platform::FileExists(platform::JoinPath(m_Paths.installDir, "save/File75.sav"));
        DrawSystemButtons(dest, mw->Parts(), gm->ButtonLook(), frameShown, quickSave);
    });

    SceneServices services;
    services.pictures = &PictArchive();
    services.pictures2 = &Pict2Archive();
    services.system = m_SystemData.get();
    services.pictureEntry = PictureEntryLookup(PictArchive());
    services.setTransitionRunning = [this](int v) { SetTransitionRunning(v); };
    services.waiter = &m_GameMain->m_Link;
    CGameMain* game = m_GameMain.get();
    services.waitingForTask = [game] { return game->m_Link.IsDone(); };
    // A hidden window (Space, the middle button, the hide icon) leaves the scene alone.
    services.drawMessageLayers = [this, mw, scenario](CDirectDrawSurface& screen) {
        if (!m_PageView->Hidden()) mw->DrawLayers(scenario->State(), screen);
    };
    services.drawMessageLayersOnly = [this, mw, scenario, scene](CDirectDrawSurface& back) {
        if (m_PageView->Hidden()) {
            scene->m_Redraw = 1;
            return;
        }
        mw->RedrawWindowsOnly(scenario->State(), back, &scene->m_SceneSurface);
    };
    TransitionEnv& env = m_Transitions->Env();
    env.tasks = &m_Tasks;
    env.listeners = &m_Window.Listeners();
    env.setRunning = [this](int v) { SetTransitionRunning(v); };
    env.pictures = &PictArchive();
    env.pictures2 = &Pict2Archive();
    env.markSeen = [scene](const char* name) { scene->MarkSeen(name); };
    env.effectEnded = [scene] { scene->m_Redraw = 1; };
    env.commitInstant = [scene, scenario](const char* name) { scene->CommitInstantPicture(scenario->State(), name); };
    env.setView = [scene, scenario](int x, int y) { scene->SetCommittedView(scenario->State(), x, y); };
    m_TransitionBridge =
        std::make_unique<CSceneTransitionBridge>(*m_Transitions, m_Draw.BackBuffer(), m_Effects.get());
    services.transitions = m_TransitionBridge.get();
    m_Scene->Init(services);
    m_Scene->RegisterCommands(m_Scenario->Commands());

    ScenarioHooks hooks;
    VariableStore* vars = &m_Scenario->Variables();
    hooks.sceneExecutor = [game, mw, vars, scene](ScenarioState& st, const ParsedCommand& cmd) {
        game->OnSceneCommand(st, cmd);
        // The window commands' drawing half; a change shows on the next redraw.
        int r = mw->ExecCommand(st, cmd, [vars](std::string_view v) { return vars->Evaluate(v); },
                                game->Skipping());
        if (r >= 0) scene->m_Redraw = 1;
    };
    hooks.clickWait = [game](ScenarioState& st) { game->OnClickWait(st); };
    hooks.sound = [game](ScenarioState& st, int channel, const ParsedCommand& cmd) {
        return game->OnSound(st, channel, cmd);
    };
    SpeakerTable* speakers = &m_SystemData->m_Speakers;
    hooks.findSpeaker = [speakers](std::string_view name) {
        for (int i = 0; i < SpeakerTable::kCount; ++i) {
            const char* s = speakers->m_Names[i];
            if (*s && name == std::string_view(s, strnlen(s, SpeakerTable::kNameSize))) return i;
        }
        return -1;
    };
    mw->InstallHooks(hooks);
    m_Scenario->SetHooks(hooks);

    CMesWinDraw::Conditions cond;
    cond.fastSkip = [scene] { return scene->m_FastSkip != 0; };
    cond.transitionRunning = [this] { return m_TransitionRunning != 0; };
    cond.waitingForClick = [game] {
        return game->PageWaiting() && game->RevealState() == -1 && !game->WindowHidden();
    };
    m_MesWinDraw->Setup(mw, &m_Scenario->State(), &m_Draw.BackBuffer(), &scene->m_ScreenSurface, cond);
}

bool CGameApp::StartScenario(const std::string& script) {
    if (m_Tasks.Contains(m_GameMain.get()) && !m_GameMain->m_Killed) return false;
    if (!m_GameMain->StartNewGame(Sjis(script).c_str())) return false;
    if (m_Tasks.Contains(m_GameMain.get())) m_Tasks.Unlink(m_GameMain.get());
    m_GameMain->m_Killed = 0;
    m_GameMain->Start();
    m_Tasks.Insert(m_MesWinDraw.get(), kPriorityMessageWindow);
    return true;
}

void CGameApp::SendReturnToTitle(bool /*menuOrder*/) {
    // The system menu, the save/load screen and the extras answer this
    // request before or after the game once they are built.
    if (IsConfirmRunning()) return;
    m_GameMain->RequestReturnToTitle();
}

int CGameApp::OnKeyUp(WPARAM key) {
    switch (key) {
        case VK_F1:
            Interrupt();
            AskQuit();
            return 0;
        case VK_F2:
            Interrupt();
            if (m_TransitionRunning != 1) SendReturnToTitle(false);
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
            return 0;
        case VK_F9:
            Interrupt();
            if (auto* w = m_Window.Platform()) {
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
        case ID_SAVE:
        case ID_LOAD:
            // Open the save or load screen through the game main task when one
            // of the play tasks is active.
            if (id == ID_LOAD && TitleUp()) m_Title->RequestLoad();
            return 0;
        case ID_TITLE:
            SendReturnToTitle(true);
            return 0;
        case ID_EXIT:
            AskQuit();
            return 0;
        case ID_SYSTEM:
            if (TitleUp()) m_Title->RequestSystem();
            return 0;
        case ID_VERSION:
            platform::ShowMessageBox("『ヴェルナール』\nvelunar " VELUNAR_VERSION_TEXT, kGameTitle,
                                     MB_OK | MB_ICONINFORMATION);
            return 0;
        default:
            return 0;
    }
}

int CGameApp::EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            if (auto* w = m_Window.Platform()) w->PostQuitMessage(0);
            return 0;
        case WM_ACTIVATEAPP:
            if (wParam == 0) {
                if (auto* w = m_Window.Platform(); w && w->IsFullScreen()) w->SetFullScreen(false);
            }
            return 0;
        case WM_KEYUP:
            return OnKeyUp(wParam);
        case WM_SYSKEYUP:
            if (wParam == VK_RETURN) {
                ToggleFullScreen();
                return 1;
            }
            return 0;
        case WM_COMMAND:
            return OnCommand(static_cast<int>(LOWORD(wParam)));
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                AskQuit();
                return 1;
            }
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 1;
            return 0;
        case WM_ERASEBKGND:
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
            w->SetCursorPos(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
            continue;
        }
        w->PostMessage(m.message, m.wParam, m.lParam);
    }
}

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
}

SystemVariableAccess CGameApp::SystemVariables() {
    VariableStore* vars = &m_Scenario->Variables();
    SystemVariableAccess access;
    access.isSystem = [vars](int index) {
        return index >= 0 && index < vars->Count() && VariableStore::IsSystemName(vars->At(index).name);
    };
    access.setByIndex = [vars](int index, std::int32_t value) { vars->SetByIndex(index, value); };
    return access;
}

void CGameApp::PrepareSystemData() {
    m_SystemData->Load(m_Paths.installDir, ScriptArchive(), SystemVariables());
}

int CGameApp::InitReadText() {
    m_ReadText.SetInstallDir(m_Paths.installDir);
    if (!m_Paths.kidokuKey.empty()) m_ReadText.SetKey(m_Paths.kidokuKey);
    std::vector<std::string> members;
    for (const auto& e : ScriptArchive().Entries()) members.push_back(e.name);
    return m_ReadText.Load(ScriptArchive(), members);
}

bool CGameApp::StartUp() {
    std::srand(m_Options.hasSeed ? m_Options.seed : static_cast<unsigned>(std::time(nullptr)));
    m_Scenario->SetRandom([] { return std::rand(); });
    m_Scenario->SetBasePath(m_Paths.installDir);
    m_Scenario->SetScriptSource(&ScriptArchive());
    if (!OpenArchivesAndTables()) return false;
    RemoveStaleWrites();
    m_TransitionRunning = 0;
    PrepareSystemData();
    platform::IWindow* w = m_Window.Platform();
    w->SetMenu(BuildMenu());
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
    m_LastPump = platform::NowMs();
    if (!m_TextRenderer->Init()) ErrorLog().WriteLine("CGameApp text renderer without a font");
    ConnectGameMain();
    ConnectTitle();
    // --start skips the start sequence and the title (a developer's shortcut).
    if (!m_Options.startScript.empty())
        StartScenario(m_Options.startScript);
    else
        m_Title->StartFromBeginning();
    m_StartedUp = true;
    return true;
}

void CGameApp::Shutdown() {
    if (auto* w = m_Window.Platform(); w && w->IsFullScreen()) w->SetFullScreen(false);
    std::int32_t values[SystemData::kVariableCount] = {};
    VariableStore& vars = m_Scenario->Variables();
    for (int i = 0; i < SystemData::kVariableCount; ++i) values[i] = vars.GetByIndex(i);
    const bool systemSaved =
        m_SystemData->Save(m_Paths.installDir, values, SystemVariables().isSystem) != 0;
    const bool readSaved = !m_ReadText.IsLoaded() || m_ReadText.Save() != 0;
    if (!systemSaved || !readSaved) TellSaveFailed(systemSaved, readSaved);
    m_Mutex.Release();
    if (m_Tasks.Contains(m_GameMain.get())) m_GameMain->Stop();
    if (m_DxMovie) m_DxMovie->Stop();
    if (m_MciMovie) m_MciMovie->Stop();
    m_Transitions->AbortAll();
    m_Effects->AbortAll();
    m_Channels->StopAll();
}

bool CGameApp::RunOneFrame() {
    InjectScriptedInput();
    if (!PumpOneMessage()) return false;
    m_Tasks.RunFrame();
    TakeSnapshots();
    platform::SleepMs(1);
    if (m_QuitRequested == 1 && !IsConfirmRunning()) {
        if (m_Confirm.Result() == CConfirm::kYes) {
            m_QuitRequested = 0;
            m_Window.Destroy();
        } else {
            m_QuitRequested = 0;
        }
    }
    if (((m_Options.hasQuitAfter && m_Frame >= m_Options.quitAfter) || QuitSignalled()) &&
        m_Window.Exists()) {
        // The normal end of the program, without the question.
        m_Window.Destroy();
    }
    ++m_Frame;
    platform::AdvanceFrame();
    // Sound timers and, without a device, the recorded mix follow the clock.
    std::uint32_t now = platform::NowMs();
    platform::AudioPump(now - m_LastPump);
    m_LastPump = now;
    return true;
}

int CGameApp::Run() {
    if (!m_Options.inputFile.empty()) {
        std::string error;
        if (!m_Input.Load(m_Options.inputFile, error)) {
            std::fprintf(stderr, "velunar: %s\n", error.c_str());
            return 0;
        }
        platform::SetScriptedInput(&m_Input);
    }
    if (!StartUp()) return 0;  // its message has been shown; nothing is saved
    InjectScriptedInput();
    if (PumpOneMessage()) {
        while (RunOneFrame()) {
        }
    }
    m_LoopEnded = true;
    Shutdown();
    return 0;
}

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
