// One node of a task list. Every screen, effect, channel and the presentation
// itself is a task; the frame loop runs each task's pass handlers.
#pragma once
#include <cstdint>
#include <string>

class CTaskManager;

class CTask {
  public:
    using Handler = int (CTask::*)();
    static constexpr int kPassCount = 16;

    CTask();
    // A task destroyed while still in a list leaves it, so the list never
    // holds a dangling node whatever order its owners are torn down in.
    virtual ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Runs pass handler `phase`, unless the task is killed or suspended, in
    // which case that flag is returned and nothing runs.
    virtual int Exec(int phase);

    // How many frames from the one just run this task next has something to
    // do: 1 (the default) is the very next frame, as for anything animated or
    // polled; kNoFrameDue is never until input arrives. The frame loop of a
    // real window may leave out the frames before the earliest one due.
    static constexpr std::uint32_t kNoFrameDue = 0xFFFFFFFFu;
    virtual std::uint32_t FramesUntilDue(std::uint32_t nowMs) const { return 1; }

    // Derived classes install their handlers with
    //   SetHandler(0, static_cast<Handler>(&CMyTask::Pass0));
    void SetHandler(int phase, Handler handler);
    int NoOp() { return 0; }

    int m_Suspended = 0;
    int m_Killed = 0;
    int m_AutoDelete = 0;
    std::string m_Name = "DefaultName";
    Handler m_Handlers[kPassCount];
    std::uint32_t m_Priority = 0;
    CTask* m_Next = nullptr;
    CTask* m_Prev = nullptr;
    // The list this task is linked into, or null; kept by CTaskManager.
    CTaskManager* m_Owner = nullptr;
};
