// The backlog: every page a message window showed since the program started,
// with its speaker and voices, read back five at a time over the dimmed scene.
//
// The ring: each WinClear copies the window's page into the next of 100
// records (BacklogPage, 21400 bytes: the text record, the window's style, the
// window's number) before the window is emptied. The copy takes the page's
// characters (never more than a record holds), speaker index and name, text
// edges and its eight voice names (each cut to its 32-byte field with a
// terminator), forces every cell to 22 x 22 and the colour to white, lays the
// page out again with the backlog's line gap of 7 and moves it up 12 pixels.
// The count stops at 99; past it the oldest page is overwritten. Positions
// count from the oldest page reachable (0) to the newest (count - 1).
//
// The screen (CHistory, game band): Open does nothing on an empty ring.
// Otherwise it greys the menu's title, save, load and system items, covers
// the game (the game main task suspended, the message-window drawing and the
// overlays hidden), keeps a copy of the screen, builds its background (the
// scene with "LOG_BASE.BMP" over it), loads "LOG_PARTS.BMP" and shows the
// newest page in the first of five 648 x 120 slots (x 87, y 25 + 108 k),
// each with its speaker name at (10, 0) and its text at (84, 32), and a voice
// button (40 x 28 at (x + 31, y + 45)) on a page with voices. The scroll bar
// at x 750: up 5, up 1, down 1, down 5, the track (5 pages a click) and the
// thumb (100 pixels high below 36 pages, else 40; dragged). Keys (on release):
// Page Up -5, Page Down +5, Up or B -1, Down or F +1; the wheel away from the
// player -1, toward +1. A click on a voice button plays that page's voices on
// the backlog's own eight channels (voice volumes, mute and the voice-repeat
// loop of the options); they stop when the backlog closes. A right click
// closes it and puts the screen back exactly as it was; the menu items come
// back (save and load only when saving is allowed). Ctrl+C copies the pages
// on screen to the clipboard as UTF-8 text, each speaker name in 【】 on its
// own line, one blank line between pages.
//
// Trace (--trace):
//     F<frame> SCREEN backlog OPEN <count>
//     F<frame> SCREEN backlog SCROLL <position>   the first page shown changed
//     F<frame> SCREEN backlog VOICE <position>    the voices of that page play
//     F<frame> SCREEN backlog CLOSE
//     (and platform/Clipboard.h's CLIPBOARD line for Ctrl+C)
//
// Uses of the services: tasks, listeners, pictures, backBuffer, system,
// host (menu items, sound settings).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "save/ScenarioRecords.h"
#include "screens/ScreenServices.h"

class CMessageWindow;
class CTextRenderer;
class CSoundManager;
class SoundChannel;
struct ScenarioState;

// One page of the ring (21400 bytes).
struct BacklogPage {
    WindowTextRecord text;
    WindowStyle style;
    std::int32_t window;
};
static_assert(sizeof(BacklogPage) == 21400);

// The ring of pages, filled by every WinClear.
class BacklogRing {
  public:
    static constexpr int kPages = 100;
    static constexpr int kMaxCount = 99;
    static constexpr int kCell = 22;
    static constexpr int kLift = 12;

    BacklogRing();
    // Window w's page of state goes into the next record. voices (eight
    // 32-byte names, may be null): the voices the page played, taken where
    // the window's own record names none.
    void Capture(const ScenarioState& state, int w, const char (*voices)[32] = nullptr);
    void Clear();
    int Count() const { return m_Count; }
    int WriteIndex() const { return m_Write; }
    // The record at a position (0 oldest .. Count() - 1 newest); null outside.
    const BacklogPage* At(int position) const;
    // The ring index of a position: (write index + position - count) mod 100.
    int IndexOf(int position) const;

  private:
    std::unique_ptr<BacklogPage[]> m_Pages;
    int m_Write = 0;
    int m_Count = 0;
};

// The scroll bar's geometry and the controls under the pointer.
namespace backlog {

enum Control {
    kNone = 0,
    kUp5,
    kUp1,
    kDown1,
    kDown5,
    kTrackAbove,
    kTrackBelow,
    kThumb,
    kVoice0,  // + slot (0-4): a page's voice button
};

constexpr int kSlots = 5;
constexpr int kSlotX = 87;
constexpr int kSlotY = 25;
constexpr int kSlotStep = 108;
constexpr int kPageWidth = 648;
constexpr int kPageHeight = 120;
constexpr int kTextX = 84;
constexpr int kTextY = 32;
constexpr int kNameX = 10;
constexpr int kNameY = 0;
constexpr int kBarX = 750;

// Thumb height (0: no thumb, fewer than 6 pages), and its top at a position.
int ThumbHeight(int count);
int ThumbTop(int position, int count);
// The position a thumb dragged to pointer y gives (clamped).
int DragPosition(int y, int count);
// The scroll bar control under (x, y) (kNone when none).
int BarControlAt(int x, int y, int position, int count);

}  // namespace backlog

class CHistory : public CScreenTask, public IScreen {
  public:
    static constexpr const char* kBasePicture = "LOG_BASE.BMP";
    static constexpr const char* kPartsPicture = "LOG_PARTS.BMP";

    // What the backlog needs from the game screen around it.
    struct Links {
        CMessageWindow* window = nullptr;           // renders page text (none: no text)
        CTextRenderer* text = nullptr;              // speaker names (none: no names)
        const CDirectDrawSurface* scene = nullptr;  // the scene behind the dim
        CSoundManager* sound = nullptr;             // the backlog's voice channels
        IResourceSource* voices = nullptr;          // the voice archive
        // true: the game main task suspended, the message-window drawing and
        // the overlays hidden; false: all back.
        std::function<void(bool covered)> cover;
        // The menu's save and load come back on closing only when this holds.
        std::function<bool()> savingAllowed;
    };

    explicit CHistory(const ScreenServices& services);
    ~CHistory() override;
    void SetLinks(Links links);

    BacklogRing& Ring() { return m_Ring; }
    const BacklogRing& Ring() const { return m_Ring; }

    // mode is not used. False (nothing done) with an empty ring or when open.
    bool Open(int mode, TaskLink* waiter) override;
    bool IsActive() const override;
    bool IsOpen() const { return m_Open; }
    int Pass0();
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    int Position() const { return m_Position; }
    // The position whose voices play (-1 none).
    int PlayingPosition() const { return m_PlayingPosition; }
    int Hover() const { return m_Hover; }
    // The slot's page has at least one voice (a voice button shows).
    bool SlotHasVoices(int slot) const;
    SoundChannel* VoiceChannel(int k) const;
    // The text Ctrl+C copies (UTF-8).
    std::string ClipboardText() const;

    // Page building and drawing at once (the benchmark draws the full screen).
    void BuildPages();
    void Draw();

  private:
    struct Slot {
        int index = -1;  // ring index
        int position = -1;
        bool valid = false;
        char voices[kWindowVoices][32] = {};
        int lastChannel = -1;
    };

    void Scroll(int delta);
    void SetPosition(int position);
    int ControlAt(int x, int y) const;
    void Act(int control);
    void PlayVoices(int slot);
    void StopVoices();
    bool VoicesPlaying() const;
    void Close();
    void DrawPiece(int x, int y, int w, int h, int sx, int sy);

    ScreenServices m_Sv;
    Links m_Links;
    BacklogRing m_Ring;
    std::unique_ptr<SoundChannel> m_Voices[kWindowVoices];
    CDirectDrawSurface m_Background, m_Parts, m_Saved;
    CDirectDrawSurface m_Canvas[backlog::kSlots];
    Slot m_Slots[backlog::kSlots];
    int m_Position = 0;
    int m_BuiltPosition = -1;
    int m_Hover = backlog::kNone;
    int m_PlayingPosition = -1;
    int m_MouseX = -1, m_MouseY = -1;
    int m_Dirty = 0;
    int m_Held = 0;
    int m_Click = 0;
    int m_Dragging = 0;
    int m_CloseRequest = 0;
    int m_Ctrl = 0;
    bool m_Open = false;
};
