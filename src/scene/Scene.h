// The scene behind the message window: one background layer and five
// character layers, composed back to front into one 800 x 600 surface.
//
// Scene commands never draw. They edit the *pending* LayerSet of the scenario
// state; UpDate composes it into m_SceneSurface, commits it (pending ->
// committed, with reference counting of the picture slots) and shows the
// change through a transition task. Between updates only layer motions
// (BgMove, ChrMove) change what is shown.
//
// CScene holds what the game main task keeps for its scene: the picture slot
// table, the scene surfaces, the seven layer motions and the scene's flags. It
// knows its collaborators only through SceneServices, so a scene can be built
// and driven without the application (tests do that).
//
// Commands. RegisterCommands installs a handler on every scene command of the
// script command table (BgSet, ChrSet, BgSetColor, BgSetXY, ChrSetXY,
// BgSetRate, BgSetARGB, ChrSetARGB, ChrSetPry, ChrDel, BgMove, ChrMove,
// UpDate, Effect, VormiEffect, Reversal, WorldSize, ChrSetParts, Face, Obj*, Render*
// but RenderSet). The handler performs the command and gives the table's
// result; for the layer commands (result 11) it also sorts the pending draw
// order. The game main task's scene-executor step must pass these commands
// over (IsSceneCommand) so they do not run twice.
//
// Parameters are read as text or as values: the value of a parameter is the
// variable of that name if one exists, else its decimal number, else -1
// (VariableStore::Evaluate). Keywords ("ON", "ALL", "Def", "+", "-") compare
// with the whole parameter without regard to case. Character slot numbers
// outside 0-4 are ignored with a log line.
//
// Trace: every UpDate that is not passed over in fast skip writes
//     F<frame> UPDATE <kind> <p2> <p3> ...
// with <kind> the first parameter ("-" when empty) and each further parameter
// given in the statement as written, in UTF-8, separated by single blanks (an
// empty parameter as "-").
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "scene/LayerMotion.h"
#include "scene/PictureSlotTable.h"
#include "core/PlayState.h"
#include "save/ScenarioState.h"

class CommandTable;
class IResourceSource;
class ISceneTransitions;
class ParsedCommand;
class VariableStore;
struct SystemData;
struct TaskLink;

constexpr int kSceneWidth = 800;
constexpr int kSceneHeight = 600;
constexpr int kLayerMotions = 7;  // one per layer index 0-6; 0-5 are used

// Everything the scene uses but does not own. Each member may be left empty.
struct SceneServices {
    IResourceSource* pictures = nullptr;   // backgrounds, overlays, masks
    IResourceSource* pictures2 = nullptr;  // character pictures
    // Seen-picture flags and the screen-effect setting (1 normal without it).
    SystemData* system = nullptr;
    // Entry number of a name in the picture archive, -1 when absent.
    std::function<int(const char* sjisName)> pictureEntry;
    // Transition tasks; without them every UpDate kind shows the new scene
    // from the next frame on, as "Normal" does.
    ISceneTransitions* transitions = nullptr;
    // Skip mode (read) and the transition-running flag (set while a
    // transition the scene started runs). Without it the scene never skips.
    PlayState* play = nullptr;
    // The game main task's completion link, handed to transition tasks.
    TaskLink* waiter = nullptr;
    // True while the game main task waits for an attached task.
    std::function<bool()> waitingForTask;

    // Place selection buttons, drawn over the background during composition
    // while the place choice is open.
    std::function<bool()> placeSelectionActive;
    std::function<void(CDirectDrawSurface& dest)> drawPlaceSelection;
    // Message-window layers over the screen surface (full redraw), and the
    // window-only redraw straight onto the back buffer.
    std::function<void(CDirectDrawSurface& screen)> drawMessageLayers;
    std::function<void(CDirectDrawSurface& back)> drawMessageLayersOnly;
    std::function<bool()> anyWeatherOn;
    // Rebuild steps owned by the message windows and choices, and by the
    // weather tasks and sound channels.
    std::function<void(ScenarioState& state)> rebuildWindows;
    std::function<void(ScenarioState& state)> restartEffects;
    // The game main task's text state is cleared at the end of a rebuild.
    std::function<void()> clearTextState;
};

class CScene {
  public:
    // Transition state values of the game main task.
    static constexpr int kTransitionNone = 0;
    static constexpr int kTransitionRunning = 1;
    static constexpr int kTransitionScreenFade = 4;  // 100 ms cross-fade of the whole screen

    CScene();
    ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    void Init(const SceneServices& services) { m_Services = services; }
    SceneServices& Services() { return m_Services; }

    // --- commands ---
    void RegisterCommands(CommandTable& table);
    static bool IsSceneCommand(std::string_view name);
    // Performs a scene command; false when the name is not one of them.
    bool Execute(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars);

    // --- layers ---
    // Releases the layer's slot, clears its name, fill colour 255, 255, 255,
    // slot -1; position, priority and flags are kept.
    void ClearLayer(LayerRecord& layer);
    // Clears the layer, loads the picture into a new slot (not in fast skip):
    // shown 0, present 1, rate 100, draw mode 2 with transparency else 0.
    void LoadLayerPicture(LayerRecord& layer, const char* name, IResourceSource* archive);
    // Clears the layer, a colour-fill slot with an alpha plane of `alpha`:
    // shown 0, present 1, rate 100, draw mode 2.
    void ColourLayer(LayerRecord& layer, int width, int height, int r, int g, int b, int alpha);
    // Tone of the layer's picture toward its stored tint colour.
    void TintLayerPicture(const LayerRecord& layer);

    // Draws the set onto dest (black, layers in draw order, overlay, inversion)
    // and sets the redraw flag.
    void Compose(CDirectDrawSurface& dest, const LayerSet& set);
    // Order := descending priority; equal priorities keep ascending index.
    static void SortDrawOrder(LayerSet& set);
    // Pending -> committed with reference counting.
    void Commit(ScenarioState& state);
    // The flip-book's last picture becomes the background: loaded into the
    // pending background layer, the pending set composed into the scene
    // picture and committed.
    void CommitInstantPicture(ScenarioState& state, const char* name);
    // Scroll's end: the committed view offset, and the scene composed with it.
    void SetCommittedView(ScenarioState& state, int x, int y);

    // --- motions ---
    void StartMotion(int layer, int frames, int sx, int sy, int tx, int ty, int easeX, int easeY);
    // One frame of every active motion; composes the committed set when one
    // was active. True when one was active.
    bool StepMotions(ScenarioState& state);
    const LayerMotion& Motion(int layer) const { return m_Motions[layer]; }

    // --- frame and lifecycle ---
    // The game main task's drawing callback (once per frame).
    void DrawFrame(ScenarioState& state, CDirectDrawSurface& backBuffer);
    // Both sets to the new-game values, the reserved slot records, rebuild.
    void NewScenario(ScenarioState& state);
    static void ResetLayerSets(ScenarioState& state);
    static void FillReservedSlotRecords(ScenarioState& state);
    // Scene from the scenario state (scenario start, after a load).
    void Rebuild(ScenarioState& state);
    // Fast skip ends: the pending set is committed (commands in fast skip
    // edit it without UpDate), the slot table is written into the records,
    // then the scene is rebuilt.
    void EndFastSkip(ScenarioState& state);
    // Return to the title: all slots freed, motions and flags cleared.
    void Reset();
    // The scene's own surfaces freed as well (the game has ended; a new game
    // or a load builds them again).
    void ReleaseSurfaces();
    // The seen-picture flag of a picture-archive name.
    void MarkSeen(const char* name);
    int ScreenEffectSetting() const;

    PictureSlotTable m_PictureSlots;
    CDirectDrawSurface m_SceneSurface;   // the composed scene; where a transition leads
    CDirectDrawSurface m_BeforeSurface;  // the scene before the latest UpDate
    CDirectDrawSurface m_ScreenSurface;  // scene + message-window layers; copied to the back buffer
    CDirectDrawSurface m_EffectSurface;  // the scene composed for an Effect
    CDirectDrawSurface m_WeatherMask;    // its alpha plane holds the weather mask picture
    CDirectDrawSurface m_ScrollSurface;  // wide picture of a Scroll transition
    CDirectDrawSurface m_PartsSurface;   // message-window parts (loaded by the message window)
    LayerMotion m_Motions[kLayerMotions] = {};

    // The screen surface must be rebuilt (scene and message windows) on the
    // next frame.
    void RequestRedraw() { m_Redraw = 1; }
    bool RedrawRequested() const { return m_Redraw != 0; }
    // Only the message windows changed: the next frame redraws them alone.
    void RequestWindowRedraw() { m_MessageOnlyRedraw = 1; }
    // What the game main task waits for: kTransitionNone, kTransitionRunning
    // (a transition or effect the scene started), kTransitionScreenFade.
    int TransitionState() const { return m_TransitionState; }
    void SetTransitionState(int state) { m_TransitionState = state; }
    // The game main task's message windows are drawn with the scene.
    void SetMessageWindowActive(bool on) { m_MessageWindowActive = on ? 1 : 0; }
    bool Skipping() const { return m_Services.play && m_Services.play->Skipping(); }
    // A layer motion moved the scene in the last frame.
    bool MotionRunning() const { return m_MotionRunning != 0; }
    bool FastSkip() const { return m_Services.play && m_Services.play->FastSkip(); }
    // Nothing for the next frame to draw or move: no redraw asked for, no
    // motion, no weather, no transition or effect picture held.
    bool Still() const;

  private:
    int m_Redraw = 0;
    int m_MotionRunning = 0;
    int m_TransitionState = kTransitionNone;
    int m_MessageWindowActive = 0;
    int m_MessageOnlyRedraw = 0;
    // An Effect that started no task left the pending scene (no window) on
    // the back buffer: the frame drawing leaves it there for the frame the
    // Effect ran in, and draws the game screen again from the next one.
    int m_HoldEffectPicture = 0;

    void ExecUpdate(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars);
    void ExecEffect(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars);
    // The wide picture of the Scroll kinds: the pending set at view (0, 0).
    void ComposeWide(const LayerSet& pending);
    void ExecMove(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars,
                  bool background);
    void ExecSetArgb(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars);
    void SetTransitionRunning(int v);
    void EnsureSurface(CDirectDrawSurface& s, int width, int height);
    IResourceSource* ArchiveHolding(const char* name);

    SceneServices m_Services;
};
