// The training screen of the management interludes. PlayStart opens it in
// command mode: the day's parameters of the trainee chosen by "SEL_CID"
// (0, 1, 2: set A, B, C) with the offered commands; a click on a command row
// or on the end button writes the choice into "SEL_PID" (row 1 -> 0, row 2
// -> 1, row k >= 3 -> k, end button -> 11) and the screen fades back.
// PlayEnd opens it in result mode: the change of every parameter (current
// value minus the FM_/FH_ value) blinks for four 300 ms ticks, or until a
// click, and the screen fades back. Fades take 500 ms, none with the
// no-transition setting (which also ends the result display at once).
// The game waits for the screen through its link.
//
// Trace (--trace):
//     F<frame> SCREEN training OPEN command|result
//     F<frame> SCREEN training CHOOSE <SEL_PID>
//     F<frame> SCREEN training CLOSE
//
// Uses of the services: tasks, listeners, backBuffer, pictures, variables,
// system (window colour and opacity, no-transition setting), host (the
// fades; without one the pages are shown without them).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/FadeWait.h"
#include "screens/ScreenServices.h"

class CTextRenderer;
class CommandTable;
class VariableStore;

// Modes of the training screen's Open.
constexpr int kTrainingModeCommand = 0;
constexpr int kTrainingModeResult = 1;

// What the screen reads from the script variables.
struct TrainingValues {
    static constexpr int kCommands = 10;
    static constexpr int kParams = 7;
    int commands[kCommands] = {};  // rows 1-10: 1 when offered
    int before[kParams] = {};      // M_体力 then the six trainee values
    int current[kParams] = {};
};

// Reads the values for the set of "SEL_CID"; in command mode the before
// values equal the current ones, in result mode they come from FM_/FH_.
// A "SEL_CID" other than 0, 1, 2 offers nothing and reads the six trainee
// values as 0.
TrainingValues ReadTrainingValues(const VariableStore& vars, bool result);
// The item under (x, y): 1-10 an offered command row, 12 the end button, 0.
int TrainingHitTest(int x, int y, const int (&commands)[TrainingValues::kCommands]);
// The "SEL_PID" value of an item (1-10, 12), or -1 for none.
int TrainingSelPid(int item);

class CTrainingScreen : public CScreenTask, public IScreen {
  public:
    static constexpr int kItemEnd = 12;

    CTrainingScreen(const ScreenServices& services, CTextRenderer* text);

    // PlayStart / PlayEnd: the screen for the current variables; the game
    // main task waits on gameLink (set done here when the screen opened).
    // interrupt ends auto mode and skip first (optional).
    void RegisterCommands(CommandTable& table, TaskLink* gameLink,
                          std::function<void()> interrupt = {});
    // mode: kTrainingModeCommand or kTrainingModeResult; waiter released when
    // the screen has faded back.
    bool Open(int mode, TaskLink* waiter) override;
    bool IsActive() const override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Step();

    // For tests.
    int State() const { return m_State; }
    int Hovered() const { return m_Hovered; }
    int Blink() const { return m_Blink; }
    const TrainingValues& Values() const { return m_Values; }
    // The number shown at parameter i (0-6) this frame; "" while blank.
    std::string NumberText(int i) const;

  private:
    bool NoFades() const;
    bool Prepare();
    void Fade(CDirectDrawSurface& from, CDirectDrawSurface& to);
    void ComposePage();
    void DrawFrame();
    void DrawNumbers(CDirectDrawSurface& into);
    void DrawCommands(CDirectDrawSurface& into);
    void Finish();

    ScreenServices m_Sv;
    CTextRenderer* m_Text;
    // Background, composed page, the two fade surfaces, then the pictures.
    CDirectDrawSurface m_Background, m_Page, m_FadeFrom, m_FadeTo;
    CDirectDrawSurface m_Params, m_CommandA, m_CommandB, m_CommandC, m_Stamina, m_DatePict, m_EndA,
        m_EndB;
    FadeWait m_Fade;
    int m_State = 0;  // 0 idle, 1-6 as the screen goes
    bool m_Result = false;
    int m_Month = 0, m_Day = 0, m_Weekday = 0;
    TrainingValues m_Values;
    int m_Hovered = 0;
    bool m_Pressed = false;
    bool m_Chosen = false;
    int m_Blink = 0;
    std::uint32_t m_LastTick = 0;
    bool m_Click = false;
};
