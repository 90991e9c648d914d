// Completion link of a task that someone waits for. When the task ends it
// sets done and raises its waiter's reset flag; the waiter resumes on its next
// pass (see the pass prologue below).
#pragma once
#include <cstdint>

struct TaskLink {
    TaskLink* m_Waiter = nullptr;
    std::uint8_t m_Done = 0;
    std::uint8_t m_Reset = 0;

    void Clear() {
        m_Waiter = nullptr;
        m_Done = 0;
        m_Reset = 0;
    }
    void SetWaiter(TaskLink* link) { m_Waiter = link; }
    void SetDone(std::uint8_t v) { m_Done = v; }
    bool IsDone() const { return m_Done != 0; }
    void SetReset(std::uint8_t v) { m_Reset = v; }
    bool IsReset() const { return m_Reset != 0; }
    void SignalWaiter() {
        if (m_Waiter) {
            m_Waiter->m_Reset = 1;
            m_Waiter = nullptr;
        }
    }
    // Pass-handler prologue of every screen task: a reset re-arms the task.
    // Returns true when the handler should do nothing this pass.
    bool Idle() {
        if (m_Reset) {
            m_Reset = 0;
            m_Done = 0;
        }
        return m_Done != 0;
    }
};
