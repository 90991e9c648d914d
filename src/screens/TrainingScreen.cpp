/*
 * Shows a page over the game picture with the date and seven numbers, either to let the player
 * pick a command or to show how the numbers changed. Open takes a copy of the back buffer and of
 * the variables and starts the task; Step then composes the page (1), fades it in (2), shows the
 * result (3) or the commands (4), fades back to the copy (5) and finishes (6). EventProc records
 * hover, press and choice, which DrawCommands and Finish read. Finish stores the chosen command in
 * "SEL_PID" and frees the surfaces, so every opening prepares them again.
 */
#include "screens/TrainingScreen.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "save/SystemData.h"
#include "screens/DateScreen.h"
#include "script/CommandTable.h"
#include "script/ParsedCommand.h"
#include "script/VariableStore.h"
#include "text/TextRenderer.h"

namespace {

constexpr int kFadeMs = 500;
// A tick passes when more than this many milliseconds have gone by, and NumberText switches the
// numbers on or off with it.
constexpr std::uint32_t kTickMs = 300;
constexpr int kLastTick = 3;  // the display closes on the tick after this one

// Command variables by row: there is no command 02.
const char* const kCommandSuffix[TrainingValues::kCommands] = {
    "_00_CMD", "_01_CMD", "_03_CMD", "_04_CMD", "_05_CMD",
    "_06_CMD", "_07_CMD", "_08_CMD", "_09_CMD", "_10_CMD"};
// Used behind a set letter for the current values and behind "FH" for the earlier ones. Entry i
// fills index i + 1, as index 0 has its own variable.
const char* const kParamSuffix[6] = {"_体力", "_精神", "_愛情", "_肉欲", "_忠誠", "_技術"};

struct Row {
    int y, h, sy;        // drawn at (474, y), 90 wide, from (36, sy)
    int bandLo, bandHi;  // hit band, open at both ends
};
// In each row y - sy is 156, and 438 + 36 is 474, so a row drawn here falls exactly on its place
// in the picture ComposePage puts at (438, 156). Change y and sy together. With both band ends
// excluded, neighbours that share an edge never both match: y = 224 hits neither the third nor the
// fourth row.
const Row kRows[TrainingValues::kCommands] = {{161, 14, 5, 161, 175},   {176, 16, 20, 176, 192},
                                              {210, 14, 54, 210, 224},  {224, 16, 68, 224, 240},
                                              {240, 16, 84, 240, 256},  {258, 14, 102, 258, 272},
                                              {272, 16, 116, 272, 288}, {288, 16, 132, 288, 304},
                                              {306, 14, 150, 306, 320}, {320, 16, 164, 320, 336}};
constexpr int kRowX = 474, kRowW = 90, kRowSx = 36;
constexpr int kEndX = 438, kEndY = 372, kEndW = 130, kEndH = 36;

// Draws a Shift-JIS line from (x, y) in the renderer's current look: `wide`
// pixels per double-byte character, `narrow` per single-byte one.
void DrawLine(CTextRenderer& tr, CDirectDrawSurface& into, const std::string& sjis, int x, int y,
              int wide, int narrow) {
    std::size_t i = 0;
    while (i < sjis.size()) {
        // A lead byte at the very end of the string has no partner and is taken as a single byte,
        // which keeps the index from running past the end.
        const bool dbcs =
            platform::IsSjisLead(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size();
        const std::size_t n = dbcs ? 2 : 1;
        // Spaces move the position without drawing. This is what right-aligns the numbers: "  7"
        // started at x = 150 with a step of 13 puts the digit at 176.
        if (sjis[i] != ' ') {
            tr.SetPos(x, y);
            (void)tr.DrawOpaqueSurface(into, std::string_view(sjis).substr(i, n));
        }
        x += dbcs ? wide : narrow;
        i += n;
    }
}

// The renderer's look, kept while a screen draws in its own.
class TextLook {
  public:
    // Saves the renderer's settings before changing them, and the destructor puts them back on
    // every way out of the scope. The renderer is held by reference and must outlive this object.
    explicit TextLook(CTextRenderer& tr)
        : m_Tr(tr),
          m_R(tr.R()),
          m_G(tr.G()),
          m_B(tr.B()),
          m_Cw(tr.CellWidth()),
          m_Ch(tr.CellHeight()),
          m_X(tr.X()),
          m_Y(tr.Y()),
          m_Style(tr.Style()),
          m_Weight(tr.Weight()) {
        tr.SetColor(255, 255, 255);
        tr.SetSize(24, 24);
        tr.SetStyle(2);
    }
    ~TextLook() {
        m_Tr.SetColor(m_R, m_G, m_B);
        m_Tr.SetSize(m_Cw, m_Ch);
        m_Tr.SetPos(m_X, m_Y);
        m_Tr.SetStyle(m_Style);
        // The division brings the saved value back to the scale SetWeight takes: a weight read as
        // 700 is restored as 7.
        m_Tr.SetWeight(m_Weight / 100);
    }
    // A copy would restore the saved settings a second time, at a moment nobody expects.
    TextLook(const TextLook&) = delete;
    TextLook& operator=(const TextLook&) = delete;

  private:
    CTextRenderer& m_Tr;
    int m_R, m_G, m_B, m_Cw, m_Ch, m_X, m_Y, m_Style, m_Weight;
};

}  // namespace

// Reads one snapshot, so the page does not follow variables that change while it is open.
TrainingValues ReadTrainingValues(const VariableStore& vars, bool result) {
    TrainingValues v;
    const int cid = vars.Get(Sjis("SEL_CID"));
    const bool known = cid >= 0 && cid <= 2;
    // Turns 0, 1 or 2 into the letter A, B or C that starts the variable names; 1 with the first
    // suffix gives "B_00_CMD". For any other value no command is read and the six parameters
    // become 0, while index 0 is still filled.
    const std::string set(1, static_cast<char>('A' + (known ? cid : 0)));
    v.current[0] = vars.Get(Sjis("M_体力"));
    for (int i = 0; i < TrainingValues::kCommands && known; ++i)
        v.commands[i] = vars.Get(set + kCommandSuffix[i]) == 1 ? 1 : 0;
    for (int i = 0; i < 6; ++i)
        v.current[i + 1] = known ? vars.Get(Sjis(set + kParamSuffix[i])) : 0;
    if (result) {
        v.before[0] = vars.Get(Sjis("FM_体力"));
        for (int i = 0; i < 6; ++i)
            v.before[i + 1] = vars.Get(Sjis(std::string("FH") + kParamSuffix[i]));
    } else {
        // Outside the result display both sets are equal, so a difference taken from them would be
        // 0.
        std::copy(std::begin(v.current), std::end(v.current), std::begin(v.before));
    }
    return v;
}

// Gives the row number plus 1, kItemEnd for the end button, or 0 for nothing. A command whose flag
// is not 1 cannot be hit.
int TrainingHitTest(int x, int y, const int (&commands)[TrainingValues::kCommands]) {
    // Columns 475 to 563 count: the left edge is excluded and the right one included.
    if (x > kRowX && x <= 563) {
        for (int i = 0; i < TrainingValues::kCommands; ++i)
            if (commands[i] == 1 && y > kRows[i].bandLo && y < kRows[i].bandHi) return i + 1;
    }
    // Both edges are excluded, so the button answers from 439 to 567 across and from 373 to 407
    // down.
    if (x > kEndX && x < kEndX + kEndW && y > kEndY && y < kEndY + kEndH)
        return CTrainingScreen::kItemEnd;
    return 0;
}

// Items count rows from 1, while the stored number follows the command names. Since there is no
// 02, items 1 and 2 become 0 and 1, and from item 3, which is "_03_CMD", the two agree. The end
// button gives 11 and anything else -1.
int TrainingSelPid(int item) {
    if (item == 1) return 0;
    if (item == 2) return 1;
    if (item >= 3 && item <= 10) return item;
    if (item == CTrainingScreen::kItemEnd) return 11;
    return -1;
}

CTrainingScreen::CTrainingScreen(const ScreenServices& services, CTextRenderer* text)
    : m_Sv(services), m_Text(text) {
    SetHandler(0, static_cast<Handler>(&CTrainingScreen::Step));
}

void CTrainingScreen::RegisterCommands(CommandTable& table, TaskLink* gameLink,
                                       std::function<void()> interrupt) {
    for (const char* name : {"PlayStart", "PlayEnd"}) {
        // The fifth letter tells the names apart: S in "PlayStart", E in "PlayEnd".
        const int mode = name[4] == 'S' ? kTrainingModeCommand : kTrainingModeResult;
        // The handler keeps this object's address and a copy of the link pointer, so both must
        // live as long as the table can call it.
        const bool known = table.SetStep2(
            name, [this, gameLink, interrupt, mode](ScenarioState&, const ParsedCommand&) {
                // The interrupt runs whether or not the screen opens. The game's link is marked
                // only after a successful Open, because a screen that did not start would never
                // release it.
                if (interrupt) interrupt();
                if (Open(mode, gameLink) && gameLink) gameLink->SetDone(1);
            });
        if (!known)
            ErrorLog().Printf("CTrainingScreen::RegisterCommands %s is missing from the table",
                              name);
    }
}

// Finish sets the state to 0 while the task may still be linked, so list membership alone is not
// enough.
bool CTrainingScreen::IsActive() const {
    return m_State > 0 && m_Sv.tasks && m_Sv.tasks->Contains(this);
}

// Without system data fades stay on. The same setting also ends the result display after one
// frame, not just the fades.
bool CTrainingScreen::NoFades() const {
    return m_Sv.system && m_Sv.system->m_NoScreenTransition == 1;
}

// Expects a valid back buffer, which Open has checked. Surfaces already in its format are kept; a
// work surface that cannot be created makes Open fail, a missing picture does not.
bool CTrainingScreen::Prepare() {
    const int format = m_Sv.backBuffer->Format();
    for (CDirectDrawSurface* s : {&m_Background, &m_Page, &m_FadeFrom, &m_FadeTo}) {
        if (s->HasPixels() && s->Format() == format) continue;
        s->Release();
        if (s->Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, format) != 0) {
            ErrorLog().WriteLine("CTrainingScreen surfaces not created");
            return false;
        }
    }
    const std::pair<CDirectDrawSurface*, const char*> pictures[] = {
        {&m_Params, "パラメータ.BMP"},  {&m_CommandA, "コマンドA.BMP"},
        {&m_CommandB, "コマンドB.BMP"}, {&m_CommandC, "コマンドC.BMP"},
        {&m_Stamina, "ミルダ体力.BMP"}, {&m_DatePict, "日付.BMP"},
        {&m_EndA, "調教終了A.BMP"},     {&m_EndB, "調教終了B.BMP"}};
    for (auto [surface, name] : pictures) {
        if (surface->HasPixels() && surface->Format() == format) continue;
        surface->Release();
        // A missing picture leaves its part of the page empty.
        if (!m_Sv.pictures ||
            surface->LoadPicture(Sjis(name).c_str(), CDirectDrawSurface::kCapsSystemMemory, format,
                                 m_Sv.pictures) != 0)
            ErrorLog().Printf("CTrainingScreen %s を読み込めません", Sjis(name).c_str());
    }
    return true;
}

bool CTrainingScreen::Open(int mode, TaskLink* waiter) {
    // A second call while the page is up is refused, so the running choice and its waiter are left
    // alone.
    if (!m_Sv.tasks || !m_Sv.backBuffer || !m_Sv.backBuffer->HasPixels() || IsActive())
        return false;
    if (!Prepare()) return false;
    m_Result = mode == kTrainingModeResult;
    const int date = m_Sv.variables ? std::max(0, m_Sv.variables->Get(Sjis("日付"))) : 0;
    DateFromValue(date, m_Month, m_Day, m_Weekday);
    // Keeps the index in 0 to 6 before it is used to look up the weekday's name.
    if (m_Weekday < 0 || m_Weekday > 6) m_Weekday = 0;
    m_Values = m_Sv.variables ? ReadTrainingValues(*m_Sv.variables, m_Result) : TrainingValues{};
    // This copy has to be taken before the page is drawn: ComposePage starts from it, and the
    // closing fade returns to it.
    m_Background.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    m_Page.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    m_Hovered = 0;
    m_Pressed = m_Chosen = m_Click = false;
    m_Blink = 0;
    m_Fade.Stop();
    // A run that has just finished can still be in the list, so it is taken out and its flags are
    // cleared before StartTask links it again.
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityGame, waiter);
    m_State = 1;
    platform::Trace("SCREEN training OPEN %s", m_Result ? "result" : "command");
    return true;
}

void CTrainingScreen::ComposePage() {
    m_Page.Blit(0, 0, 800, 600, m_Background, 0, 0, 0);
    if (m_Sv.system) {
        const SystemData& s = *m_Sv.system;
        struct Box {
            int x, y, w, h;
        };
        // The tinted boxes go down before the pictures and text, which would otherwise be tinted
        // as well. Without system data there are no boxes.
        for (const Box& r : {Box{70, 84, 120, 48}, Box{138, 152, 56, 198}, Box{506, 114, 56, 29}})
            m_Page.BlendFill(r.x, r.y, r.w, r.h, s.m_WindowColor[0], s.m_WindowColor[1],
                             s.m_WindowColor[2], s.m_WindowAlpha);
    }
    m_Page.Blit(70, 78, 120, 60, m_DatePict, 0, 0, 2);
    m_Page.Blit(438, 75, 130, 210, m_Stamina, 0, 0, 2);
    m_Page.Blit(70, 146, 130, 210, m_Params, 0, 0, 2);
    // The command picture is drawn in both modes; DrawCommands later lays the available rows over
    // it.
    m_Page.Blit(438, 156, 130, 210, m_CommandC, 0, 0, 2);
    // Without a ready renderer the page still appears, with its pictures but no date.
    if (!m_Text || !m_Text->IsReady()) return;
    TextLook look(*m_Text);
    DrawLine(*m_Text, m_Page, Sjis(DateText(m_Month, m_Day)), 80, 84, 26, 13);
    DrawLine(*m_Text, m_Page, Sjis(DateWeekdayName(m_Weekday)), 94, 108, 26, 13);
}

// Command mode gives the current value. Result mode gives the change on odd blink counts and
// nothing on even ones: 45 now and 40 before shows "  5", a drop of 3 shows " -3".
std::string CTrainingScreen::NumberText(int i) const {
    if (i < 0 || i >= TrainingValues::kParams) return "";
    int value = m_Values.current[i];
    if (m_Result) {
        if (m_Blink % 2 == 0) return "";
        value -= m_Values.before[i];
    }
    char text[16];
    std::snprintf(text, sizeof text, "%3d", value);
    return text;
}

// Index 0 has its own place and the other six run down a column 32 pixels apart, so index 5 is
// drawn at y = 154 + 128 = 282.
void CTrainingScreen::DrawNumbers(CDirectDrawSurface& into) {
    if (!m_Text || !m_Text->IsReady()) return;
    TextLook look(*m_Text);
    for (int i = 0; i < TrainingValues::kParams; ++i) {
        const std::string text = NumberText(i);
        if (i == 0)
            DrawLine(*m_Text, into, text, 518, 116, 26, 13);
        else
            DrawLine(*m_Text, into, text, 150, 154 + 32 * (i - 1), 26, 13);
    }
}

void CTrainingScreen::DrawCommands(CDirectDrawSurface& into) {
    for (int i = 0; i < TrainingValues::kCommands; ++i) {
        if (m_Values.commands[i] != 1) continue;
        // Hover uses row number plus 1, as TrainingHitTest returns it. The held look needs both
        // the button down and the pointer on that row.
        const bool held = m_Pressed && m_Hovered == i + 1;
        into.Blit(kRowX, kRows[i].y, kRowW, kRows[i].h, held ? m_CommandB : m_CommandA, kRowSx,
                  kRows[i].sy, 2);
    }
    const bool held = m_Pressed && m_Hovered == kItemEnd;
    into.Blit(kEndX, kEndY, kEndW, kEndH, held ? m_EndB : m_EndA, 0, 0, 1);
}

void CTrainingScreen::DrawFrame() {
    CDirectDrawSurface& back = *m_Sv.backBuffer;
    // Starting from the stored page wipes last frame's numbers and rows, which is what makes the
    // blinking and the change of looks work.
    back.Blit(0, 0, 800, 600, m_Page, 0, 0, 0);
    DrawNumbers(back);
    if (!m_Result) DrawCommands(back);
    back.MarkAllDirty();
}

void CTrainingScreen::Fade(CDirectDrawSurface& from, CDirectDrawSurface& to) {
    m_Fade.Start(m_Sv, from, to, kFadeMs, NoFades());
}

int CTrainingScreen::Step() {
    if (m_State <= 0 || m_Link.IsDone()) return 0;
    // m_State already names the step after the fade, so that step runs in the same call in which
    // the fade is found to have ended.
    if (m_Fade.On()) {
        if (m_Fade.Running()) return 0;
        // The result display counts its ticks from the moment the page is up.
        if (m_State == 3) m_LastTick = Now();
    }
    switch (m_State) {
        case 1:
            ComposePage();
            m_Blink = 0;
            m_State = 2;
            break;
        case 2:
            m_FadeFrom.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
            m_FadeTo.Blit(0, 0, 800, 600, m_Page, 0, 0, 0);
            m_Blink = 0;
            m_LastTick = Now();
            // Forgets earlier clicks. A click during the fade that starts here is kept, since the
            // state is already 3, and closes the result as soon as the page is up.
            m_Click = false;
            m_State = m_Result ? 3 : 4;
            Fade(m_FadeFrom, m_FadeTo);
            break;
        case 3:
            DrawFrame();
            if (m_Click || NoFades()) {
                m_State = 5;
                break;
            }
            // The count starts at 0 with the numbers blank, shows them at 1 and 3, blanks them at
            // 2 and closes at 4, so the display lasts a little over 1200 ms unless it is clicked
            // away.
            if (Now() - m_LastTick > kTickMs) {
                m_LastTick = Now();
                ++m_Blink;
                if (m_Blink > kLastTick) m_State = 5;
            }
            break;
        case 4:
            DrawFrame();
            break;
        case 5:
            // Starts from the back buffer as last drawn, numbers and commands included, and ends
            // on the picture saved by Open.
            m_FadeFrom.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
            m_FadeTo.Blit(0, 0, 800, 600, m_Background, 0, 0, 0);
            m_State = 6;
            Fade(m_FadeFrom, m_FadeTo);
            break;
        case 6:
            Finish();
            break;
        default:
            break;
    }
    return 0;
}

void CTrainingScreen::Finish() {
    // Without a choice, as always in result mode, the number is -1 and "SEL_PID" keeps its old
    // value.
    const int pid = m_Chosen ? TrainingSelPid(m_Hovered) : -1;
    if (pid >= 0) {
        // Written before StopTask, so the value is in place by the time the task has ended.
        if (m_Sv.variables) (void)m_Sv.variables->Set(Sjis("SEL_PID"), pid);
        platform::Trace("SCREEN training CHOOSE %d", pid);
    }
    m_State = 0;
    platform::Trace("SCREEN training CLOSE");
    StopTask();
    for (CDirectDrawSurface* s :
         {&m_Background, &m_Page, &m_FadeFrom, &m_FadeTo, &m_Params, &m_CommandA, &m_CommandB,
          &m_CommandC, &m_Stamina, &m_DatePict, &m_EndA, &m_EndB})
        s->Release();
}

int CTrainingScreen::EventProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (m_State <= 0 || m_Link.IsDone()) return 0;
    // Going through short keeps the sign: a low word of 0xFFFF becomes -1 and not 65535, so a
    // pointer left of the window misses every item.
    const int x = static_cast<short>(lParam & 0xFFFF);
    const int y = static_cast<short>((lParam >> 16) & 0xFFFF);
    switch (message) {
        case WM_MOUSEMOVE:
            // Once a choice is made the hover is frozen, because Finish derives the stored number
            // from it during the closing fade.
            if (!m_Chosen) m_Hovered = m_Result ? 0 : TrainingHitTest(x, y, m_Values.commands);
            return 0;
        case WM_LBUTTONDOWN:
            // Looks the item up again, so a press counts even if no move message came first.
            if (!m_Chosen && !m_Result) m_Hovered = TrainingHitTest(x, y, m_Values.commands);
            m_Pressed = true;
            return 1;
        case WM_LBUTTONUP:
            m_Pressed = false;
            // The release acts on the item hovered at that moment, so dragging off before letting
            // go cancels. In result mode a release anywhere ends the display.
            if (m_State == 3) {
                m_Click = true;
            } else if (m_State == 4 && !m_Chosen && m_Hovered != 0) {
                m_Chosen = true;
                // Can happen while the opening fade still runs; Step then goes to the closing fade
                // once that one ends.
                m_State = 5;
            }
            return 1;
        default:
            return 0;
    }
}
