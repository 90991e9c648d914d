/*
 * Keeps past text pages in a ring and shows them as a full-screen backlog with scrolling, voice
 * replay and copying to the clipboard. Capture stores each page already laid out for this screen.
 * Open saves the current screen and starts the task; Pass0 then turns the state left by EventProc
 * into scrolling, clicks and drawing. m_Dirty asks for a redraw, and if m_BuiltPosition differs
 * from m_Position by then, the pages are rendered again first. Closing goes through
 * m_CloseRequest, so that Pass0 can restore the saved screen before Close releases it.
 */
#include "screens/History.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "core/MenuCommands.h"
#include "platform/Clipboard.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "save/ScenarioState.h"
#include "save/SystemData.h"
#include "script/SjisText.h"
#include "sound/SoundChannel.h"
#include "sound/SoundChannels.h"
#include "sound/SoundManager.h"
#include "text/MessageLayout.h"
#include "text/MessageWindow.h"
#include "text/TextRenderer.h"

namespace {

// A 32-byte name field copied with its terminator, whatever the source holds.
void CopyName(char (&to)[32], const char (&from)[32]) {
    const std::size_t n = strnlen(from, sizeof(from) - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

bool IsNewline(const CharEntry& c) { return c.glyph[0] == '\n' && c.glyph[1] == '\0'; }

// Hovered and pressed pictures of the four buttons in the parts picture.
struct BarButton {
    // top and bottom are the inclusive rows that react to the pointer; y is where the 24 x 30
    // picture goes, and the remaining pairs are its source corners in m_Parts.
    int control, top, bottom, y, hoverSx, hoverSy, pressSx, pressSy;
};
constexpr BarButton kBarButtons[] = {
    {backlog::kUp5, 1, 29, 0, 72, 0, 120, 0},
    {backlog::kUp1, 31, 59, 30, 72, 30, 120, 30},
    {backlog::kDown1, 541, 569, 540, 96, 0, 144, 0},
    {backlog::kDown5, 571, 599, 570, 96, 30, 144, 30},
};
constexpr int kBarLeft = 751;
constexpr int kBarRight = 772;
constexpr int kTrackTop = 63;
constexpr int kTrackBottom = 539;
constexpr int kVoiceDx = 31, kVoiceDy = 45, kVoiceW = 40, kVoiceH = 28;

int SlotY(int k) { return backlog::kSlotY + backlog::kSlotStep * k; }

}  // namespace

// --- the ring ------------------------------------------------------------------

BacklogRing::BacklogRing() : m_Pages(std::make_unique<BacklogPage[]>(kPages)) {
    // Pages are cleared as raw bytes here and in Capture, so BacklogPage must stay a plain struct
    // without members that own anything.
    std::memset(m_Pages.get(), 0, sizeof(BacklogPage) * kPages);
}

// Old pages stay in memory but cannot be reached: At checks against m_Count, and Capture wipes a
// page before filling it.
void BacklogRing::Clear() {
    m_Write = 0;
    m_Count = 0;
}

// Copies the current page of window w into the next ring entry, with cells of kCell and white
// text. voices may be null; otherwise it supplies names for the entries that the record leaves
// empty.
void BacklogRing::Capture(const ScenarioState& state, int w, const char (*voices)[32]) {
    if (w < 0 || w >= kWindowCount) {
        ErrorLog().Printf("CHistory::Capture window %d out of range; page not kept", w);
        return;
    }
    BacklogPage& page = m_Pages[m_Write];
    std::memset(&page, 0, sizeof(page));
    page.window = w;
    page.style = state.styles[w];
    page.style.cellWidth = kCell;
    page.style.cellHeight = kCell;
    const WindowTextRecord& from = state.windows[w];
    WindowTextRecord& to = page.text;
    // Counts from a damaged or foreign record never reach past the table.
    const int first = std::clamp(from.firstChar, 0, kWindowChars);
    const int total = std::clamp(from.charCount, 0, kWindowChars);
    // Only the characters from firstChar on are kept: firstChar 10 and charCount 25 give 15. A
    // firstChar past the end gives 0, and first + i below stays inside the source table.
    const int count = std::max(0, total - first);
    to.charCount = count;
    to.speakerIndex = from.speakerIndex;
    to.right = from.right;
    to.bottom = from.bottom;
    CopyName(to.speakerName, from.speakerName);
    for (int k = 0; k < kWindowVoices; ++k) {
        if (from.voices[k][0] == '\0' && voices) {
            char name[32];
            std::memcpy(name, voices[k], sizeof(name));
            CopyName(to.voices[k], name);
        } else {
            CopyName(to.voices[k], from.voices[k]);
        }
    }
    for (int i = 0; i < count; ++i) {
        CharEntry c = from.chars[first + i];
        c.glyph[2] = '\0';
        const int bytes = c.iconFlag ? 2 : static_cast<int>(strnlen(c.glyph, 2));
        // A two-byte glyph or an icon is one full cell wide, a one-byte glyph half a cell, and a
        // newline takes no width.
        c.width = IsNewline(c) ? 0 : kCell * bytes / 2;
        c.height = kCell;
        c.r = c.g = c.b = 255;
        to.chars[i] = c;
    }
    text::LayoutPage(to, page.style, text::kLineGapBacklog);
    // Done after LayoutPage; the same amount comes off each character, so the line spacing is
    // unchanged.
    for (int i = 0; i < count; ++i) to.chars[i].y -= kLift;
    m_Write = (m_Write + 1) % kPages;
    // Once the count is at its limit, each new page pushes the oldest out of reach. kMaxCount must
    // not exceed kPages, or two positions would share a page.
    m_Count = std::min(m_Count + 1, kMaxCount);
}

// Position 0 is the oldest page and m_Count - 1 the newest. With m_Write 2 and m_Count 5, position
// 4 gives 1 and position 0 gives -3, which wraps to kPages - 3. The second modulo is needed
// because % keeps the minus sign.
int BacklogRing::IndexOf(int position) const {
    return ((m_Write + position - m_Count) % kPages + kPages) % kPages;
}

const BacklogPage* BacklogRing::At(int position) const {
    if (position < 0 || position >= m_Count) return nullptr;
    return &m_Pages[IndexOf(position)];
}

// --- the scroll bar --------------------------------------------------------------

namespace backlog {

// n is the last position. Up to five pages need no thumb (0); n from 5 to 34 gives the tall thumb,
// and from 35 on, where n / 5 reaches 7, the short one.
int ThumbHeight(int count) {
    const int n = count - 1;
    if (n < 5) return 0;
    return n / 5 < 7 ? 100 : 40;
}

// Maps a position to the thumb's top row, from 62 down to 440 or 500. The whole-number step loses
// the remainder, so the last position is set directly: with n = 10 the step is 37, position 9
// lands on 395 and position 10 on 440.
int ThumbTop(int position, int count) {
    const int n = count - 1;
    const int h = ThumbHeight(count);
    if (h == 0) return 0;
    if (h == 100) {
        if (position <= 0) return 62;
        if (position >= n) return 440;
        return std::min(440, 62 + position * (378 / n));
    }
    if (position >= n) return 500;
    return std::min(500, 62 + std::max(0, position) * (438 / n));
}

// The inverse of ThumbTop, with the pointer at the thumb's middle: 112 is 62 plus half of 100, and
// 82 is 62 plus half of 40. With n = 10, y = 260 gives 148 / 37 = 4, whose thumb top is 210. The
// divisor 438 / n must not reach 0, so count may be at most 439.
int DragPosition(int y, int count) {
    const int n = count - 1;
    const int h = ThumbHeight(count);
    if (h == 0) return std::max(0, n);
    const int p = h == 100 ? (y - 112) / (378 / n) : (y - 82) / (438 / n);
    return std::clamp(p, 0, n);
}

int BarControlAt(int x, int y, int position, int count) {
    if (x < kBarLeft || x > kBarRight) return kNone;
    for (const BarButton& b : kBarButtons)
        if (y >= b.top && y <= b.bottom) return b.control;
    const int h = ThumbHeight(count);
    if (h == 0) return kNone;
    const int top = ThumbTop(position, count);
    // The thumb is tested before the track, because the test for the part below starts at top and
    // would cover the thumb too.
    if (y > top && y < top + h) return kThumb;
    if (y >= kTrackTop && y < top) return kTrackAbove;
    if (y >= top && y <= kTrackBottom) return kTrackBelow;
    return kNone;
}

}  // namespace backlog

// --- the screen ------------------------------------------------------------------

CHistory::CHistory(const ScreenServices& services) : m_Sv(services) {
    m_Name = "CHistory";
    m_ListenerName = "CHistory::EventProc";
    SetHandler(0, static_cast<Handler>(&CHistory::Pass0));
}

CHistory::~CHistory() {
    for (auto& ch : m_Voices)
        if (ch) ch->Stop();
}

// Stops the old voice channels and builds new ones from the new links. Without a sound manager or
// task list they stay null, and the other methods check for that.
void CHistory::SetLinks(Links links) {
    m_Links = std::move(links);
    static const char* const kNames[kWindowVoices] = {"backlog01", "backlog02", "backlog03",
                                                      "backlog04", "backlog05", "backlog06",
                                                      "backlog07", "backlog08"};
    for (int k = 0; k < kWindowVoices; ++k) {
        if (m_Voices[k]) m_Voices[k]->Stop();
        m_Voices[k].reset();
        if (!m_Links.sound || !m_Sv.tasks) continue;
        m_Voices[k] = std::make_unique<SoundChannel>(m_Links.sound, m_Sv.tasks, kNames[k]);
        m_Voices[k]->SetArchive(m_Links.voices);
    }
}

SoundChannel* CHistory::VoiceChannel(int k) const {
    return k >= 0 && k < kWindowVoices ? m_Voices[k].get() : nullptr;
}

bool CHistory::IsActive() const {
    return m_Open && m_Sv.tasks && m_Sv.tasks->Contains(this) && !m_Link.IsDone();
}

// Refuses to open twice, with an empty ring, or without tasks or a usable back buffer. Missing
// pictures or surfaces do not stop it: Draw falls back to black or leaves the piece out.
bool CHistory::Open(int, TaskLink* waiter) {
    if (m_Open || m_Ring.Count() == 0 || !m_Sv.tasks || !m_Sv.backBuffer ||
        !m_Sv.backBuffer->HasPixels())
        return false;
    CDirectDrawSurface& back = *m_Sv.backBuffer;
    const int format = back.Format();
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    if (m_Sv.host)
        for (int id : {kMenuTitle, kMenuSave, kMenuLoad, kMenuSystem})
            m_Sv.host->SetMenuItemEnabled(id, false);
    // The same object can be opened again after a close, so the task flags and the link of the
    // last run are cleared before StartTask.
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityGame, waiter);
    if (m_Links.cover) m_Links.cover(true);

    // Starts with the newest page in the first slot; the slots after it stay empty until the
    // reader scrolls back.
    m_Position = m_Ring.Count() - 1;
    m_BuiltPosition = -1;
    m_Hover = backlog::kNone;
    m_PlayingPosition = -1;
    m_Held = m_Click = m_Dragging = m_CloseRequest = m_Ctrl = 0;

    // The background: the scene, dimmed by the base picture over it.
    m_Background.Release();
    if (m_Background.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, format) != 0)
        ErrorLog().WriteLine("CHistory background not created");
    if (m_Background.HasPixels()) {
        const CDirectDrawSurface* scene = m_Links.scene;
        if (scene && scene->HasPixels())
            m_Background.Blit(0, 0, 800, 600, *scene, 0, 0, 0);
        else
            m_Background.Fill(0, 0, 800, 600, 0, 0, 0);
        CDirectDrawSurface base;
        if (m_Sv.pictures && base.LoadPicture(kBasePicture, CDirectDrawSurface::kCapsSystemMemory,
                                              format, m_Sv.pictures) == 0)
            m_Background.Blit(0, 0, 800, 600, base, 0, 0, 2);
        else
            ErrorLog().Printf("CHistory::Open %s を読み込めません", kBasePicture);
    }
    m_Parts.Release();
    if (!m_Sv.pictures || m_Parts.LoadPicture(kPartsPicture, CDirectDrawSurface::kCapsSystemMemory,
                                              format, m_Sv.pictures) != 0)
        ErrorLog().Printf("CHistory::Open %s を読み込めません", kPartsPicture);
    m_Saved.Release();
    // Taken before the first Draw overwrites the back buffer; Pass0 puts it back on closing.
    if (m_Saved.Create(back.Width(), back.Height(), CDirectDrawSurface::kCapsSystemMemory,
                       format) == 0)
        m_Saved.Blit(0, 0, back.Width(), back.Height(), back, 0, 0, 0);
    for (CDirectDrawSurface& canvas : m_Canvas) {
        if (canvas.HasPixels() && canvas.Format() == format) continue;
        canvas.Release();
        if (canvas.Create(backlog::kPageWidth, backlog::kPageHeight,
                          CDirectDrawSurface::kCapsSystemMemory, format) != 0)
            ErrorLog().WriteLine("CHistory page canvas not created");
    }
    m_Open = true;
    platform::Trace("SCREEN backlog OPEN %d", m_Ring.Count());
    BuildPages();
    Draw();
    m_Dirty = 0;
    return true;
}

void CHistory::BuildPages() {
    m_BuiltPosition = m_Position;
    const TextStyleSettings style =
        m_Sv.system ? TextStyleSettings::From(*m_Sv.system) : TextStyleSettings{};
    for (int k = 0; k < backlog::kSlots; ++k) {
        Slot& slot = m_Slots[k];
        slot = Slot{};
        const int position = m_Position + k;
        const BacklogPage* page = m_Ring.At(position);
        // Past the newest page the slot stays invalid, and Draw and SlotHasVoices leave it out.
        if (!page) continue;
        slot.index = m_Ring.IndexOf(position);
        slot.position = position;
        slot.valid = true;
        std::memcpy(slot.voices, page->text.voices, sizeof(slot.voices));
        CDirectDrawSurface& canvas = m_Canvas[k];
        // The slot is already valid here, so its voices can still be played without a canvas.
        if (!canvas.HasPixels()) continue;
        if (m_Links.window) {
            // Without the read-text colour; the window keeps no ink of this canvas.
            m_Links.window->Render(canvas, page->text, backlog::kTextX, backlog::kTextY, false,
                                   false);
        } else {
            canvas.Fill(0, 0, canvas.Width(), canvas.Height(), 0, 0, 0);
            canvas.Alpha().Fill(0);
        }
        CTextRenderer* tr = m_Links.text;
        const std::string_view name = script::FieldText(page->text.speakerName);
        if (!tr || name.empty()) continue;
        tr->SetWeight(style.bold * 10);
        int x = backlog::kNameX;
        for (std::size_t i = 0; i < name.size();) {
            const std::size_t n = script::CharLen(name, i);
            tr->DrawStyledChar(canvas, name.substr(i, n), x, backlog::kNameY, BacklogRing::kCell,
                               BacklogRing::kCell, 255, 255, 255, style);
            // n is the character's length in bytes: two bytes move on by a full cell, one byte by
            // half.
            x += BacklogRing::kCell * static_cast<int>(n) / 2;
            i += n;
        }
    }
}

bool CHistory::SlotHasVoices(int slot) const {
    if (slot < 0 || slot >= backlog::kSlots || !m_Slots[slot].valid) return false;
    for (const auto& v : m_Slots[slot].voices)
        if (v[0] != '\0') return true;
    return false;
}

void CHistory::DrawPiece(int x, int y, int w, int h, int sx, int sy) {
    if (m_Parts.HasPixels()) m_Sv.backBuffer->Blit(x, y, w, h, m_Parts, sx, sy, 2);
}

void CHistory::Draw() {
    CDirectDrawSurface& back = *m_Sv.backBuffer;
    if (m_Background.HasPixels())
        back.Blit(0, 0, 800, 600, m_Background, 0, 0, 0);
    else
        back.Fill(0, 0, 800, 600, 0, 0, 0);
    for (int k = 0; k < backlog::kSlots; ++k) {
        const Slot& slot = m_Slots[k];
        if (!slot.valid) continue;
        const int x = backlog::kSlotX, y = SlotY(k);
        if (SlotHasVoices(k)) {
            // Compared by ring position, not by slot, so the lit icon moves with its page when the
            // list scrolls.
            const bool lit = m_Hover == backlog::kVoice0 + k || m_PlayingPosition == slot.position;
            DrawPiece(x + kVoiceDx, y + kVoiceDy, kVoiceW, kVoiceH, lit ? 112 : 72, 60);
        }
        if (m_Canvas[k].HasPixels())
            back.Blit(x, y, backlog::kPageWidth, backlog::kPageHeight, m_Canvas[k], 0, 0, 2);
    }
    const int count = m_Ring.Count();
    for (const BarButton& b : kBarButtons) {
        if (m_Hover != b.control) continue;
        if (m_Held)
            DrawPiece(backlog::kBarX, b.y, 24, 30, b.pressSx, b.pressSy);
        else
            DrawPiece(backlog::kBarX, b.y, 24, 30, b.hoverSx, b.hoverSy);
    }
    const int h = backlog::ThumbHeight(count);
    if (h > 0) {
        const bool lit = m_Hover == backlog::kThumb || m_Dragging;
        const int top = backlog::ThumbTop(m_Position, count);
        if (h == 100)
            DrawPiece(backlog::kBarX, top, 24, 100, lit ? 24 : 0, 0);
        else
            DrawPiece(backlog::kBarX, top, 24, 40, 48, lit ? 40 : 0);
    }
    back.MarkAllDirty();
}

int CHistory::ControlAt(int x, int y) const {
    for (int k = 0; k < backlog::kSlots; ++k) {
        if (!SlotHasVoices(k)) continue;
        const int bx = backlog::kSlotX + kVoiceDx, by = SlotY(k) + kVoiceDy;
        if (x >= bx && x < bx + kVoiceW && y >= by && y < by + kVoiceH) return backlog::kVoice0 + k;
    }
    return backlog::BarControlAt(x, y, m_Position, m_Ring.Count());
}

void CHistory::SetPosition(int position) {
    position = std::clamp(position, 0, std::max(0, m_Ring.Count() - 1));
    if (position == m_Position) return;
    m_Position = position;
    m_Dirty = 1;
    platform::Trace("SCREEN backlog SCROLL %d", m_Position);
}

void CHistory::Scroll(int delta) {
    m_Dirty = 1;
    SetPosition(m_Position + delta);
}

void CHistory::Act(int control) {
    switch (control) {
        case backlog::kUp5:
        case backlog::kTrackAbove:
            Scroll(-5);
            break;
        case backlog::kUp1:
            Scroll(-1);
            break;
        case backlog::kDown1:
            Scroll(1);
            break;
        case backlog::kDown5:
        case backlog::kTrackBelow:
            Scroll(5);
            break;
        default:
            if (control >= backlog::kVoice0 && control < backlog::kVoice0 + backlog::kSlots)
                PlayVoices(control - backlog::kVoice0);
            break;
    }
}

bool CHistory::VoicesPlaying() const {
    for (const auto& ch : m_Voices)
        if (ch && ch->IsPlaying()) return true;
    return false;
}

void CHistory::StopVoices() {
    for (auto& ch : m_Voices)
        if (ch && (ch->IsPlaying() || !ch->FileName().empty())) ch->Stop();
}

void CHistory::PlayVoices(int k) {
    if (!SlotHasVoices(k)) return;
    const SoundSettings s = m_Sv.host ? m_Sv.host->CurrentSoundSettings() : SoundSettings{};
    // A muted replay returns before StopVoices, so the click leaves running voices alone.
    if (s.voiceMute || s.allMute) return;
    StopVoices();
    Slot& slot = m_Slots[k];
    for (int c = 0; c < kWindowVoices; ++c) {
        SoundChannel* ch = m_Voices[c].get();
        const std::string_view name = script::FieldText(slot.voices[c]);
        if (!ch || name.empty()) continue;
        // The volume step is clamped to 0..100 and scaled by -70: step 0 gives 0, step 50 gives
        // -3500 and step 100 gives -7000.
        ch->Buffer().SetMute(0);
        ch->ApplyVolume(std::clamp(s.voiceSteps[c], 0, 100) * -70);
        (void)ch->LoadAndPlay(kSoundStream, std::string(name).c_str(), s.loopVoices ? 1 : 0);
        slot.lastChannel = c;
    }
    // Set even if no channel could load its file; the next Pass0 then finds nothing playing and
    // clears it.
    m_PlayingPosition = slot.position;
    m_Dirty = 1;
    platform::Trace("SCREEN backlog VOICE %d", slot.position);
}

// Joins the pages of the visible slots as UTF-8, with two line breaks between pages. A speaker
// name, if there is one, goes in brackets on its own line above the text.
std::string CHistory::ClipboardText() const {
    std::string text;
    for (int k = 0; k < backlog::kSlots; ++k) {
        const BacklogPage* page = m_Ring.At(m_Position + k);
        if (!page) break;
        if (!text.empty()) text += "\n\n";
        const std::string_view name = script::FieldText(page->text.speakerName);
        if (!name.empty()) text += "【" + platform::ToUtf8(name) + "】\n";
        text += platform::ToUtf8(text::PageText(page->text));
    }
    return text;
}

int CHistory::Pass0() {
    if (!m_Open) return 0;
    if (m_CloseRequest) {
        // The screen goes back exactly as it was before the backlog opened.
        if (m_Saved.HasPixels()) {
            m_Sv.backBuffer->Blit(0, 0, m_Saved.Width(), m_Saved.Height(), m_Saved, 0, 0, 0);
            m_Sv.backBuffer->MarkAllDirty();
        }
        Close();
        return 0;
    }
    if (m_PlayingPosition >= 0 && !VoicesPlaying()) {
        m_PlayingPosition = -1;
        m_Dirty = 1;
    }
    // The drag comes before the hover test, because the thumb moves with m_Position and the test
    // has to see its new place.
    if (m_Dragging) SetPosition(backlog::DragPosition(m_MouseY, m_Ring.Count()));
    // Tested on each pass, not just on mouse moves, since scrolling by key or wheel can move the
    // thumb under a resting pointer.
    const int hover = ControlAt(m_MouseX, m_MouseY);
    if (hover != m_Hover) {
        m_Hover = hover;
        m_Dirty = 1;
    }
    if (m_Click) {
        m_Click = 0;
        Act(hover);
    }
    if (m_Dirty) {
        // A changed hover or a press needs only Draw; the pages are rendered again only after the
        // position has changed.
        if (m_BuiltPosition != m_Position) BuildPages();
        Draw();
        m_Dirty = 0;
    }
    return 0;
}

// Undoes what Open set up: the menu items, the surfaces, the cover and the task. The ring is left
// alone, so its pages are there for the next opening.
void CHistory::Close() {
    StopVoices();
    if (m_Sv.host) {
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, true);
        m_Sv.host->SetMenuItemEnabled(kMenuSystem, true);
        // Without a savingAllowed link, saving counts as allowed; otherwise its answer decides for
        // both Save and Load.
        const bool saving = !m_Links.savingAllowed || m_Links.savingAllowed();
        m_Sv.host->SetMenuItemEnabled(kMenuSave, saving);
        m_Sv.host->SetMenuItemEnabled(kMenuLoad, saving);
    }
    m_Background.Release();
    m_Parts.Release();
    m_Saved.Release();
    for (CDirectDrawSurface& canvas : m_Canvas) canvas.Release();
    for (Slot& slot : m_Slots) slot = Slot{};
    m_BuiltPosition = -1;
    m_Open = false;
    if (m_Links.cover) m_Links.cover(false);
    platform::Trace("SCREEN backlog CLOSE");
    StopTask();
}

int CHistory::EventProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // After a close request, input is ignored until Pass0 has closed the screen.
    if (!m_Open || m_CloseRequest) return 0;
    switch (message) {
        case WM_MOUSEMOVE:
            m_MouseX = GET_X_LPARAM(lParam);
            m_MouseY = GET_Y_LPARAM(lParam);
            return 1;
        case WM_LBUTTONDOWN:
            m_MouseX = GET_X_LPARAM(lParam);
            m_MouseY = GET_Y_LPARAM(lParam);
            m_Held = 1;
            if (ControlAt(m_MouseX, m_MouseY) == backlog::kThumb) m_Dragging = 1;
            m_Dirty = 1;
            return 1;
        case WM_LBUTTONUP:
            m_MouseX = GET_X_LPARAM(lParam);
            m_MouseY = GET_Y_LPARAM(lParam);
            m_Held = 0;
            m_Dragging = 0;
            // The action waits for the release and goes by the control under the pointer when
            // Pass0 next runs.
            m_Click = 1;
            m_Dirty = 1;
            return 1;
        case WM_RBUTTONUP:
            m_CloseRequest = 1;
            return 1;
        case WM_MOUSEWHEEL:
            // One page per wheel message, whatever the size of its delta; a positive delta goes to
            // older pages.
            Scroll(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1);
            return 1;
        case WM_KEYDOWN:
            if (wParam == VK_CONTROL) m_Ctrl = 1;
            // Ctrl is tracked in m_Ctrl through its own down and up messages, because the message
            // for C does not carry its state.
            if (wParam == 'C' && m_Ctrl) (void)platform::SetClipboardText(ClipboardText());
            return 0;
        case WM_KEYUP:
            switch (wParam) {
                case VK_CONTROL:
                    m_Ctrl = 0;
                    break;
                case VK_PRIOR:
                    Scroll(-5);
                    break;
                case VK_NEXT:
                    Scroll(5);
                    break;
                case VK_UP:
                case 'B':
                    Scroll(-1);
                    break;
                case VK_DOWN:
                case 'F':
                    Scroll(1);
                    break;
                default:
                    return 0;
            }
            return 1;
        default:
            return 0;
    }
}
