/*
 * Starts, stops and freezes screens by setting flags that the task and listener lists act on
 * later.
 */
#include "core/ScreenTask.h"

void CScreenTask::StartTask(CTaskManager& tasks, ListenerList* listeners, std::uint32_t band,
                            TaskLink* waiter) {
    if (listeners) listeners->Add(this, 0);
    tasks.Insert(this, band);
    m_Link.SetDone(0);
    if (waiter) m_Link.SetWaiter(waiter);
}

void CScreenTask::StopTask() {
    // Only marks the task: it leaves the task list at the end of a pass and the listener list when
    // the outermost dispatch ends.
    m_Killed = 1;
    m_RemoveRequested = 1;
    m_Link.SetDone(1);
    m_Link.SignalWaiter();
}

void CScreenTask::BeginModal(CTaskManager& tasks, ListenerList& listeners) {
    tasks.SetSuspendedRange(kPriorityScreens, kPriorityOverlay, 1);
    listeners.SetDisabledRange(0x80000000u, 0x80000000u, 1);
    // Must follow the two range calls, which may have frozen this screen too.
    m_Suspended = 0;
    if (m_Keep != 1) m_Disabled = 0;
}

void CScreenTask::EndModal(CTaskManager& tasks, ListenerList& listeners) {
    // The flags are not counted, so one call releases the whole range.
    tasks.SetSuspendedRange(kPriorityScreens, kPriorityOverlay, 0);
    listeners.SetDisabledRange(0x80000000u, 0x80000000u, 0);
}

int CScreenTask::SkipEventProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (m_Link.IsDone()) return 0;
    if (m_SkipAllowed == 1 &&
        ((message == WM_KEYUP && wParam == VK_RETURN) || message == WM_LBUTTONUP ||
         message == WM_RBUTTONUP))
        m_SkipRequested = 1;
    return 0;
}
