// The list choice: up to five text rows on the strip picture, over the game
// screen. The script fills the choice entries (SltAdd, SltAddR, SltDel) in the
// scenario state; SltRun makes the game screen open this task, which shows
// every entry with a row text as the row of the same index, lets the player
// pick one with the mouse or the keys, and makes the chosen entry's jump
// (return point, script load, label). Headings (entries given only a text)
// are shown but never highlighted or chosen.
//
// Contract:
//   - Open(kChoiceList, waiter): false, and nothing is shown, when no entry
//     has a row text; otherwise choice mode 1 starts, the task runs at the
//     overlay band and the waiter is signalled once an entry was chosen (or
//     the game ended, which sets choice mode 0).
//   - Mouse: the row under the pointer (its 800 x 31 strip) is highlighted
//     unless it is a heading; none while the game's menu panel is open.
//     Up/Down walk the selectable rows with wrapping, the pointer following;
//     Enter with no highlight highlights the first selectable row; a click
//     (or Enter) on a highlighted row chooses it.
//   - Drawing (the message window's choice layer): Draw paints the strip,
//     the highlighted (or held) band and the centred white row texts onto the
//     game screen; Changed is called whenever that picture changes.
//   - A row text never draws past its 150-byte field.
//   - Open(kChoiceOpenMask, waiter): the picture-mask choice over the mask
//     entries in use (none: false, nothing shown); the mask picture named by
//     SltMaskSet is loaded from the picture archive. A click reads the mask's
//     colour under the pointer and chooses the first entry in use with exactly
//     that red, green and blue (a colour no entry uses does nothing); the game
//     jumps to its label in the current script; Enter clicks where the
//     pointer is. Nothing is drawn.
//   - Open(kChoiceOpenPlace, waiter): the place choice over the place entries
//     in use (SelectPlace.cpp; none: false, the frame and the place layers'
//     priorities are given back). The map and the place characters were set
//     up by SltPlaceAdd and SltPlaceRun (RegisterPlaceCommands); Open composes
//     and commits the pending scene with the plates over the background. The
//     plate under the pointer is hovered: its character layer gets priority
//     100 and the other places' characters -1 (hidden), and the plate is
//     framed from the place parts picture 3 pixels outside it. Up/Down walk
//     the plates (the pointer following), Enter or a click chooses the hovered
//     place; nothing is chosen while the opening fade runs or the menu panel
//     is open. Choosing makes the entry's jump (JumpR stack full: the message,
//     and the choice stays open), then frame and priorities come back and the
//     place character layers are emptied.
//
// Services used: tasks, listeners, pictures, backBuffer (format), scenario,
// system (text style), host (pointer).
//
// Trace (--trace):
//     F<frame> CHOICE list|mask|place OPEN <count>   the choice is put on screen
//     F<frame> CHOICE list|mask|place <entry>        entry <entry> was chosen
//     F<frame> CHOICE none                a start had no row to show
#pragma once
#include <functional>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/ButtonTable.h"
#include "screens/ScreenServices.h"

class CTextRenderer;
class CScene;
class CommandTable;
class ParsedCommand;
struct ScenarioState;

// Modes of the choice screen's Open.
constexpr int kChoiceOpenList = 1;
constexpr int kChoiceOpenMask = 2;
constexpr int kChoiceOpenPlace = 3;

class CSelect : public CScreenTask, public IScreen {
  public:
    static constexpr int kMaxRows = 5;
    static constexpr int kRowWidth = 800;
    static constexpr int kRowHeight = 31;
    static constexpr int kStripY = 172;
    static constexpr int kStripHeight = 224;
    static constexpr int kBandY = 379;      // highlighted bands in the strip picture
    static constexpr int kHeldBandY = 224;  // bands while the left button is held
    static constexpr const char* kStripPicture = "SELECT_BASE.BMP";

    // What the choice needs from the game screen around it.
    struct Links {
        CTextRenderer* text = nullptr;    // row texts (none: no texts drawn)
        std::function<void()> changed;    // the drawn picture changed
        std::function<bool()> panelOpen;  // the game's menu panel is open
        CScene* scene = nullptr;          // the place choice's map and characters
    };

    // The place choice: its plates and frame, its places' layers.
    static constexpr int kPlaces = 4;
    static constexpr int kPlateWidth = 320;
    static constexpr int kPlateHeight = 109;
    static constexpr int kPlateFrameMargin = 3;  // the highlight frame lies 3 pixels outside
    static constexpr int kPlateFrameSy = 115;    // the frame in the place parts picture
    static constexpr const char* kPlacePartsPicture = "場所選択パーツ.bmp";  // UTF-8 here
    // Top-left corner of place k's plate (k 0-3).
    static int PlateX(int k) { return 341 + 30 * k; }
    static int PlateY(int k) { return 73 + 122 * k; }

    explicit CSelect(const ScreenServices& services);
    void SetLinks(Links links) { m_Links = std::move(links); }

    bool Open(int mode, TaskLink* waiter) override;
    // The second step of SltPlaceAdd, SltPlaceAddR, SltPlaceDel and
    // SltPlaceRun, and the scene's hook that draws the plates.
    void RegisterPlaceCommands(CommandTable& table);
    void AttachScene(CScene& scene);
    void PlaceAdd(ScenarioState& st, const ParsedCommand& cmd, bool withReturn);
    void PlaceDel(ScenarioState& st, const ParsedCommand& cmd);
    void PlaceRun(ScenarioState& st, const ParsedCommand& cmd);
    // Plates over the background (the hovered one framed) while the place
    // choice is open.
    void DrawPlates(CDirectDrawSurface& dest) const;
    bool PlaceOpen() const { return IsOpen() && m_Mode == kChoiceOpenPlace; }
    int HoveredPlace() const;
    bool IsActive() const override;
    int Pass0();
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Onto the game screen: strip, band and texts; nothing while closed.
    void Draw(CDirectDrawSurface& dest) const;

    bool IsOpen() const;
    int Rows() const { return m_Rows; }
    int Highlight() const { return m_Highlight; }
    bool Held() const { return m_Held != 0; }
    bool Selectable(int row) const;
    // Top of row k of n rows (n 1-5).
    static int RowTop(int n, int k);
    // The last entry chosen (-1 none yet).
    int LastChosen() const { return m_LastChosen; }

  private:
    void BuildRows();
    bool OpenMask();
    void ChooseByColour(int x, int y);
    bool OpenPlace();
    int PassPlace();
    void SetHoveredPlace(int place);
    void ChoosePlace(int place);
    void EndPlace(ScenarioState& st, bool emptyLayers);
    void PlacePriorities(ScenarioState& st, int hovered);
    void RecomposePlaceScene();
    void SetHighlight(int row);
    void MoveByKey(int step);
    void Choose(int row);
    // The jump of an entry: with the return flag the statement after the
    // choice goes on the JumpR stack first (a full stack shows its message
    // and nothing jumps); then the file is loaded when named and the label
    // looked up.
    enum { kJumpStackFull = 0, kJumpNoScript = 1, kJumped = 2 };
    int JumpToEntry(std::int32_t returnFlag, const char (&file)[32], const char (&label)[32],
                    const char* what, int index);
    void Close();
    void Changed() const {
        if (m_Links.changed) m_Links.changed();
    }
    bool PanelOpen() const { return m_Links.panelOpen && m_Links.panelOpen(); }

    ScreenServices m_Sv;
    Links m_Links;
    CDirectDrawSurface m_Strip;
    ButtonTable m_Buttons;  // one per selectable row, command = row + 1
    int m_Rows = 0;
    int m_Highlight = -1;
    int m_Held = 0;
    int m_MouseX = -1, m_MouseY = -1;
    int m_MouseMoved = 0;
    int m_KeyStep = 0;
    int m_EnterPending = 0;
    int m_ClickPending = 0;
    int m_LastChosen = -1;
    int m_Mode = 0;             // kChoiceOpenList or kChoiceOpenMask while open
    CDirectDrawSurface m_Mask;  // the mask picture (8888, exact colours)
    CDirectDrawSurface m_Plates[kPlaces];
    CDirectDrawSurface m_PlaceParts;
};
