/*
 * Runs the gallery, replay and music screen as a task. EventProc only notes the pointer and the
 * clicks; Step acts on them once no fade is running. m_State is 2 for the list, 3 while pictures
 * are viewed and 7 for the closing fade. A change of mode, character or page goes through Act to
 * BuildPage, which makes the page picture and the buttons anew, and then fades. Fades run from
 * m_Before, a copy of the back buffer taken beforehand, to m_Work. Finish ends the task, either
 * for the title or for a replay.
 */
#include "screens/ExtrasScreen.h"
#include "screens/ReturnQuestion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "core/MenuCommands.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "res/ExtrasTables.h"
#include "save/SystemData.h"
#include "script/VariableStore.h"
#include "sound/SoundChannels.h"

namespace {

// Gallery pages per character, 14 in all. ExtrasGalleryIndex adds these up, so changing one moves
// the records of the characters after it.
constexpr int kGalleryPages[6] = {3, 3, 2, 2, 1, 3};
constexpr int kSlotX[4] = {20, 151, 282, 413};
constexpr int kSlotY[4] = {67, 164, 261, 358};
constexpr int kSlotW = 120, kSlotH = 90;
constexpr int kTabX[6] = {20, 85, 150, 215, 330, 443};
constexpr int kTabW[6] = {65, 65, 65, 112, 112, 65};
// In the parts picture the tabs lie edge to edge (195 + 112 = 307), while on screen there are
// small gaps (215 + 112 = 327, the next at 330), hence two tables.
constexpr int kTabSx[6] = {0, 65, 130, 195, 307, 419};
constexpr int kTabY = 458, kTabH = 83;
constexpr int kPageX = 32, kPageY = 551, kPageW = 40, kPageH = 50;
constexpr int kModeY = 544, kModeW = 120, kModeH = 56;
constexpr int kTrackX = 40, kTrackY = 117, kTrackW = 240, kTrackH = 37;
constexpr int kOpenFadeMs = 1000, kPageFadeMs = 500, kViewFadeMs = 500, kBackFadeMs = 1000;
constexpr int kCloseFadeMs = 500;
const char* const kScreenBgm = "20.ogg";
const char* const kModeNames[3] = {"gallery", "replay", "music"};
// Mode buttons: the item, its left edge, its source x in the parts picture.
struct ModeButton {
    int item, mode, x, sx;
};
// The back button's mode of -1 matches no real mode, so it is offered in each of them.
constexpr ModeButton kModeButtons[4] = {{kExtrasItemMusic, kExtrasMusic, 320, 0},
                                        {kExtrasItemGallery, kExtrasGallery, 440, 120},
                                        {kExtrasItemReplay, kExtrasReplay, 560, 240},
                                        {kExtrasItemBack, -1, 680, 360}};

// Slots run row by row, four to a row: slot 6 is column 2 of row 1, at (282, 164).
int SlotXY(int slot, int& y) {
    y = kSlotY[slot / 4];
    return kSlotX[slot % 4];
}

bool FlagSet(const VariableStore& vars, const char* name) { return vars.Get(name) == 1; }

}  // namespace

int ExtrasGalleryPages(int character) {
    return character >= 0 && character < 6 ? kGalleryPages[character] : 0;
}

// The records lie in blocks of 16, one per page, characters one after another. Character 2, page
// 1, slot 5: 3 + 3 = 6 pages come before, so (6 + 1) * 16 + 5 = 117. Out of range gives -1.
int ExtrasGalleryIndex(int character, int page, int slot) {
    if (character < 0 || character >= 6 || page < 0 || page >= kGalleryPages[character] ||
        slot < 0 || slot >= 16)
        return -1;
    int before = 0;
    for (int c = 0; c < character; ++c) before += kGalleryPages[c];
    return (before + page) * 16 + slot;
}

int ExtrasReplayIndex(int character, int slot) {
    if (character < 0 || character >= 6 || slot < 0 || slot >= 16) return -1;
    return character * 16 + slot;
}

// Tracks count from 0. The first 27 need no flag, 27 and 28 each open with any one of three flags,
// and those after 28 share a single flag.
bool ExtrasTrackUnlocked(int track, const VariableStore& vars) {
    if (track < 0 || track >= kExtrasTracks) return false;
    if (track < 27) return true;
    if (track == 27)
        return FlagSet(vars, "g_UD_END") || FlagSet(vars, "g_CF_END") ||
               FlagSet(vars, "g_H_LUSEN_END");
    if (track == 28)
        return FlagSet(vars, "g_UF_END") || FlagSet(vars, "g_CD_END") ||
               FlagSet(vars, "g_H_TEPA_END");
    return FlagSet(vars, "g_H_RANO_END");
}

// Only places that can be clicked get a button, so locked tracks and the current mode are left
// out. No hover or held source is set, because DrawList draws those looks itself.
ButtonTable ExtrasButtons(int mode, int pages, std::uint32_t openTracks) {
    ButtonTable t;
    auto add = [&t](int command, int left, int top, int w, int h) {
        Button b;
        b.command = command;
        b.hit = {left, top, left + w, top + h};
        b.x = left;
        b.y = top;
        b.w = w;
        b.h = h;
        b.pointerX = left + w / 2;
        b.pointerY = top + h / 2;
        t.Add(b);
    };
    if (mode == kExtrasMusic) {
        // Ten tracks to a column: track 23 lies at 40 + 240 * 2 = 520, 117 + 37 * 3 = 228.
        for (int k = 0; k < kExtrasTracks; ++k)
            if (openTracks & (1u << k))
                add(kExtrasItemTrack + k, kTrackX + kTrackW * (k / 10),
                    kTrackY + kTrackH * (k % 10), kTrackW, kTrackH);
    } else {
        for (int s = 0; s < 16; ++s) {
            int y = 0;
            const int x = SlotXY(s, y);
            add(kExtrasItemSlot + s, x, y, kSlotW, kSlotH);
        }
        // The tabs share the bottom of the page with the track list, so
        // they belong to the gallery and the replay.
        for (int k = 0; k < 6; ++k) add(1 + k, kTabX[k], kTabY, kTabW[k], kTabH);
    }
    // Page buttons use commands 7 to 11, so there can be five at most; a single page needs none.
    if (pages > 1)
        for (int k = 0; k < std::min(pages, 5); ++k)
            add(7 + k, kPageX + kPageW * k, kPageY, kPageW, kPageH);
    for (const ModeButton& m : kModeButtons)
        if (m.mode != mode) add(m.item, m.x, kModeY, kModeW, kModeH);
    return t;
}

// --- the screen ----------------------------------------------------------------

CExtrasScreen::CExtrasScreen(const ScreenServices& services) : m_Sv(services) {
    m_Name = "CExtrasScreen";
    m_ListenerName = "CExtrasScreen";
    SetHandler(0, static_cast<Handler>(&CExtrasScreen::Step));
}

bool CExtrasScreen::IsActive() const {
    return m_Open && m_Sv.tasks && m_Sv.tasks->Contains(this) && !m_Link.IsDone();
}

// Only the gallery has several pages; the replay and the music list have one.
int CExtrasScreen::PageCount() const {
    return m_Mode == kExtrasGallery ? ExtrasGalleryPages(m_Character) : 1;
}

int CExtrasScreen::RecordOf(int slot) const {
    return m_Mode == kExtrasGallery ? ExtrasGalleryIndex(m_Character, m_Page, slot)
                                    : ExtrasReplayIndex(m_Character, slot);
}

// Seen means that the picture exists in the archive, has an entry within the system data's table
// and is marked there. A missing service counts as not seen.
bool CExtrasScreen::PictureSeen(const char* name) const {
    if (!m_Sv.pictures || !m_Sv.system || !m_Links.pictureEntry) return false;
    const std::string file = std::string(name) + ".bmp";
    std::uint32_t size = 0;
    if (!m_Sv.pictures->GetSize(file.c_str(), size)) return false;
    const int entry = m_Links.pictureEntry(file.c_str());
    return entry >= 0 && entry < SystemData::kSeenPictureCount &&
           m_Sv.system->m_SeenPictures[entry] != 0;
}

// 0 is a slot that can be opened, 1 one that is still locked and 2 an empty one that is not drawn.
// A name of "x" marks an empty record. In the gallery the first picture alone decides, even if
// later ones have been seen.
int CExtrasScreen::SlotState(int slot) const {
    const ExtrasTables* tables = m_Links.tables;
    if (!tables || m_Mode == kExtrasMusic) return 2;
    const int index = RecordOf(slot);
    if (m_Mode == kExtrasGallery) {
        const ExtrasGalleryRecord* rec = tables->Gallery(index);
        if (!rec || rec->count == 0 || std::strcmp(rec->pictures[0].name, "x") == 0) return 2;
        return PictureSeen(rec->pictures[0].name) ? 0 : 1;
    }
    const ExtrasReplayRecord* rec = tables->Replay(index);
    if (!rec) return 2;
    const std::string_view script = rec->ScriptName();
    if (script.empty() || script == "x") return 2;
    // A record without a flag name stays locked.
    return m_Sv.variables && rec->flag[0] && m_Sv.variables->Get(rec->flag) == 1 ? 0 : 1;
}

int CExtrasScreen::ReplayMarker(int slot) const {
    const ExtrasReplayRecord* rec =
        m_Links.tables ? m_Links.tables->Replay(ExtrasReplayIndex(m_Character, slot)) : nullptr;
    return rec ? rec->Marker() : 0;
}

bool CExtrasScreen::TrackOpen(int track) const {
    if (!m_Links.tables || !m_Links.tables->Track(track) || !m_Links.tables->Track(track)->name[0])
        return false;
    // An empty store stands in when there are no variables, so the tracks that need no flag can
    // still open.
    static const VariableStore kNone;
    return ExtrasTrackUnlocked(track, m_Sv.variables ? *m_Sv.variables : kNone);
}

// Bit k stands for track k, the form ExtrasButtons expects; 32 tracks are the limit of this type.
std::uint32_t CExtrasScreen::OpenTracks() const {
    std::uint32_t bits = 0;
    for (int k = 0; k < kExtrasTracks; ++k)
        if (TrackOpen(k)) bits |= 1u << k;
    return bits;
}

void CExtrasScreen::TraceMode() const {
    platform::Trace("SCREEN extras MODE %s %d %d", kModeNames[m_Mode], m_Character, m_Page);
}

bool CExtrasScreen::Open(int mode, TaskLink* waiter) {
    if (IsActive() || !m_Sv.tasks || !m_Sv.backBuffer || !m_Sv.backBuffer->HasPixels())
        return false;
    // Not active, yet still in the list, means a run that has ended; it is removed so that the
    // task is not started twice.
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityScreens, waiter);
    if (m_Sv.host) {
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, true);
        for (int id : {kMenuSave, kMenuLoad, kMenuSystem}) m_Sv.host->SetMenuItemEnabled(id, false);
    }
    // From the title the screen starts at the first gallery page. Other callers get the mode,
    // character and page that were last shown.
    if (mode == kExtrasFromTitle) {
        m_Mode = kExtrasGallery;
        m_Character = m_Page = 0;
        m_Track = -1;
    }
    // The page kept from last time must exist for the current mode and character.
    if (m_Page >= PageCount()) m_Page = 0;
    if (m_Sv.channels) m_Sv.channels->PlayBgm(kScreenBgm, 1, 0);
    const int format = m_Sv.backBuffer->Format();
    for (auto [surface, name] : {std::pair{&m_Omake, "omake_parts.bmp"},
                                 std::pair{&m_MusicParts, "mode_music_parts.bmp"}}) {
        surface->Release();
        // A missing parts picture is only logged; DrawList leaves out what depends on it.
        if (!m_Sv.pictures || surface->LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory,
                                                   format, m_Sv.pictures) != 0)
            ErrorLog().Printf("CExtrasScreen::Open %s を読み込めません", name);
    }
    for (CDirectDrawSurface* s : {&m_Work, &m_Before}) {
        if (s->HasPixels() && s->Format() == format) continue;
        s->Release();
        if (s->Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, format) != 0)
            ErrorLog().WriteLine("CExtrasScreen work surface not created");
    }
    // Clicks and presses left from an earlier run must not act on the new list.
    m_Hover = m_Pressed = m_ClickItem = m_Click = m_RightClick = 0;
    m_ReturnToTitle = 0;
    m_ScrollNext = m_Scrolling = 0;
    m_PictureIndex = 0;
    m_Viewing = nullptr;
    m_State = 2;
    m_Open = true;
    m_Fade.Stop();
    platform::Trace("SCREEN extras OPEN");
    // The page and its buttons must be ready before FadeToList, which draws them.
    BuildPage();
    // From the picture that was shown (the title's, or the last of a replay).
    if (m_Before.HasPixels()) m_Before.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    FadeToList(kOpenFadeMs);
    return true;
}

// The mode page: base picture with the character picture laid on it, and the
// page's thumbnails.
void CExtrasScreen::BuildPage() {
    const int format = m_Sv.backBuffer->Format();
    static const char* const kBases[3] = {"mode_graph_base.bmp", "mode_rply_base.bmp",
                                          "mode_music_base.bmp"};
    m_PagePic.Release();
    if (!m_Sv.pictures ||
        m_PagePic.LoadPicture(kBases[m_Mode], CDirectDrawSurface::kCapsSystemMemory, format,
                              m_Sv.pictures) != 0) {
        ErrorLog().Printf("CExtrasScreen %s を読み込めません", kBases[m_Mode]);
        m_PagePic.Release();
        // An empty surface takes the place of a missing base, so the character picture still has
        // something to be drawn on.
        if (m_PagePic.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, format) != 0)
            ErrorLog().WriteLine("CExtrasScreen page surface not created");
    }
    m_Thumbs.Release();
    if (m_Mode != kExtrasMusic && m_Sv.pictures) {
        char name[64];
        // File names count from 1: character 0 in the gallery gives
        // "chara_change_graph_chara01.bmp", and its first page "cg_sum1-1.bmp".
        std::snprintf(name, sizeof name, "chara_change_%s_chara%02d.bmp",
                      m_Mode == kExtrasGallery ? "graph" : "rply", m_Character + 1);
        CDirectDrawSurface chara;
        // Zero means loaded. Both widths end at the right edge of the screen: 327 + 473 = 800 and
        // 456 + 344 = 800.
        if (chara.LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory, format, m_Sv.pictures) ==
            0) {
            // Character 3 has the wider picture.
            if (m_Character == 2)
                m_PagePic.Blit(327, 0, 473, 544, chara, 0, 0, 1);
            else
                m_PagePic.Blit(456, 0, 344, 544, chara, 0, 0, 1);
        } else {
            ErrorLog().Printf("CExtrasScreen %s を読み込めません", name);
        }
        std::snprintf(name, sizeof name, "%s%d-%d.bmp",
                      m_Mode == kExtrasGallery ? "cg_sum" : "scene_sum", m_Character + 1,
                      m_Page + 1);
        // A missing thumbnail picture leaves the slots blank.
        if (m_Thumbs.LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory, format,
                                 m_Sv.pictures) != 0) {
            ErrorLog().Printf("CExtrasScreen %s を読み込めません", name);
            m_Thumbs.Release();
        }
    }
    m_Buttons = ExtrasButtons(m_Mode, PageCount(), OpenTracks());
    // The buttons have changed under a pointer that may not have moved, so the hover is looked up
    // again.
    m_Hover = m_Buttons.At(m_MouseX, m_MouseY);
    TraceMode();
}

// Draws the list from back to front into the given surface: m_Work before a fade, the back buffer
// on each step. Later pieces cover earlier ones, so the order matters.
void CExtrasScreen::DrawList(CDirectDrawSurface& to) {
    if (!to.HasPixels()) return;
    if (m_PagePic.HasPixels())
        to.Blit(0, 0, 800, 600, m_PagePic, 0, 0, 0);
    else
        to.Fill(0, 0, 800, 600, 0, 0, 0);
    const bool parts = m_Omake.HasPixels();
    const bool held = m_Pressed != 0;
    if (m_Mode != kExtrasMusic) {
        for (int s = 0; s < 16; ++s) {
            const int state = SlotState(s);
            if (state == 2) continue;
            int y = 0;
            const int x = SlotXY(s, y);
            if (parts) to.Blit(x + 3, y + 3, kSlotW, kSlotH, m_Omake, 240, 278, 2);
            if (state == 1) {
                if (!parts) continue;
                int sx = 0, sy = 278;
                if (m_Mode == kExtrasReplay) {
                    static constexpr int kMarkSx[4] = {0, 480, 480, 360};
                    static constexpr int kMarkSy[4] = {278, 188, 278, 278};
                    // The marker picks from tables of four, so a value outside 0 to 3 is brought
                    // inside.
                    const int kind = std::clamp(ReplayMarker(s), 0, 3);
                    sx = kMarkSx[kind];
                    sy = kMarkSy[kind];
                }
                to.Blit(x, y, kSlotW, kSlotH, m_Omake, sx, sy, 2);
                continue;
            }
            const bool hovered = m_Hover == kExtrasItemSlot + s;
            // A hovered thumbnail rises by 2 pixels, and sinks by 1 while the button is held.
            const int dy = hovered ? (held ? y + 1 : y - 2) : y;
            if (m_Thumbs.HasPixels())
                to.Blit(x, dy, kSlotW, kSlotH, m_Thumbs, kSlotW * (s % 4), kSlotH * (s / 4), 0);
            if (hovered && held && parts) to.Blit(x, dy, kSlotW, kSlotH, m_Omake, 120, 278, 2);
        }
        if (parts) {
            // The whole strip goes down first, 488 pixels from 20 to 508; the current and the
            // hovered tab are then drawn over it from the row below in the parts picture.
            to.Blit(20, kTabY, 488, kTabH, m_Omake, 0, 0, 2);
            for (int k = 0; k < 6; ++k) {
                const bool hovered = m_Hover == 1 + k;
                if (k != m_Character && !hovered) continue;
                const int ty = hovered && !held ? kTabY - 2 : kTabY;
                to.Blit(kTabX[k], ty, kTabW[k], kTabH, m_Omake, kTabSx[k], kTabH, 2);
            }
        }
    } else if (m_MusicParts.HasPixels()) {
        for (int k = 0; k < kExtrasTracks; ++k) {
            const int x = kTrackX + kTrackW * (k / 10), y = kTrackY + kTrackH * (k % 10);
            // On screen the tracks stand in columns of ten, but in the parts picture they form one
            // column, so the source row is kTrackH * k. The hover piece goes over the mark of the
            // playing track.
            if (k == m_Track) to.Blit(x, y, kTrackW, kTrackH, m_MusicParts, 480, kTrackH * k, 2);
            if (m_Hover == kExtrasItemTrack + k)
                to.Blit(x, y, kTrackW, kTrackH, m_MusicParts, held ? 0 : 240, kTrackH * k, 2);
        }
    }
    if (!parts) return;
    const int pages = PageCount();
    if (pages > 1) {
        to.Blit(kPageX, kPageY, kPageW * pages, kPageH, m_Omake, kPageX, kPageY, 2);
        for (int k = 0; k < pages; ++k) {
            const bool current = k == m_Page;
            // The current page takes the upper source row and a merely hovered one the row 50
            // pixels below; the others stay as the strip shows them.
            if (!current && m_Hover != 7 + k) continue;
            to.Blit(kPageX + kPageW * k, kPageY, kPageW, kPageH, m_Omake, 488 + kPageW * k,
                    current ? 0 : kPageH, 2);
        }
    }
    for (const ModeButton& m : kModeButtons) {
        const bool hovered = m_Hover == m.item;
        if (m.mode == m_Mode)
            to.Blit(m.x, kModeY, kModeW, kModeH, m_Omake, m.sx, 166, 2);
        else if (hovered)
            to.Blit(m.x, kModeY, kModeW, kModeH, m_Omake, m.sx, held ? 166 : 222, 2);
    }
}

void CExtrasScreen::FadeTo(CDirectDrawSurface& to, int ms) {
    if (!m_Before.HasPixels()) {
        // With no picture to fade from, the target is given for both ends and the last argument,
        // where CDateScreen passes NoFades(), is true.
        m_Fade.Start(m_Sv, to, to, ms, true);
        return;
    }
    m_Fade.Start(m_Sv, m_Before, to, ms);
}

void CExtrasScreen::FadeToList(int ms) {
    DrawList(m_Work);
    FadeTo(m_Work, ms);
}

// One step of the screen. The order of the tests matters: a running fade holds back everything,
// then come closing, a granted return to the title, the picture view and last the list.
int CExtrasScreen::Step() {
    if (!m_Open) return 0;
    if (m_Fade.Running()) return 0;
    // The fade to black is over, so the screen can end.
    if (m_State == 7) {
        Finish(true);
        return 0;
    }
    if (m_ReturnToTitle == 2) {
        m_ReturnToTitle = 0;
        BeginClose();
        return 0;
    }
    if (m_State == 3) {
        if (m_Scrolling) {
            const std::uint32_t t = platform::NowMs() - m_ScrollStart;
            const int ms = std::max(1, m_ScrollMs);
            // Elapsed time is capped at the duration so the last frame lands exactly on the
            // target: 500 of 2000 ms from 0 to 400 gives 0 + 400 * 500 / 2000 = 100. The minimum
            // of 1 keeps a duration of 0 from dividing by zero.
            const int k =
                static_cast<int>(std::min<std::uint32_t>(t, static_cast<std::uint32_t>(ms)));
            const int x = m_ScrollFrom[0] + (m_ScrollTo[0] - m_ScrollFrom[0]) * k / ms;
            const int y = m_ScrollFrom[1] + (m_ScrollTo[1] - m_ScrollFrom[1]) * k / ms;
            m_Sv.backBuffer->Blit(0, 0, 800, 600, m_View, x, y, 0);
            m_Sv.backBuffer->MarkAllDirty();
            if (t >= static_cast<std::uint32_t>(ms)) m_Scrolling = 0;
            // Clicks during the movement are dropped, so they do not skip the next picture.
            m_Click = m_RightClick = 0;
            return 0;
        }
        if (m_RightClick) {
            m_RightClick = m_Click = 0;
            EndView();
            return 0;
        }
        if (m_Click) {
            m_Click = 0;
            // A scrolling picture first stands at its start. This click sets it moving and
            // advances the index, so the click after the movement goes on to the next picture.
            if (m_ScrollNext) {
                m_ScrollNext = 0;
                m_Scrolling = 1;
                m_ScrollStart = platform::NowMs();
                ++m_PictureIndex;
            } else {
                ViewNext();
            }
        }
        return 0;
    }
    // The list.
    if (m_RightClick) {
        m_RightClick = 0;
        m_ClickItem = 0;
        BeginClose();
        return 0;
    }
    // When the chosen track has played out, its mark in the list goes too.
    if (m_Mode == kExtrasMusic && m_Track >= 0 && m_Sv.channels && !m_Sv.channels->IsBgmPlaying())
        m_Track = -1;
    if (m_ClickItem) {
        const int item = m_ClickItem;
        // Cleared before Act so that one click acts once.
        m_ClickItem = 0;
        Act(item);
        // Act may have closed the screen, opened a picture or started a fade; drawing the list now
        // would paint over it.
        if (!m_Open || m_State != 2 || m_Fade.On()) return 0;
    }
    DrawList(*m_Sv.backBuffer);
    m_Sv.backBuffer->MarkAllDirty();
    return 0;
}

// Carries out a clicked item. Branches that return leave the page as it is; the others fall
// through to the end, where the page is built again and faded in.
void CExtrasScreen::Act(int item) {
    if (item == kExtrasItemBack) {
        BeginClose();
        return;
    }
    if (item >= kExtrasItemSlot && item < kExtrasItemSlot + 16) {
        const int slot = item - kExtrasItemSlot;
        m_Slot = slot;
        // Locked and empty slots have buttons too, so they are turned away here.
        if (SlotState(slot) != 0) return;
        if (m_Mode == kExtrasGallery)
            StartView(slot);
        else
            StartReplay(slot);
        return;
    }
    if (item >= 1 && item <= 6) {
        m_Character = item - 1;
        m_Page = 0;
    } else if (item >= 7 && item <= 11) {
        // The page count belongs to the current character, so the number is checked again.
        if (item - 7 >= PageCount()) return;
        m_Page = item - 7;
    } else if (item == kExtrasItemGallery || item == kExtrasItemReplay) {
        m_Mode = item == kExtrasItemGallery ? kExtrasGallery : kExtrasReplay;
        m_Page = 0;
        if (m_Sv.channels) m_Sv.channels->PlayBgm(kScreenBgm, 1, 0);
    } else if (item == kExtrasItemMusic) {
        m_Mode = kExtrasMusic;
        m_Page = 0;
        m_Track = -1;
    } else if (item >= kExtrasItemTrack && item < kExtrasItemTrack + kExtrasTracks) {
        const int track = item - kExtrasItemTrack;
        if (m_Mode != kExtrasMusic || !TrackOpen(track)) return;
        const std::string file = std::string(m_Links.tables->Track(track)->name) + ".ogg";
        if (m_Sv.channels) {
            m_Sv.channels->StopBgm();
            m_Sv.channels->PlayBgm(file.c_str(), 0, 0);
        }
        // Set before the fade below, so the new page already shows the track as playing.
        m_Track = track;
        platform::Trace("SCREEN extras TRACK %d", track + 1);
    } else {
        return;
    }
    if (m_Before.HasPixels()) m_Before.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    BuildPage();
    FadeToList(kPageFadeMs);
}

// If the record is missing, m_Viewing is null and ViewNext goes straight back to the list.
void CExtrasScreen::StartView(int slot) {
    m_ViewRecord = RecordOf(slot);
    m_Viewing = m_Links.tables ? m_Links.tables->Gallery(m_ViewRecord) : nullptr;
    m_PictureIndex = 0;
    m_ScrollNext = m_Scrolling = 0;
    m_Click = m_RightClick = 0;
    m_State = 3;
    if (m_Before.HasPixels()) m_Before.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    ViewNext();
}

// Shows the next picture that has been seen and can be loaded. Skipped ones advance
// m_PictureIndex, so the loop ends; past the last picture the view closes.
void CExtrasScreen::ViewNext() {
    const int format = m_Sv.backBuffer->Format();
    while (m_Viewing && m_PictureIndex < m_Viewing->count) {
        const ExtrasPicture& pic = m_Viewing->pictures[m_PictureIndex];
        if (!PictureSeen(pic.name)) {
            ++m_PictureIndex;
            continue;
        }
        const std::string file = std::string(pic.name) + ".bmp";
        m_View.Release();
        if (m_View.LoadPicture(file.c_str(), CDirectDrawSurface::kCapsSystemMemory, format,
                               m_Sv.pictures) != 0) {
            ErrorLog().Printf("CExtrasScreen %s を読み込めません", file.c_str());
            m_View.Release();
            ++m_PictureIndex;
            continue;
        }
        m_Shown = m_PictureIndex;
        platform::Trace("SCREEN extras VIEW %d %d", m_ViewRecord, m_PictureIndex);
        if (m_Before.HasPixels()) m_Before.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
        // m_Work still holds what was last faded in, so it is cleared first.
        m_Work.Fill(0, 0, 800, 600, 0, 0, 0);
        if (pic.kind == 1) {
            // The window of a larger picture, kept inside it.
            const int maxX = std::max(0, m_View.Width() - 800),
                      maxY = std::max(0, m_View.Height() - 600);
            // The window must stay inside the picture: for 800 by 1200, maxX is 0 and maxY is 600,
            // so a y of 700 becomes 600. A picture no larger than the screen gives 0 for both.
            m_ScrollFrom[0] = std::clamp(pic.x, 0, maxX);
            m_ScrollFrom[1] = std::clamp(pic.y, 0, maxY);
            m_ScrollTo[0] = std::clamp(pic.x2, 0, maxX);
            m_ScrollTo[1] = std::clamp(pic.y2, 0, maxY);
            m_ScrollMs = pic.duration;
            m_Work.Blit(0, 0, 800, 600, m_View, m_ScrollFrom[0], m_ScrollFrom[1], 0);
            // The index stays here until the click that starts the movement; a still picture is
            // counted as done at once.
            m_ScrollNext = 1;
        } else {
            m_Work.Blit(0, 0, 800, 600, m_View, 0, 0, 0);
            ++m_PictureIndex;
        }
        FadeTo(m_Work, kViewFadeMs);
        return;
    }
    EndView();
}

// Returns to the list without BuildPage: the page picture, thumbnails and buttons were kept during
// the view, and only the hover needs a new look.
void CExtrasScreen::EndView() {
    m_ScrollNext = m_Scrolling = 0;
    m_PictureIndex = 0;
    m_Viewing = nullptr;
    m_View.Release();
    m_State = 2;
    m_Hover = m_Buttons.At(m_MouseX, m_MouseY);
    if (m_Before.HasPixels()) m_Before.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    FadeToList(kBackFadeMs);
}

void CExtrasScreen::StartReplay(int slot) {
    // Act comes here only for slots in state 0, which SlotState never gives without the tables, so
    // m_Links.tables is not null.
    const ExtrasReplayRecord* rec = m_Links.tables->Replay(RecordOf(slot));
    if (!rec || !m_Links.startReplay) return;
    const std::string script = std::string(rec->ScriptName()) + ".txt";
    platform::Trace("SCREEN extras REPLAY %s", platform::ToUtf8(script).c_str());
    // The music stops before the script starts, so whatever the script plays is not cut off; if
    // the start fails, the screen's own music comes back.
    if (m_Sv.channels) m_Sv.channels->StopBgm();
    if (!m_Links.startReplay(script.c_str())) {
        ErrorLog().Printf("CExtrasScreen replay %s could not start", script.c_str());
        if (m_Sv.channels) m_Sv.channels->PlayBgm(kScreenBgm, 1, 0);
        return;
    }
    if (m_Sv.host) {
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, true);
        m_Sv.host->SetMenuItemEnabled(kMenuSave, false);
        m_Sv.host->SetMenuItemEnabled(kMenuLoad, false);
        m_Sv.host->SetMenuItemEnabled(kMenuSystem, true);
    }
    // The waiter sees the game running and does not come back.
    Finish(false);
}

// Starts the fade to black and leaves the rest to Step, which calls Finish when the fade is over.
// In state 7 EventProc no longer takes clicks.
void CExtrasScreen::BeginClose() {
    m_State = 7;
    m_Hover = m_Pressed = 0;
    if (m_Before.HasPixels()) m_Before.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
    m_Work.Fill(0, 0, 800, 600, 0, 0, 0);
    FadeTo(m_Work, kCloseFadeMs);
}

// toTitle sets the title's menu items and stops the music. A replay passes false, since
// StartReplay has already set the menu and the music may now be the script's. m_Work and m_Before
// are kept for the next Open.
void CExtrasScreen::Finish(bool toTitle) {
    if (toTitle && m_Sv.host) {
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, false);
        m_Sv.host->SetMenuItemEnabled(kMenuSave, false);
        m_Sv.host->SetMenuItemEnabled(kMenuLoad, true);
        m_Sv.host->SetMenuItemEnabled(kMenuSystem, true);
    }
    if (toTitle && m_Sv.channels) m_Sv.channels->StopBgm();
    m_Open = false;
    m_State = 0;
    m_Fade.Stop();
    m_Viewing = nullptr;
    for (CDirectDrawSurface* s : {&m_PagePic, &m_Thumbs, &m_Omake, &m_MusicParts, &m_View})
        s->Release();
    platform::Trace("SCREEN extras CLOSE");
    StopTask();
}

// Returns 1 whenever the screen is active, whatever the answer to the question. A yes is only
// noted here; Step closes the screen once no fade is running.
int CExtrasScreen::RequestReturnToTitle() {
    if (!IsActive()) return 0;
    if (AskReturnToTitle()) m_ReturnToTitle = 2;
    return 1;
}

int CExtrasScreen::EventProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (!m_Open || m_Killed) return 0;
    // The position is kept up to date even during fades, because BuildPage and EndView use it to
    // find the hovered button.
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        m_MouseX = GET_X_LPARAM(lParam);
        m_MouseY = GET_Y_LPARAM(lParam);
    }
    if (m_Fade.On()) return 1;  // nothing is handled during a fade
    // While a picture is shown the list's buttons are out of use, so a click anywhere counts.
    if (m_State == 3) {
        if (message == WM_LBUTTONUP) m_Click = 1;
        if (message == WM_RBUTTONUP) m_RightClick = 1;
        return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_LBUTTONDOWN;
    }
    if (m_State != 2) return 0;
    switch (message) {
        case WM_MOUSEMOVE:
            m_Hover = m_Buttons.At(m_MouseX, m_MouseY);
            return 1;
        case WM_LBUTTONDOWN:
            m_Hover = m_Buttons.At(m_MouseX, m_MouseY);
            m_Pressed = 1;
            return 1;
        case WM_LBUTTONUP:
            m_Hover = m_Buttons.At(m_MouseX, m_MouseY);
            m_Pressed = 0;
            // The item under the pointer at release is the one that acts, even if the press began
            // elsewhere; 0 means no item, and Step ignores it.
            m_ClickItem = m_Hover;
            return 1;
        case WM_RBUTTONUP:
            m_RightClick = 1;
            return 1;
        default:
            return 0;
    }
}
