/*
 * Shows a choice over the game and sends the script to the picked entry. Open prepares one of
 * three modes (text rows, a colour mask, places), sets the scenario's choiceMode and starts the
 * task. EventProc records input in pending flags, and Pass0 uses them up when the task runs. A
 * pick clears choiceMode, closes the task and then jumps. choiceMode is shared with the rest of
 * the game: when it stops matching m_Mode, Pass0 closes the choice.
 */
#include "screens/Select.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/ErrorLog.h"
#include "core/Mouse.h"
#include "gfx/PixelFormat.h"
#include "platform/TextHook.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "save/ScenarioState.h"
#include "save/SystemData.h"
#include "scene/Scene.h"
#include "script/ScenarioSystem.h"
#include "script/SjisText.h"
#include "text/PageText.h"
#include "text/TextRenderer.h"

namespace {

// Indexed by row count less one, then by row. Rows lie about 33 pixels apart; two to five rows are
// centred near 269, while a single row takes 236, the top of three. Entries not listed are 0, and
// RowTop refuses to read them.
constexpr int kRowTops[CSelect::kMaxRows][CSelect::kMaxRows] = {
    {236}, {252, 285}, {236, 269, 302}, {219, 252, 285, 318}, {203, 236, 269, 302, 335},
};

// Row texts are drawn in 22-pixel cells: 11 pixels a byte.
constexpr int kTextCell = 22;

}  // namespace

CSelect::CSelect(const ScreenServices& services) : m_Sv(services) {
    m_Name = "CSelect";
    m_ListenerName = "CSelect::EventProc";
    SetHandler(0, static_cast<Handler>(&CSelect::Pass0));
}

// The top of row k (from 0) when n rows are shown: RowTop(3, 1) is 269. A bad pair gives -1.
int CSelect::RowTop(int n, int k) {
    if (n < 1 || n > kMaxRows || k < 0 || k >= n) return -1;
    return kRowTops[n - 1][k];
}

// Being in the task list is not enough: a killed task, or one whose link is done, counts as closed
// even while still listed.
bool CSelect::IsOpen() const {
    return m_Sv.tasks && m_Sv.tasks->Contains(this) && !m_Killed && !m_Link.IsDone();
}

bool CSelect::IsActive() const { return IsOpen(); }

// A heading is drawn like a row but cannot be picked. The range test also turns away -1, the value
// for no highlight.
bool CSelect::Selectable(int row) const {
    if (row < 0 || row >= m_Rows || !m_Sv.scenario) return false;
    const ChoiceEntry& e = m_Sv.scenario->State().choices[row];
    return e.headingFlag == 0 && !script::FieldText(e.text).empty();
}

// Counts the filled entries and then uses that count as an index range, so the texts must fill
// choices from index 0 without a gap.
void CSelect::BuildRows() {
    const ScenarioState& st = m_Sv.scenario->State();
    m_Rows = 0;
    for (const ChoiceEntry& e : st.choices)
        if (!script::FieldText(e.text).empty()) ++m_Rows;
    m_Buttons = ButtonTable{};
    for (int k = 0; k < m_Rows; ++k) {
        if (!Selectable(k)) continue;
        const int top = RowTop(m_Rows, k);
        Button b;
        // Commands are the row plus one because ButtonTable uses 0 for no button; callers subtract
        // one, which makes "none" -1.
        b.command = k + 1;
        b.hit = {0, top, kRowWidth, top + kRowHeight};
        b.x = 0, b.y = top, b.w = kRowWidth, b.h = kRowHeight;
        // The strip picture holds a hover band and a held band for each row position, so row k
        // takes the k-th band whatever its height on screen.
        b.hoverSx = 0, b.hoverSy = kBandY + kRowHeight * k;
        b.heldSx = 0, b.heldSy = kHeldBandY + kRowHeight * k;
        b.pointerX = 200, b.pointerY = top + 20;
        m_Buttons.Add(b);
    }
}

bool CSelect::OpenMask() {
    const ScenarioState& st = m_Sv.scenario->State();
    int count = 0;
    for (const MaskEntry& e : st.masks)
        if (e.kind == 1) ++count;
    if (count == 0) {
        platform::Trace("CHOICE none");
        return false;
    }
    const std::string name(script::FieldText(st.maskPicture));
    m_Mask.Release();
    // Loaded as 8888 rather than in the back buffer's format, because ChooseByColour compares
    // exact 8-bit channels.
    if (!m_Sv.pictures || name.empty() ||
        m_Mask.LoadPicture(name.c_str(), CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888,
                           m_Sv.pictures) != 0) {
        ErrorLog().Printf("CSelect::Open mask picture %s を読み込めません", name.c_str());
        m_Mask.Release();
    }
    platform::Trace("CHOICE mask OPEN %d", count);
    return true;
}

bool CSelect::Open(int mode, TaskLink* waiter) {
    if ((mode != kChoiceOpenList && mode != kChoiceOpenMask && mode != kChoiceOpenPlace) ||
        !m_Sv.scenario || !m_Sv.tasks)
        return false;
    // Opening again over an open choice ends the old one first.
    if (IsOpen()) Close();
    ScenarioState& st = m_Sv.scenario->State();
    m_Mode = mode;
    if (mode == kChoiceOpenMask || mode == kChoiceOpenPlace) {
        m_Rows = 0;
        m_Buttons = ButtonTable{};
        if (mode == kChoiceOpenPlace ? !OpenPlace() : !OpenMask()) return false;
        m_Highlight = -1;
        m_Held = 0;
        // Input left over from an earlier choice must not pick something in this one.
        m_MouseMoved = m_KeyStep = m_EnterPending = m_ClickPending = 0;
        // Enter picks where the pointer already is.
        const POINT pointer = Mouse().Position();
        m_MouseX = pointer.x, m_MouseY = pointer.y;
        // Pass0 compares choiceMode directly with m_Mode, so each kChoice value set here must
        // equal its kChoiceOpen mode; otherwise the choice would close on its first pass.
        st.choiceMode = mode == kChoiceOpenPlace ? kChoicePlace : kChoiceMask;
        // The task may still be listed from an earlier opening. It is unlinked and its end flags
        // are cleared before StartTask; a leftover m_Killed would make IsOpen report false.
        if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
        m_Killed = 0;
        m_RemoveRequested = 0;
        m_Link.Clear();
        StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityOverlay, waiter);
        if (mode == kChoiceOpenPlace) {
            // The map, the plates and the hovered place's character, committed.
            if (m_Links.scene) m_Links.scene->Commit(st);
            m_MouseMoved = 1;
            RecomposePlaceScene();
        }
        return true;
    }
    BuildRows();
    if (m_Rows == 0) {
        platform::Trace("CHOICE none");
        return false;
    }
    const int format = m_Sv.backBuffer && m_Sv.backBuffer->HasPixels() ? m_Sv.backBuffer->Format()
                                                                       : gfx::kFormat8888;
    m_Strip.Release();
    // The strip is decoration: without it Draw still writes the row texts.
    if (!m_Sv.pictures || m_Strip.LoadPicture(kStripPicture, CDirectDrawSurface::kCapsSystemMemory,
                                              format, m_Sv.pictures) != 0) {
        ErrorLog().Printf("CSelect::Open %s を読み込めません", kStripPicture);
        m_Strip.Release();
    }
    m_Highlight = -1;
    m_Held = 0;
    m_MouseMoved = m_KeyStep = m_EnterPending = m_ClickPending = 0;
    st.choiceMode = kChoiceList;
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    m_Killed = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityOverlay, waiter);
    platform::Trace("CHOICE list OPEN %d", m_Rows);
    if (platform::TextHookEnabled())
        platform::TextHookWrite(
            TextHookChoice(st.choices, static_cast<int>(std::size(st.choices))));
    // The pointer may already lie on a row.
    const POINT pointer = Mouse().Position();
    m_MouseX = pointer.x, m_MouseY = pointer.y;
    // Makes the next Pass0 run the hit test even if the mouse stays still.
    m_MouseMoved = 1;
    Changed();
    return true;
}

// Leaves choiceMode to the caller: Choose and ChooseByColour clear it beforehand, and Pass0 calls
// this because it has already changed.
void CSelect::Close() {
    m_Highlight = -1;
    m_Held = 0;
    // Closed, the choice hears no pointer moves: where the pointer was is
    // stale by the next opening.
    m_MouseX = m_MouseY = -1;
    StopTask();
    Changed();
}

void CSelect::SetHighlight(int row) {
    if (row == m_Highlight) return;
    m_Highlight = row;
    Changed();
}

// Passes the highlight on as a command, so "none" (-1) goes in as 0. The pointer and the
// remembered position move to the new row too; otherwise a later hit test at the old position
// would undo the key move.
void CSelect::MoveByKey(int step) {
    const int next = m_Buttons.Next(m_Highlight + 1, step);
    if (next == 0) return;
    SetHighlight(next - 1);
    const auto [x, y] = m_Buttons.PointerFor(next);
    m_MouseX = x, m_MouseY = y;
    if (m_Sv.host) m_Sv.host->SetCursorPos(x, y);
}

// Handles pending input in a fixed order: pointer, arrow key, Enter, click. A release sets both
// the pointer and click flags, so the row under it is highlighted before it is chosen.
int CSelect::Pass0() {
    if (m_Link.Idle()) return 0;
    ScenarioState& st = m_Sv.scenario->State();
    if (st.choiceMode != m_Mode) {
        // The game ended (or a game was loaded) under the choice.
        Close();
        return 0;
    }
    if (m_Mode == kChoiceOpenPlace) return PassPlace();
    const bool panel = PanelOpen();
    if (m_Mode == kChoiceOpenMask) {
        // Enter clicks where the pointer is.
        const bool click = (m_ClickPending || m_EnterPending) && !panel;
        m_MouseMoved = m_KeyStep = m_EnterPending = m_ClickPending = 0;
        if (click) ChooseByColour(m_MouseX, m_MouseY);
        return 0;
    }
    if (panel) {
        // Input is thrown away while the panel is open, so a click made on it does not pick a row
        // once it closes.
        m_MouseMoved = m_KeyStep = m_EnterPending = m_ClickPending = 0;
        SetHighlight(-1);
        return 0;
    }
    if (m_MouseMoved) {
        m_MouseMoved = 0;
        SetHighlight(m_Buttons.At(m_MouseX, m_MouseY) - 1);
    }
    if (m_KeyStep) {
        MoveByKey(m_KeyStep);
        m_KeyStep = 0;
    }
    // With nothing highlighted, Enter moves to a row without choosing it; a second Enter then acts
    // as a click on that row.
    if (m_EnterPending) {
        m_EnterPending = 0;
        if (m_Highlight < 0)
            MoveByKey(1);
        else
            m_ClickPending = 1;
    }
    if (m_ClickPending) {
        m_ClickPending = 0;
        if (Selectable(m_Highlight)) Choose(m_Highlight);
    }
    return 0;
}

void CSelect::Choose(int row) {
    ScenarioSystem& sys = *m_Sv.scenario;
    ScenarioState& st = sys.State();
    // Copied, because the jump below can load another script into the state that holds this entry.
    const ChoiceEntry e = st.choices[row];
    st.choiceMode = kChoiceNone;
    m_LastChosen = row;
    platform::Trace("CHOICE list %d", row);
    Close();
    (void)JumpToEntry(e.returnFlag, e.file, e.label, "entry", row);
}

// Jumps to a label, in another script if file is not empty. With returnFlag set it first pushes
// the current script and next statement. A full stack returns before anything moves; a missing
// label is logged but still counts as kJumped.
int CSelect::JumpToEntry(std::int32_t returnFlag, const char (&file)[32], const char (&label)[32],
                         const char* what, int index) {
    ScenarioSystem& sys = *m_Sv.scenario;
    ScenarioState& st = sys.State();
    if (returnFlag != 0) {
        // The depth indexes the stack arrays, so a value out of range is pulled back before use.
        if (st.jumpDepth < 0 || st.jumpDepth > kJumpStackMaxDepth) {
            ErrorLog().Printf("CSelect JumpR depth %d out of range", st.jumpDepth);
            st.jumpDepth = st.jumpDepth < 0 ? 0 : kJumpStackMaxDepth;
        }
        // Refuses once the depth reaches kJumpStackSlots - 1, so the last slot is not filled here.
        if (st.jumpDepth + 1 >= kJumpStackSlots) {
            platform::ShowMessageBox("JumpRのスタック数がオーバーしました。", "ERROR",
                                     MB_OK | MB_ICONERROR);
            return kJumpStackFull;
        }
        const int d = st.jumpDepth;
        // Saved before LoadScript and JumpToLabel, which work on the same state this return point
        // is read from. At depth 2 the entry goes into slot 2 and the depth becomes 3.
        script::CopyField(st.jumpStackNames[d], script::FieldText(st.scriptName));
        st.jumpStackIndexes[d] = st.nextStatement;
        st.jumpDepth = d + 1;
    }
    const std::string name(script::FieldText(file));
    if (!name.empty() && !sys.LoadScript(st, name)) return kJumpNoScript;
    if (!sys.JumpToLabel(st, script::FieldText(label)))
        ErrorLog().Printf("CSelect %s %d: the label is not in the script", what, index);
    return kJumped;
}

// Looks up the mask pixel under the point: 0x00FF8000 gives r 255, g 128, b 0. The first entry of
// kind 1 with exactly that colour wins; with no match the choice stays open. The bounds test also
// rejects the -1, -1 left by Close.
void CSelect::ChooseByColour(int x, int y) {
    if (!m_Mask.HasPixels() || x < 0 || y < 0 || x >= m_Mask.Width() || y >= m_Mask.Height())
        return;
    const std::uint32_t c = m_Mask.GetPixel(x, y);
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    ScenarioSystem& sys = *m_Sv.scenario;
    ScenarioState& st = sys.State();
    for (int i = 0; i < kMaskEntries; ++i) {
        const MaskEntry& e = st.masks[i];
        if (e.kind != 1 || e.r != r || e.g != g || e.b != b) continue;
        // Copied out before JumpToLabel is given the state that holds the entry. No script is
        // loaded, so the label must be in the current one.
        const std::string label(script::FieldText(e.label));
        st.choiceMode = kChoiceNone;
        m_LastChosen = i;
        platform::Trace("CHOICE mask %d", i);
        Close();
        if (!sys.JumpToLabel(st, label))
            ErrorLog().Printf("CSelect::Choose mask entry %d: the label is not in the script", i);
        return;
    }
}

void CSelect::Draw(CDirectDrawSurface& dest) const {
    if (!IsOpen() || m_Mode != kChoiceOpenList || !dest.HasPixels()) return;
    const ScenarioState& st = m_Sv.scenario->State();
    if (m_Strip.HasPixels()) {
        (void)dest.Blit(0, kStripY, kRowWidth, kStripHeight, m_Strip, 0, 0, 2);
        PartsPiece band{};
        // The band goes over the strip, so it has to be drawn second; -1 means no band.
        if (m_Highlight >= 0 && m_Buttons.Piece(m_Highlight + 1, m_Held != 0, band))
            (void)dest.Blit(band.x, band.y, band.w, band.h, m_Strip, band.sx, band.sy, 2);
    }
    CTextRenderer* tr = m_Links.text;
    if (!tr || !tr->IsReady()) return;
    // The renderer is shared, so its settings are read here and put back after the rows.
    const int r = tr->R(), g = tr->G(), b = tr->B(), cw = tr->CellWidth(), ch = tr->CellHeight();
    const int x0 = tr->X(), y0 = tr->Y(), style = tr->Style(), weight = tr->Weight();
    const TextStyleSettings ts =
        m_Sv.system ? TextStyleSettings::From(*m_Sv.system) : TextStyleSettings{};
    tr->SetColor(255, 255, 255);
    tr->SetSize(kTextCell, kTextCell);
    tr->SetStyle(ts.Style());
    tr->SetWeight(ts.bold * 10);
    for (int k = 0; k < m_Rows; ++k) {
        const std::string_view text = script::FieldText(st.choices[k].text);
        if (text.empty()) continue;
        // Centred: 11 pixels a byte; a text wider than the strip starts at its left edge.
        const int x = std::max(0, 400 - static_cast<int>(text.size()) * kTextCell / 4);
        // A 20-byte text is 220 pixels wide and starts at 400 - 110 = 290; at 80 bytes the sum is
        // negative and x becomes 0.
        tr->SetPos(x, RowTop(m_Rows, k) + 4);
        (void)tr->DrawOpaqueSurface(dest, text);
    }
    tr->SetColor(r, g, b);
    tr->SetSize(cw, ch);
    tr->SetPos(x0, y0);
    tr->SetStyle(style);
    tr->SetWeight(weight / 100);
}

// Notes what happened and leaves the acting to Pass0. It returns 0 in every case, and input is
// dropped while the choice is suspended or closed or sysLock is set.
int CSelect::EventProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_Suspended || !IsOpen() || !m_Sv.scenario) return 0;
    if (m_Sv.scenario->State().sysLock) return 0;
    switch (message) {
        case WM_MOUSEMOVE:
            m_MouseX = GET_X_LPARAM(lParam);
            m_MouseY = GET_Y_LPARAM(lParam);
            m_MouseMoved = 1;
            break;
        case WM_LBUTTONDOWN:
            if (!m_Held) {
                // Switches the highlighted row to its held look; the choosing waits for the
                // release.
                m_Held = 1;
                if (m_Highlight >= 0) Changed();
            }
            break;
        case WM_LBUTTONUP:
            m_MouseX = GET_X_LPARAM(lParam);
            m_MouseY = GET_Y_LPARAM(lParam);
            if (m_Held) {
                m_Held = 0;
                if (m_Highlight >= 0) Changed();
            }
            // Set together with the click, so Pass0 tests the release point and not an older
            // position.
            m_MouseMoved = 1;
            m_ClickPending = 1;
            break;
        case WM_KEYDOWN:
            // One step is remembered, so of several arrow presses between two passes the last one
            // counts.
            if (wParam == VK_UP) m_KeyStep = -1;
            if (wParam == VK_DOWN) m_KeyStep = 1;
            if (wParam == VK_RETURN) m_EnterPending = 1;
            break;
        default:
            break;
    }
    return 0;
}
