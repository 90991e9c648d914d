// The game main task: plays the scenario. Each frame it runs statements until
// one makes it wait, reveals the page letter by letter, waits for a click, a
// timer or the end of a transition, and reacts to the player's clicks and keys
// (skip, auto mode, the system icons of the message window and the menu panel).
//
// Trace (--trace):
//     F<frame> GAME START <script>        a new game starts
//     F<frame> WAIT KW|TW|CHOICE ...      the run of statements stopped to wait
//     (the choice's own lines: screens/Select.h)
//     F<frame> MODE skip|auto on|off      skip or auto mode changed
//     F<frame> GAME END <reason>          the game ended ("#", title, quit)
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/PlayState.h"
#include "core/ScreenTask.h"
#include "screens/ScreenServices.h"

class CommandTable;
class SaveSlots;
struct ScenarioState;
class ParsedCommand;

// What the message window does for the game main task's page display.
class IPageView {
  public:
    virtual ~IPageView() = default;
    // A page display starts in window w: the text layer is shown, the name
    // plate drawn, and the reveal runs from the first character not yet shown
    // (the first of the page after a clear), one character every intervalMs
    // (0: the whole page at once). read: the page was read before (its text
    // may take the read-text colour).
    virtual void BeginPage(int window, int intervalMs, std::uint32_t now, bool read) = 0;
    virtual void StepReveal(std::uint32_t now) = 0;
    virtual void RevealAll() = 0;
    virtual bool PageComplete() const = 0;
    // The message window shown or hidden (100 ms fade).
    virtual void SetWindowShown(bool shown) = 0;
};

// The game screen's stage: the scene and the message windows behind the
// page, and the screens around it. CGameStage is the real one; tests put a
// fake in its place.
class IGameStage {
  public:
    virtual ~IGameStage() = default;
    // A new game starts: scene and message windows to their new-game state.
    virtual void NewGame() = 0;
    // The drawing phase of each frame: scene and windows onto the back buffer.
    virtual void DrawFrame() = 0;
    // The game ended: the scene is emptied and the windows stop drawing.
    virtual void Reset() = 0;
    // True when the statement just run started a task the game waits for (a
    // transition or effect); TaskEnded is called once that task has ended.
    virtual bool TaskStarted() = 0;
    virtual void TaskEnded() = 0;
    // Shows the game screen composed again with a cross-fade of ms
    // milliseconds from what is on screen. True when a fade runs: the game
    // waits for it as for a transition.
    virtual bool ScreenFade(int ms) = 0;
    // The system buttons' look changed (hover, held, panel, auto, skip).
    virtual void ButtonsChanged() = 0;
    // Fast skip ended while skip goes on: the scene is rebuilt.
    virtual void FastSkipEnded() = 0;
    // The backlog holds pages (the panel's backlog button is lit).
    virtual bool BacklogHasPages() const { return false; }
    // A game to go back to at the last choice (the panel's button 10).
    virtual bool HasPreviousChoice() const { return false; }
    // Nothing on the game screen moves or waits to be drawn (the frame loop
    // may then rest until input or a timer).
    virtual bool Still() const { return false; }
};

// What the system icons and the menu panel look like this frame.
struct SystemButtonLook {
    bool panelOpen = false;
    int hover = 0;             // command of the icon or panel button under the pointer, 0 none
    bool held = false;         // the left button is down
    bool keySelected = false;  // hover comes from the keyboard (panel driven by keys)
    bool replay = false;       // recollection replay: save and load are not lit
    bool backlogHasPages = false;
    bool previousChoice = false;  // HasPreviousChoice and no choice open
    bool choiceOpen = false;
    bool pageHasVoices = false;
    bool voiceReplaying = false;
    bool autoMode = false;
    bool skipping = false;
};

class CGameMain : public CScreenTask, public IScreen {
  public:
    // System commands (icons, panel buttons, keys, menu items).
    enum Command {
        kCmdOptionsFont = 1,     // the option dialog on its font page
        kCmdOptionsMessage = 2,  // ... its message and window page
        kCmdOptionsSound = 4,    // ... its sound page
        kCmdAuto = 5,
        kCmdSave = 6,
        kCmdLoad = 7,
        kCmdBacklog = 8,
        kCmdSystem = 9,
        kCmdBackToChoice = 10,
        kCmdClosePanel = 11,
        kCmdReturnToTitle = 12,
        kCmdQuit = 13,
        kCmdSkip = 14,
        kCmdFastSkip = 15,
        kCmdVoiceReplay = 16,
        kCmdHideWindow = 17,
        kCmdQuickSave = 18,
        kCmdQuickLoad = 19,
    };

    // How a game ended: the scenario on its own ("#", TitleReturn without
    // parameter, Return with an empty stack), or back to the title menu
    // (TitleReturn MENU, the player's return to the title); a replay started
    // from the extras always ends back in the extras.
    enum Ended { kEndedByScenario = 0, kEndedToMenu = 1, kEndedReplay = 2 };

    CGameMain();
    // Uses of the services: tasks, listeners, scenario, system (optional:
    // defaults), readText, channels, play and host (optional). stage and page
    // are optional: without them nothing is drawn and pages have no letters.
    void Init(const ScreenServices& services, IGameStage* stage, IPageView* page);
    // The commands whose second step is the game screen's: TW, TitleReturn,
    // MoviePlay.
    void RegisterCommands(CommandTable& table);

    // Resets the script system, loads the script and clears the per-game
    // state. The caller then calls Start. False when the script is missing.
    bool StartNewGame(const char* scriptName, bool replay = false);
    // The save slots (quick save and load, the choice points); optional.
    void SetSaveSlots(SaveSlots* slots) { m_Saves = slots; }
    // Menu items 40102/40103 and F6: the save (kCmdSave) or load (kCmdLoad)
    // screen, acted on in the next frame.
    void RequestSaveLoad(int command);
    // Menu item 40121: the system menu, opened in the next frame.
    void RequestSystemMenu();
    // The option dialog stored new settings: the sound settings are applied,
    // the window drawn again, and when the loop-the-voices setting changed
    // voices being repeated stop.
    void SettingsApplied(bool loopChanged);
    // After SaveSlots replaced the state: auto and skip off, the per-game
    // state of the task reset, the page shown as it was saved.
    void ContinueAfterLoad();
    // Another screen's return to the title was answered yes: the game ends
    // on its next frame, back to the title menu.
    void EndToMenu() { m_ReturnToMenu = 1; }
    // Inserts the task at the game band and takes input.
    void Start();
    // Ends the task (scene and sounds of the game are reset by the caller).
    void Stop();
    bool IsRunning() const;

    // The game main task's pending requests from the application's keys.
    void Interrupt();  // ends auto mode and skip
    // The return-to-title request of the menu bar and F2: 0 unless the game
    // runs; otherwise asks the player and, on OK, ends the game on its next
    // frame (back to the title menu). Returns 1 when it asked.
    int RequestReturnToTitle() override;
    bool IsActive() const override;
    int Pass0();
    int Logic();
    // A complete page waiting for a click with nothing moving has nothing to
    // do until input arrives or its timed wait runs out.
    std::uint32_t FramesUntilDue(std::uint32_t nowMs) const override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Hooks the script system calls (installed by the application).
    void OnClickWait(ScenarioState& state);
    int OnSound(ScenarioState& state, int channel, const ParsedCommand& cmd);

    // Icon under (x, y) with the panel closed (0 none); panel button under it
    // with the panel open (6-13, 0 none).
    int IconAt(int x, int y) const;
    int PanelButtonAt(int x, int y) const;

    // State, for the screens and tests.
    bool Skipping() const { return m_Play->Skipping(); }
    bool AutoMode() const;
    bool PageWaiting() const { return m_PageWaiting != 0; }
    int RevealState() const { return m_RevealState; }
    bool PanelOpen() const { return m_PanelOpen != 0; }
    bool WindowHidden() const { return m_Play->WindowHidden(); }
    bool CurrentPageRead() const { return m_PageRead != 0; }
    bool Replay() const { return m_Replay != 0; }
    SystemButtonLook ButtonLook() const;
    // The panel's button tops (buttons 6-13), 47 pixels apart.
    static int PanelButtonTop(int command) { return 32 + 47 * (command - kCmdSave); }

  private:
    struct Timer {
        bool active = false;
        std::uint32_t start = 0;
        std::uint32_t duration = 0;
        void Begin(std::uint32_t now, std::uint32_t ms) {
            active = true;
            start = now;
            duration = ms;
        }
        // True once when more than the duration has passed; then cleared.
        bool Elapsed(std::uint32_t now) {
            if (!active || now - start <= duration) return false;
            active = false;
            return true;
        }
    };

    void ResetPerGame();
    void RunStatements();
    void HandleStop(int result);
    void StartPageDisplay();
    void AdvancePage(std::uint32_t now);
    void HandleClick();
    void CarryOut(int command);
    void CarryOutSaveLoad(int command);
    void RequestCommand(int command);
    bool Cancel();  // ends auto or skip; true when one of them was on
    void SetSkipping(bool on, bool fast = false);
    void SetReturnItemText(bool replay);
    void SetAuto(bool on);
    void EndGame(const char* reason, int how);
    int MessageSpeed() const;
    bool VoicesQuiet() const;
    void StopVoices();
    bool PageHasVoices() const;
    void SetHover(int hover);
    void SetHeld(bool held);
    void SetPanelOpen(bool open);
    void MovePanelSelection(int step);
    void ScreenFade();
    void OpenChoice(int kind);
    void ReopenChoice(ScenarioState& st);
    void ChoiceClosed();
    void OpenBacklog();
    void PlaceFadeIn();
    void ClearPage();

    ScreenServices m_Sv;
    SaveSlots* m_Saves = nullptr;
    TaskLink m_ChoiceLink;  // signalled by the choice screen when it closes
    IGameStage* m_Stage = nullptr;
    IPageView* m_Page = nullptr;
    PlayState m_OwnPlay;  // used when the services bring none
    PlayState* m_Play = &m_OwnPlay;
    int m_EndRequest = 0;
    int m_EndSeen = 0;
    int m_SpinFrames = 0;  // frames in a row that ran out of statements without a wait
    int m_ClickPending = 0;
    int m_ClickFromWheel = 0;
    int m_RightClickPending = 0;
    int m_BacklogRequest = 0;
    int m_SysCommand = 0;
    int m_SysCommandPending = 0;
    int m_PanelOpen = 0;
    int m_HoverIcon = 0;
    int m_PageWaiting = 0;
    int m_RevealState = -1;
    int m_PageRead = 0;
    int m_ReturnToTitle = 0;
    int m_ReturnToMenu = 0;
    int m_ChoiceCursor = -1;
    int m_MouseX = 0;
    int m_MouseY = 0;
    int m_CtrlSkip = 0;
    int m_Replay = 0;
    int m_Held = 0;
    int m_VoiceReplaying = 0;
    int m_PanelKeySelect = 0;
    int m_TimedPage = 0;  // a TW with a time waits: no click ends it  // panel button chosen with
                          // Up/Down (6-13), 0 none
    Timer m_WaitTimer;
    Timer m_AutoTimer;
    std::uint32_t m_PendingWaitMs = 0;
    // The list choice is on screen; the skip and auto states to bring back
    // after it (keep skipping after a choice).
    int m_ChoiceOpen = 0;  // kChoiceOpenList or kChoiceOpenMask while open
    int m_KeepSkip = 0;
    int m_KeepAuto = 0;
};
