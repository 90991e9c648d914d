/*
 * Shows the save slots page by page and saves to or loads from the one clicked. EventProc only
 * notes hover, press and click; Step acts on them later, and does nothing while a fade runs.
 * DrawPage composes a page in m_Work, which reaches the back buffer through a fade, ShowWork or
 * the repaint in Step. m_State is 2 while the screen takes input and 5 while it fades out, after
 * which Step calls Finish. Paths that must not return to the covered picture, a successful load
 * and the return to the title, call Finish directly instead of Close.
 */
#include "screens/SaveLoadScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/ErrorLog.h"
#include "core/MenuCommands.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "screens/SaveSlots.h"
#include "screens/ReturnQuestion.h"
#include "text/TextRenderer.h"

namespace {

// Rows start at y = 64, 159, 254, 349 and 444. The last ends at 536, clear of the page numbers at
// 551.
constexpr int kRowX = 113;
constexpr int kRowTop = 64;
constexpr int kRowStep = 95;
constexpr int kTextSize = 14;  // date and summary: 14-pixel cells
constexpr int kSummaryLines = 3;
constexpr int kSummaryLineStep = 18;
constexpr int kOpenFadeMs = 500;
constexpr int kPageFadeMs = 200;

}  // namespace

// The button table's hit rectangles are the screen's hit bands.
int SaveLoadHitTest(int x, int y) { return SaveLoadButtons().At(x, y); }

// Built on the first call and shared from then on. Command codes double as data: a row's code is
// its position on the page, a page button's code is kSaveLoadPageBase plus the page number, and
// Act decodes both.
const ButtonTable& SaveLoadButtons() {
    static const ButtonTable table = [] {
        ButtonTable t;
        for (int r = 0; r < 5; ++r) {
            Button b;
            b.command = r + 1;
            // The hit band starts one pixel inside the row picture and runs past its right edge,
            // to 697 against 689. Bands of neighbouring rows do not touch: the first ends at 156,
            // the second starts at 160.
            b.hit = {kRowX + 1, kRowTop + kRowStep * r + 1, 697, kRowTop + kRowStep * r + 92};
            b.x = kRowX;
            b.y = kRowTop + kRowStep * r;
            b.w = 576;
            b.h = 92;
            b.hoverSx = 0;
            b.hoverSy = 92;
            b.heldSx = 0;
            b.heldSy = 0;
            // Half the width and half the height, so the pointer position is the centre of the
            // row.
            b.pointerX = kRowX + 288;
            b.pointerY = b.y + 46;
            t.Add(b);
        }
        for (int k = 1; k <= 10; ++k) {
            Button b;
            b.command = kSaveLoadPageBase + k;
            // Bands are 39 wide at a 40-pixel step: page 1 covers 199 to 238, page 2 starts at
            // 239. The pictures lie side by side in the parts image at the same step, so page 3 is
            // taken from x = 80.
            b.hit = {199 + 40 * (k - 1), 552, 238 + 40 * (k - 1), 601};
            b.x = 198 + 40 * (k - 1);
            b.y = 551;
            b.w = 40;
            b.h = 50;
            b.hoverSx = 40 * (k - 1);
            b.hoverSy = 290;
            b.heldSx = 40 * (k - 1);
            b.heldSy = 240;
            b.pointerX = b.x + 20;
            b.pointerY = 575;
            t.Add(b);
        }
        Button back;
        back.command = kSaveLoadBack;
        back.hit = {681, 545, 800, 600};
        back.x = 680;
        back.y = 544;
        back.w = 120;
        back.h = 56;
        back.hoverSx = 400;
        back.hoverSy = 296;
        back.heldSx = 400;
        back.heldSy = 240;
        back.pointerX = 740;
        back.pointerY = 572;
        t.Add(back);
        return t;
    }();
    return table;
}

// Gives at most three lines and drops empty ones at the end, while an empty line between two
// others keeps its place. "A", two line breaks and "B" give "A", "" and "B"; "A" and two line
// breaks give only "A".
std::vector<std::string> SaveSummaryLines(std::string_view summary) {
    std::vector<std::string> lines;
    // The summary is a fixed field that may be full and have no zero byte; find then gives npos,
    // and the size is used.
    summary = summary.substr(0, std::min(summary.find('\0'), summary.size()));
    while (static_cast<int>(lines.size()) < kSummaryLines) {
        // Searching by byte cannot cut a Shift-JIS character, since no second byte of one is as
        // low as CR or LF. Without a further break the rest of the text is the last line.
        const std::size_t end = summary.find("\r\n");
        lines.emplace_back(summary.substr(0, end));
        if (end == std::string_view::npos) break;
        summary.remove_prefix(end + 2);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Slots count from 1, hence the subtraction: with five to a page, slot 5 gives page 1 and slot 6
// page 2. A number outside the user slots, such as 0 for no save yet, gives page 1.
int SaveLoadStartPage(int lastSavedSlot) {
    if (lastSavedSlot < 1 || lastSavedSlot > kSaveUserSlots) return 1;
    return (lastSavedSlot - 1) / kSaveSlotsPerPage + 1;
}

// load must return nonzero on success, as Act closes the screen on that alone. Both callbacks may
// be empty.
CSaveLoadScreen::CSaveLoadScreen(const ScreenServices& services, SaveSlots& slots,
                                 std::function<int(int)> load, std::function<void()> endGame)
    : m_Sv(services), m_Slots(slots), m_Load(std::move(load)), m_EndGame(std::move(endGame)) {
    SetHandler(0, static_cast<Handler>(&CSaveLoadScreen::Step));
}

// Stricter than m_Open: if the task was taken out of the list from outside, the screen no longer
// counts as active and Open may start it again.
bool CSaveLoadScreen::IsActive() const {
    return m_Open && m_Sv.tasks && m_Sv.tasks->Contains(this) && !m_Link.IsDone();
}

// Order matters: the covered screen must be copied before anything is drawn over it, and the page
// composed before the fade that shows it. Missing pictures are logged but do not stop the opening.
bool CSaveLoadScreen::Open(int mode, TaskLink* waiter) {
    if (IsActive() || !m_Sv.tasks || !m_Sv.backBuffer || !m_Sv.backBuffer->HasPixels())
        return false;
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    // Any mode other than save is treated as load, which cannot overwrite a slot.
    m_Mode = mode == kSaveLoadModeSave ? kSaveLoadModeSave : kSaveLoadModeLoad;
    if (m_Sv.host) {
        // Save, load and system are blocked while this screen is up; the title item stays usable.
        // Close and Finish set the items again.
        m_Sv.host->SetMenuItemEnabled(kMenuSave, false);
        m_Sv.host->SetMenuItemEnabled(kMenuLoad, false);
        m_Sv.host->SetMenuItemEnabled(kMenuSystem, false);
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, true);
    }
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityScreens, waiter);
    if (m_Sv.listeners) BeginModal(*m_Sv.tasks, *m_Sv.listeners);
    m_Page = SaveLoadStartPage(m_Sv.system ? m_Sv.system->m_LastSaveSlot : 0);
    const int format = m_Sv.backBuffer->Format();
    // Loaded at each opening because Finish releases them. DrawPage copes without either: a black
    // background for the first, no labels or marks for the second.
    for (auto [surface, name] :
         {std::pair{&m_Base, "data_base.bmp"}, std::pair{&m_Parts, "data_parts.bmp"}}) {
        surface->Release();
        if (!m_Sv.pictures || surface->LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory,
                                                   format, m_Sv.pictures) != 0)
            ErrorLog().Printf("CSaveLoadScreen::Open %s を読み込めません", name);
    }
    // These surfaces are kept between openings and made anew only when missing or when the back
    // buffer's pixel format has changed.
    for (CDirectDrawSurface* s : {&m_Work, &m_Covered, &m_Before}) {
        if (s->HasPixels() && s->Format() == format) continue;
        s->Release();
        if (s->Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, format) != 0)
            ErrorLog().WriteLine("CSaveLoadScreen work surface not created");
    }
    // Start picture of the opening fade and end picture of the closing one.
    if (m_Covered.HasPixels()) m_Covered.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    // Input noted during an earlier opening must not act on this one.
    m_Hover = m_Pressed = m_ClickItem = m_RightClick = 0;
    m_ReturnToTitle = m_Loaded = 0;
    m_Slot = 0;
    m_State = 2;
    m_Open = true;
    m_Fade.Stop();
    platform::Trace("SCREEN saveload OPEN %s", m_Mode == kSaveLoadModeSave ? "save" : "load");
    // Composed without showing; otherwise the finished page would flash up before the fade.
    DrawPage(false);
    FadeTo(m_Covered, kOpenFadeMs);
    return true;
}

// A cross-fade from `before` to the work picture (or to `before` itself when
// closing, see Close) on the back buffer; input waits until it ends.
void CSaveLoadScreen::FadeTo(CDirectDrawSurface& before, int ms) {
    if (!m_Work.HasPixels()) return;
    m_Fade.Start(m_Sv, before, m_Work, ms, !before.HasPixels());
}

void CSaveLoadScreen::ShowWork() {
    if (!m_Work.HasPixels()) return;
    m_Sv.backBuffer->Blit(0, 0, 800, 600, m_Work, 0, 0, 0);
    m_Sv.backBuffer->MarkAllDirty();
}

// The date and the summary of a row, white in 14-pixel cells; the shared
// renderer's settings are put back afterwards.
void CSaveLoadScreen::DrawRowText(int x, int y, const SavePreview& preview) {
    CTextRenderer* tr = m_Text;
    if (!tr || !tr->IsReady()) return;
    // The face is copied into a string below, because SetFace replaces the renderer's own.
    const int r = tr->R(), g = tr->G(), b = tr->B(), cw = tr->CellWidth(), ch = tr->CellHeight();
    const int x0 = tr->X(), y0 = tr->Y(), style = tr->Style(), weight = tr->Weight();
    const std::string face = tr->Face();
    tr->SetFace(platform::Sjis("ＭＳ Ｐゴシック").c_str());
    tr->SetColor(255, 255, 255);
    tr->SetSize(kTextSize, kTextSize);
    tr->SetStyle(0);
    tr->SetWeight(0);
    char date[64];
    // Built in UTF-8 and converted for the renderer; the summary lines are passed on as stored.
    std::snprintf(date, sizeof date, "%04d年%02d月%02d日 %02d:%02d", preview.year, preview.month,
                  preview.day, preview.hour, preview.minute);
    tr->SetPos(x + 157, y + 10);
    (void)tr->DrawOpaqueSurface(m_Work, platform::Sjis(date));
    const auto lines = SaveSummaryLines(std::string_view(preview.summary, sizeof preview.summary));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines fall at 30, 48 and 66 below the row's top, so the third ends at 80, inside the
        // 92-pixel row.
        tr->SetPos(x + 142, y + 30 + kSummaryLineStep * static_cast<int>(i));
        (void)tr->DrawOpaqueSurface(m_Work, lines[i]);
    }
    tr->SetFace(face.c_str());
    tr->SetColor(r, g, b);
    tr->SetSize(cw, ch);
    tr->SetPos(x0, y0);
    tr->SetStyle(style);
    tr->SetWeight(weight / 100);
}

// Composes from back to front: background, title, rows, current page number. Callers that fade
// pass false, so the back buffer keeps the old picture as long as the fade needs it.
void CSaveLoadScreen::DrawPage(bool show) {
    if (!m_Work.HasPixels()) return;
    if (m_Base.HasPixels())
        m_Work.Blit(0, 0, 800, 600, m_Base, 0, 0, 0);
    else
        m_Work.Fill(0, 0, 800, 600, 0, 0, 0);
    const bool parts = m_Parts.HasPixels();
    if (parts) m_Work.Blit(0, 0, 256, 56, m_Parts, m_Mode == kSaveLoadModeSave ? 0 : 256, 184, 2);
    const int last = m_Sv.system ? m_Sv.system->m_LastSaveSlot : 0;
    for (int i = 0; i < kSaveSlotsPerPage; ++i) {
        // Inverse of SaveLoadStartPage: the first row of page 2 follows directly on the last row
        // of page 1.
        const int slot = (m_Page - 1) * kSaveSlotsPerPage + i + 1;
        const int x = kRowX, y = kRowTop + kRowStep * i;
        // An empty slot shows just the background.
        if (!m_Slots.SlotExists(slot)) continue;
        SavePreview preview;
        std::string why;
        if (!m_Slots.ReadPreview(slot, preview, &why)) {
            // Damaged: a red bar where the thumbnail would be.
            m_Work.Fill(x + 12, y + 8, kSaveThumbWidth, kSaveThumbHeight, 160, 0, 0);
            continue;
        }
        for (int ty = 0; ty < kSaveThumbHeight; ++ty)
            for (int tx = 0; tx < kSaveThumbWidth; ++tx) {
                // Thumbnail pixels are three bytes in the order blue, green, red, in rows without
                // padding, and are packed here as 0x00RRGGBB.
                const std::uint8_t* p = &preview.thumbnail[(ty * kSaveThumbWidth + tx) * 3];
                m_Work.SetPixel(x + 12 + tx, y + 8 + ty,
                                (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0]);
            }
        DrawRowText(x, y, preview);
        // Marks the slot saved last. Damaged slots never get here, so they carry no mark.
        if (parts && slot == last) m_Work.Blit(x + 312, y + 5, 88, 23, m_Parts, 512, 184, 2);
    }
    if (parts) {
        // The current page's number is shown permanently in its held look.
        const Button* cur = SaveLoadButtons().Find(kSaveLoadPageBase + m_Page);
        if (cur) m_Work.Blit(cur->x, cur->y, cur->w, cur->h, m_Parts, cur->heldSx, cur->heldSy, 2);
    }
    if (show) ShowWork();
}

// Requests are taken in a fixed order: return to title, right click, then click. The first two end
// the step, so a click noted in the same frame does not act.
int CSaveLoadScreen::Step() {
    if (!m_Open || m_Fade.Running()) return 0;
    switch (m_State) {
        // Reached only when the fade no longer runs, as the test at the top returns until then.
        case 5:
            // The fade back to the covered screen has ended.
            Finish();
            return 0;
        case 2: {
            if (m_ReturnToTitle == 2) {
                // Asked and answered yes: the game ends, the title starts.
                m_ReturnToTitle = 0;
                // The end-game callback runs only if a game is really in progress; opened from
                // elsewhere, the screen just finishes.
                if (IScreen* game = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kGame) : nullptr;
                    game && game->IsActive() && m_EndGame)
                    m_EndGame();
                Finish();
                return 0;
            }
            if (m_RightClick) {
                m_RightClick = 0;
                Close();
                return 0;
            }
            if (m_ClickItem) {
                const int item = m_ClickItem;
                // Cleared before the call so that one click acts once, whichever way Act returns.
                m_ClickItem = 0;
                Act(item);
                // Act may have finished the screen, by a load for example; painting the page now
                // would cover what comes next.
                if (!m_Open) return 0;
            }
            // The page with the hovered button in its look.
            if (m_Work.HasPixels()) m_Sv.backBuffer->Blit(0, 0, 800, 600, m_Work, 0, 0, 0);
            PartsPiece piece;
            if (m_Hover && m_Parts.HasPixels() &&
                SaveLoadButtons().Piece(m_Hover, m_Pressed != 0, piece))
                m_Sv.backBuffer->Blit(piece.x, piece.y, piece.w, piece.h, m_Parts, piece.sx,
                                      piece.sy, 2);
            m_Sv.backBuffer->MarkAllDirty();
            break;
        }
        default:
            break;
    }
    return 0;
}

// Back is tested first, so its code cannot be taken for a page number. Message boxes opened here
// block until answered.
void CSaveLoadScreen::Act(int item) {
    if (item == kSaveLoadBack) {
        Close();
        return;
    }
    if (item > kSaveLoadPageBase) {
        m_Page = item - kSaveLoadPageBase;
        // The old page must be saved before DrawPage overwrites m_Work, or the fade would have
        // nothing to start from.
        if (m_Before.HasPixels()) m_Before.Blit(0, 0, 800, 600, m_Work, 0, 0, 0);
        DrawPage(false);
        FadeTo(m_Before, kPageFadeMs);
        return;
    }
    if (item < 1 || item > kSaveSlotsPerPage) return;
    m_Slot = (m_Page - 1) * kSaveSlotsPerPage + item;
    const bool exists = m_Slots.SlotExists(m_Slot);
    if (m_Mode == kSaveLoadModeSave) {
        // Only an occupied slot asks; an empty one is saved to at once.
        if (exists && platform::ShowMessageBox("上書きしますか？", "『ヴェルナール』",
                                               MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return;
        (void)m_Slots.SaveSlot(m_Slot);
        // Read again from the slots, so the row shows the new thumbnail and date and the last-save
        // mark moves.
        DrawPage();
        return;
    }
    if (!exists) return;
    if (platform::ShowMessageBox("ロードしますか？", "『ヴェルナール』",
                                 MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    // The loaded game fades in from this screen by itself.
    if (m_Load && m_Load(m_Slot)) {
        m_Loaded = 1;
        // Not Close, which would fade back to the picture of the game just left.
        Finish();
        return;
    }
    DrawPage();  // refused: the screen stays
}

// Title and save make sense only during a game, so both follow its state. The screen stays open,
// without input, until the fade ends.
void CSaveLoadScreen::Close() {
    if (m_Sv.host) {
        IScreen* game = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kGame) : nullptr;
        const bool playing = game && game->IsActive();
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, playing);
        m_Sv.host->SetMenuItemEnabled(kMenuSave, playing);
    }
    // Back to the covered screen with the same fade as the opening; the
    // screen finishes when it has ended.
    m_State = 5;
    m_Hover = m_Pressed = 0;
    if (m_Covered.HasPixels() && m_Before.HasPixels() && m_Sv.host) {
        // Taken from the back buffer, not m_Work, so the fade starts from exactly what is visible,
        // hovered button included.
        m_Before.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
        m_Fade.Start(m_Sv, m_Before, m_Covered, kOpenFadeMs);
        return;
    }
    // Without what a fade needs, the covered picture is put back in one step and the screen
    // finishes at once.
    if (m_Covered.HasPixels()) {
        m_Sv.backBuffer->Blit(0, 0, 800, 600, m_Covered, 0, 0, 0);
        m_Sv.backBuffer->MarkAllDirty();
    }
    Finish();
}

// Common end of every path. The two pictures are released, while the 800x600 work surfaces stay
// for the next opening.
void CSaveLoadScreen::Finish() {
    if (m_Sv.host) {
        m_Sv.host->SetMenuItemEnabled(kMenuLoad, true);
        m_Sv.host->SetMenuItemEnabled(kMenuSystem, true);
    }
    m_Open = false;
    m_State = 0;
    m_Fade.Stop();
    m_Base.Release();
    m_Parts.Release();
    if (m_Sv.tasks && m_Sv.listeners) EndModal(*m_Sv.tasks, *m_Sv.listeners);
    platform::Trace("SCREEN saveload CLOSE");
    StopTask();
}

// Returns 1 when this screen took the request, even if the player declines. The return itself
// waits for Step, which acts on the value 2.
int CSaveLoadScreen::RequestReturnToTitle() {
    if (!IsActive()) return 0;
    if (AskReturnToTitle()) m_ReturnToTitle = 2;
    return 1;
}

int CSaveLoadScreen::EventProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (!m_Open || m_State != 2) return 0;
    // Swallowed, not queued: a click during a fade is lost.
    if (m_Fade.On()) return 1;  // nothing is handled during a fade
    // The casts keep the sign: 0xFFFF is read as -1, left of or above the window, and not as
    // 65535.
    const int x = static_cast<short>(lParam & 0xFFFF);
    const int y = static_cast<short>((lParam >> 16) & 0xFFFF);
    switch (message) {
        case WM_MOUSEMOVE:
            m_Hover = SaveLoadHitTest(x, y);
            return 1;
        case WM_LBUTTONDOWN:
            m_Hover = SaveLoadHitTest(x, y);
            m_Pressed = 1;
            return 1;
        case WM_LBUTTONUP:
            m_Hover = SaveLoadHitTest(x, y);
            m_Pressed = 0;
            // The position at release decides, wherever the button went down. Off every button
            // this is 0, which Step ignores.
            m_ClickItem = m_Hover;
            return 1;
        case WM_RBUTTONUP:
            m_RightClick = 1;
            return 1;
        default:
            return 0;
    }
}
