/*
 * Runs the settings page as a modal task that edits a private copy of the settings, m_Values. Open
 * loads the copy and starts the task, EventProc changes it and records a chosen bottom button, and
 * Step draws the page and carries that button out. The state runs from 4 (fade, if there is one)
 * to 1, then through 2 and 3 to closing, or back to 1 when a question is declined. SystemData
 * changes only in Store, whereas full screen and the BGM volume are applied as soon as they are
 * altered.
 */
#include "screens/SystemScreen.h"

#include <algorithm>
#include <cstdio>

#include "core/ErrorLog.h"
#include "core/MenuCommands.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "screens/SettingsTrace.h"
#include "screens/ReturnQuestion.h"
#include "script/VariableStore.h"
#include "sound/SoundChannels.h"

namespace {

constexpr char kSceneSkipVariable[] = "g_シーンスキップ";
constexpr char kGameCaption[] = "『ヴェルナール』";

// A choice group: its buttons top to bottom, where they are, the parts
// column of each and the row of the chosen look (hovered: 21 lower).
struct ChoiceGroup {
    int first, count;  // items first .. first + count - 1
    int x, y;          // top button
    int chosenRow;
};
// Each `first` must be an item that ChosenOf switches on, since its default branch answers for
// full screen. The enum must list the items of a group without gaps from top to bottom, because
// Draw counts on from `first`.
constexpr ChoiceGroup kGroups[] = {
    {kSysSceneSkipOn, 2, 458, 90, 168},   {kSysSpeedNormal, 3, 128, 176, 0},
    {kSysEffectNormal, 3, 128, 283, 42},  {kSysSkipUnreadOff, 2, 128, 390, 84},
    {kSysFullScreenOn, 2, 128, 476, 126},
};

// Text speed choices: 0 instant, 1 normal (3), 2 fast (1).
constexpr int kSpeedOfChoice[3] = {0, 3, 1};

// The chosen button of the group that starts with `first`.
int ChosenOf(int first, const SystemMenuValues& v) {
    // Values outside the known ones fall to the last branch, so each group has exactly one chosen
    // button: a text speed of 0 or 5 marks the instant one.
    switch (first) {
        case kSysSceneSkipOn:
            return v.sceneSkip ? kSysSceneSkipOn : kSysSceneSkipOff;
        case kSysSpeedNormal:
            return v.textSpeed == 1   ? kSysSpeedNormal
                   : v.textSpeed == 2 ? kSysSpeedFast
                                      : kSysSpeedNone;
        case kSysEffectNormal:
            return v.screenEffect == 1   ? kSysEffectNormal
                   : v.screenEffect == 2 ? kSysEffectFast
                                         : kSysEffectNone;
        case kSysSkipUnreadOff:
            return v.skipUnread ? kSysSkipUnreadOn : kSysSkipUnreadOff;
        default:
            return v.fullScreen ? kSysFullScreenOn : kSysFullScreenOff;
    }
}

// Relies on BGM, SE and the eight voices following each other in the enum. The auto wait comes
// right after them and is left out because its track lies elsewhere on the page.
bool IsVolumeSlider(int item) { return item >= kSysBgm && item < kSysVoice1 + 8; }
bool IsSlider(int item) { return IsVolumeSlider(item) || item == kSysAutoWait; }
bool IsBottom(int item) { return item == kSysBack || item == kSysTitle || item == kSysQuit; }

Button Rect(int command, int left, int top, int right, int bottom) {
    Button b;
    b.command = command;
    b.hit = {left, top, right, bottom};
    b.pointerX = (left + right) / 2;
    b.pointerY = (top + bottom) / 2;
    return b;
}

int Clamp100(int v) { return std::clamp(v, 0, 100); }

}  // namespace

// The settings store volumes the other way round, 0 being loudest, so a stored 30 shows as 70. The
// auto wait is stored in tenths of the slider: 7 shows as 70, and 12 is cut to 100.
void LoadSystemMenuValues(const SystemData& d, int sceneSkip, SystemMenuValues& v) {
    v.sceneSkip = sceneSkip == 1 ? 1 : 0;
    switch (d.m_TextSpeed) {
        case 0:
            v.textSpeed = 0;
            break;
        case 3:
            v.textSpeed = 1;
            break;
        case 1:
            v.textSpeed = 2;
            break;
        default:
            break;  // a speed set in the option dialog: the choice stays
    }
    v.bgm = Clamp100(100 - d.m_BgmVolume);
    v.se = Clamp100(100 - d.m_SeVolume);
    for (int k = 0; k < 8; ++k) v.voice[k] = Clamp100(100 - d.m_VoiceVolume[k]);
    v.autoWait = Clamp100(10 * d.m_AutoWaitPage);
    v.fullScreen = d.m_FullScreen == 1 ? 1 : 0;
    v.screenEffect = std::clamp<int>(d.m_ScreenEffects, 0, 2);
    v.skipUnread = d.m_SkipUnread == 1 ? 1 : 0;
}

// The inverse of the load, but coarser for the auto wait: integer division stores 75 as 7, which
// comes back as 70. The wait after a page and the wait after a voice share the one slider.
int StoreSystemMenuValues(const SystemMenuValues& v, SystemData& d) {
    d.m_TextSpeed = kSpeedOfChoice[std::clamp(v.textSpeed, 0, 2)];
    d.m_BgmVolume = 100 - Clamp100(v.bgm);
    d.m_SeVolume = 100 - Clamp100(v.se);
    for (int k = 0; k < 8; ++k) d.m_VoiceVolume[k] = 100 - Clamp100(v.voice[k]);
    d.m_AutoWaitPage = d.m_AutoWaitVoice = Clamp100(v.autoWait) / 10;
    d.m_FullScreen = v.fullScreen;
    d.m_ScreenEffects = v.screenEffect;
    d.m_SkipUnread = v.skipUnread;
    return v.sceneSkip ? 1 : 0;
}

// 120 pixels of track stand for 100 steps: x = 644 gives 60 * 100 / 120 = 50. Draw puts the knob
// for 50 at 576 + 60 = 636, and with a width of 16 its middle is at 644 again, under the pointer.
// A change to the track has to be made in both places.
int SystemMenuVolumeAt(int x) { return x < 585 ? 0 : std::min(100, (x - 584) * 100 / 120); }
int SystemMenuAutoWaitAt(int x) { return x < 162 ? 0 : std::min(100, (x - 161) * 100 / 120); }

// The bands of the layout as half-open rectangles (a < x <= b is a + 1 <= x
// < b + 1), in the order the hit test tries them.
const ButtonTable& SystemMenuButtons() {
    static const ButtonTable table = [] {
        ButtonTable t;
        auto bottom = [&t](int command, int left, int right, int drawX, int w, int sx) {
            Button b = Rect(command, left + 1, 567, right, 587);
            b.x = drawX;
            b.y = 566;
            b.w = w;
            b.h = 21;
            b.hoverSx = b.heldSx = sx;
            b.hoverSy = 231;
            b.heldSy = 210;
            t.Add(b);
        };
        bottom(kSysBack, 404, 546, 404, 142, 0);
        bottom(kSysTitle, 546, 666, 546, 120, 142);
        bottom(kSysQuit, 672, 800, 672, 142, 262);
        t.Add(Rect(kSysSkipUnreadOff, 129, 391, 328, 411));
        t.Add(Rect(kSysSkipUnreadOn, 129, 412, 328, 432));
        t.Add(Rect(kSysFullScreenOn, 129, 477, 328, 497));
        t.Add(Rect(kSysFullScreenOff, 129, 498, 328, 518));
        t.Add(Rect(kSysSceneSkipOn, 459, 91, 658, 111));
        t.Add(Rect(kSysSceneSkipOff, 459, 112, 658, 132));
        t.Add(Rect(kSysSpeedNormal, 129, 177, 328, 197));
        t.Add(Rect(kSysSpeedFast, 129, 198, 328, 218));
        t.Add(Rect(kSysSpeedNone, 129, 219, 328, 239));
        t.Add(Rect(kSysEffectNormal, 129, 284, 328, 304));
        t.Add(Rect(kSysEffectFast, 129, 305, 328, 325));
        t.Add(Rect(kSysEffectNone, 129, 326, 328, 346));
        t.Add(Rect(kSysBgm, 577, 193, 712, 213));
        t.Add(Rect(kSysSe, 577, 220, 712, 240));
        // Voice rows are 27 pixels apart. For k = 2 the band starts at 350 and Draw places the
        // knob at 349, so both formulas must keep the same spacing.
        for (int k = 0; k < 8; ++k)
            t.Add(Rect(kSysVoice1 + k, 577, 296 + 27 * k, 712, 316 + 27 * k));
        t.Add(Rect(kSysAutoWait, 154, 111, 289, 131));
        return t;
    }();
    return table;
}

int SystemMenuHitTest(int x, int y) { return SystemMenuButtons().At(x, y); }

CSystemScreen::CSystemScreen(const ScreenServices& services) : m_Sv(services) {
    SetHandler(0, static_cast<Handler>(&CSystemScreen::Step));
    m_FadeLink.Clear();
}

bool CSystemScreen::IsActive() const {
    return m_Open && m_Sv.tasks && m_Sv.tasks->Contains(this) && !m_Link.IsDone();
}

// Overwrites m_Values from the settings, so calling it during editing would drop changes not yet
// stored. Missing pictures are logged and do not stop the screen; Draw copes without them.
void CSystemScreen::Prepare() {
    if (m_Sv.system) {
        const int sceneSkip = m_Sv.variables ? m_Sv.variables->Get(Sjis(kSceneSkipVariable)) : 0;
        LoadSystemMenuValues(*m_Sv.system, sceneSkip, m_Values);
    }
    const int format = m_Sv.backBuffer ? m_Sv.backBuffer->Format() : 0;
    for (auto [surface, name] :
         {std::pair{&m_Base, "sys_base.bmp"}, std::pair{&m_Parts, "sys_parts.bmp"}}) {
        // A picture is kept while its pixel format matches the back buffer. This lets Open reuse
        // what DrawPreview has loaded, and a changed format forces a reload.
        if (surface->HasPixels() && surface->Format() == format) continue;
        surface->Release();
        if (!m_Sv.pictures || surface->LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory,
                                                   format, m_Sv.pictures) != 0)
            ErrorLog().Printf("CSystemScreen::Prepare %s を読み込めません", name);
    }
}

// Refused while the screen is open, since Prepare would replace the values being edited and the
// drag in progress would be reset.
bool CSystemScreen::DrawPreview(CDirectDrawSurface& into) {
    if (IsActive()) return false;
    Prepare();
    m_Hover = m_DragItem = m_Pressed = 0;
    Draw(into);
    return true;
}

void CSystemScreen::Draw(CDirectDrawSurface& into) {
    if (!into.HasPixels()) return;
    if (m_Base.HasPixels())
        into.Blit(0, 0, 800, 600, m_Base, 0, 0, 0);
    else
        into.Fill(0, 0, 800, 600, 0, 0, 0);  // blank without its picture
    if (!m_Parts.HasPixels()) {
        into.MarkAllDirty();
        return;
    }
    // The knob being dragged is cut from column 0, the others from column 16.
    auto knob = [&](int item, int x, int y) {
        into.Blit(x, y, 16, 24, m_Parts, m_DragItem == item ? 0 : 16, 252, 2);
    };
    knob(kSysBgm, 576 + m_Values.bgm * 120 / 100, 192);
    knob(kSysSe, 576 + m_Values.se * 120 / 100, 219);
    for (int k = 0; k < 8; ++k)
        knob(kSysVoice1 + k, 576 + m_Values.voice[k] * 120 / 100, 295 + 27 * k);
    knob(kSysAutoWait, 153 + m_Values.autoWait * 120 / 100, 110);
    for (const ChoiceGroup& g : kGroups) {
        for (int b = 0; b < g.count; ++b) {
            const int item = g.first + b;
            // Row -1 draws nothing and leaves the base picture showing. The chosen look is tested
            // first, so hovering over the chosen button does not change it. With normal speed
            // chosen, hovering over fast (b = 1) copies from 200, 21 to 128, 197.
            int row = -1;
            if (item == ChosenOf(g.first, m_Values))
                row = g.chosenRow;
            else if (item == m_Hover)
                row = g.chosenRow + 21;
            if (row >= 0) into.Blit(g.x, g.y + 21 * b, 200, 21, m_Parts, 200 * b, row, 2);
        }
    }
    PartsPiece piece;
    // The held look needs the press to have begun on this same button; a press dragged in from
    // elsewhere shows the hover look.
    if (IsBottom(m_Hover) &&
        SystemMenuButtons().Piece(m_Hover, m_Pressed && m_DragItem == m_Hover, piece))
        into.Blit(piece.x, piece.y, piece.w, piece.h, m_Parts, piece.sx, piece.sy, 2);
    into.MarkAllDirty();
}

bool CSystemScreen::Open(int mode, TaskLink* waiter) {
    if (IsActive() || !m_Sv.tasks) return false;
    // The screen can be closed and yet still be linked in the task list, so the old entry is taken
    // out before StartTask inserts a new one.
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    Prepare();
    if (m_Sv.host) {
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, true);
        m_Sv.host->SetMenuItemEnabled(kMenuSave, false);
        m_Sv.host->SetMenuItemEnabled(kMenuLoad, false);
        m_Sv.host->SetMenuItemEnabled(kMenuSystem, false);
    }
    // These are leftovers of the previous run. IsActive, EventProc and Step all back out while
    // m_Link is done, so it has to be cleared before the task starts.
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    StartTask(*m_Sv.tasks, m_Sv.listeners, kPriorityScreens, waiter);
    if (m_Sv.listeners) BeginModal(*m_Sv.tasks, *m_Sv.listeners);
    m_Hover = m_DragItem = m_Pressed = m_Bottom = m_Answer = m_ReturnRequest = 0;
    m_FromGame = mode == kSystemMenuFade;
    m_Open = true;
    // The page starts out interactive. State 4 replaces this only when the back buffer, both work
    // surfaces and the host are there for a fade; otherwise the page simply appears on the next
    // pass.
    m_State = 1;
    platform::Trace("SCREEN system OPEN");
    const bool haveBack = m_Sv.backBuffer && m_Sv.backBuffer->HasPixels();
    if (m_FromGame && haveBack) {
        const int format = m_Sv.backBuffer->Format();
        // Close does not release these two, so a later opening in the same format reuses them.
        for (CDirectDrawSurface* s : {&m_Work, &m_Covered}) {
            if (s->HasPixels() && s->Format() == format) continue;
            s->Release();
            if (s->Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, format) != 0)
                ErrorLog().WriteLine("CSystemScreen work surface not created");
        }
        if (m_Covered.HasPixels() && m_Work.HasPixels()) {
            // The copy serves twice: as the starting picture of the fade and as the picture Close
            // puts back. The page is drawn into m_Work so that the back buffer stays untouched
            // until the fade runs.
            m_Covered.Blit(0, 0, 800, 600, *m_Sv.backBuffer, 0, 0, 0);
            Draw(m_Work);
            if (m_Sv.host) {
                // The screen takes input once the fade has ended.
                m_FadeLink.Clear();
                m_State = 4;
                m_Sv.host->CrossFade(m_Covered, m_Work, 500, &m_FadeLink);
            }
        }
    }
    return true;
}

// The one place that ties an item to its value. Null for anything but a slider, which makes
// SliderTo ignore such items.
int* CSystemScreen::SliderValue(int item) {
    if (item == kSysBgm) return &m_Values.bgm;
    if (item == kSysSe) return &m_Values.se;
    if (item >= kSysVoice1 && item < kSysVoice1 + 8) return &m_Values.voice[item - kSysVoice1];
    if (item == kSysAutoWait) return &m_Values.autoWait;
    return nullptr;
}

// Each step below 100 lowers the applied volume by 70: BGM 50 gives -3500 and 100 gives 0. Only
// m_Values and the first two channels change here, not the stored setting.
void CSystemScreen::SliderTo(int item, int value) {
    int* v = SliderValue(item);
    if (!v) return;
    *v = Clamp100(value);
    // The music follows the BGM knob while it is dragged.
    if (item == kSysBgm && m_Sv.channels)
        for (int i = 0; i < 2; ++i)
            if (SoundChannel* ch = m_Sv.channels->At(i))
                ch->ApplyVolume(-70 * (100 - m_Values.bgm));
}

// The samples play at the level in m_Values, so the player hears the new volume before it is
// stored. BGM needs no sample because the music itself follows the knob, and the auto wait makes
// no sound. Sample numbers start at 01: kSysVoice1 + 2 plays "voice-sample03.ogg".
void CSystemScreen::ReleaseSlider(int item) {
    if (item == kSysBgm) {
        SliderTo(kSysBgm, m_Values.bgm);
        return;
    }
    if (!m_Sv.channels) return;
    if (item == kSysSe) {
        m_Sv.channels->PlaySample(false, "se-sample.ogg", -70 * (100 - m_Values.se));
    } else if (item >= kSysVoice1 && item < kSysVoice1 + 8) {
        char name[32];
        std::snprintf(name, sizeof name, "voice-sample%02d.ogg", item - kSysVoice1 + 1);
        m_Sv.channels->PlaySample(true, name, -70 * (100 - m_Values.voice[item - kSysVoice1]));
    }
}

// Sets the choice number, not the stored speed: normal becomes 1 here and StoreSystemMenuValues
// turns it into 3. Full screen is the one choice that takes effect at once.
void CSystemScreen::Choose(int item) {
    switch (item) {
        case kSysSceneSkipOn:
        case kSysSceneSkipOff:
            m_Values.sceneSkip = item == kSysSceneSkipOn;
            break;
        case kSysSpeedNormal:
            m_Values.textSpeed = 1;
            break;
        case kSysSpeedFast:
            m_Values.textSpeed = 2;
            break;
        case kSysSpeedNone:
            m_Values.textSpeed = 0;
            break;
        case kSysEffectNormal:
            m_Values.screenEffect = 1;
            break;
        case kSysEffectFast:
            m_Values.screenEffect = 2;
            break;
        case kSysEffectNone:
            m_Values.screenEffect = 0;
            break;
        case kSysSkipUnreadOff:
        case kSysSkipUnreadOn:
            m_Values.skipUnread = item == kSysSkipUnreadOn;
            break;
        case kSysFullScreenOn:
        case kSysFullScreenOff:
            m_Values.fullScreen = item == kSysFullScreenOn;
            if (m_Links.applyFullScreen) m_Links.applyFullScreen(m_Values.fullScreen);
            break;
        default:
            break;
    }
}

void CSystemScreen::Store() {
    if (!m_Sv.system) return;
    // Kept so that the trace can compare the settings before and after the write.
    const SystemData before = *m_Sv.system;
    const std::string name = Sjis(kSceneSkipVariable);
    const int sceneBefore = m_Sv.variables ? m_Sv.variables->Get(name) : -1;
    const int scene = StoreSystemMenuValues(m_Values, *m_Sv.system);
    // Set is called only when the variable already exists. Without a variable store, the trace
    // gets -1 for both the old and the new value.
    if (m_Sv.variables && m_Sv.variables->Find(name) >= 0) (void)m_Sv.variables->Set(name, scene);
    TraceSettingChanges(before, *m_Sv.system, sceneBefore,
                        m_Sv.variables ? m_Sv.variables->Get(name) : -1);
    if (m_Sv.channels && m_Sv.host)
        m_Sv.channels->ApplySoundSettings(m_Sv.host->CurrentSoundSettings());
}

int CSystemScreen::EventProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (!m_Open || m_Link.IsDone()) return 0;
    // The casts keep the sign of the coordinates. A pointer dragged left of the window may give x
    // = -5; read as unsigned it would be 65531 and push the slider to 100 instead of 0.
    const int x = static_cast<short>(lParam & 0xFFFF);
    const int y = static_cast<short>((lParam >> 16) & 0xFFFF);
    switch (message) {
        case WM_MOUSEMOVE: {
            m_Hover = SystemMenuHitTest(x, y);
            if (!IsSlider(m_DragItem) || !m_Pressed) return 1;
            if (m_Hover == m_DragItem) {
                SliderTo(m_DragItem, m_DragItem == kSysAutoWait ? SystemMenuAutoWaitAt(x)
                                                                : SystemMenuVolumeAt(x));
            } else {
                // Off the band: the ends of the track, else as it was.
                const bool wait = m_DragItem == kSysAutoWait;
                // The limits are the left edges of the knob at 0 and 100, less one pixel at the
                // low end: 576 and 576 + 120 for volumes, 153 and 153 + 120 for the wait. Above
                // the BGM row at x = 640 the value stays put.
                if (x <= (wait ? 152 : 575))
                    SliderTo(m_DragItem, 0);
                else if (x > (wait ? 273 : 696))
                    SliderTo(m_DragItem, 100);
            }
            return 1;
        }
        case WM_LBUTTONDOWN:
            // During the fade and while a bottom button is being handled, clicks are swallowed
            // without effect.
            if (m_State != 1) return 1;
            m_Pressed = 1;
            // m_DragItem remembers the pressed item of any kind, not just sliders; the button-up
            // case compares against it.
            m_Hover = m_DragItem = SystemMenuHitTest(x, y);
            if (m_DragItem == kSysAutoWait)
                SliderTo(m_DragItem, SystemMenuAutoWaitAt(x));
            else if (IsVolumeSlider(m_DragItem))
                SliderTo(m_DragItem, SystemMenuVolumeAt(x));
            return 1;
        case WM_LBUTTONUP: {
            if (m_State != 1) return 1;
            m_Pressed = 0;
            const int item = m_Hover = SystemMenuHitTest(x, y);
            const int dragged = m_DragItem;
            m_DragItem = 0;
            if (IsSlider(dragged)) ReleaseSlider(dragged);
            // Releasing over a bottom button stores the settings, but the button itself acts only
            // if the press began on it as well.
            if (IsBottom(item)) {
                Store();
                if (item == dragged) {
                    m_Bottom = item;
                    m_State = 2;
                }
            } else if (item >= kSysSkipUnreadOff && item <= kSysEffectNone) {
                // Choices go by the release point alone. The range test works because all choice
                // items lie between these two in the enum.
                Choose(item);
            }
            return 1;
        }
        case WM_RBUTTONUP:
            if (m_State != 1) return 1;
            // A right click takes the same path as the back button, and Step then stores and
            // closes.
            m_Bottom = kSysBack;
            m_State = 2;
            return 1;
        default:
            return 0;
    }
}

// Asks straight away but leaves the outcome to the next Step. States 2 and 3 are refused because a
// bottom button is already being carried out. The result 1 means the request was taken, whatever
// the answer.
int CSystemScreen::RequestReturnToTitle() {
    if (!IsActive() || m_State == 2 || m_State == 3) return 0;
    const bool extras = m_Links.fromExtras && m_Links.fromExtras();
    m_ReturnRequest = AskReturnToTitle(extras) ? 2 : 1;
    return 1;
}

int CSystemScreen::Step() {
    if (!m_Open || m_Link.IsDone()) return 0;
    // Comes before the state switch, so an answered request overrides whatever the page was doing.
    // The settings are stored for a no as well as for a yes.
    if (m_ReturnRequest) {
        const bool yes = m_ReturnRequest == 2;
        m_ReturnRequest = 0;
        Store();
        if (yes) {
            EndGame();
            return 0;
        }
        m_State = 1;
    }
    switch (m_State) {
        case 4:
            // Opening: the fade draws until it ends.
            if (!m_FadeLink.IsReset()) return 0;
            m_FadeLink.Clear();
            m_State = 1;
            [[fallthrough]];
        case 1:
            if (m_Sv.backBuffer) Draw(*m_Sv.backBuffer);
            break;
        case 2:
            // Back asks nothing, so OK is the preset answer; the title and quit questions
            // overwrite it. State 3 acts on it in the next pass.
            m_Answer = IDOK;
            if (m_Bottom == kSysTitle) {
                const bool extras = m_Links.fromExtras && m_Links.fromExtras();
                m_Answer = AskReturnToTitle(extras) ? IDOK : IDCANCEL;
            } else if (m_Bottom == kSysQuit) {
                m_Answer = platform::ShowMessageBox("ゲームを終了します、宜しいですか？",
                                                    kGameCaption, MB_OKCANCEL | MB_ICONINFORMATION);
            }
            m_State = 3;
            break;
        case 3:
            // Anything but OK returns to the page with the edited values intact.
            if (m_Answer != IDOK) {
                m_State = 1;
                break;
            }
            if (m_Bottom == kSysBack) {
                // Needed for the right click, which gets here without the Store that a release
                // over a bottom button performs. The title branch has no Store of its own because
                // only such a release leads to it.
                Store();
                ApplySettings();
                Close(true);
            } else if (m_Bottom == kSysQuit) {
                Store();
                if (m_Links.quit) m_Links.quit();
                Close(false);
            } else {
                EndGame();
            }
            break;
        default:
            break;
    }
    return 0;
}

void CSystemScreen::ApplySettings() {
    // The game reads text speed, auto wait and skip settings as it goes;
    // the sound settings are applied here.
    if (m_Sv.channels && m_Sv.host)
        m_Sv.channels->ApplySoundSettings(m_Sv.host->CurrentSoundSettings());
}

// The link is called only if a game is running; from the title menu this just closes the page.
// Close looks at the game again after the link has run to set the menu items.
void CSystemScreen::EndGame() {
    IScreen* game = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kGame) : nullptr;
    if (game && game->IsActive() && m_Links.endGame) m_Links.endGame();
    Close(false);
}

void CSystemScreen::Close(bool restoreScreen) {
    if (m_Sv.host) {
        IScreen* game = m_Sv.screens ? m_Sv.screens->Get(ScreenId::kGame) : nullptr;
        const bool playing = game && game->IsActive();
        m_Sv.host->SetMenuItemEnabled(kMenuTitle, playing);
        m_Sv.host->SetMenuItemEnabled(kMenuSave, playing);
        m_Sv.host->SetMenuItemEnabled(kMenuLoad, true);
        m_Sv.host->SetMenuItemEnabled(kMenuSystem, true);
    }
    // m_Covered keeps its pixels from an earlier opening, so m_FromGame must confirm that this run
    // filled it. Otherwise an old game picture could be put on the screen.
    if (restoreScreen && m_FromGame && m_Covered.HasPixels() && m_Sv.backBuffer) {
        m_Sv.backBuffer->Blit(0, 0, 800, 600, m_Covered, 0, 0, 0);
        m_Sv.backBuffer->MarkAllDirty();
    }
    m_Open = false;
    m_State = 0;
    m_DragItem = m_Pressed = 0;
    // The next Prepare loads both pictures again.
    m_Base.Release();
    m_Parts.Release();
    // Undoes the BeginModal of Open under the same condition, before the task itself is stopped.
    if (m_Sv.tasks && m_Sv.listeners) EndModal(*m_Sv.tasks, *m_Sv.listeners);
    platform::Trace("SCREEN system CLOSE");
    StopTask();
}
