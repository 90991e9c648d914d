// The usual shape of a screen or effect task: a task, a message listener, a
// completion link and the two skip flags, with the start, stop and modal
// protocols every screen follows.
#pragma once
#include "core/ListenerList.h"
#include "core/MessageListener.h"
#include "core/Task.h"
#include "core/TaskLink.h"
#include "core/TaskManager.h"

class CScreenTask : public CTask, public CMessageListener {
public:
    CScreenTask() { m_Link.Clear(); }

    // Start protocol: register the listener (when the task takes input),
    // insert into the band, clear done and remember the waiter.
    void StartTask(CTaskManager& tasks, ListenerList* listeners, std::uint32_t band,
                   TaskLink* waiter);
    // Stop protocol: killed, listener removal requested, done, signal the waiter.
    void StopTask();
    bool IsRunning(const CTaskManager& tasks) const { return tasks.Contains(this) != 0; }

    // Modal protocol: freeze everything from the menu band to the effect band
    // and every non-kept listener, except this screen itself.
    void BeginModal(CTaskManager& tasks, ListenerList& listeners);
    void EndModal(CTaskManager& tasks, ListenerList& listeners);

    // The shared skip handler: Enter (key up), left or right button up set
    // skip requested while skipping is allowed. Never consumes the message.
    int SkipEventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    TaskLink m_Link;
    int m_SkipRequested = 0;
    int m_SkipAllowed = 0;
};
