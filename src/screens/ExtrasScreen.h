// The extras menu, opened from the title once an ending has been reached:
// a picture gallery, a scene replay and a music room, switched by the
// buttons along the bottom.
//
// Gallery and replay are organised by six characters (tabs) and pages of
// sixteen slots. The gallery has 3, 3, 2, 2, 1, 3 pages per character; slot s
// of page g of character c shows gallery record (pages before c + g) * 16 + s.
// The replay has one page per character, record c * 16 + s. A record beyond
// its table, or one whose first picture (or script) is "x", is an empty slot.
// A gallery slot opens once its first picture has been shown in play (the
// seen-picture table of the system data, by picture-archive entry number), a
// replay slot once its flag variable is 1. Music tracks 1-27 are always open,
// 28 with any of g_UD_END, g_CF_END, g_H_LUSEN_END, 29 with any of g_UF_END,
// g_CD_END, g_H_TEPA_END, 30 with g_H_RANO_END; a track without a record in
// the table stays closed.
//
// States: 2 the list, 3 viewing a gallery slot, 7 closing. Viewing shows the
// slot's pictures in turn, passing over those not seen or not in the picture
// archive: kind 0 whole, kind 1 first the 800 x 600 window at (x, y) and on
// the next click a scroll to (x2, y2) over the picture's duration. A right
// click ends the viewing. Starting a replay closes the screen and starts the
// scene as a replay game (no saving; its end opens this screen again on the
// same mode, character and page).
//
// Trace (--trace), characters and pages counted from 0, tracks from 1:
//     F<n> SCREEN extras OPEN
//     F<n> SCREEN extras CLOSE
//     F<n> SCREEN extras MODE gallery|replay|music <character> <page>
//     F<n> SCREEN extras VIEW <record> <picture>
//     F<n> SCREEN extras REPLAY <script>
//     F<n> SCREEN extras TRACK <n>
//
// Uses of the services: tasks, listeners, pictures, backBuffer, channels,
// variables, system, host (optional).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/ButtonTable.h"
#include "screens/FadeWait.h"
#include "screens/ScreenServices.h"

class ExtrasTables;
struct ExtrasGalleryRecord;
class VariableStore;

// Open modes: from the title (gallery, first character and page) or back
// from a replay (the mode, character and page of before).
constexpr int kExtrasFromTitle = 0;
constexpr int kExtrasBack = 1;

enum ExtrasMode { kExtrasGallery = 0, kExtrasReplay = 1, kExtrasMusic = 2 };

// Items of the hit test: tabs 1-6, page buttons 7-11, replay 12, gallery 13,
// music 14, back 15, slots 16-31, tracks 32-61.
constexpr int kExtrasItemReplay = 12;
constexpr int kExtrasItemGallery = 13;
constexpr int kExtrasItemMusic = 14;
constexpr int kExtrasItemBack = 15;
constexpr int kExtrasItemSlot = 16;
constexpr int kExtrasItemTrack = 32;
constexpr int kExtrasTracks = 30;

int ExtrasGalleryPages(int character);
// Record indexes of a slot; -1 for a character, page or slot out of range.
int ExtrasGalleryIndex(int character, int page, int slot);
int ExtrasReplayIndex(int character, int slot);
// Whether track (0-29) is open by the ending flags (the table aside).
bool ExtrasTrackUnlocked(int track, const VariableStore& vars);
// The buttons of a page: in music mode only the open tracks (bit t of
// openTracks), otherwise the sixteen slots; then tabs, page buttons, the mode
// buttons other than the current one and back, in hit-test order.
ButtonTable ExtrasButtons(int mode, int pages, std::uint32_t openTracks);

class CExtrasScreen : public CScreenTask, public IScreen {
  public:
    struct Links {
        const ExtrasTables* tables = nullptr;
        // Entry number of a picture-archive member (-1 when absent).
        std::function<int(const char* sjisName)> pictureEntry;
        // Starts the scene (Shift-JIS script file name) as a replay game.
        std::function<bool(const char* script)> startReplay;
    };

    explicit CExtrasScreen(const ScreenServices& services);
    void SetLinks(Links links) { m_Links = std::move(links); }

    bool Open(int mode, TaskLink* waiter) override;
    int RequestReturnToTitle() override;
    bool IsActive() const override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Step();

    int State() const { return m_State; }
    int Mode() const { return m_Mode; }
    int Character() const { return m_Character; }
    int Page() const { return m_Page; }
    int Track() const { return m_Track; }
    // 0 open, 1 locked, 2 empty; the slot on the current page.
    int SlotState(int slot) const;
    int ReplayMarker(int slot) const;
    bool TrackOpen(int track) const;
    // The picture shown by the viewer, -1 none.
    int ViewRecord() const { return m_State == 3 ? m_ViewRecord : -1; }
    int ShownPicture() const { return m_State == 3 ? m_Shown : -1; }

  private:
    int PageCount() const;
    int RecordOf(int slot) const;
    bool PictureSeen(const char* name) const;
    std::uint32_t OpenTracks() const;
    void BuildPage();
    void DrawList(CDirectDrawSurface& to);
    void FadeToList(int ms);
    void FadeTo(CDirectDrawSurface& to, int ms);
    void Act(int item);
    void StartView(int slot);
    void ViewNext();
    void EndView();
    void StartReplay(int slot);
    void BeginClose();
    void Finish(bool signalWaiter);
    void TraceMode() const;

    ScreenServices m_Sv;
    Links m_Links;
    CDirectDrawSurface m_PagePic, m_Thumbs, m_Omake, m_MusicParts, m_View, m_Work, m_Before;
    FadeWait m_Fade;
    ButtonTable m_Buttons;
    int m_State = 0;
    int m_Mode = kExtrasGallery;
    int m_Character = 0;
    int m_Page = 0;
    int m_Track = -1;
    int m_Slot = -1;
    int m_ViewRecord = -1;
    int m_PictureIndex = 0;
    int m_Shown = -1;
    const ExtrasGalleryRecord* m_Viewing = nullptr;
    int m_ScrollNext = 0;  // a kind-1 window is shown, its scroll comes next
    int m_Scrolling = 0;
    std::uint32_t m_ScrollStart = 0;
    int m_ScrollFrom[2] = {}, m_ScrollTo[2] = {}, m_ScrollMs = 0;
    int m_Hover = 0;
    int m_Pressed = 0;
    int m_MouseX = -1, m_MouseY = -1;
    int m_ClickItem = 0;
    int m_Click = 0;
    int m_RightClick = 0;
    int m_ReturnToTitle = 0;
    bool m_Open = false;
};
