/*
 * Waits by comparing the clock with the start time on each pass instead of blocking. Input only
 * sets flags; the next pass sees them and ends the wait through Finish. Start clears
 * m_SkipAllowed, so permission to skip has to be given after each Start.
 */
#include "screens/TimedWaitTask.h"

#include "core/Clock.h"

CTimedWaitTask::CTimedWaitTask(CTaskManager* tasks, ListenerList* listeners)
    : m_Tasks(tasks), m_Listeners(listeners) {
    m_Name = "CTimedWaitTask";
    m_ListenerName = "CTimedWaitTask";
    SetHandler(0, static_cast<Handler>(&CTimedWaitTask::Pass0));
    m_Link.SetDone(1);
}

void CTimedWaitTask::Start(std::uint32_t durationMs, TaskLink* waiter) {
    m_Signal = 1;
    m_Duration = durationMs;
    m_StartTime = Now();
    // A run that ended earlier in this pass is still linked (killed): take it
    // out so the end of the pass cannot undo the new insertion.
    if (m_Tasks && m_Tasks->Contains(this)) m_Tasks->Unlink(this);
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    if (m_Tasks)
        StartTask(*m_Tasks, m_Listeners, kPriorityGame, waiter);
    else
        m_Link.SetWaiter(waiter);
    m_SkipRequested = 0;
    m_SkipAllowed = 0;
    m_Skipped = 0;
}

int CTimedWaitTask::EventProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (m_Link.IsDone() || m_SkipAllowed != 1) return 0;
    if ((message == WM_KEYUP && wParam == VK_RETURN) || message == WM_LBUTTONUP) {
        // m_Skipped stays set for the caller to read after the end, while the pass consumes
        // m_SkipRequested.
        m_Skipped = 1;
        m_SkipRequested = 1;
    }
    return 0;
}

int CTimedWaitTask::Pass0() {
    if (m_Link.Idle()) return 0;
    if (m_SkipRequested) {
        m_SkipRequested = 0;
        Finish();
        return 0;
    }
    // A duration of 0 ends on the first pass.
    if (Now() - m_StartTime >= m_Duration) Finish();
    return 0;
}

void CTimedWaitTask::Finish() {
    if (m_Signal == 1) m_Link.SignalWaiter();
    m_Killed = 1;
    m_RemoveRequested = 1;
    m_Link.SetDone(1);
}
