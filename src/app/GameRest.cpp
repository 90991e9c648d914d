// Resting between frames while nothing is due (see app/IdleWait.h).
#include <algorithm>

#include "app/Entry.h"
#include "app/GameApp.h"
#include "app/IdleWait.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {
// The rest is taken in slices, so a quit signal is seen and the mixer
// without a device keeps in step with the clock meanwhile.
constexpr std::uint32_t kRestSliceMs = 200;
}  // namespace

void CGameApp::RestUntilDue() {
    m_Tasks.SetFrameStep(1);
    platform::IWindow* w = m_Window.Platform();
    if (!w || !m_Window.Exists()) return;
    FramePacer& pacer = m_Draw.Pacer();
    IdleState s;
    s.realWindow = !m_Options.headless && !w->IsHeadless() && !platform::IsVirtualClock();
    s.everyFrameCounts = m_InputLoaded || m_Options.hasQuitAfter || !m_Options.snapshots.empty() ||
                         !m_Options.audioOut.empty();
    s.quitting = m_QuitRequested != 0 || QuitSignalled() || m_ScreenshotPending;
    s.unpaced = pacer.m_Rate == 0;
    // The cheap answers first: the task list is walked only when a rest is possible.
    s.framesDue = CTask::kNoFrameDue;
    if (FramesToLeaveOut(s) == 0) return;
    s.messageWaiting = w->PeekMessage(nullptr);
    s.windowBusy = w->WantsFrames();
    s.framesDue = m_Tasks.FramesUntilDue(platform::NowMs());
    const std::uint32_t leftOut = FramesToLeaveOut(s);
    if (leftOut == 0) return;

    const std::uint32_t restStart = pacer.m_Schedule;
    const std::uint32_t restEnd = pacer.Skip(leftOut);
    for (;;) {
        const std::uint32_t t = platform::NowMs();
        const std::uint32_t left = restEnd - t;
        if (left == 0 || left > 0x80000000u) break;  // the frame due has come
        if (QuitSignalled() || !m_Window.Exists()) break;
        const bool input = w->WaitForMessage(std::min(left, kRestSliceMs));
        const std::uint32_t after = platform::NowMs();
        platform::AudioPump(after - m_LastPump);
        m_LastPump = after;
        if (input) break;
    }
    const std::uint32_t now = platform::NowMs();
    const std::uint32_t frames = FramesAfterRest(restStart, restEnd, leftOut, now);
    // Cut short by input: the next frame starts at once and the pace from it.
    if (frames <= leftOut) pacer.Restart(now);
    m_Tasks.SetFrameStep(frames);
}
