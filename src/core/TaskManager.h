// The priority-ordered task list, walked twice per frame.
//
// Bands: 0x70000000 full-screen menus and screens; 0x80000000 the game layer;
// 0x90000000 effects over the game; 0xA0000000 the message window;
// 0xFFFFFFFE presentation (always last).
#pragma once
#include <cstdint>
#include <vector>

#include "core/Task.h"

constexpr std::uint32_t kPriorityScreens = 0x70000000u;
constexpr std::uint32_t kPriorityGame = 0x80000000u;
constexpr std::uint32_t kPriorityOverlay = 0x90000000u;
constexpr std::uint32_t kPriorityMessageWindow = 0xA0000000u;
constexpr std::uint32_t kPriorityPresent = 0xFFFFFFFEu;

class CTaskManager {
public:
    CTaskManager();
    virtual ~CTaskManager();
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;

    // 1: priority 0xFFFFFFFF refused; 2: already in the list; 0: inserted
    // after the last node of lower priority (so among equals the newest runs first).
    int Insert(CTask* task, std::uint32_t priority);
    int InsertAutoDelete(CTask* task, std::uint32_t priority, int flag);
    int Contains(const CTask* task) const;
    void SetSuspendedRange(std::uint32_t low, std::uint32_t high, int value);
    // 2: the tail; 1: the head; 3: unlinked and queued for deletion; 0: unlinked.
    int Unlink(CTask* task);
    void RemoveKilled();
    void RunPass(int phase);
    void EndFrame();
    void FlushDeferred();
    void RemoveAll();

    // One frame: pass 0, pass 1, end of frame.
    void RunFrame() {
        RunPass(0);
        RunPass(1);
        EndFrame();
    }

    // The earliest FramesUntilDue of the tasks that run (neither killed nor
    // suspended); CTask::kNoFrameDue when none has anything due.
    std::uint32_t FramesUntilDue(std::uint32_t nowMs) const;
    // Frame periods this frame stands for: 1, or more after the loop left out
    // frames nobody needed (frame-counted animations catch up by it).
    std::uint32_t FrameStep() const { return m_FrameStep; }
    void SetFrameStep(std::uint32_t periods) { m_FrameStep = periods ? periods : 1; }

    CTask* Head() { return &m_Head; }
    CTask* Tail() { return &m_Tail; }
    std::size_t DeferredCount() const { return m_Deferred.size(); }

private:
    CTask m_Head;
    CTask m_Tail;
    std::vector<CTask*> m_Deferred;
    int m_RemovedInPass = 0;
    std::uint32_t m_FrameStep = 1;
};

// The frame of the 30-per-second loop (1: the next, which starts about now)
// by whose start ms milliseconds will have passed, rounded down: a deadline
// is met one frame early rather than late.
constexpr std::uint32_t FramesUntilMs(std::uint32_t ms) {
    return static_cast<std::uint32_t>(1 + static_cast<std::uint64_t>(ms) * 30 / 1000);
}
