/*
 * Runs the title as a state machine advanced by Step, one state per call. The free functions turn
 * ending flags and pointer positions into a level, picture overlays, buttons and hits without
 * touching the screen object, and the class composes and draws from their answers. Open resets the
 * task, loads the pictures and sets the first state; after that m_Link holds Step back while a
 * fade, pause, movie or opened screen is awaited. Input arrives in EventProc, which records
 * m_Selected and moves to kAct, so the chosen item is carried out by a later Step and not inside
 * the message handler.
 */
#include "screens/TitleScreen.h"

#include <cstdio>

#include "core/ErrorLog.h"
#include "core/MenuCommands.h"
#include "core/ResourceSource.h"
#include "gfx/PixelFormat.h"
#include "platform/Trace.h"
#include "screens/ExtrasScreen.h"
#include "screens/TimedWaitTask.h"
#include "script/VariableStore.h"

// The order carries meaning: TitleEndingLevel tells main endings from the others by index alone,
// so a name inserted among the first seven would push a main ending out of that group.
const char* const kEndingFlagNames[kEndingFlagCount] = {
    "g_UD_END",      "g_CF_END",       "g_H_LUSEN_END", "g_UF_END",
    "g_CD_END",      "g_H_TEPA_END",   "g_H_RANO_END",  "g_US_KOVA_END",
    "g_US_BEXI_END", "g_US_MUREL_END", "g_US_DAVI_END",
};

namespace {

constexpr int kItemCount = 6;
constexpr int kItemWidth = 136;
constexpr int kItemHeight = 42;
constexpr int kItemTop = 20;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr const char* kPartsPicture = "TITLE_PARTS.BMP";
constexpr const char* kLogoPicture = "brand_BG.bmp";

// Top edge of an item's row: item 3 starts at 20 + 42 * 3 = 146. Buttons, drawing and the source
// row all build on this step.
int ItemTop(int item) { return kItemTop + kItemHeight * item; }

// A flag counts at exactly 1; any other stored value reads as not set.
bool Set(const VariableStore& vars, const char* name) { return vars.Get(name) == 1; }

// Gives how many of the names are set, from 0 to the list's length. The overlays use the result to
// choose a source column, so which of the flags are set makes no difference, just how many.
int Count(const VariableStore& vars, std::initializer_list<const char*> names) {
    int n = 0;
    for (const char* name : names) n += Set(vars, name) ? 1 : 0;
    return n;
}

}  // namespace

// --- the tables ----------------------------------------------------------------

int TitleEndingLevel(const VariableStore& vars) {
    // Two tallies are kept because the level depends on both. With only flags past the first seven
    // the level is 1; one main ending lifts it to 2, and all eleven flags give 3.
    int any = 0, main = 0;
    for (int i = 0; i < kEndingFlagCount; ++i) {
        if (!Set(vars, kEndingFlagNames[i])) continue;
        ++any;
        if (i < kMainEndingCount) ++main;
    }
    if (any == 0) return 0;
    if (main == 0) return 1;
    // Tested before the full set, so this flag gives 4 even when some endings are still unseen. It
    // has no effect until a main ending is reached, since the lines above have returned by then.
    if (Set(vars, "g_SP_H001")) return 4;
    if (any == kEndingFlagCount) return 3;
    return 2;
}

// Items 3 and 5 have to be earned, the other four show at every level. An item number outside 0 to
// 5 is never shown.
bool TitleItemShown(int item, int level) {
    if (item == 3) return level >= 1;
    if (item == 5) return level >= 3;
    return item >= 0 && item < kItemCount;
}

// Hidden items stay in the table as disabled buttons, which keeps command numbers and row
// positions the same at every level.
ButtonTable TitleButtons(int level, bool highlight) {
    // Commands are item + 1. The highlight follows the pointer over a band
    // one pixel narrower on the left and top than the click does.
    ButtonTable t;
    for (int item = 0; item < kItemCount; ++item) {
        Button b;
        b.command = item + 1;
        const int inset = highlight ? 1 : 0;
        // Only the left and top edges move in for the highlight. Item 2 is {0, 104, 136, 146} for
        // a click and {1, 105, 136, 146} for the highlight.
        b.hit = {inset, ItemTop(item) + inset, kItemWidth, ItemTop(item) + kItemHeight};
        b.x = 0, b.y = ItemTop(item), b.w = kItemWidth, b.h = kItemHeight;
        // This spot lies inside both the click band and the narrower highlight band, so a pointer
        // placed here by the keys also lights the item.
        b.pointerX = 20, b.pointerY = ItemTop(item) + 20;
        b.enabled = TitleItemShown(item, level);
        t.Add(b);
    }
    return t;
}

// Subtracting 1 turns a command back into an item number, and a miss, command 0, into -1.
int TitleHitTest(int x, int y, int level) { return TitleButtons(level, false).At(x, y) - 1; }

int TitleHighlightAt(int x, int y, int level) { return TitleButtons(level, true).At(x, y) - 1; }

// With nothing selected, or a number out of range, both cursor keys start at item 0. Otherwise the
// search runs on command numbers, hence the + 1 going in and the - 1 coming out.
int TitleCursorUp(int selected, int level) {
    if (selected < 0 || selected >= kItemCount) return 0;
    return TitleButtons(level, false).Next(selected + 1, -1) - 1;
}

int TitleCursorDown(int selected, int level) {
    if (selected < 0 || selected >= kItemCount) return 0;
    return TitleButtons(level, false).Next(selected + 1, 1) - 1;
}

// Builds the list in drawing order, and that order matters because several pictures share a
// destination or overlap. The caller has to blit them from first to last.
std::vector<TitleOverlay> TitleOverlays(const VariableStore& vars) {
    std::vector<TitleOverlay> out;
    const int level = TitleEndingLevel(vars);
    // At level 4 the three large pictures are left out and the base picture shows without them.
    if (level <= 3) {
        // The count picks the column: one flag set reads from sx 0, two from 256, three from 512.
        const int right = Count(vars, {"g_UF_END", "g_CD_END", "g_H_TEPA_END"});
        if (right > 0) out.push_back({544, 0, 256, 518, 256 * (right - 1), 0});
        // Same scheme with 392-pixel columns in the row at 518, giving sx 0, 392 or 784. The count
        // is also needed below, where the next picture has a different source when this one is
        // present.
        const int middle = Count(vars, {"g_UD_END", "g_CF_END", "g_H_LUSEN_END"});
        if (middle > 0) out.push_back({305, 0, 392, 518, 392 * (middle - 1), 518});
        if (Set(vars, "g_H_RANO_END")) out.push_back({87, 0, 360, 518, middle > 0 ? 768 : 1128, 0});
    }
    // The small pictures show at every level.
    if (Set(vars, "g_US_MUREL_END"))
        out.push_back({123, 276, 240, 210, Set(vars, "g_US_DAVI_END") ? 240 : 0, 1036});
    // Lands on the same spot as the picture before it and is drawn later, so it goes on top. For
    // the small pictures a second flag chooses between two source variants: here 720 with
    // g_US_BEXI_END, 480 without.
    if (Set(vars, "g_US_DAVI_END"))
        out.push_back({123, 276, 240, 210, Set(vars, "g_US_BEXI_END") ? 720 : 480, 1036});
    // This picture and the next also share a destination, and each looks at the other's flag to
    // choose its variant. With both set the sources are 1136 and 1352.
    if (Set(vars, "g_US_BEXI_END"))
        out.push_back({0, 276, 176, 210, Set(vars, "g_US_KOVA_END") ? 1136 : 960, 1036});
    if (Set(vars, "g_US_KOVA_END"))
        out.push_back({0, 276, 176, 210, Set(vars, "g_US_BEXI_END") ? 1352 : 1176, 770});
    return out;
}

// A level outside 0 to 4 falls back to the first picture, so the result is never null. Level 2
// gives "start_base_B2.bmp".
const char* TitleBasePicture(int level) {
    static const char* const kBases[] = {"start_base_A.bmp", "start_base_B.bmp",
                                         "start_base_B2.bmp", "start_base_C.bmp",
                                         "start_base_D.bmp"};
    return kBases[level >= 0 && level <= 4 ? level : 0];
}

// --- the screen ----------------------------------------------------------------

IScreen* CTitleScreen::Screen(ScreenId id) const {
    // Null when there is no screen directory; callers test the result before using it, or rely on
    // Act having tested it one step earlier.
    return m_Sv.screens ? m_Sv.screens->Get(id) : nullptr;
}

// The link is marked done while something is awaited, so the title reports itself inactive during
// its fades and while a screen opened from it is up, although it is still in the task list.
bool CTitleScreen::IsActive() const {
    return m_Sv.tasks && m_Sv.tasks->Contains(this) && !m_Link.IsDone();
}

CTitleScreen::CTitleScreen(const ScreenServices& services, CTimedWaitTask* wait)
    : m_Sv(services), m_Wait(wait) {
    m_Name = "CTitleScreen";
    m_ListenerName = "CTitleScreen";
    SetHandler(0, static_cast<Handler>(&CTitleScreen::Step));
    // Marked as waiting from the start, so input is ignored until Open frees the link.
    m_Link.SetDone(1);
}

void CTitleScreen::StartFromBeginning() {
    platform::Trace("SCREEN title START logo");
    Open(kLogo);
}

void CTitleScreen::StartTitle() {
    platform::Trace("SCREEN title START menu");
    Open(kFadeIn);
}

// The title is loaded but not drawn before the extras open over it. The state left behind is
// kMenuOn, which brings the menu up when the extras close or finishes the title if a game is
// running by then.
void CTitleScreen::StartBehindExtras() {
    platform::Trace("SCREEN title START menu");
    Open(kExtrasAgain);
}

// Starts a run from a given state, also when the same object has run before. The task is relinked
// with cleared flags first, then the pictures are loaded, and the state is set last.
void CTitleScreen::Open(int state) {
    SetMenu(0, {kMenuTitle, kMenuSave, kMenuLoad, kMenuSystem});
    // A run that finished earlier in this pass is still linked (killed).
    if (m_Sv.tasks && m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    // The object is reused, so marks from the last run have to go before it is linked again; a
    // leftover m_Killed would make EventProc and both Request methods ignore everything.
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    if (m_Sv.tasks) StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityScreens, nullptr);
    // Takes back the waiting mark set by the constructor or by an earlier run, so that the new run
    // can step and accept input.
    m_Link.SetDone(0);
    LoadPictures();
    m_State = state;
    m_Selected = -1;
    m_Pressed = 0;
    m_LogoSkipped = false;
}

void CTitleScreen::LoadPictures() {
    // Everything is loaded in the back buffer's pixel format, with 8888 as the fallback when there
    // is no usable back buffer.
    const int format = m_Sv.backBuffer && m_Sv.backBuffer->HasPixels() ? m_Sv.backBuffer->Format()
                                                                       : gfx::kFormat8888;
    m_Parts.Release();
    if (!m_Sv.pictures || m_Parts.LoadPicture(kPartsPicture, CDirectDrawSurface::kCapsSystemMemory,
                                              format, m_Sv.pictures) != 0)
        ErrorLog().Printf("CTitleScreen::Open %s を読み込めません", kPartsPicture);
    // The two work surfaces are kept when they already have pixels in the right format and are
    // rebuilt otherwise. A failure is logged and the run goes on.
    for (CDirectDrawSurface* s : {&m_Before, &m_Work}) {
        if (s->HasPixels() && s->Format() == format) continue;
        s->Release();
        if (s->Create(kScreenWidth, kScreenHeight, CDirectDrawSurface::kCapsSystemMemory, format) !=
            0)
            ErrorLog().WriteLine("CTitleScreen work surface not created: the title is not drawn");
    }
    // Has to come last, because composing copies the overlays out of m_Parts.
    Compose();
}

bool CTitleScreen::Flag(const char* name) const {
    return m_Sv.variables && Set(*m_Sv.variables, name);
}

// Fixes m_Level for this run as well as the picture. Flags that change later have no effect on the
// menu until the title is composed again.
void CTitleScreen::Compose() {
    // Used in place of a missing variable store, so the functions below can take a reference
    // without a null test.
    static const VariableStore kNoVariables;
    const VariableStore& vars = m_Sv.variables ? *m_Sv.variables : kNoVariables;
    m_Level = TitleEndingLevel(vars);
    const int format = m_Sv.backBuffer && m_Sv.backBuffer->HasPixels() ? m_Sv.backBuffer->Format()
                                                                       : gfx::kFormat8888;
    const char* base = TitleBasePicture(m_Level);
    m_TitlePicture.Release();
    if (!m_Sv.pictures || m_TitlePicture.LoadPicture(base, CDirectDrawSurface::kCapsSystemMemory,
                                                     format, m_Sv.pictures) != 0) {
        ErrorLog().Printf("CTitleScreen::Compose %s を読み込めません", base);
        // Without the base picture an 800 x 600 surface takes its place, because the fades and
        // Draw still need something with pixels to work on.
        m_TitlePicture.Release();
        if (m_TitlePicture.Create(kScreenWidth, kScreenHeight,
                                  CDirectDrawSurface::kCapsSystemMemory, format) != 0)
            ErrorLog().WriteLine("CTitleScreen::Compose title surface not created");
    }
    // Without the parts picture the base is shown alone; Draw makes the same test before it lights
    // an item.
    if (!m_Parts.HasPixels()) return;
    for (const TitleOverlay& o : TitleOverlays(vars))
        m_TitlePicture.Blit(o.x, o.y, o.w, o.h, m_Parts, o.sx, o.sy, 2);
}

void CTitleScreen::SetMenu(int enabled, std::initializer_list<int> ids) {
    if (!m_Sv.host) return;
    for (int id : ids) m_Sv.host->SetMenuItemEnabled(id, enabled != 0);
}

// Copies what is on the back buffer as the starting picture of the next fade. It must run before
// anything new is drawn there, or the fade would start from its own target. If either surface has
// no pixels, m_Before stays as it was.
void CTitleScreen::CaptureScreen() {
    if (m_Sv.backBuffer && m_Sv.backBuffer->HasPixels() && m_Before.HasPixels())
        m_Before.Blit(0, 0, m_Before.Width(), m_Before.Height(), *m_Sv.backBuffer, 0, 0, 0);
}

// The wait is marked before the fade is started, so a release coming through the link cannot be
// overwritten by the mark. Callers have already set m_State to the step that follows the fade.
void CTitleScreen::Fade(CDirectDrawSurface& after, int ms) {
    Wait();
    if (m_Sv.host)
        m_Sv.host->CrossFade(m_Before, after, ms, &m_Link);
    else
        m_Link.SetReset(1);  // nothing to wait for
}

void CTitleScreen::Draw(bool force) {
    // The toggle flips on forced calls too. An unforced call draws when it turns to 1 and returns
    // when it turns to 0, while a forced one draws either way.
    m_FrameToggle ^= 1;
    if (!force && m_FrameToggle == 0) return;
    CDirectDrawSurface* back = m_Sv.backBuffer;
    if (!back || !back->HasPixels() || !m_TitlePicture.HasPixels()) return;
    back->Blit(0, 0, kScreenWidth, kScreenHeight, m_TitlePicture, 0, 0, 0);
    // States below kIdle show the plain picture. The fade-in relies on this: it sets kMenuOn,
    // which is 6, before drawing, so no item is lit in the picture being faded to.
    if (m_State < kIdle || !m_Parts.HasPixels()) return;
    // The lit item comes from the pointer and not from m_Selected, which is why choosing by key
    // has to move the pointer.
    const int item = TitleHighlightAt(m_MouseX, m_MouseY, m_Level);
    if (item < 0) return;
    // Two columns 136 pixels apart hold the pressed and unpressed looks, with rows starting at
    // 518; item 2 is read from 518 + 84 = 602.
    const int sx = m_Pressed ? 1176 : 1312;
    back->Blit(0, ItemTop(item), kItemWidth, kItemHeight, m_Parts, sx, 518 + kItemHeight * item, 2);
}

int CTitleScreen::Step() {
    // Nothing advances while a wait is pending. A case that waits for a fade, pause or screen sets
    // m_State first, so the next call that gets past this line is already in the following step.
    if (m_Link.Idle()) return 0;
    switch (m_State) {
        case kLogo: {
            CaptureScreen();
            // The logo takes over m_Work for this fade. On failure an 800 x 600 surface is created
            // in its place, so the sequence still runs through.
            m_Work.Release();
            const int format = m_Before.HasPixels() ? m_Before.Format() : gfx::kFormat8888;
            if (!m_Sv.pictures ||
                m_Work.LoadPicture(kLogoPicture, CDirectDrawSurface::kCapsSystemMemory, format,
                                   m_Sv.pictures) != 0) {
                ErrorLog().Printf("CTitleScreen logo %s を読み込めません", kLogoPicture);
                m_Work.Release();
                if (m_Work.Create(kScreenWidth, kScreenHeight,
                                  CDirectDrawSurface::kCapsSystemMemory, format) != 0)
                    ErrorLog().WriteLine("CTitleScreen logo surface not created");
            }
            m_LogoSkipped = false;
            m_State = kPause;
            Fade(m_Work, 1000);
            char voice[32];
            // The remainder plus 1 gives a number from 1 to 7: a random value of 9 leaves 2 and
            // names "logo_se003.ogg".
            std::snprintf(voice, sizeof voice, "logo_se%03d.ogg",
                          (m_Sv.host ? m_Sv.host->Random() : 0) % 7 + 1);
            if (m_Sv.host) m_Sv.host->PlayVoice(voice);
            break;
        }
        case kPause:
            // With no wait task there is no pause to run, and the movie step is passed over as
            // well.
            if (m_LogoSkipped || !m_Wait) {
                m_State = kFadeIn;
                break;
            }
            m_State = kMovie;
            Wait();
            m_Wait->Start(2000, &m_Link);
            m_Wait->m_SkipAllowed = 1;
            break;
        case kMovie:
            // Set before the tests so that every break below leads to the title. A wait is added
            // only when PlayMovie returns 1, since waiting for a movie that never started would
            // hold the title for good.
            m_State = kFadeIn;
            if (m_Wait && m_Wait->Skipped()) break;
            if (!Flag("g_EV001") || (m_Sv.host && m_Sv.host->MovieSkip() != 0)) break;
            // A movie that does not start is passed over.
            if (m_Sv.host && m_Sv.host->PlayMovie("velunar_OP.mpg", &m_Link) == 1) Wait();
            break;
        case kFadeIn:
            // Capture comes before Draw, which covers the back buffer with the title; in the other
            // order the title would fade from itself.
            CaptureScreen();
            m_State = kMenuOn;
            Draw(true);
            Fade(m_TitlePicture, 1000);
            break;
        // Entered after the first fade and again when the extras or the system menu close, so the
        // voice and the music start over on those returns too.
        case kMenuOn: {
            if (IScreen* game = Screen(ScreenId::kGame); game && game->IsActive()) {
                Finish();  // a scene replay took over from the extras
                break;
            }
            // Save and Title stay disabled here, as Open left them; StartGame enables them once a
            // game is running.
            SetMenu(1, {kMenuLoad, kMenuSystem});
            char voice[32];
            std::snprintf(voice, sizeof voice, "title_se%03d.ogg",
                          (m_Sv.host ? m_Sv.host->Random() : 0) % 7 + 1);
            if (m_Sv.host) m_Sv.host->PlayVoice(voice);
            if (m_Sv.host) m_Sv.host->PlayBgm("00.ogg");
            // Drops a press left over from before the menu came up, which would otherwise draw the
            // lit item in its pressed look.
            m_Pressed = 0;
            m_State = kIdle;
            platform::Trace("SCREEN title OPEN");
            Draw(true);
            break;
        }
        case kIdle:
            Draw(false);
            break;
        case kAct:
            Act();
            break;
        case kNewGame:
            StartGame("main.txt");
            break;
        case kSpecial:
            StartGame("SP_H001.txt");
            break;
        case kBackFromLoad:
            // If a save was loaded the game is now active and the title gives way to it. Otherwise
            // the menu resumes in kIdle directly, without playing the voice or restarting the
            // music.
            if (IScreen* game = Screen(ScreenId::kGame); game && game->IsActive()) {
                Finish();
            } else {
                m_State = kIdle;
                Draw(true);
            }
            break;
        case kExtras:
            if (m_Sv.host) m_Sv.host->StopSe();
            if (m_Sv.host) m_Sv.host->FadeOutBgm();
            m_State = kMenuOn;
            Wait();
            // When the screen refuses to open, nobody else will release the link, so it is
            // released here; without that the title would wait forever. The screen pointer was
            // tested in Act before this state was set.
            if (!Screen(ScreenId::kExtras)->Open(kExtrasFromTitle, &m_Link)) m_Link.SetReset(1);
            break;
        case kExtrasAgain:
            m_State = kMenuOn;
            Wait();
            // This state is entered from Open and not through Act, so a missing extras screen has
            // to be caught here.
            if (!Screen(ScreenId::kExtras) ||
                !Screen(ScreenId::kExtras)->Open(kExtrasBack, &m_Link))
                m_Link.SetReset(1);
            break;
        case kSystem:
            if (m_Sv.host) m_Sv.host->StopSe();
            m_State = kMenuOn;
            Wait();
            if (!Screen(ScreenId::kSystemMenu)->Open(0, &m_Link)) m_Link.SetReset(1);
            break;
        default:
            break;
    }
    return 0;
}

void CTitleScreen::Act() {
    const int item = m_Selected;
    // Returning to kIdle is the default. An item that leads somewhere overwrites it below, while a
    // missing screen, the quit item or no selection leaves the menu running.
    m_State = kIdle;
    if (item >= 0) platform::Trace("SCREEN title ITEM %d", item);
    switch (item) {
        case 0:
        case 5:
            // The picture with the chosen item is drawn and captured first, and m_Work is then
            // filled to serve as the fade's target.
            Draw(true);
            CaptureScreen();
            if (m_Work.HasPixels()) m_Work.Fill(0, 0, m_Work.Width(), m_Work.Height(), 0, 0, 0);
            // The menu bar is shut while the screen fades, so no command can come in between the
            // choice and the start of the game.
            SetMenu(0, {kMenuTitle, kMenuSave, kMenuLoad, kMenuSystem});
            m_State = item == 0 ? kNewGame : kSpecial;
            Fade(m_Work, 500);
            break;
        case 1:
            if (!Screen(ScreenId::kSaveLoad)) {
                ErrorLog().WriteLine("CTitleScreen load: the load screen has no screen yet");
                break;
            }
            if (m_Sv.host) m_Sv.host->StopSe();
            m_State = kBackFromLoad;
            Wait();
            if (!Screen(ScreenId::kSaveLoad)->Open(kSaveLoadModeLoad, &m_Link)) m_Link.SetReset(1);
            break;
        case 2:
            if (!Screen(ScreenId::kSystemMenu)) {
                ErrorLog().WriteLine("CTitleScreen system: the system menu has no screen yet");
                break;
            }
            // Fades to a preview of the system menu drawn into m_Work; the menu itself opens in
            // the kSystem step after the fade.
            CaptureScreen();
            Screen(ScreenId::kSystemMenu)->DrawPreview(m_Work);
            m_State = kSystem;
            Fade(m_Work, 500);
            break;
        case 3:
            if (!Screen(ScreenId::kExtras)) {
                ErrorLog().WriteLine("CTitleScreen extras: the extras menu has no screen yet");
                break;
            }
            Draw(true);
            m_State = kExtras;
            break;
        case 4:
            if (m_Sv.host) m_Sv.host->AskQuit();
            break;
        default:
            break;
    }
}

void CTitleScreen::StartGame(const char* script) {
    if (m_Sv.host) m_Sv.host->StopSe();
    // The title's pictures go before the game builds its own, so the two are
    // never held together.
    for (CDirectDrawSurface* s : {&m_TitlePicture, &m_Parts, &m_Work}) s->Release();
    // On failure the pictures released above are loaded again and the title fades in from whatever
    // is on screen. Load and System are enabled again when that run reaches kMenuOn.
    if (!m_Sv.host || !m_Sv.host->StartGame(script)) {
        // A missing script must not leave a black screen: back to the menu.
        ErrorLog().Printf("CTitleScreen::StartGame %s could not start", script);
        LoadPictures();
        m_State = kFadeIn;
        return;
    }
    SetMenu(1, {kMenuTitle, kMenuSave, kMenuLoad, kMenuSystem});
    Finish();
}

void CTitleScreen::Finish() {
    platform::Trace("SCREEN title CLOSE");
    // No case in Step matches 0 and the Request methods want kIdle, so the screen does nothing
    // more until Open runs again.
    m_State = 0;
    StopTask();
    // Opening the title again loads and composes everything anew.
    for (CDirectDrawSurface* s : {&m_TitlePicture, &m_Parts, &m_Before, &m_Work}) s->Release();
}

// Takes the same path as choosing item 1 in the menu. The request is dropped, not queued, unless
// the menu is idle with nothing awaited.
void CTitleScreen::RequestLoad() {
    if (m_Killed || m_Link.IsDone() || m_State != kIdle) return;
    m_Selected = 1;
    m_State = kAct;
}

// Same rule as RequestLoad, for item 2.
void CTitleScreen::RequestSystem() {
    if (m_Killed || m_Link.IsDone() || m_State != kIdle) return;
    m_Selected = 2;
    m_State = kAct;
}

// The selection is stored even without a host; PointerFor works on command numbers, hence item +
// 1.
void CTitleScreen::SelectByKey(int item) {
    m_Selected = item;
    // The pointer follows, so the highlight shows the item.
    if (!m_Sv.host) return;
    const auto [x, y] = TitleButtons(m_Level, false).PointerFor(item + 1);
    m_Sv.host->SetCursorPos(x, y);
}

// The logo skip and the pointer position are handled before the waiting check, the rest after it.
// m_State is already kPause while the logo fades, so the skip is recognised by that state together
// with a pending wait.
int CTitleScreen::EventProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // A skip of the logo fade (the fade itself ends on the same input).
    if (m_State == kPause && m_Link.IsDone() &&
        ((message == WM_KEYUP && wParam == VK_RETURN) || message == WM_LBUTTONUP ||
         message == WM_RBUTTONUP))
        m_LogoSkipped = true;
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        // Recorded during waits too, so the first frame of the menu lights the item the pointer is
        // really over.
        m_MouseX = GET_X_LPARAM(lParam);
        m_MouseY = GET_Y_LPARAM(lParam);
    }
    if (m_Killed || m_Link.IsDone()) return 0;
    switch (message) {
        case WM_MOUSEMOVE:
            // Uses the wider click band, so at x = 0 an item can be selected without being lit.
            // Moving off the items clears the selection to -1.
            m_Selected = TitleHitTest(m_MouseX, m_MouseY, m_Level);
            break;
        case WM_LBUTTONDOWN:
            m_Pressed = 1;
            break;
        case WM_LBUTTONUP:
            m_Pressed = 0;
            // Also set for a click beside the items; Act then finds -1 and goes straight back to
            // kIdle.
            if (m_State == kIdle) m_State = kAct;
            // A selection already made is kept, and the click position is looked up only when
            // there is none.
            if (m_Selected < 0) m_Selected = TitleHitTest(m_MouseX, m_MouseY, m_Level);
            break;
        case WM_KEYUP:
            if (wParam == VK_RETURN) {
                if (m_State == kIdle) {
                    // The first Enter with nothing selected just picks item 0; a second one acts
                    // on it.
                    if (m_Selected >= 0)
                        m_State = kAct;
                    else
                        m_Selected = 0;
                }
            } else if (wParam == VK_UP) {
                SelectByKey(TitleCursorUp(m_Selected, m_Level));
            } else if (wParam == VK_DOWN) {
                SelectByKey(TitleCursorDown(m_Selected, m_Level));
            }
            break;
        default:
            break;
    }
    return 0;
}
