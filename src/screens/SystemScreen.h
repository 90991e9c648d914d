// The system menu: a full-screen settings page over "sys_base.bmp", with
// pieces of "sys_parts.bmp" for the slider knobs, the chosen and hovered
// choice buttons and the bottom buttons. Sliders: BGM, SE, the eight voices
// (0-100, 100 loudest) and the auto-mode wait; choices: scene skip, text
// speed (normal, fast, instant), screen effects (normal, fast, none), skip
// unread text, full screen. Dragging a knob moves its value with the pointer
// (the music follows the BGM knob at once); letting go of the SE or a voice
// knob plays a sample ("se-sample.ogg", "voice-sample01.ogg" ...). The
// bottom buttons go back, return to the title (after a question) or quit
// (after a question); a right click goes back. While open, the screens, game
// and overlay bands are suspended and the menu's save, load and system items
// are greyed.
//
// Open modes: kSystemMenuShown (the caller has already faded to the screen,
// as the title does with DrawPreview) and kSystemMenuFade (a 500 ms fade
// from what is on screen, as from the game).
//
// Trace (--trace):
//     F<frame> SCREEN system OPEN
//     F<frame> SCREEN system CLOSE
//     F<frame> SETTING <name> <value>      (screens/SettingsTrace.h)
//
// Uses of the services: tasks, listeners, pictures, backBuffer, system,
// variables, channels, screens, host (all but tasks optional).
#pragma once
#include <functional>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/ButtonTable.h"
#include "screens/ScreenServices.h"

constexpr int kSystemMenuShown = 0;
constexpr int kSystemMenuFade = 1;

// The items of the hit test (ButtonTable commands).
enum SystemMenuItem {
    kSysBack = 1,
    kSysTitle,
    kSysQuit,
    kSysSkipUnreadOff,
    kSysSkipUnreadOn,
    kSysFullScreenOn,
    kSysFullScreenOff,
    kSysSceneSkipOn,
    kSysSceneSkipOff,
    kSysSpeedNormal,   // text speed 3
    kSysSpeedFast,     // 1
    kSysSpeedNone,     // 0
    kSysEffectNormal,  // screen effects 1
    kSysEffectFast,    // 2
    kSysEffectNone,    // 0
    kSysBgm,
    kSysSe,
    kSysVoice1,  // ... kSysVoice1 + 7
    kSysAutoWait = kSysVoice1 + 8,
};

// What the screen shows and edits. Sliders 0-100 (100 loudest or longest);
// textSpeed is the choice 0 (instant), 1 (normal), 2 (fast).
struct SystemMenuValues {
    int bgm = 100, se = 100;
    int voice[8] = {100, 100, 100, 100, 100, 100, 100, 100};
    int autoWait = 70;
    int sceneSkip = 0;
    int textSpeed = 1;
    int skipUnread = 0;
    int screenEffect = 1;
    int fullScreen = 0;
};

// Settings -> screen. A text speed other than 0, 3 or 1 leaves the choice
// as it was. sceneSkip: the value of "g_シーンスキップ".
void LoadSystemMenuValues(const SystemData& data, int sceneSkip, SystemMenuValues& v);
// Screen -> settings; returns the value for "g_シーンスキップ".
int StoreSystemMenuValues(const SystemMenuValues& v, SystemData& data);

// The slider value under the pointer (clamped to 0-100).
int SystemMenuVolumeAt(int x);
int SystemMenuAutoWaitAt(int x);
// The item under (x, y), first match; 0 when none.
int SystemMenuHitTest(int x, int y);
const ButtonTable& SystemMenuButtons();

class CSystemScreen : public CScreenTask, public IScreen {
  public:
    struct Links {
        std::function<void(int on)> applyFullScreen;  // switch the display mode now
        std::function<void()> endGame;     // the game in progress ends, back to the title menu
        std::function<void()> quit;        // the program ends (already confirmed)
        std::function<bool()> fromExtras;  // the game was started from the extras
    };

    explicit CSystemScreen(const ScreenServices& services);
    void SetLinks(Links links) { m_Links = std::move(links); }

    bool Open(int mode, TaskLink* waiter) override;
    bool DrawPreview(CDirectDrawSurface& into) override;
    int RequestReturnToTitle() override;
    bool IsActive() const override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Step();

    // Settings into the screen and the two pictures loaded.
    void Prepare();
    // The screen as it looks now.
    void Draw(CDirectDrawSurface& into);

    const SystemMenuValues& Values() const { return m_Values; }
    int State() const { return m_State; }
    int DragItem() const { return m_DragItem; }

  private:
    void Store();
    void ApplySettings();
    void Choose(int item);
    void SliderTo(int item, int value);
    void ReleaseSlider(int item);
    void EndGame();
    void Close(bool restoreScreen);
    int* SliderValue(int item);

    ScreenServices m_Sv;
    Links m_Links;
    CDirectDrawSurface m_Base, m_Parts, m_Work, m_Covered;
    TaskLink m_FadeLink;
    SystemMenuValues m_Values;
    int m_State = 0;  // 0 closed, 1 interactive, 2 question, 3 act, 4 opening fade
    int m_Pressed = 0;
    int m_DragItem = 0;
    int m_Hover = 0;
    int m_Bottom = 0;         // kSysBack, kSysTitle or kSysQuit chosen
    int m_Answer = 0;         // the question's answer (IDOK ...)
    int m_ReturnRequest = 0;  // 1 asked and answered no, 2 answered yes
    bool m_FromGame = false;
    bool m_Open = false;
};
