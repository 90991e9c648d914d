// The title screen and the start sequence in front of it.
//
// StartFromBeginning (program start, or the scenario ending on its own) runs
// the whole sequence: the brand logo fades in with a random logo voice, a
// two-second pause, the opening movie once the scenario has unlocked it
// ("g_EV001" set and movie skip off), then the title fades in with a title
// voice and the title music. StartTitle (back from a game at the player's
// request) fades straight into the title.
//
// The title picture grows with the endings reached: one of five base pictures
// by the ending level, character pictures from "TITLE_PARTS.BMP" by the
// ending flags, and two menu items (extras, special scenario) that appear at
// higher levels. The menu follows the mouse and the cursor keys; Enter or a
// click acts on the selected item.
//
// Steps (one per frame while nothing is awaited):
//   1 logo fade (1000 ms) and logo voice        -> 2
//   2 logo fade skipped: -> 4; else a 2000 ms pause the player may skip -> 3
//   3 opening movie unless the pause was skipped   -> 4
//   4 fade (1000 ms) from the screen to the title   -> 6
//   6 menu items Load and System on, title voice and music -> 8
//   8 the menu: drawn every second frame, with the item under the pointer lit
//   9 act on the selected item
//   11 / 15 start "main.txt" / "SP_H001.txt", finish
//   12 back from the load screen   13 extras   14 system menu
//   16 the extras again, back from a scene replay (StartBehindExtras)
// A scene replay started from the extras finishes the title (step 6 finds
// the game running).
//
// The load screen, the system menu and the extras are reached through the
// screen directory; while one is not registered its item leaves the title as
// it is and writes the log line "CTitleScreen ... has no screen yet".
//
// Trace lines: "SCREEN title START logo|menu" when the screen is started,
// "SCREEN title OPEN" when the menu takes input (step 8 reached from 6),
// "SCREEN title ITEM <k>" when an item is acted on, "SCREEN title CLOSE" when
// the title finishes.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/ButtonTable.h"
#include "screens/ScreenServices.h"

class IResourceSource;
class VariableStore;
class CTimedWaitTask;

// Menu bar command ids the title greys and enables.

// The ending flags in their fixed order; the first seven are the main endings.
constexpr int kEndingFlagCount = 11;
constexpr int kMainEndingCount = 7;
extern const char* const kEndingFlagNames[kEndingFlagCount];

// Ending level 0-4 from the flags (a flag counts when its value is 1).
int TitleEndingLevel(const VariableStore& vars);
// Whether menu item 0-5 is shown at this level.
bool TitleItemShown(int item, int level);
// Item whose rectangle holds (x, y) (left and top edges included), -1 none.
// The six menu items as buttons (command = item + 1; hidden items
// disabled): highlight true gives the pointer's highlight bands.
ButtonTable TitleButtons(int level, bool highlight);
int TitleHitTest(int x, int y, int level);
// Item lit by the pointer (the narrower test of the highlight), -1 none.
int TitleHighlightAt(int x, int y, int level);
// The selection after cursor up / cursor down from `selected` (-1 none).
int TitleCursorUp(int selected, int level);
int TitleCursorDown(int selected, int level);

// One character picture laid over the base picture.
struct TitleOverlay {
    int x, y, w, h;  // destination
    int sx, sy;      // source in the parts picture
    bool operator==(const TitleOverlay&) const = default;
};
// The character pictures for the flags, in drawing order.
std::vector<TitleOverlay> TitleOverlays(const VariableStore& vars);
// The base picture of a level ("start_base_A.bmp" ...).
const char* TitleBasePicture(int level);

// What the title needs from the rest of the program. Every hook may be empty.
class CTitleScreen : public CScreenTask, public IScreen {
  public:
    enum State {
        kLogo = 1,
        kPause = 2,
        kMovie = 3,
        kFadeIn = 4,
        kMenuOn = 6,
        kIdle = 8,
        kAct = 9,
        kNewGame = 11,
        kBackFromLoad = 12,
        kExtras = 13,
        kSystem = 14,
        kSpecial = 15,
        kExtrasAgain = 16,
    };

    // services: tasks, listeners, pictures, backBuffer, variables, screens
    // (the load screen, the system menu and the extras open from the title;
    // a missing one is logged and the title stays) and host. wait: the pause
    // after the logo (optional).
    CTitleScreen(const ScreenServices& services, CTimedWaitTask* wait);
    bool IsActive() const override;

    void StartFromBeginning();
    void StartTitle();
    // Back from a scene replay: the title waits behind the extras menu,
    // which opens again on the mode, character and page of before.
    void StartBehindExtras();
    // Menu commands Load and System while the title is up.
    void RequestLoad();
    void RequestSystem();

    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    int State() const { return m_State; }
    int Selected() const { return m_Selected; }
    int Pressed() const { return m_Pressed; }
    int Level() const { return m_Level; }
    const CDirectDrawSurface& TitlePicture() const { return m_TitlePicture; }

  private:
    void Open(int state);
    void Compose();
    // The parts, the work surfaces and the composed title.
    void LoadPictures();
    void Draw(bool force);
    int Step();
    void Act();
    void Finish();
    void Wait() { m_Link.SetDone(1); }
    void SelectByKey(int item);
    void SetMenu(int enabled, std::initializer_list<int> ids);
    void Fade(CDirectDrawSurface& after, int ms);
    void CaptureScreen();
    void StartGame(const char* script);
    bool Flag(const char* name) const;

    IScreen* Screen(ScreenId id) const;

    ScreenServices m_Sv;
    CTimedWaitTask* m_Wait = nullptr;
    CDirectDrawSurface m_TitlePicture;  // composed title, 800 x 600
    CDirectDrawSurface m_Parts;         // "TITLE_PARTS.BMP"
    CDirectDrawSurface m_Before;        // the screen a fade starts from
    CDirectDrawSurface m_Work;          // logo, black, system screen
    int m_State = 0;
    int m_Selected = -1;
    int m_Pressed = 0;
    int m_Level = 0;
    int m_FrameToggle = 0;
    int m_MouseX = -1, m_MouseY = -1;
    bool m_LogoSkipped = false;
};
