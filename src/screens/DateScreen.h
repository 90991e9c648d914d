// The date page that the script's Date command shows between scenes: the
// screen fades (1000 ms) to a plain page, white or black, with the date
// ("%2d月%2d日") and the weekday name in 48-pixel text of the other colour,
// stays for a second (a click or Enter ends it sooner) and fades back. No
// fades while skipping or with the no-transition setting; then the page
// does not wait either. The game waits for the page through its link.
//
// Trace (--trace):
//     F<frame> SCREEN date OPEN <month> <day> <weekday name>
//     F<frame> SCREEN date CLOSE
//
// Uses of the services: tasks, listeners, backBuffer, system, scenario
// (the date variable), play, host (the fades; without one the page is
// shown without them).
#pragma once
#include <cstdint>
#include <string>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/FadeWait.h"
#include "screens/ScreenServices.h"

class CTextRenderer;
class CommandTable;

// Weekday names by index 0 (日曜日) to 6 (土曜日), UTF-8; "" outside.
const char* DateWeekdayName(int index);
// The date line as drawn, UTF-8: " 8月15日".
std::string DateText(int month, int day);
// The Date command's date from the value of "日付": month = value / 100,
// day = value % 100, weekday (day - 1) mod 7 in month 8, (day + 2) mod 7 in
// month 9, else 0.
void DateFromValue(int value, int& month, int& day, int& weekday);

class CDateScreen : public CScreenTask, public IScreen {
  public:
    CDateScreen(const ScreenServices& services, CTextRenderer* text);

    // Date [W]: the page for the date variable; the game main task waits on
    // gameLink (set done here when the page starts).
    void RegisterCommands(CommandTable& table, TaskLink* gameLink);
    // Shows the page; waiter released when it has faded back.
    bool Show(int month, int day, int weekday, bool white, TaskLink* waiter);
    bool IsActive() const override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Step();

    int State() const { return m_State; }
    // The page as drawn (for tests).
    const CDirectDrawSurface& Page() const { return m_Page; }

  private:
    bool NoFades() const;
    void Fade(CDirectDrawSurface& from, CDirectDrawSurface& to);
    void DrawPage();
    void Finish();

    ScreenServices m_Sv;
    CTextRenderer* m_Text;
    CDirectDrawSurface m_Return, m_Captured, m_Page;
    FadeWait m_Fade;
    int m_State = -1;  // -1 idle, 0-5 as the page goes
    int m_Month = 0, m_Day = 0, m_Weekday = 0;
    bool m_White = false;
    int m_Click = 0;
    std::uint32_t m_PauseStart = 0;
};
