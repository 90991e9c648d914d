// A pause of a given length that the player may cut short: the title sequence
// waits on it between the brand logo and the opening movie.
//
// Start(duration, waiter) inserts the task at the game band and registers it
// for input; the caller then allows skipping (m_SkipAllowed = 1). While it
// runs and skipping is allowed, Enter (key up) or a left click (button up)
// ends it on its next pass and marks it skipped. Otherwise it ends on the
// first pass at or after start + duration. Ending releases the waiter once
// (when the signal flag is set), takes the task out of the list and sets done.
#pragma once
#include <cstdint>

#include "core/ScreenTask.h"

class CTimedWaitTask : public CScreenTask {
  public:
    CTimedWaitTask(CTaskManager* tasks, ListenerList* listeners);

    void Start(std::uint32_t durationMs, TaskLink* waiter);
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    bool Skipped() const { return m_Skipped != 0; }
    std::uint32_t Duration() const { return m_Duration; }

    int m_Signal = 1;

  private:
    int Pass0();
    void Finish();

    CTaskManager* m_Tasks;
    ListenerList* m_Listeners;
    std::uint32_t m_Duration = 0;
    std::uint32_t m_StartTime = 0;
    int m_Skipped = 0;
};
