#include "screens/GameMain.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/Clock.h"
#include "core/MenuCommands.h"
#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/ScriptedInput.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "screens/Select.h"
#include "screens/SaveSlots.h"
#include "screens/SystemButtons.h"
#include "screens/SystemScreen.h"
#include "screens/ReturnQuestion.h"
#include "script/CommandTable.h"
#include "script/ExecResult.h"
#include "script/ParsedCommand.h"
#include "script/ReadTextRecord.h"
#include "script/ScenarioSystem.h"
#include "script/SjisText.h"
#include "sound/SoundChannels.h"

namespace {

// A run of statements that never waits would hold the frame for ever; past
// this many statements in one frame the run goes on in the next frame. A few
// thousand cost a few milliseconds, so a script caught in a loop without a
// wait still leaves the frame rate (and the player's menu and close) intact.
constexpr int kMaxStatementsPerFrame = 4096;
// While a run spins, the guard says so on its first frame and then once per
// this many frames.
constexpr int kSpinLogEvery = 600;

bool NameIs(std::string_view name, const char* want) { return script::EqualNoCase(name, want); }

std::vector<std::string> Words(const ParsedCommand& cmd) {
    std::vector<std::string> words{std::string(cmd.Name())};
    for (int i = 1; i < 40; ++i) {
        std::string_view p = cmd.Param(i);
        if (p.empty()) break;
        words.emplace_back(p);
    }
    return words;
}

// The statements of the loaded script as the read-text record reads them.
class StoreStatements : public IStatementList {
  public:
    explicit StoreStatements(const ScriptStore& store) : m_Store(store) {}
    int StatementCount() const override { return m_Store.StatementCount(); }
    std::string_view StatementText(int index) const override {
        const std::string* s = m_Store.Fetch(index);
        return s ? std::string_view(*s) : std::string_view();
    }

  private:
    const ScriptStore& m_Store;
};

}  // namespace

CGameMain::CGameMain() {
    m_Name = "CGameMain";
    m_ListenerName = "CGameMain::EventProc";
    SetHandler(0, static_cast<Handler>(&CGameMain::Pass0));
    m_Link.SetDone(1);
}

void CGameMain::Init(const ScreenServices& services, IGameStage* stage, IPageView* page) {
    m_Sv = services;
    m_Stage = stage;
    m_Page = page;
    m_Play = services.play ? services.play : &m_OwnPlay;
}

bool CGameMain::IsRunning() const { return m_Sv.tasks && m_Sv.tasks->Contains(this); }

bool CGameMain::IsActive() const { return IsRunning() && !m_Link.IsDone(); }

void CGameMain::RegisterCommands(CommandTable& table) {
    bool known = table.SetStep2("TW", [this](ScenarioState&, const ParsedCommand& cmd) {
        const std::int32_t ms = m_Sv.scenario->Variables().Evaluate(cmd.Param(1));
        m_PendingWaitMs = ms > 0 ? static_cast<std::uint32_t>(ms) : 0;
    });
    known &= table.SetStep2("TitleReturn", [this](ScenarioState&, const ParsedCommand& cmd) {
        // TitleReturn answers its own question: no box is shown.
        if (NameIs(cmd.Param(1), "MENU"))
            m_ReturnToMenu = 1;
        else
            m_ReturnToTitle = 1;
        if (m_Sv.system) m_Sv.system->m_TitleReturn = 1;
    });
    // MoviePlay: the game waits for the movie, played from the movie folder.
    known &= table.SetStep2("MoviePlay", [this](ScenarioState&, const ParsedCommand& cmd) {
        if (!m_Sv.host) return;
        if (m_Sv.host->PlayMovie(platform::ToUtf8(std::string(cmd.Param(1))), &m_Link) == 1)
            m_Link.SetDone(1);
    });
    // SystemIcon ON/OFF: the message window's system icons answer clicks.
    known &= table.SetStep2("SystemIcon", [this](ScenarioState& st, const ParsedCommand& cmd) {
        st.systemIconsShown = NameIs(cmd.Param(1), "ON") ? 1 : 0;
        if (m_Stage) m_Stage->ButtonsChanged();
    });
    if (!known)
        ErrorLog().WriteLine("CGameMain::RegisterCommands a command is missing from the table");
}

bool CGameMain::AutoMode() const { return m_Sv.system && m_Sv.system->m_AutoMode != 0; }

void CGameMain::ResetPerGame() {
    m_EndRequest = m_EndSeen = 0;
    m_ClickPending = m_ClickFromWheel = m_RightClickPending = 0;
    m_BacklogRequest = 0;
    m_SysCommand = m_SysCommandPending = 0;
    m_PanelOpen = 0;
    m_HoverIcon = 0;
    m_PageWaiting = 0;
    m_RevealState = -1;
    m_PageRead = 0;
    m_ReturnToTitle = m_ReturnToMenu = 0;
    m_ChoiceCursor = -1;
    m_CtrlSkip = 0;
    m_Held = 0;
    m_VoiceReplaying = 0;
    m_PanelKeySelect = 0;
    m_TimedPage = 0;
    m_WaitTimer = Timer{};
    m_AutoTimer = Timer{};
    m_PendingWaitMs = 0;
    m_ChoiceOpen = m_KeepSkip = m_KeepAuto = 0;
    if (Skipping()) SetSkipping(false);
    m_Play->ResetGame();
}

bool CGameMain::StartNewGame(const char* scriptName, bool replay) {
    m_Replay = replay ? 1 : 0;
    ScenarioSystem& sys = *m_Sv.scenario;
    ScenarioState& state = sys.State();
    sys.Reset(state);
    sys.Variables().ResetGameVariables();
    ResetPerGame();
    // A new game has no previous choice to go back to.
    if (!replay && m_Saves) m_Saves->DiscardChoicePoints();
    if (m_Stage) m_Stage->NewGame();
    if (!sys.LoadScript(state, scriptName)) return false;
    platform::Trace("GAME START %s", platform::ToUtf8(scriptName).c_str());
    return true;
}

void CGameMain::Start() {
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityGame, nullptr);
    m_Suspended = 0;
    m_PanelOpen = 0;
    m_ChoiceCursor = -1;
    if (m_Sv.host) m_Sv.host->SetFrameRate(30);
    SetReturnItemText(m_Replay != 0);
}

void CGameMain::Stop() {
    if (Skipping()) SetSkipping(false);
    StopTask();
}

void CGameMain::EndGame(const char* reason, int how) {
    platform::Trace("GAME END %s", reason);
    if (m_Sv.channels) m_Sv.channels->StopAll();
    Stop();
    m_Play->ResetGame();
    if (m_Stage) m_Stage->Reset();
    m_ChoiceCursor = -1;
    // An open choice closes with the game.
    m_Sv.scenario->State().choiceMode = kChoiceNone;
    m_ChoiceOpen = 0;
    if (m_Replay) {
        // The menu item reads "back to the title" again after a replay, and
        // every end of a replay leads back to the extras.
        m_Replay = 0;
        SetReturnItemText(false);
        how = kEndedReplay;
    }
    if (m_Sv.host) m_Sv.host->GameEnded(how);
}

int CGameMain::RequestReturnToTitle() {
    if (!IsRunning() || m_Killed) return 0;
    if (m_Replay) {
        // A replay ends without a question, back to where it was started from.
        m_ReturnToTitle = 1;
        return 1;
    }
    if (AskReturnToTitle()) m_ReturnToMenu = 1;
    return 1;
}

void CGameMain::SetReturnItemText(bool replay) {
    if (m_Sv.host)
        m_Sv.host->SetMenuItemText(kMenuTitle,
                                   replay ? "メニューに戻る(&T)" : "タイトル画面に戻る(&T)");
}

void CGameMain::SetSkipping(bool on, bool fast) {
    const bool was = Skipping();
    const bool leavingFast = m_Play->FastSkip() && !(on && fast);
    m_Play->SetSkipping(on, fast);
    // Fast skip loaded and drew nothing: the scene is built again.
    if (leavingFast && m_Stage) m_Stage->FastSkipEnded();
    if (was == on) return;
    // Skipping sets the frame rate free; leaving it brings back 30 per second.
    if (m_Sv.host) m_Sv.host->SetFrameRate(on ? 0 : 30);
    if (m_Stage) m_Stage->ButtonsChanged();
    platform::Trace("MODE skip %s", on ? "on" : "off");
}

void CGameMain::SetAuto(bool on) {
    if (!m_Sv.system || (m_Sv.system->m_AutoMode != 0) == on) return;
    m_Sv.system->m_AutoMode = on ? 1 : 0;
    m_AutoTimer = Timer{};
    if (m_Stage) m_Stage->ButtonsChanged();
    platform::Trace("MODE auto %s", on ? "on" : "off");
}

void CGameMain::Interrupt() {
    SetAuto(false);
    SetSkipping(false);
}

bool CGameMain::Cancel() {
    if (AutoMode()) {
        SetAuto(false);
        return true;
    }
    if (Skipping()) {
        SetSkipping(false);
        return true;
    }
    return false;
}

int CGameMain::MessageSpeed() const {
    const ScenarioState& st = m_Sv.scenario->State();
    if (st.messageSpeedOverride) return std::max(0, st.messageSpeed);
    return m_Sv.system ? std::max(0, m_Sv.system->m_TextSpeed) : 3;
}

bool CGameMain::VoicesQuiet() const {
    if (!m_Sv.channels) return true;
    if (m_Sv.system && (m_Sv.system->m_VoiceMute || m_Sv.system->m_AllMute)) return true;
    return !m_Sv.channels->AnyVoicePlaying();
}

void CGameMain::StopVoices() {
    if (m_Sv.channels) m_Sv.channels->StopPageVoices();
    if (m_VoiceReplaying) {
        m_VoiceReplaying = 0;
        if (m_Stage) m_Stage->ButtonsChanged();
    }
}

bool CGameMain::PageHasVoices() const {
    for (const auto& name : m_Sv.scenario->m_CurrentVoiceList)
        if (name[0] != '\0') return true;
    return false;
}

// --- system icons and menu panel ---------------------------------------------

void CGameMain::SetHover(int hover) {
    if (m_HoverIcon == hover) return;
    m_HoverIcon = hover;
    if (m_Stage) m_Stage->ButtonsChanged();
}

void CGameMain::SetHeld(bool held) {
    if ((m_Held != 0) == held) return;
    m_Held = held ? 1 : 0;
    if (m_HoverIcon != 0 && m_Stage) m_Stage->ButtonsChanged();
}

void CGameMain::SetPanelOpen(bool open) {
    if ((m_PanelOpen != 0) == open) return;
    m_PanelOpen = open ? 1 : 0;
    m_PanelKeySelect = 0;
    m_HoverIcon = open ? PanelButtonAt(m_MouseX, m_MouseY) : IconAt(m_MouseX, m_MouseY);
    if (m_Stage) m_Stage->ButtonsChanged();
}

void CGameMain::MovePanelSelection(int step) {
    const bool choiceOpen = m_Sv.scenario->State().choiceMode != 0;
    const bool previous = m_Stage && m_Stage->HasPreviousChoice() && !choiceOpen;
    // Back to the last choice is passed over while there is none.
    ButtonTable walk = PanelButtons();
    walk.SetEnabled(kCmdBackToChoice, previous);
    const int k = walk.Next(m_PanelKeySelect, step);
    if (k == 0) return;
    m_PanelKeySelect = k;
    std::tie(m_MouseX, m_MouseY) = walk.PointerFor(k);
    SetHover(k);
    if (m_Sv.host) m_Sv.host->SetCursorPos(m_MouseX, m_MouseY);
}

SystemButtonLook CGameMain::ButtonLook() const {
    SystemButtonLook look;
    const bool choiceOpen = m_Sv.scenario && m_Sv.scenario->State().choiceMode != 0;
    look.panelOpen = m_PanelOpen != 0;
    look.hover = m_HoverIcon;
    look.held = m_Held != 0;
    look.keySelected = m_PanelKeySelect != 0;
    look.replay = m_Replay != 0;
    look.backlogHasPages = m_Stage && m_Stage->BacklogHasPages();
    look.choiceOpen = choiceOpen;
    look.previousChoice = !choiceOpen && m_Stage && m_Stage->HasPreviousChoice();
    look.pageHasVoices = m_Sv.scenario && PageHasVoices();
    look.voiceReplaying = m_VoiceReplaying != 0;
    look.autoMode = AutoMode();
    look.skipping = Skipping();
    return look;
}

// --- hooks of the script system --------------------------------------------

void CGameMain::OnClickWait(ScenarioState& state) {
    m_PageRead = 0;
    if (!m_Sv.readText) return;
    StoreStatements statements(m_Sv.scenario->Store());
    m_PageRead = m_Sv.readText->AtKeyWait(state.scriptName, statements, state.nextStatement);
}

int CGameMain::OnSound(ScenarioState& state, int channel, const ParsedCommand& cmd) {
    if (!m_Sv.channels || !m_Sv.host) return NameIs(cmd.Name(), "SndLoad") ? 1 : 9;
    std::vector<std::string> words = Words(cmd);
    SoundSettings settings = m_Sv.host->CurrentSoundSettings();
    std::uint32_t wait = 0;
    if (NameIs(cmd.Name(), "SndLoad")) {
        m_Sv.channels->SndLoad(words, state.sounds, settings);
        return 1;
    }
    if (NameIs(cmd.Name(), "SndPlay")) {
        wait = m_Sv.channels->SndPlay(words, state.sounds, m_Sv.scenario->m_CurrentVoiceList,
                                      Skipping(), settings);
        // A voice is only noted while skipping: nothing started, so the run
        // goes on in this frame.
        if (Skipping() && channel >= kFirstVoiceChannel) return kExecError;
    } else
        wait = m_Sv.channels->SndStop(words, state.sounds, Skipping(), settings);
    if (wait > 0 && !Skipping()) m_WaitTimer.Begin(Now(), wait);
    return 9;
}

// --- running statements ------------------------------------------------------

void CGameMain::RunStatements() {
    ScenarioSystem& sys = *m_Sv.scenario;
    ScenarioState& state = sys.State();
    for (int n = 0; n < kMaxStatementsPerFrame; ++n) {
        int result = sys.ExecuteNext(state);
        if (m_Play->FastSkip()) result = FastSkipResult(result);
        sys.RunSceneStep(state, result);
        // A command that started a task the game waits for (a movie) ends the run.
        if (m_Link.IsDone()) return;
        if (!StopsRun(result)) continue;  // 0, 1, 10, 16, 20, 22, 23 ...
        m_SpinFrames = 0;
        HandleStop(result);
        return;
    }
    if (m_SpinFrames++ % kSpinLogEvery == 0) {
        ErrorLog().Printf(
            "CGameMain::RunStatements %d statements without a wait; going on next frame (%d frames "
            "so far)",
            kMaxStatementsPerFrame, m_SpinFrames);
    }
}

void CGameMain::HandleStop(int result) {
    switch (result) {
        case kExecChoice:
            OpenChoice(kChoiceOpenList);
            break;
        case kExecMaskChoice:
            OpenChoice(kChoiceOpenMask);
            break;
        case kExecPlaceChoice:
            OpenChoice(kChoiceOpenPlace);
            break;
        case kExecClickWait:
        case kExecTimedWait: {
            bool skipUnread = m_Sv.system && m_Sv.system->m_SkipUnread;
            if (!skipUnread && !m_PageRead) {
                // Skipping stops at the first page not read before.
                if (Skipping() && m_Sv.channels)
                    m_Sv.channels->ReplayVoicesOnce(m_Sv.scenario->m_CurrentVoiceList);
                if (!AutoMode()) SetSkipping(false);
            }
            // TW with a time (not while skipping): the page ends when the time
            // has passed, and no click ends it sooner. A bare TW waits for a
            // click as KW does.
            m_TimedPage = 0;
            if (result == kExecTimedWait && m_PendingWaitMs > 0 && !Skipping()) {
                m_WaitTimer.Begin(Now(), m_PendingWaitMs);
                m_TimedPage = 1;
            }
            m_PendingWaitMs = 0;
            platform::Trace("WAIT %s", result == kExecClickWait ? "KW" : "TW");
            StartPageDisplay();
            break;
        }
        case kExecStopFrame:
            // A transition (or another task) runs: wait until it signals.
            if (m_Stage && m_Stage->TaskStarted()) m_Link.SetDone(1);
            break;
        case kExecEnd:
            m_EndSeen = 1;
            m_EndRequest = 1;
            break;
        case kExecWindowFade:
        case kExecWindowChange:
            // The scene and the window are shown again with a short cross-fade.
            if (!Skipping()) ScreenFade();
            break;
        default:
            // 9, 12, 13: nothing more this frame; 11: the scene executor
            // rebuilt the scene.
            break;
    }
}

// The list choice: a waiting click is dropped, auto and skip end (kept for
// after the choice when the option says so, unless Ctrl holds the skip), and
// the choice screen opens; the game waits until it signals the game's link.
void CGameMain::OpenChoice(int kind) {
    if (kind == kChoiceOpenList) m_ClickPending = m_ClickFromWheel = 0;
    m_PendingWaitMs = 0;
    // The place choice never keeps skipping.
    const bool keep = kind != kChoiceOpenPlace && m_Sv.system &&
                      m_Sv.system->m_KeepSkipAfterChoice && !m_CtrlSkip;
    m_KeepSkip = keep && Skipping() ? 1 : 0;
    m_KeepAuto = keep && AutoMode() ? 1 : 0;
    Interrupt();
    if (kind == kChoiceOpenList) ClearPage();
    IScreen* choice = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kChoice) : nullptr;
    if (!choice) {
        ErrorLog().WriteLine("CGameMain SltRun: no choice screen; the script goes on");
        return;
    }
    m_ChoiceLink.Clear();
    m_ChoiceOpen = choice->Open(kind, &m_ChoiceLink) ? kind : 0;
    // The list choice on screen is the point "back to the last choice"
    // returns to once it has been answered (never during a replay, whose
    // choices are not the player's game).
    if (m_ChoiceOpen == kChoiceOpenList && m_Saves && !m_Replay) m_Saves->SaveChoicePoint();
    platform::Trace("WAIT CHOICE");
    if (m_ChoiceOpen == kChoiceOpenPlace) PlaceFadeIn();
}

// The current window's page is emptied as by WinClear (into the backlog).
void CGameMain::ClearPage() {
    ScenarioSystem& sys = *m_Sv.scenario;
    const int result = sys.ParseCommandStatement(sys.State(), "<WinClear>");
    sys.RunSceneStep(sys.State(), result);
}

// The backlog, when it has pages: the page's voices stop, and it opens over
// the game while the message window is shown. It suspends this task itself.
void CGameMain::OpenBacklog() {
    IScreen* backlog = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kBacklog) : nullptr;
    if (!backlog || !m_Stage || !m_Stage->BacklogHasPages()) return;
    StopVoices();
    if (!WindowHidden()) (void)backlog->Open(0, nullptr);
}

// The place map comes in with a 500 ms cross-fade; the game waits for it (the
// choice takes no pick until it has ended).
void CGameMain::PlaceFadeIn() {
    if (m_Play->FastSkip() || !m_Stage) return;
    if (m_Stage->ScreenFade(500)) m_Link.SetDone(1);
}

void CGameMain::ChoiceClosed() {
    // Reached only when the player answered: a game end or a load forgets
    // the open choice first.
    if (m_ChoiceOpen == kChoiceOpenList && m_Saves && !m_Replay) m_Saves->CommitChoicePoint();
    if (m_ChoiceOpen == kChoiceOpenList) ClearPage();
    m_ChoiceOpen = 0;
    m_ClickPending = m_ClickFromWheel = 0;
    if (m_KeepAuto) SetAuto(true);
    if (m_KeepSkip) SetSkipping(true);
    m_KeepSkip = m_KeepAuto = 0;
}

void CGameMain::ScreenFade() {
    if (m_Play->FastSkip() || !m_Stage) return;
    if (m_Stage->ScreenFade(100)) m_Link.SetDone(1);
}

void CGameMain::StartPageDisplay() {
    const ScenarioState& st = m_Sv.scenario->State();
    m_PageWaiting = 1;
    m_RevealState = 8;
    int speed = MessageSpeed();
    if (m_Page) m_Page->BeginPage(st.currentWindow, speed * 20, Now(), m_PageRead != 0);
    m_AutoTimer.Begin(Now(), 1000);
}

void CGameMain::AdvancePage(std::uint32_t now) {
    if (!m_PageWaiting) return;
    if (AutoMode() && m_RevealState == -1 && m_AutoTimer.Elapsed(now)) {
        m_ClickPending = 1;
        m_ClickFromWheel = 0;
        return;
    }
    if (m_RevealState == 8) {
        if (Skipping()) {
            if (m_Page) m_Page->RevealAll();
        } else if (m_Page) {
            m_Page->StepReveal(now);
        }
        if (!m_Page || m_Page->PageComplete()) m_RevealState = 0;
    }
    if (m_RevealState == 0) {
        if (m_Page) m_Page->RevealAll();
        if (Skipping()) {
            m_ClickPending = 1;
            m_ClickFromWheel = 0;
        } else if (AutoMode() && VoicesQuiet()) {
            int wait = m_Sv.system ? m_Sv.system->m_AutoWaitPage : 7;
            m_AutoTimer.Begin(now, static_cast<std::uint32_t>(wait + 1) * 500);
        } else {
            m_AutoTimer = Timer{};
        }
        m_RevealState = -1;
        return;
    }
    if (m_RevealState == -1 && Skipping()) {
        // Skip switched on over a page already complete: go on at once.
        m_ClickPending = 1;
        m_ClickFromWheel = 0;
        return;
    }
    if (m_RevealState == -1 && AutoMode() && !m_AutoTimer.active && VoicesQuiet()) {
        int wait = m_Sv.system ? m_Sv.system->m_AutoWaitVoice : 7;
        m_AutoTimer.Begin(now, static_cast<std::uint32_t>(wait) * 500);
    }
}

// --- the frame ---------------------------------------------------------------

std::uint32_t CGameMain::FramesUntilDue(std::uint32_t nowMs) const {
    if (m_Link.IsReset() || m_Link.IsDone() || m_ChoiceLink.IsReset()) return 1;
    if (m_EndRequest || m_EndSeen || m_ReturnToMenu || m_ReturnToTitle || m_SysCommandPending ||
        m_BacklogRequest || m_ClickPending || m_RightClickPending)
        return 1;
    // Auto mode and skip act on their own; a page still being revealed moves.
    if (Skipping() || AutoMode() || m_ChoiceOpen || m_VoiceReplaying) return 1;
    if (!WindowHidden() && (!m_PageWaiting || m_RevealState != -1)) return 1;
    // A voice ending changes the music's ducking.
    if (m_Sv.channels &&
        (m_Sv.channels->AnyVoicePlaying() ||
         (m_Sv.host && m_Sv.channels->DuckPending(m_Sv.host->CurrentSoundSettings()))))
        return 1;
    if (!m_Stage || !m_Stage->Still()) return 1;
    if (!m_WaitTimer.active) return kNoFrameDue;
    // The timer runs out once more than its duration has passed.
    const std::uint32_t passed = nowMs - m_WaitTimer.start;
    if (passed > m_WaitTimer.duration) return 1;
    return FramesUntilMs(m_WaitTimer.duration - passed + 1);
}

int CGameMain::Pass0() {
    if (m_Link.IsReset() && m_Link.IsDone() && m_Stage) m_Stage->TaskEnded();
    // The choice screen signals its own link once it closed (the game's link
    // meanwhile serves the fades and transitions run under the choice).
    if (m_ChoiceLink.IsReset()) {
        m_ChoiceLink.Clear();
        if (m_ChoiceOpen) ChoiceClosed();
    }
    if (m_Link.Idle()) return 0;
    Logic();
    // The drawing phase: the scene and its windows onto the back buffer.
    if (m_Stage && !m_Killed) m_Stage->DrawFrame();
    return 0;
}

int CGameMain::Logic() {
    std::uint32_t now = Now();
    if (m_EndRequest) {
        m_EndRequest = 0;
        m_EndSeen = 0;
        EndGame("#", kEndedByScenario);
        return 0;
    }
    if (m_EndSeen) {
        m_EndSeen = 0;
        Stop();
        return 0;
    }
    if (m_ReturnToMenu || m_ReturnToTitle) {
        const bool toMenu = m_ReturnToMenu != 0;
        m_ReturnToMenu = m_ReturnToTitle = 0;
        EndGame(toMenu ? "menu" : "title", toMenu ? kEndedToMenu : kEndedByScenario);
        return 0;
    }
    if (m_SysCommandPending) {
        m_SysCommandPending = 0;
        CarryOut(m_SysCommand);
        return 0;
    }
    if (m_BacklogRequest) {
        m_BacklogRequest = 0;
        OpenBacklog();
        return 0;
    }
    if (m_Sv.channels && m_Sv.host) m_Sv.channels->DuckStep(m_Sv.host->CurrentSoundSettings());
    if (WindowHidden()) {
        // The script does not advance while the window is hidden; a click
        // or a right click shows it again and is used up.
        if (m_ClickPending || m_RightClickPending) {
            m_ClickPending = m_RightClickPending = 0;
            m_Play->SetWindowHidden(false);
            if (m_Page) m_Page->SetWindowShown(true);
            ScreenFade();
        }
        return 0;
    }
    if (m_ClickPending) HandleClick();
    if (m_RightClickPending) {
        m_RightClickPending = 0;
        if (!Skipping()) SetPanelOpen(!m_PanelOpen);
    }
    if (m_VoiceReplaying && VoicesQuiet()) {
        m_VoiceReplaying = 0;
        if (m_Stage) m_Stage->ButtonsChanged();
    }
    if (m_WaitTimer.Elapsed(now)) {
        if (m_TimedPage) {
            m_TimedPage = 0;
            if (m_Page) m_Page->RevealAll();
            m_RevealState = -1;
            StopVoices();
        }
        m_PageWaiting = 0;
    }
    if (!m_PageWaiting && !m_WaitTimer.active && !m_ChoiceOpen) {
        RunStatements();
        return 0;
    }
    AdvancePage(now);
    return 0;
}

void CGameMain::HandleClick() {
    m_ClickPending = 0;
    bool fromWheel = m_ClickFromWheel != 0;
    m_ClickFromWheel = 0;
    const ScenarioState& st = m_Sv.scenario->State();
    if (!Skipping()) {
        int hit = m_PanelOpen ? PanelButtonAt(m_MouseX, m_MouseY) : IconAt(m_MouseX, m_MouseY);
        if (m_PanelOpen && hit == 0 && !fromWheel) return;  // outside the panel's buttons
        bool iconsOn = m_Sv.system && m_Sv.system->m_SystemIcons && st.systemIconsShown;
        if (hit != 0 && !fromWheel && (m_PanelOpen || (iconsOn && !AutoMode()))) {
            RequestCommand(hit);
            return;
        }
    }
    if (st.sysLock) return;
    if (!m_PageWaiting) return;  // a choice would take the click here
    if (m_RevealState == 8) {
        // A click during the reveal completes the page; the next one ends it.
        if (m_Page) m_Page->RevealAll();
        m_RevealState = 0;
        AdvancePage(Now());
        return;
    }
    if (m_RevealState == -1) {
        if (m_TimedPage && m_WaitTimer.active) return;  // the time decides
        m_PageWaiting = 0;
        m_WaitTimer = Timer{};
        StopVoices();
    }
}

int CGameMain::IconAt(int x, int y) const {
    const int hit = SystemIconButtons().At(x, y);
    // Auto and skip are not offered while a choice is open.
    const bool choiceOpen = m_Sv.scenario && m_Sv.scenario->State().choiceMode != 0;
    if (choiceOpen && (hit == kCmdAuto || hit == kCmdSkip)) return 0;
    return hit;
}

int CGameMain::PanelButtonAt(int x, int y) const { return PanelButtons().At(x, y); }

void CGameMain::RequestCommand(int command) {
    m_SysCommand = command;
    m_SysCommandPending = 1;
}

void CGameMain::CarryOutSaveLoad(int command) {
    if (command == kCmdSave || command == kCmdLoad) {
        IScreen* screen = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kSaveLoad) : nullptr;
        if (!screen ||
            !screen->Open(command == kCmdSave ? kSaveLoadModeSave : kSaveLoadModeLoad, nullptr))
            ErrorLog().Printf("CGameMain::CarryOut the save/load screen cannot open");
        return;
    }
    if (!m_Saves) return;
    if (command == kCmdQuickSave) {
        (void)m_Saves->QuickSave();
        return;
    }
    if (m_Saves->QuickLoad()) ContinueAfterLoad();
}

void CGameMain::RequestSaveLoad(int command) {
    // Not while another screen covers the game (it would open on its return).
    if (m_Suspended || m_Killed || m_Link.IsDone() || m_Replay) return;
    RequestCommand(command);
}

void CGameMain::RequestSystemMenu() {
    if (m_Suspended || m_Killed || m_Link.IsDone()) return;
    RequestCommand(kCmdSystem);
}

void CGameMain::SettingsApplied(bool loopChanged) {
    if (m_Sv.channels && m_Sv.host)
        m_Sv.channels->ApplySoundSettings(m_Sv.host->CurrentSoundSettings());
    if (loopChanged && m_VoiceReplaying) StopVoices();
    // Window colour, transparency and frame, and the text style, show at once.
    if (m_Stage) m_Stage->ButtonsChanged();
}

void CGameMain::ContinueAfterLoad() {
    if (AutoMode()) SetAuto(false);
    const int replay = m_Replay;
    ResetPerGame();
    m_Replay = replay;
    // The saved page is shown whole and waits for a click, as it was.
    ScenarioState& st = m_Sv.scenario->State();
    if (st.choiceMode == kChoiceNone) {
        m_PageWaiting = 1;
        m_RevealState = -1;
    } else {
        ReopenChoice(st);
    }
    if (m_Stage) {
        m_Stage->ButtonsChanged();
        // From whatever the screen shows (the page before, the load screen)
        // to the restored scene.
        m_Stage->ScreenFade(500);
    }
}

// A game saved while a choice was on screen comes back with that choice: the
// page was emptied when it opened, so only the choice screen starts again,
// and the choice on screen is once more the choice point.
void CGameMain::ReopenChoice(ScenarioState& st) {
    // The choice modes and the choice screen's open kinds are the same numbers.
    const int kind = st.choiceMode;
    IScreen* choice = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kChoice) : nullptr;
    m_ChoiceOpen = choice && choice->Open(kind, &m_ChoiceLink) ? kind : 0;
    // A choice still open from before the load was closed by that open and
    // signalled the link: that is not an answer.
    m_ChoiceLink.Clear();
    if (!m_ChoiceOpen) {
        // Nothing left to show (the entries did not survive): play on.
        ErrorLog().Printf("CGameMain: the loaded choice (mode %d) cannot be shown", kind);
        st.choiceMode = kChoiceNone;
        return;
    }
    if (m_ChoiceOpen == kChoiceOpenList && m_Saves && !m_Replay) m_Saves->SaveChoicePoint();
    platform::Trace("WAIT CHOICE");
}

void CGameMain::CarryOut(int command) {
    bool choiceOpen = m_Sv.scenario->State().choiceMode != 0;
    switch (command) {
        case kCmdAuto:
            SetAuto(!AutoMode());
            break;
        case kCmdClosePanel:
            SetPanelOpen(false);
            break;
        case kCmdSave:
        case kCmdLoad:
        case kCmdQuickSave:
        case kCmdQuickLoad:
            // A replay of a recollection scene is not saved or replaced.
            if (m_Replay) break;
            CarryOutSaveLoad(command);
            break;
        case kCmdBackToChoice:
            if (m_Saves && !choiceOpen && m_Saves->BackToPreviousChoice()) ContinueAfterLoad();
            break;
        case kCmdReturnToTitle:
            if (m_Replay) {
                // A replay ends as by the menu item: back to the recollection menu.
                if (AskReturnToTitle(true)) m_ReturnToTitle = 1;
                break;
            }
            if (AskReturnToTitle()) m_ReturnToMenu = 1;
            break;
        case kCmdQuit:
            if (m_Sv.host) m_Sv.host->AskQuit();
            break;
        case kCmdSkip:
        case kCmdFastSkip:
            if (!Skipping() && choiceOpen) break;  // no skipping into an open choice
            SetSkipping(!Skipping(), command == kCmdFastSkip);
            break;
        case kCmdVoiceReplay:
            if (!m_Sv.channels || !PageHasVoices()) break;
            m_Sv.channels->ReplayVoicesOnce(m_Sv.scenario->m_CurrentVoiceList);
            m_VoiceReplaying = 1;
            if (m_Stage) m_Stage->ButtonsChanged();
            break;
        case kCmdBacklog:
            OpenBacklog();
            break;
        case kCmdSystem: {
            IScreen* screen = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kSystemMenu) : nullptr;
            if (!screen || !screen->Open(kSystemMenuFade, nullptr))
                ErrorLog().Printf("CGameMain::CarryOut the system menu cannot open");
            break;
        }
        case kCmdOptionsFont:
        case kCmdOptionsMessage:
        case kCmdOptionsSound: {
            IScreen* options = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kOptions) : nullptr;
            const int tab = command == kCmdOptionsFont ? 1 : command == kCmdOptionsMessage ? 2 : 3;
            if (!options || !options->Open(tab, nullptr))
                ErrorLog().Printf("CGameMain::CarryOut the option dialog cannot open");
            break;
        }
        case kCmdHideWindow:
            m_Play->SetWindowHidden(!WindowHidden());
            if (m_Page) m_Page->SetWindowShown(!WindowHidden());
            ScreenFade();
            break;
        default:
            // Save, load, backlog, system screen, back to the last choice and
            // the quick slots open their screens once those exist.
            ErrorLog().Printf("CGameMain::CarryOut command %d has no screen yet", command);
            break;
    }
}

// --- input -----------------------------------------------------------------

int CGameMain::EventProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_Suspended || m_Link.IsDone()) return 0;
    const ScenarioState& st = m_Sv.scenario->State();
    bool locked = st.sysLock != 0;
    auto click = [this](bool wheel) {
        m_ClickPending = 1;
        m_ClickFromWheel = wheel ? 1 : 0;
    };
    switch (message) {
        case platform::kMsgGameCommand:
            // A system command by number from the scripted input.
            if (wParam >= kCmdOptionsFont && wParam <= kCmdQuickLoad)
                RequestCommand(static_cast<int>(wParam));
            return 1;
        case WM_MOUSEMOVE:
            m_MouseX = GET_X_LPARAM(lParam);
            m_MouseY = GET_Y_LPARAM(lParam);
            SetHover(m_PanelOpen ? PanelButtonAt(m_MouseX, m_MouseY) : IconAt(m_MouseX, m_MouseY));
            if (m_PanelOpen) m_PanelKeySelect = m_HoverIcon;
            break;
        case WM_LBUTTONDOWN:
            SetHeld(true);
            break;
        case WM_LBUTTONUP:
            m_MouseX = GET_X_LPARAM(lParam);
            m_MouseY = GET_Y_LPARAM(lParam);
            SetHeld(false);
            if (!locked && !Cancel()) click(false);
            break;
        case WM_RBUTTONUP:
            if (!locked && !Cancel()) m_RightClickPending = 1;
            break;
        case WM_MBUTTONDOWN:
            if (!WindowHidden()) {
                if (!Cancel()) RequestCommand(kCmdHideWindow);
            } else {
                click(false);
                m_RightClickPending = 1;
            }
            break;
        case WM_MOUSEWHEEL:
            if (locked) break;
            if (GET_WHEEL_DELTA_WPARAM(wParam) > 0) {
                if (!Cancel()) m_BacklogRequest = 1;
            } else {
                click(true);
            }
            break;
        case WM_KEYDOWN:
            if (wParam == VK_CONTROL) {
                if (!Skipping() && !m_PanelOpen && !Cancel()) {
                    RequestCommand(kCmdSkip);
                    m_CtrlSkip = 1;
                }
                break;
            }
            if (locked) break;
            if (wParam == VK_RETURN) {
                if (m_PanelOpen && m_PanelKeySelect == 0) {
                    // The panel driven by keys: the first Enter picks its first button.
                    m_PanelKeySelect = kCmdQuit;
                    MovePanelSelection(1);
                } else if (!Cancel()) {
                    click(false);
                }
            } else if (wParam == VK_UP || wParam == VK_DOWN) {
                if (m_PanelOpen) MovePanelSelection(wParam == VK_UP ? -1 : 1);
            } else if (wParam == VK_ESCAPE) {
                if (!Cancel()) m_RightClickPending = 1;
            } else if (wParam == VK_SPACE) {
                if (!Cancel()) RequestCommand(kCmdHideWindow);
            } else if (wParam == VK_PRIOR) {
                if (!Cancel()) m_BacklogRequest = 1;
            }
            break;
        case WM_KEYUP:
            if (locked) break;
            if (wParam == VK_CONTROL) {
                if (Skipping() && !m_PanelOpen) RequestCommand(kCmdSkip);
                m_CtrlSkip = 0;
            } else if (wParam == VK_F5) {
                if (!m_Replay) RequestCommand(kCmdSave);
            } else if (wParam == VK_F7) {
                if (!Skipping() && !m_PanelOpen && st.choiceMode == 0) RequestCommand(kCmdAuto);
            } else if (wParam == VK_F8) {
                if (!AutoMode() && !m_PanelOpen) {
                    if (Skipping())
                        SetSkipping(false);
                    else
                        RequestCommand(kCmdSkip);
                }
            }
            break;
        default:
            break;
    }
    return 0;
}
