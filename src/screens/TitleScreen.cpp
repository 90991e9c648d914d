#include "screens/TitleScreen.h"

#include <cstdio>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "gfx/PixelFormat.h"
#include "platform/Trace.h"
#include "screens/TimedWaitTask.h"
#include "script/VariableStore.h"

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

int ItemTop(int item) { return kItemTop + kItemHeight * item; }

bool Set(const VariableStore& vars, const char* name) { return vars.Get(name) == 1; }

int Count(const VariableStore& vars, std::initializer_list<const char*> names) {
    int n = 0;
    for (const char* name : names) n += Set(vars, name) ? 1 : 0;
    return n;
}

int LastShown(int level) { return TitleItemShown(5, level) ? 5 : 4; }

}  // namespace

// --- the tables ----------------------------------------------------------------

int TitleEndingLevel(const VariableStore& vars) {
    int any = 0, main = 0;
    for (int i = 0; i < kEndingFlagCount; ++i) {
        if (!Set(vars, kEndingFlagNames[i])) continue;
        ++any;
        if (i < kMainEndingCount) ++main;
    }
    if (any == 0) return 0;
    if (main == 0) return 1;
    if (Set(vars, "g_SP_H001")) return 4;
    if (any == kEndingFlagCount) return 3;
    return 2;
}

bool TitleItemShown(int item, int level) {
    if (item == 3) return level >= 1;
    if (item == 5) return level >= 3;
    return item >= 0 && item < kItemCount;
}

int TitleHitTest(int x, int y, int level) {
    static const int kOrder[kItemCount] = {0, 1, 3, 2, 4, 5};
    for (int item : kOrder) {
        if (!TitleItemShown(item, level)) continue;
        if (x >= 0 && x < kItemWidth && y >= ItemTop(item) && y < ItemTop(item) + kItemHeight)
            return item;
    }
    return -1;
}

int TitleHighlightAt(int x, int y, int level) {
    if (x <= 0 || x > kItemWidth - 1) return -1;
    for (int item = 0; item < kItemCount; ++item) {
        if (!TitleItemShown(item, level)) continue;
        if (y > ItemTop(item) && y < ItemTop(item) + kItemHeight) return item;
    }
    return -1;
}

int TitleCursorUp(int selected, int level) {
    if (selected < 0 || selected >= kItemCount) return 0;
    if (selected == 0) return LastShown(level);
    if (selected == 4) return TitleItemShown(3, level) ? 3 : 2;
    return selected - 1;
}

int TitleCursorDown(int selected, int level) {
    if (selected < 0 || selected >= kItemCount) return 0;
    if (selected >= LastShown(level)) return 0;
    if (selected == 2) return TitleItemShown(3, level) ? 3 : 4;
    return selected + 1;
}

std::vector<TitleOverlay> TitleOverlays(const VariableStore& vars) {
    std::vector<TitleOverlay> out;
    const int level = TitleEndingLevel(vars);
    if (level <= 3) {
        const int right = Count(vars, {"g_UF_END", "g_CD_END", "g_H_TEPA_END"});
        if (right > 0) out.push_back({544, 0, 256, 518, 256 * (right - 1), 0});
        const int middle = Count(vars, {"g_UD_END", "g_CF_END", "g_H_LUSEN_END"});
        if (middle > 0) out.push_back({305, 0, 392, 518, 392 * (middle - 1), 518});
        if (Set(vars, "g_H_RANO_END")) out.push_back({87, 0, 360, 518, middle > 0 ? 768 : 1128, 0});
    }
    // The small pictures show at every level.
    if (Set(vars, "g_US_MUREL_END"))
        out.push_back({123, 276, 240, 210, Set(vars, "g_US_DAVI_END") ? 240 : 0, 1036});
    if (Set(vars, "g_US_DAVI_END"))
        out.push_back({123, 276, 240, 210, Set(vars, "g_US_BEXI_END") ? 720 : 480, 1036});
    if (Set(vars, "g_US_BEXI_END"))
        out.push_back({0, 276, 176, 210, Set(vars, "g_US_KOVA_END") ? 1136 : 960, 1036});
    if (Set(vars, "g_US_KOVA_END"))
        out.push_back({0, 276, 176, 210, Set(vars, "g_US_BEXI_END") ? 1352 : 1176, 770});
    return out;
}

const char* TitleBasePicture(int level) {
    static const char* const kBases[] = {"start_base_A.bmp", "start_base_B.bmp",
                                         "start_base_B2.bmp", "start_base_C.bmp",
                                         "start_base_D.bmp"};
    return kBases[level >= 0 && level <= 4 ? level : 0];
}

// --- the screen ----------------------------------------------------------------

CTitleScreen::CTitleScreen(const TitleHost& host) : m_Host(host) {
    m_Name = "CTitleScreen";
    m_ListenerName = "CTitleScreen";
    SetHandler(0, static_cast<Handler>(&CTitleScreen::Step));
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

void CTitleScreen::Open(int state) {
    SetMenu(0, {kTitleMenuBackToTitle, kTitleMenuSave, kTitleMenuLoad, kTitleMenuSystem});
    // A run that finished earlier in this pass is still linked (killed).
    if (m_Host.tasks && m_Host.tasks->Contains(this)) m_Host.tasks->Unlink(this);
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    if (m_Host.tasks) StartTask(*m_Host.tasks, m_Host.listeners, kPriorityScreens, nullptr);
    m_Link.SetDone(0);
    const int format = m_Host.backBuffer && m_Host.backBuffer->HasPixels()
                           ? m_Host.backBuffer->Format()
                           : gfx::kFormat8888;
    m_Parts.Release();
    if (!m_Host.pictures ||
        m_Parts.LoadPicture(kPartsPicture, CDirectDrawSurface::kCapsSystemMemory, format,
                            m_Host.pictures) != 0)
        ErrorLog().Printf("CTitleScreen::Open %s を読み込めません", kPartsPicture);
    for (CDirectDrawSurface* s : {&m_Before, &m_Work}) {
        if (s->HasPixels() && s->Format() == format) continue;
        s->Release();
        s->Create(kScreenWidth, kScreenHeight, CDirectDrawSurface::kCapsSystemMemory, format);
    }
    Compose();
    m_State = state;
    m_Selected = -1;
    m_Pressed = 0;
    m_LogoSkipped = false;
}

bool CTitleScreen::Flag(const char* name) const {
    return m_Host.variables && Set(*m_Host.variables, name);
}

void CTitleScreen::Compose() {
    static const VariableStore kNoVariables;
    const VariableStore& vars = m_Host.variables ? *m_Host.variables : kNoVariables;
    m_Level = TitleEndingLevel(vars);
    const int format = m_Host.backBuffer && m_Host.backBuffer->HasPixels()
                           ? m_Host.backBuffer->Format()
                           : gfx::kFormat8888;
    const char* base = TitleBasePicture(m_Level);
    m_TitlePicture.Release();
    if (!m_Host.pictures || m_TitlePicture.LoadPicture(base, CDirectDrawSurface::kCapsSystemMemory,
                                                       format, m_Host.pictures) != 0) {
        ErrorLog().Printf("CTitleScreen::Compose %s を読み込めません", base);
        m_TitlePicture.Release();
        m_TitlePicture.Create(kScreenWidth, kScreenHeight, CDirectDrawSurface::kCapsSystemMemory,
                              format);
    }
    if (!m_Parts.HasPixels()) return;
    for (const TitleOverlay& o : TitleOverlays(vars))
        m_TitlePicture.Blit(o.x, o.y, o.w, o.h, m_Parts, o.sx, o.sy, 2);
}

void CTitleScreen::SetMenu(int enabled, std::initializer_list<int> ids) {
    if (!m_Host.setMenuItemEnabled) return;
    for (int id : ids) m_Host.setMenuItemEnabled(id, enabled);
}

void CTitleScreen::CaptureScreen() {
    if (m_Host.backBuffer && m_Host.backBuffer->HasPixels() && m_Before.HasPixels())
        m_Before.Blit(0, 0, m_Before.Width(), m_Before.Height(), *m_Host.backBuffer, 0, 0, 0);
}

void CTitleScreen::Fade(CDirectDrawSurface& after, int ms) {
    Wait();
    if (m_Host.crossFade)
        m_Host.crossFade(m_Before, after, ms, &m_Link);
    else
        m_Link.SetReset(1);  // nothing to wait for
}

void CTitleScreen::Draw(bool force) {
    m_FrameToggle ^= 1;
    if (!force && m_FrameToggle == 0) return;
    CDirectDrawSurface* back = m_Host.backBuffer;
    if (!back || !back->HasPixels() || !m_TitlePicture.HasPixels()) return;
    back->Blit(0, 0, kScreenWidth, kScreenHeight, m_TitlePicture, 0, 0, 0);
    if (m_State < kIdle || !m_Parts.HasPixels()) return;
    const int item = TitleHighlightAt(m_MouseX, m_MouseY, m_Level);
    if (item < 0) return;
    const int sx = m_Pressed ? 1176 : 1312;
    back->Blit(0, ItemTop(item), kItemWidth, kItemHeight, m_Parts, sx, 518 + kItemHeight * item, 2);
}

int CTitleScreen::Step() {
    if (m_Link.Idle()) return 0;
    switch (m_State) {
        case kLogo: {
            CaptureScreen();
            m_Work.Release();
            const int format = m_Before.HasPixels() ? m_Before.Format() : gfx::kFormat8888;
            if (!m_Host.pictures ||
                m_Work.LoadPicture(kLogoPicture, CDirectDrawSurface::kCapsSystemMemory, format,
                                   m_Host.pictures) != 0) {
                ErrorLog().Printf("CTitleScreen logo %s を読み込めません", kLogoPicture);
                m_Work.Release();
                m_Work.Create(kScreenWidth, kScreenHeight, CDirectDrawSurface::kCapsSystemMemory,
                              format);
            }
            m_LogoSkipped = false;
            m_State = kPause;
            Fade(m_Work, 1000);
            char voice[32];
            std::snprintf(voice, sizeof voice, "logo_se%03d.ogg",
                          (m_Host.random ? m_Host.random() : 0) % 7 + 1);
            if (m_Host.playVoice) m_Host.playVoice(voice);
            break;
        }
        case kPause:
            if (m_LogoSkipped || !m_Host.wait) {
                m_State = kFadeIn;
                break;
            }
            m_State = kMovie;
            Wait();
            m_Host.wait->Start(2000, &m_Link);
            m_Host.wait->m_SkipAllowed = 1;
            break;
        case kMovie:
            m_State = kFadeIn;
            if (m_Host.wait && m_Host.wait->Skipped()) break;
            if (!Flag("g_EV001") || (m_Host.movieSkip && m_Host.movieSkip() != 0)) break;
            // A movie that does not start is passed over.
            if (m_Host.playOpeningMovie && m_Host.playOpeningMovie(&m_Link) == 1) Wait();
            break;
        case kFadeIn:
            CaptureScreen();
            m_State = kMenuOn;
            Draw(true);
            Fade(m_TitlePicture, 1000);
            break;
        case kMenuOn: {
            SetMenu(1, {kTitleMenuLoad, kTitleMenuSystem});
            char voice[32];
            std::snprintf(voice, sizeof voice, "title_se%03d.ogg",
                          (m_Host.random ? m_Host.random() : 0) % 7 + 1);
            if (m_Host.playVoice) m_Host.playVoice(voice);
            if (m_Host.playBgm) m_Host.playBgm("00.ogg");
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
            if (m_Host.loadedGameStarted && m_Host.loadedGameStarted()) {
                Finish();
            } else {
                m_State = kIdle;
                Draw(true);
            }
            break;
        case kExtras:
            if (m_Host.stopSe) m_Host.stopSe();
            if (m_Host.fadeOutBgm) m_Host.fadeOutBgm();
            m_State = kMenuOn;
            Wait();
            m_Host.openExtras(&m_Link, m_TitlePicture);
            break;
        case kSystem:
            if (m_Host.stopSe) m_Host.stopSe();
            m_State = kMenuOn;
            Wait();
            m_Host.openSystem(&m_Link);
            break;
        default:
            break;
    }
    return 0;
}

void CTitleScreen::Act() {
    const int item = m_Selected;
    m_State = kIdle;
    if (item >= 0) platform::Trace("SCREEN title ITEM %d", item);
    switch (item) {
        case 0:
        case 5:
            Draw(true);
            CaptureScreen();
            if (m_Work.HasPixels()) m_Work.Fill(0, 0, m_Work.Width(), m_Work.Height(), 0, 0, 0);
            SetMenu(0, {kTitleMenuBackToTitle, kTitleMenuSave, kTitleMenuLoad, kTitleMenuSystem});
            m_State = item == 0 ? kNewGame : kSpecial;
            Fade(m_Work, 500);
            break;
        case 1:
            if (!m_Host.openLoad) {
                ErrorLog().WriteLine("CTitleScreen load: the load screen has no screen yet");
                break;
            }
            if (m_Host.stopSe) m_Host.stopSe();
            m_State = kBackFromLoad;
            Wait();
            m_Host.openLoad(&m_Link);
            break;
        case 2:
            if (!m_Host.openSystem) {
                ErrorLog().WriteLine("CTitleScreen system: the system menu has no screen yet");
                break;
            }
            CaptureScreen();
            if (m_Host.drawSystemScreen) m_Host.drawSystemScreen(m_Work);
            m_State = kSystem;
            Fade(m_Work, 500);
            break;
        case 3:
            if (!m_Host.openExtras) {
                ErrorLog().WriteLine("CTitleScreen extras: the extras menu has no screen yet");
                break;
            }
            Draw(true);
            m_State = kExtras;
            break;
        case 4:
            if (m_Host.askQuit) m_Host.askQuit();
            break;
        default:
            break;
    }
}

void CTitleScreen::StartGame(const char* script) {
    if (m_Host.stopSe) m_Host.stopSe();
    if (!m_Host.startGame || !m_Host.startGame(script)) {
        // A missing script must not leave a black screen: back to the menu.
        ErrorLog().Printf("CTitleScreen::StartGame %s could not start", script);
        m_State = kFadeIn;
        return;
    }
    SetMenu(1, {kTitleMenuBackToTitle, kTitleMenuSave, kTitleMenuLoad, kTitleMenuSystem});
    Finish();
}

void CTitleScreen::Finish() {
    platform::Trace("SCREEN title CLOSE");
    m_State = 0;
    StopTask();
}

void CTitleScreen::RequestLoad() {
    if (m_Killed || m_Link.IsDone() || m_State != kIdle) return;
    m_Selected = 1;
    m_State = kAct;
}

void CTitleScreen::RequestSystem() {
    if (m_Killed || m_Link.IsDone() || m_State != kIdle) return;
    m_Selected = 2;
    m_State = kAct;
}

void CTitleScreen::SelectByKey(int item) {
    m_Selected = item;
    // The pointer follows, so the highlight shows the item.
    if (m_Host.setCursorPos) m_Host.setCursorPos(20, ItemTop(item) + 20);
}

int CTitleScreen::EventProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // A skip of the logo fade (the fade itself ends on the same input).
    if (m_State == kPause && m_Link.IsDone() &&
        ((message == WM_KEYUP && wParam == VK_RETURN) || message == WM_LBUTTONUP ||
         message == WM_RBUTTONUP))
        m_LogoSkipped = true;
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        m_MouseX = GET_X_LPARAM(lParam);
        m_MouseY = GET_Y_LPARAM(lParam);
    }
    if (m_Killed || m_Link.IsDone()) return 0;
    switch (message) {
        case WM_MOUSEMOVE:
            m_Selected = TitleHitTest(m_MouseX, m_MouseY, m_Level);
            break;
        case WM_LBUTTONDOWN:
            m_Pressed = 1;
            break;
        case WM_LBUTTONUP:
            m_Pressed = 0;
            if (m_State == kIdle) m_State = kAct;
            if (m_Selected < 0) m_Selected = TitleHitTest(m_MouseX, m_MouseY, m_Level);
            break;
        case WM_KEYUP:
            if (wParam == VK_RETURN) {
                if (m_State == kIdle) {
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
