/*
 * Runs a timed picture change as a task, leaving the picture itself to the hooks Setup, Frame and
 * DrawFinal. Start checks the destination, lets Setup prepare the run and links the task; Pass0
 * then hands the elapsed time to Frame until it reports the end or a skip is requested. Both ways
 * lead through End, which draws the final picture, frees what the run made and stops the task. The
 * helpers below turn durations into steps and manage work surfaces and grey pictures.
 */
#include "scene/Transition.h"

#include <algorithm>
#include <cstdlib>

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "gfx/DIB.h"
#include "platform/Trace.h"

namespace {
// Text returns a reference, so a number out of range needs a string that outlives the call.
const std::string kEmpty;
}

// Folds only the ASCII letters A to Z, independent of the locale; other bytes must match exactly.
bool SameKeyword(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// ------------------------------------------------------------------ params

const std::string& TransitionParams::Text(int p) const {
    // Parameters count from 1 as in the script, so number 1 is element 0.
    if (p < 1 || static_cast<std::size_t>(p) > text.size()) return kEmpty;
    return text[static_cast<std::size_t>(p - 1)];
}

int TransitionParams::Value(int p) const {
    if (p < 1 || static_cast<std::size_t>(p) > value.size()) return 0;
    return value[static_cast<std::size_t>(p - 1)];
}

bool TransitionParams::Is(int p, std::string_view keyword) const { return SameKeyword(Text(p), keyword); }

// A text without a leading number gets the value 0, and "12abc" gets 12.
TransitionParams TransitionParams::FromTexts(std::initializer_list<std::string> texts) {
    TransitionParams p;
    for (const std::string& t : texts) {
        p.text.push_back(t);
        // Decimal number at the start of the text, like a literal parameter.
        const char* s = t.c_str();
        p.value.push_back(static_cast<int>(std::strtol(s, nullptr, 10)));
    }
    return p;
}

std::uint32_t TransitionEnv::Now() const { return clock ? clock() : ::Now(); }

// ------------------------------------------------------------------ task

CTransition::CTransition(const char* kindName, const char* taskName) : m_KindName(kindName), m_DefaultKind(kindName) {
    m_Name = taskName;
    m_ListenerName = taskName;
    SetHandler(0, static_cast<Handler>(&CTransition::Pass0));
}

int CTransition::Start(const TransitionParams& params, CDirectDrawSurface* dest, CDirectDrawSurface* before,
                       CDirectDrawSurface* after, int skippable, TaskLink* waiter) {
    // A running change is finished first, while the fields still describe it, so its final picture
    // lands on its own destination.
    if (m_Active) Abort();
    m_Dest = dest;
    m_Before = before;
    m_After = after;
    m_Divisor = params.divisor >= 2 ? params.divisor : 1;
    m_KindName = params.Kind().empty() ? m_DefaultKind : params.Kind();
    // Defaults for a Setup that sets no duration or steps; they have to be in place before it is
    // called.
    m_Duration = 1;
    m_StepMs = 1;
    m_StepSize = 1;
    if (dest && dest->HasPixels()) {
        const RECT& r = params.rect;
        // An empty rectangle means the whole destination. Others are cut to it: left -20 and right
        // 900 on a surface 800 wide give x 0 and width 800.
        if (r.right > r.left && r.bottom > r.top) {
            m_X = std::max(0, static_cast<int>(r.left));
            m_Y = std::max(0, static_cast<int>(r.top));
            m_W = std::min(dest->Width(), static_cast<int>(r.right)) - m_X;
            m_H = std::min(dest->Height(), static_cast<int>(r.bottom)) - m_Y;
        } else {
            m_X = m_Y = 0;
            m_W = dest->Width();
            m_H = dest->Height();
        }
    }
    // The width and height tests catch a rectangle wholly outside: left 850 on a surface 800 wide
    // gives width -50.
    const bool usable = m_Env && m_Env->tasks && dest && dest->HasPixels() && m_W > 0 && m_H > 0;
    if (!usable) ErrorLog().Printf("CTransition::Start %s: no destination or task list", m_KindName.c_str());
    if (!usable || Setup(params) == 0) {
        // Setup may have failed halfway, so its leftovers are freed here, and the waiter is
        // released because no task will ever do it.
        FreeTemporary();
        ReleaseWork();
        if (m_Env && m_Env->setRunning) m_Env->setRunning(0);
        if (waiter) waiter->m_Reset = 1;
        return 0;
    }
    m_SkipAllowed = skippable;
    m_SkipRequested = 0;
    m_Link.m_Reset = 0;
    // A run that ended earlier in this very pass is still linked (killed);
    // take it out so that the insertion below cannot be undone at the end of
    // the pass.
    if (m_Env->tasks->Contains(this)) m_Env->tasks->Unlink(this);
    // The object is reused from run to run, so the marks of an earlier end are cleared before it
    // is linked again.
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    StartTask(*m_Env->tasks, m_Env->listeners, kBand, waiter);
    m_Active = true;
    // Taken after Setup, so time spent loading pictures does not count as progress.
    m_StartTime = m_Env->Now();
    if (m_Env->setRunning) m_Env->setRunning(1);
    platform::Trace("%s %s %u START", m_TraceWhat, m_KindName.c_str(), m_Duration);
    return 1;
}

int CTransition::EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_Active) return 0;
    return SkipEventProc(hwnd, message, wParam, lParam);
}

int CTransition::Pass0() {
    if (m_Link.Idle()) return 0;
    if (!m_Active) return 0;
    // Tested before Frame, so a skipped run goes straight to its final picture.
    if (m_SkipRequested) {
        End(true);
        return 0;
    }
    if (Frame(Elapsed())) End(false);
    return 0;
}

// The final picture is drawn while temporary data and work surfaces still exist. AfterEnd comes
// last, when the task is stopped and the running flag is down. A second call does nothing.
void CTransition::End(bool skipped) {
    if (!m_Active) return;
    if (skipped) platform::Trace("%s %s %u SKIP", m_TraceWhat, m_KindName.c_str(), m_Duration);
    DrawFinal();
    FreeTemporary();
    ReleaseWork();
    m_Active = false;
    m_SkipRequested = 0;
    platform::Trace("%s %s %u END", m_TraceWhat, m_KindName.c_str(), m_Duration);
    StopTask();
    if (m_Env && m_Env->setRunning) m_Env->setRunning(0);
    AfterEnd();
}

void CTransition::Abort() { End(true); }

// Never yields 0, which SetSteps relies on when it divides. With divisor 2, 1000 becomes 500, and
// 1 becomes 0 and then 1.
void CTransition::SetDuration(int value) {
    long long d = value;
    if (m_Divisor > 1) d /= m_Divisor;
    m_Duration = d <= 0 ? 1u : static_cast<std::uint32_t>(std::min<long long>(d, 0x7FFFFFFF));
}

// Either the step time or the step size grows, and the other stays 1. For 255 steps, a duration of
// 1000 gives time 3 and size 1, while 100 gives time 1 and size 2.
void CTransition::SetSteps(int steps, std::uint32_t over) {
    if (steps < 1) steps = 1;
    const std::uint32_t d = over ? over : m_Duration;
    const std::uint32_t s = static_cast<std::uint32_t>(steps);
    m_StepMs = static_cast<int>(std::max<std::uint32_t>(1, d / s));
    m_StepSize = static_cast<int>(std::max<std::uint32_t>(1, s / d));
}

int CTransition::Progress(std::uint32_t t, int end) const {
    // Multiplied in 64 bits so that a long run cannot overflow. With step size 2 and end 255, 100
    // steps give 200, and 128 steps give 256, which is capped to 255.
    const unsigned long long p = static_cast<unsigned long long>(StepCount(t)) * static_cast<unsigned>(m_StepSize);
    return p >= static_cast<unsigned long long>(std::max(end, 0)) ? end : static_cast<int>(p);
}

void CTransition::RestartClock() { m_StartTime = m_Env->Now(); }

// Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32.
std::uint32_t CTransition::Elapsed() const { return m_Env->Now() - m_StartTime; }

void CTransition::ShowBefore() {
    if (m_Before && m_Before != m_Dest) m_Dest->Blit(m_X, m_Y, m_W, m_H, *m_Before, m_X, m_Y, 0);
}

bool CTransition::EnsureWork(CDirectDrawSurface& work) const {
    if (work.HasPixels() && work.Width() == m_Dest->Width() && work.Height() == m_Dest->Height() &&
        work.Format() == m_Dest->Format())
        return true;
    work.Release();
    // Noted before Create, so ReleaseWork covers a failed attempt too, and only once per surface.
    // One that already matched the destination is not added here.
    if (std::find(m_WorkMade.begin(), m_WorkMade.end(), &work) == m_WorkMade.end()) m_WorkMade.push_back(&work);
    if (work.Create(m_Dest->Width(), m_Dest->Height(), CDirectDrawSurface::kCapsSystemMemory, m_Dest->Format()) !=
        0) {
        ErrorLog().Printf("CTransition::EnsureWork %s: work surface %d x %d not created", m_KindName.c_str(),
                          m_Dest->Width(), m_Dest->Height());
        return false;
    }
    return true;
}

void CTransition::ReleaseWork() {
    for (CDirectDrawSurface* work : m_WorkMade) work->Release();
    m_WorkMade.clear();
}

void CTransition::CopyWhole(CDirectDrawSurface* to, const CDirectDrawSurface* from) {
    if (!to || !from || to == from) return;
    to->Blit(0, 0, to->Width(), to->Height(), *from, 0, 0, 0);
}

bool CTransition::LoadGreyPicture(const std::string& name, int width, int height, AlphaMap& out,
                                  IResourceSource* archive) const {
    CDIB dib;
    const bool read = !name.empty() && archive && dib.Read(name.c_str(), archive) == 0 && dib.IsCreated();
    // Without a requested size the map takes the size of the picture, or none if it was not read.
    if (width <= 0 || height <= 0) {
        width = read ? dib.DibWidth() : 0;
        height = read ? dib.DibHeight() : 0;
    }
    if (out.Width() != width || out.Height() != height || !out.Exists()) {
        out.Release();
        if (width > 0 && height > 0 && out.Create(width, height) != 0) return false;
    }
    // Whatever the picture does not cover stays 0; after a failed read the whole map is 0 at the
    // requested size.
    if (out.Exists()) out.Fill(0);
    if (!read) {
        ErrorLog().Printf("CTransition::LoadGreyPicture %s: picture %s not read", m_KindName.c_str(), name.c_str());
        return false;
    }
    const int w = std::min(width, dib.DibWidth()), h = std::min(height, dib.DibHeight());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = dib.Row(y);
        std::uint8_t* dst = out.Row(y);
        // Pixels are three bytes wide and the first one is taken as the grey level. A 640 x 480
        // picture in an 800 x 600 map fills only the top-left part.
        for (int x = 0; x < w; ++x) dst[x] = src[x * 3];
    }
    return true;
}
