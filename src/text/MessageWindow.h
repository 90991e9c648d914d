// The three message windows of the scenario: their pages (the text records
// in ScenarioState), the eight message-window layers and their pictures, the
// reveal of a page character by character, the speaker-name plate and the
// execution halves of the window commands.
//
// Layers (records in ScenarioState::messageLayers, pictures held here):
//   0-2 frame of window 0-2 ("M_FRAME_A_BASE.BMP", or "M_FRAME_B_BASE.BMP"
//       for the novel type), 3-5 text canvas of window 0-2 (800 x 600),
//   6 choice box (480 x 23, grey 200, alpha 128; drawn by the choices),
//   7 speaker-name plate (200 x 50).
// Drawn in the order of messageLayerOrder (descending priority, ties by
// index: the larger priority lies further back).
//
// The game main task drives a page: AppendText (the appendText hook) lays the
// text out, ShowPage renders it (at once for speed 0 or skipping, else into an
// off-screen canvas for the reveal), StepReveal once per frame copies each
// started character's rectangle to the text layer and starts the next one
// after the interval (text speed x 20 ms, or the MessageSpeed override), and
// RevealAll completes it on a click.
//
// Trace: when a page has been completely shown (the reveal ends, or the page
// is shown at once) one line is written:
//     F<frame> PAGE w<window> <speaker>|<text>
// with <window> 0-2, <speaker> the speaker name and <text> the page text, both
// in UTF-8, "\n" of the page written as the two characters "\n" and an inline
// icon as "{name}".
//
// Out-of-model input is refused with a log line: a window index outside 0-2,
// more than 581 characters, 16 ruby sources or 64 ruby glyphs.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Task.h"
#include "gfx/DirectDrawSurface.h"
#include "core/PlayState.h"
#include "save/ScenarioState.h"
#include "text/TextRenderer.h"

class CommandTable;
class VariableStore;
class IconTable;
class IResourceSource;
class ParsedCommand;
struct ScenarioHooks;
struct SystemData;

class CMessageWindow {
  public:
    static constexpr int kFrameLayer = 0;  // + window
    static constexpr int kTextLayer = 3;   // + window
    static constexpr int kChoiceLayer = 6;
    static constexpr int kNameLayer = 7;
    static constexpr int kCanvasWidth = 800;
    static constexpr int kCanvasHeight = 600;
    static constexpr int kWaitIconX = 653;
    static constexpr int kWaitIconY = 550;
    // Where the name sits on its plate.
    static constexpr int kNameX = 8;
    static constexpr int kNameY = 6;

    struct Services {
        CTextRenderer* renderer = nullptr;
        SystemData* system = nullptr;
        IconTable* icons = nullptr;
        IResourceSource* pictures = nullptr;  // the picture archive
        int format = 8888;                    // pixel format of the display surfaces
    };

    CMessageWindow();
    ~CMessageWindow();

    void Init(const Services& services);
    const Services& Svc() const { return m_Svc; }

    // Scenario start: pages cleared, styles to their defaults (22 x 22, white,
    // "ＭＳ ゴシック"), the eight layers set up, pictures created and loaded,
    // the parts picture "WIN_PARTS.BMP" loaded.
    void NewGame(ScenarioState& state);
    // Frees the layers' pictures, the parts and the reveal canvas (the game
    // has ended; NewGame makes them again).
    void ReleaseSurfaces();
    // Points the script system's appendText hook at AppendText.
    void InstallHooks(ScenarioHooks& hooks);

    // Appends text to window w's page and lays the page out again.
    void AppendText(ScenarioState& state, int w, std::string_view sjis);
    // Clears the canvas (black, alpha 0) and draws every character and ruby
    // glyph of the page at (dx, dy). lineRead: the current line was read
    // before; its colour is used when the read-text colour is on and allowed.
    void Render(CDirectDrawSurface& canvas, const WindowTextRecord& rec, int dx, int dy,
                bool readColourAllowed, bool lineRead);

    // --- page display and reveal (window = the current window) ---
    // Per-character interval in ms: speed x 20 (MessageSpeed override first).
    int RevealInterval(const ScenarioState& state) const;
    // Shows window w's page from character firstNew on: at once when the
    // interval is 0 or skipping, else starts the reveal at time now.
    void ShowPage(const ScenarioState& state, int w, int firstNew, std::uint32_t now, bool skipping,
                  bool lineRead = false);
    void StartReveal(const ScenarioState& state, int w, int firstNew, int intervalMs,
                     std::uint32_t now, bool lineRead = false);
    void StepReveal(std::uint32_t now);
    // Reveals characters up to (not including) index n at once.
    void RevealUpTo(int n);
    // The whole page at once (a click).
    void RevealAll();
    bool PageComplete() const { return !m_Reveal.active; }
    bool RevealActive() const { return m_Reveal.active; }
    int RevealedCount() const;

    // WinClear's exec half: text layer cleared (empty page rendered), reveal
    // reset, name plate shown when the window has a speaker name.
    void ClearWindow(ScenarioState& state, int w);
    // How many times window w was cleared (WinClear) or the game started
    // anew: a page view that saw another count starts its page from the top.
    unsigned ClearCount(int w) const { return w >= 0 && w < kWindowCount ? m_ClearCount[w] : 0; }
    // A speaker statement: the plate cleared and the name drawn on it.
    void ShowSpeaker(ScenarioState& state, int w);

    // Exec halves of the window commands (WinFrame, WinClear, WinPos,
    // WinSetPry, WinImage, WinType, WinCurrent). evaluate gives a parameter's
    // value (variables or numbers). Returns 1 when the change is shown with a
    // cross-fade, 0 otherwise, -1 for a command that is not a window command.
    int ExecCommand(ScenarioState& state, const ParsedCommand& cmd,
                    const std::function<std::int32_t(std::string_view)>& evaluate, bool skipping);
    // Makes ExecCommand the second step of the seven window commands in the
    // table. Values come from vars, skip mode from play; changed is called
    // when a command changed what the windows show.
    void RegisterCommands(CommandTable& table, const VariableStore& vars, const PlayState& play,
                          std::function<void()> changed);

    // The window look of the settings: the frame pictures' opacity scaled by
    // transparency / 160 (160, the default, draws them as they are; 0 hides
    // them, 255 makes them nearly solid) and the window colour added to
    // their pixels (black, the default, adds nothing). Draws pic at (x, y)
    // in its draw mode with that look.
    static void DrawFrameLook(CDirectDrawSurface& dest, const CDirectDrawSurface& pic, int x, int y,
                              int mode, int transparency, int r, int g, int b);

    // Sorts messageLayerOrder by descending priority, ties by index.
    void SortLayerOrder(ScenarioState& state);
    // Draws the shown, present layers in draw order (not the choice box while
    // choices are shown: the choice display draws it; not the frames while
    // the hide-frame setting is on).
    void DrawLayers(const ScenarioState& state, CDirectDrawSurface& dest,
                    bool choicesShown = false);
    // Restores the scene under each present layer, then draws them again.
    void RedrawWindowsOnly(const ScenarioState& state, CDirectDrawSurface& back,
                           const CDirectDrawSurface* scene, bool choicesShown = false,
                           bool choiceHighlighted = false);
    // Draws the game screen's system buttons over the layers; called at the
    // end of DrawLayers and RedrawWindowsOnly.
    void SetButtonsPainter(std::function<void(CDirectDrawSurface&)> painter) {
        m_ButtonsPainter = std::move(painter);
    }
    // After a load: order sorted, every text layer re-rendered without a
    // reveal, choice box alpha 128, frame reloaded by the novel flag, plate redrawn.
    void Rebuild(ScenarioState& state);

    // The wait icon: frame k of 15 (48 x 50 at (48k, 162) of the parts
    // picture), each held for 3 draws, at (653, 550) after restoring its
    // rectangle from screen (when given). frames: the frames this draw stands
    // for (more than 1 after the loop left out frames with nothing else to do).
    void DrawWaitIcon(CDirectDrawSurface& dest, const CDirectDrawSurface* screen, int frames = 1);
    int WaitIconFrame() const { return (m_WaitTick / 3) % 15; }
    // Frames until the wait icon shows its next picture (each is held for 3).
    int WaitIconFramesToChange() const { return (3 - m_WaitTick % 3) % 3 + 1; }

    // The trace line and the text hook entry of a fully shown page.
    void TracePage(const ScenarioState& state, int w) const;

    // The text layers (and the reveal canvas) are cleared by the rectangles
    // the window drew into them since their last clear, so a caller that
    // writes into one of them itself must call ForgetCanvasInk afterwards.
    CDirectDrawSurface& LayerPicture(int layer) { return m_Layers[layer]; }
    CDirectDrawSurface& Parts() { return m_Parts; }
    CDirectDrawSurface& RevealCanvas() { return m_Offscreen; }
    // The next clear of canvas is a whole one.
    void ForgetCanvasInk(const CDirectDrawSurface& canvas);

  private:
    bool FrameHidden(int layer) const;
    // A frame layer with a look other than the default: drawn, true.
    bool DrawFrameWithLook(int layer, CDirectDrawSurface& dest, const CDirectDrawSurface& pic,
                           const LayerRecord& l) const;
    struct RevealChar {
        int revealed = 0;
        int started = 0;
        double fade = 0.0;
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct RevealState {
        bool active = false;
        bool traced = false;
        int window = 0;
        int count = 0;
        int next = 0;
        std::uint32_t lastStart = 0;
        int interval = 0;
        std::vector<RevealChar> chars;
        std::vector<int> rubyOwner;  // ruby glyph -> base character
        const ScenarioState* state = nullptr;
    };

    // What the window knows of a canvas it renders into: outside ink the
    // canvas is black with alpha 0. Kept for the text layers and the reveal
    // canvas, and trusted only while the canvas is still the picture the
    // record was made for (pixels, alpha plane, size, format).
    struct CanvasInk {
        bool known = false;
        const std::uint8_t* pixels = nullptr;
        const std::uint8_t* alpha = nullptr;
        int width = 0, height = 0, format = 0;
        InkBounds ink;
    };
    CanvasInk* InkOf(const CDirectDrawSurface& canvas);
    bool InkHolds(const CanvasInk& k, const CDirectDrawSurface& canvas) const;
    // Black and alpha 0 over the whole canvas; only the inked rectangle is
    // written when the canvas is known (the dirty rectangle grows by the
    // whole canvas either way).
    void ClearCanvas(CDirectDrawSurface& canvas);

    bool ValidWindow(int w, const char* where) const;
    TextStyleSettings Style() const;
    void CreateColourPicture(CDirectDrawSurface& s, int w, int h, int r, int g, int b, int alpha);
    void LoadFrame(ScenarioState& state, int w, const char* name);
    void CopyRevealRect(int x, int y, int w, int h);
    void FinishReveal();
    const CDirectDrawSurface* IconPicture(int row);

    Services m_Svc;
    CDirectDrawSurface m_Layers[kMessageLayers];
    CDirectDrawSurface m_Offscreen;
    CDirectDrawSurface m_Parts;
    std::function<void(CDirectDrawSurface&)> m_ButtonsPainter;
    unsigned m_ClearCount[kWindowCount] = {};
    std::map<int, std::unique_ptr<CDirectDrawSurface>> m_IconPictures;
    RevealState m_Reveal;
    int m_WaitTick = 0;
    CanvasInk m_Ink[kWindowCount + 1];  // the text layers, then the reveal canvas
};

// The message-window drawing task: while a transition runs with WinDisplay on
// it draws the window layers over the back buffer, then the wait icon while
// the game waits for a click on text (wait icon on, no choice shown, the
// current window's frame on). Nothing in fast skip. Skip and transitions are
// read from the play state; the game main task answers the rest through the
// callbacks.
class CMesWinDraw : public CTask {
  public:
    struct Conditions {
        const PlayState* play = nullptr;  // fast skip, transition running
        std::function<bool()> waitingForClick;
        std::function<bool()> choiceShown;
    };

    CMesWinDraw();
    void Setup(CMessageWindow* window, ScenarioState* state, CDirectDrawSurface* back,
               const CDirectDrawSurface* screen, Conditions conditions);
    int Draw();
    // While the wait icon is shown: the frame of its next picture; otherwise
    // nothing to do until input.
    std::uint32_t FramesUntilDue(std::uint32_t nowMs) const override;

  private:
    bool IconShown() const;

    CMessageWindow* m_Window = nullptr;
    ScenarioState* m_State = nullptr;
    CDirectDrawSurface* m_Back = nullptr;
    const CDirectDrawSurface* m_Screen = nullptr;
    Conditions m_Cond;
};
