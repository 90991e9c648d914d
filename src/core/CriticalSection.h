// Re-entrant lock: the same thread may enter again (a listener running a
// modal message box inside a dispatch re-enters the listener list).
#pragma once
#include <mutex>

class CriticalSection {
public:
    CriticalSection() = default;
    virtual ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_Mutex.lock(); }
    void Leave() { m_Mutex.unlock(); }

private:
    std::recursive_mutex m_Mutex;
};

// Scope guard for CriticalSection.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : m_Cs(cs) { m_Cs.Enter(); }
    ~CriticalSectionLock() { m_Cs.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_Cs;
};
