/*
 * Keeps tasks in a doubly linked list, ascending by priority between two fixed end nodes, and runs
 * one pass handler of each per RunPass. Killed tasks are unlinked after the walk. Those marked for
 * auto-delete then wait in m_Deferred until an EndFrame whose latest pass queued none.
 */
#include "core/TaskManager.h"

CTaskManager::CTaskManager() {
    m_Head.m_Name = "HeadTask";
    m_Head.m_Priority = 0;
    m_Tail.m_Name = "TailTask";
    m_Tail.m_Priority = 0xFFFFFFFFu;
    m_Head.m_Next = &m_Tail;
    m_Tail.m_Prev = &m_Head;
}

CTaskManager::~CTaskManager() {
    // Tasks that outlive the list must not reach back into it.
    for (CTask* t = m_Head.m_Next; t && t != &m_Tail; t = t->m_Next) t->m_Owner = nullptr;
    // Deletes only tasks already queued; those still linked are left to their owners.
    FlushDeferred();
}

int CTaskManager::Insert(CTask* task, std::uint32_t priority) {
    // This priority is reserved for the tail node.
    if (priority == 0xFFFFFFFFu) return 1;
    if (Contains(task)) return 2;
    task->m_Priority = priority;
    // The last node whose priority is lower: walk back from the tail.
    CTask* before = m_Tail.m_Prev;
    while (before != &m_Head && before->m_Priority >= priority) before = before->m_Prev;
    // Equal priorities are passed over too, so the newest runs first: a second 20 added to 10, 20
    // lands between them.
    CTask* after = before->m_Next;
    task->m_Prev = before;
    task->m_Next = after;
    before->m_Next = task;
    after->m_Prev = task;
    task->m_Owner = this;
    return 0;
}

int CTaskManager::InsertAutoDelete(CTask* task, std::uint32_t priority, int flag) {
    int r = Insert(task, priority);
    if (r == 0) task->m_AutoDelete = flag;
    return r;
}

// Compares addresses only and never reads through the given pointer.
int CTaskManager::Contains(const CTask* task) const {
    if (!task) return 0;
    for (const CTask* t = &m_Head; t; t = t->m_Next)
        if (t == task) return 1;
    return 0;
}

void CTaskManager::SetSuspendedRange(std::uint32_t low, std::uint32_t high, int value) {
    for (CTask* t = &m_Head; t; t = t->m_Next)
        if (t->m_Priority >= low && t->m_Priority <= high) t->m_Suspended = value;
}

int CTaskManager::Unlink(CTask* task) {
    if (!task->m_Next) return 2;
    if (!task->m_Prev) return 1;
    task->m_Prev->m_Next = task->m_Next;
    task->m_Next->m_Prev = task->m_Prev;
    task->m_Owner = nullptr;
    // The stale links stay: membership is always decided by a walk.
    if (task->m_AutoDelete) {
        // Cleared so that a further Unlink cannot queue the task twice.
        task->m_AutoDelete = 0;
        m_Deferred.push_back(task);
        m_RemovedInPass = 1;
        return 3;
    }
    return 0;
}

void CTaskManager::RemoveKilled() {
    CTask* t = m_Head.m_Next;
    while (t && t != &m_Tail) {
        CTask* next = t->m_Next;
        if (t->m_Killed) {
            // Reset so that the object can be inserted again and run.
            t->m_Killed = 0;
            t->m_Suspended = 0;
            Unlink(t);
        }
        t = next;
    }
}

void CTaskManager::RunPass(int phase) {
    m_RemovedInPass = 0;
    for (CTask* t = &m_Head; t;) {
        t->Exec(phase);
        // Read after Exec, so a task inserted further down runs in this same pass, and one that
        // unlinked itself still leads on through its stale link.
        t = t->m_Next;
    }
    RemoveKilled();
}

std::uint32_t CTaskManager::FramesUntilDue(std::uint32_t nowMs) const {
    std::uint32_t due = CTask::kNoFrameDue;
    for (const CTask* t = m_Head.m_Next; t && t != &m_Tail; t = t->m_Next) {
        if (t->m_Killed || t->m_Suspended) continue;
        const std::uint32_t d = t->FramesUntilDue(nowMs);
        // A task answering 0 counts as 1, the earliest possible frame, which also ends the search.
        if (d < due) due = d < 1 ? 1 : d;
        if (due == 1) break;
    }
    return due;
}

void CTaskManager::EndFrame() {
    if (m_RemovedInPass == 0) FlushDeferred();
}

void CTaskManager::FlushDeferred() {
    std::vector<CTask*> doomed;
    // Swapped out first: a destructor that queues more tasks fills the new list, not the one being
    // walked.
    doomed.swap(m_Deferred);
    for (CTask* t : doomed) delete t;
}

void CTaskManager::RemoveAll() {
    CTask* t = m_Head.m_Next;
    while (t && t != &m_Tail) {
        CTask* next = t->m_Next;
        t->m_Killed = 0;
        Unlink(t);
        t = next;
    }
    // Deletes at once without waiting for EndFrame, so call this outside RunPass, which still
    // reads the current node.
    FlushDeferred();
}
