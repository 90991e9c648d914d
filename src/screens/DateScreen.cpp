/*
 * Shows a full-screen date page as a task that runs through numbered states. The Date command
 * turns a script variable into a date and calls Show, which prepares three surfaces and starts the
 * task. Step then copies the screen, fades to the page, holds it and fades back, waiting out each
 * fade before it moves on. EventProc only sets m_Click, which Step reads during the hold. Finish
 * puts the state back to -1, ends the task and releases the surfaces.
 */
#include "screens/DateScreen.h"

#include <algorithm>
#include <cstdio>

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "save/SystemData.h"
#include "script/CommandTable.h"
#include "script/ParsedCommand.h"
#include "script/ScenarioSystem.h"
#include "script/VariableStore.h"
#include "text/TextRenderer.h"

namespace {

const char* const kWeekdays[7] = {"日曜日", "月曜日", "火曜日", "水曜日",
                                  "木曜日", "金曜日", "土曜日"};

constexpr int kPageMs = 1000;
constexpr int kFadeMs = 1000;

// Draws a Shift-JIS line from (x, y): 48 pixels per double-byte character,
// 24 per single-byte one.
void DrawLine(CTextRenderer& tr, CDirectDrawSurface& into, const std::string& sjis, int x, int y) {
    // A space only moves x. " 8月15日" advances 24 + 24 + 48 + 24 + 24 + 48 = 192 pixels. A lead
    // byte with nothing after it counts as a single byte, so substr never takes half a pair for a
    // whole one.
    std::size_t i = 0;
    while (i < sjis.size()) {
        const bool wide =
            platform::IsSjisLead(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size();
        const std::size_t n = wide ? 2 : 1;
        if (sjis[i] != ' ') {
            tr.SetPos(x, y);
            (void)tr.DrawOpaqueSurface(into, std::string_view(sjis).substr(i, n));
        }
        x += wide ? 48 : 24;
        i += n;
    }
}

}  // namespace

const char* DateWeekdayName(int index) { return index >= 0 && index < 7 ? kWeekdays[index] : ""; }

std::string DateText(int month, int day) {
    char text[64];
    std::snprintf(text, sizeof text, "%2d月%2d日", month, day);
    return text;
}

void DateFromValue(int value, int& month, int& day, int& weekday) {
    month = value / 100;
    day = value % 100;
    weekday = 0;
    // 815 gives day 15 and (15 - 1) % 7 = 0, Sunday; 901 gives (1 + 2) % 7 = 3, Wednesday. Adding
    // 7 before the second modulo keeps day 0 in range: -1 becomes 6.
    if (month == 8)
        weekday = ((day - 1) % 7 + 7) % 7;
    else if (month == 9)
        weekday = ((day + 2) % 7 + 7) % 7;
}

CDateScreen::CDateScreen(const ScreenServices& services, CTextRenderer* text)
    : m_Sv(services), m_Text(text) {
    SetHandler(0, static_cast<Handler>(&CDateScreen::Step));
}

void CDateScreen::RegisterCommands(CommandTable& table, TaskLink* gameLink) {
    const bool known =
        table.SetStep2("Date", [this, gameLink](ScenarioState&, const ParsedCommand& cmd) {
            int month = 0, day = 0, weekday = 0;
            // A negative value, or no variable store at all, is treated as 0, which gives month 0
            // and day 0.
            const int value = m_Sv.variables ? std::max(0, m_Sv.variables->Get(Sjis("日付"))) : 0;
            DateFromValue(value, month, day, weekday);
            const std::string_view p1 = cmd.Param(1);
            const bool white = p1.size() == 1 && (p1[0] == 'W' || p1[0] == 'w');
            // If Show refuses, the link is left as it was.
            if (Show(month, day, weekday, white, gameLink) && gameLink) gameLink->SetDone(1);
        });
    if (!known)
        ErrorLog().WriteLine("CDateScreen::RegisterCommands Date is missing from the table");
}

bool CDateScreen::IsActive() const {
    return m_State >= 0 && m_Sv.tasks && m_Sv.tasks->Contains(this);
}

bool CDateScreen::NoFades() const {
    return (m_Sv.play && m_Sv.play->Skipping()) ||
           (m_Sv.system && m_Sv.system->m_NoScreenTransition == 1);
}

bool CDateScreen::Show(int month, int day, int weekday, bool white, TaskLink* waiter) {
    if (!m_Sv.tasks || !m_Sv.backBuffer || !m_Sv.backBuffer->HasPixels() || IsActive())
        return false;
    const int format = m_Sv.backBuffer->Format();
    // A surface that already has the back buffer's format is reused. A failure returns before any
    // of the page's state is changed.
    for (CDirectDrawSurface* s : {&m_Return, &m_Captured, &m_Page}) {
        if (s->HasPixels() && s->Format() == format) continue;
        s->Release();
        if (s->Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, format) != 0) {
            ErrorLog().WriteLine("CDateScreen surfaces not created");
            return false;
        }
    }
    m_Month = month;
    m_Day = day;
    m_Weekday = weekday >= 0 && weekday < 7 ? weekday : 0;
    m_White = white;
    m_Click = 0;
    m_Fade.Stop();
    // IsActive was false, so if the task is still in the list it belongs to a finished page. It is
    // taken out and its flags are cleared before it is started again.
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityGame, waiter);
    m_State = 0;
    platform::Trace("SCREEN date OPEN %d %d %s", m_Month, m_Day, DateWeekdayName(m_Weekday));
    return true;
}

void CDateScreen::DrawPage() {
    const int paper = m_White ? 255 : 0, ink = 255 - paper;
    m_Page.Fill(0, 0, 800, 600, paper, paper, paper);
    if (!m_Text || !m_Text->IsReady()) return;
    CTextRenderer& tr = *m_Text;
    // The renderer is borrowed, so its colour, cell size, position, style and weight are saved
    // here and put back after the two lines.
    const int r = tr.R(), g = tr.G(), b = tr.B(), cw = tr.CellWidth(), ch = tr.CellHeight();
    const int x0 = tr.X(), y0 = tr.Y(), style = tr.Style(), weight = tr.Weight();
    tr.SetColor(ink, ink, ink);
    tr.SetSize(48, 48);
    tr.SetStyle(2);
    tr.SetWeight(0);
    DrawLine(tr, m_Page, Sjis(DateText(m_Month, m_Day)), 240, 180);
    DrawLine(tr, m_Page, Sjis(DateWeekdayName(m_Weekday)), 264, 230);
    tr.SetColor(r, g, b);
    tr.SetSize(cw, ch);
    tr.SetPos(x0, y0);
    tr.SetStyle(style);
    // Weight() is divided by 100 on its way back into SetWeight: 400 returns as 4.
    tr.SetWeight(weight / 100);
}

void CDateScreen::Fade(CDirectDrawSurface& from, CDirectDrawSurface& to) {
    m_Fade.Start(m_Sv, from, to, kFadeMs, NoFades());
}

int CDateScreen::Step() {
    if (m_State < 0 || m_Link.IsDone()) return 0;
    // No state runs while a fade does, so the hold begins only once the page is fully in.
    if (m_Fade.On()) {
        if (m_Fade.Running()) return 0;
    }
    switch (m_State) {
        case 0:
            m_State = 1;
            break;
        case 1:
            m_Captured.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
            // A second copy of the same screen, kept untouched as the target of the fade back.
            m_Return.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
            DrawPage();
            Fade(m_Captured, m_Page);
            m_State = 2;
            break;
        case 2:
            // The second is counted from the end of the fade, and a click from before is dropped.
            m_PauseStart = Now();
            m_Click = 0;
            m_State = 3;
            break;
        case 3:
            m_Sv.backBuffer->Blit(0, 0, 800, 600, m_Page, 0, 0, 0);
            m_Sv.backBuffer->MarkAllDirty();
            // With fades off the page is drawn once and left at the next step.
            if (m_Click || NoFades() || Now() - m_PauseStart >= kPageMs) m_State = 4;
            break;
        case 4:
            Fade(m_Page, m_Return);
            m_State = 5;
            break;
        case 5:
            Finish();
            break;
        default:
            break;
    }
    return 0;
}

void CDateScreen::Finish() {
    m_State = -1;
    platform::Trace("SCREEN date CLOSE");
    StopTask();
    // Made again by the next Show.
    for (CDirectDrawSurface* s : {&m_Return, &m_Captured, &m_Page}) s->Release();
}

int CDateScreen::EventProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    // Outside the hold the input is not consumed and goes on to others.
    if (m_State != 3) return 0;
    if ((message == WM_KEYUP && wParam == VK_RETURN) || message == WM_LBUTTONUP) {
        m_Click = 1;
        return 1;
    }
    return 0;
}
