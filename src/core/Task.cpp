/*
 * Runs a task's pass handlers and takes the task out of its list on destruction.
 */
#include "core/Task.h"

#include "core/TaskManager.h"

CTask::CTask() {
    // Each slot holds a callable handler, so Exec needs no null check.
    for (auto& h : m_Handlers) h = &CTask::NoOp;
}

CTask::~CTask() {
    if (m_Owner) {
        m_AutoDelete = 0;  // being destroyed already: never queue it for deletion
        m_Owner->Unlink(this);
    }
}

int CTask::Exec(int phase) {
    if (m_Killed) return m_Killed;
    if (m_Suspended) return m_Suspended;
    if (phase < 0 || phase >= kPassCount) return 0;
    return (this->*m_Handlers[phase])();
}

void CTask::SetHandler(int phase, Handler handler) {
    if (phase >= 0 && phase < kPassCount) m_Handlers[phase] = handler ? handler : &CTask::NoOp;
}
