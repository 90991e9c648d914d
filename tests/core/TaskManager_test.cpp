#include "core/TaskManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A task that appends its tag to a shared log when it runs.
class LogTask : public CTask {
  public:
    LogTask(std::string* log, char tag) : m_Log(log), m_Tag(tag) {
        SetHandler(0, static_cast<Handler>(&LogTask::Pass0));
        SetHandler(1, static_cast<Handler>(&LogTask::Pass1));
    }
    int Pass0() {
        *m_Log += m_Tag;
        if (m_KillSelfIn0) m_Killed = 1;
        return 0;
    }
    int Pass1() {
        *m_Log += static_cast<char>(m_Tag + 32);  // lower case in pass 1
        return 0;
    }
    bool m_KillSelfIn0 = false;

  private:
    std::string* m_Log;
    char m_Tag;
};

TEST(TaskManager, EqualPriorityNewestRunsFirstAndBandsAscend) {
    std::string log;
    CTaskManager tm;
    LogTask a(&log, 'A'), b(&log, 'B'), c(&log, 'C');
    EXPECT_EQ(tm.Insert(&a, kPriorityGame), 0);
    EXPECT_EQ(tm.Insert(&b, kPriorityGame), 0);
    EXPECT_EQ(tm.Insert(&c, kPriorityScreens), 0);
    tm.RunFrame();
    EXPECT_EQ(log, "CBAcba");
}

TEST(TaskManager, InsertRefusals) {
    std::string log;
    CTaskManager tm;
    LogTask a(&log, 'A'), b(&log, 'B');
    EXPECT_EQ(tm.Insert(&a, 0xFFFFFFFFu), 1);
    EXPECT_EQ(tm.Contains(&a), 0);
    EXPECT_EQ(tm.Insert(&a, kPriorityGame), 0);
    EXPECT_EQ(tm.Insert(&b, kPriorityGame), 0);
    // Inserting again neither moves it nor changes its priority.
    EXPECT_EQ(tm.Insert(&a, kPriorityScreens), 2);
    EXPECT_EQ(a.m_Priority, kPriorityGame);
    tm.RunPass(0);
    EXPECT_EQ(log, "BA");
}

TEST(TaskManager, KillDuringPassSkipsAndUnlinksAtPassEnd) {
    std::string log;
    CTaskManager tm;
    LogTask a(&log, 'A'), b(&log, 'B');
    tm.Insert(&a, kPriorityGame);
    tm.Insert(&b, kPriorityOverlay);
    a.m_KillSelfIn0 = true;
    tm.RunFrame();
    EXPECT_EQ(log, "ABb");  // a not run in pass 1
    EXPECT_EQ(tm.Contains(&a), 0);
    EXPECT_EQ(a.m_Killed, 0);  // cleared on unlink
}

TEST(TaskManager, SuspendedStaysButDoesNotRunAndKillClearsSuspension) {
    std::string log;
    CTaskManager tm;
    LogTask a(&log, 'A');
    tm.Insert(&a, kPriorityGame);
    tm.SetSuspendedRange(kPriorityScreens, kPriorityOverlay, 1);
    tm.RunFrame();
    EXPECT_EQ(log, "");
    EXPECT_EQ(tm.Contains(&a), 1);
    a.m_Killed = 1;
    tm.RunPass(0);
    EXPECT_EQ(tm.Contains(&a), 0);
    EXPECT_EQ(a.m_Suspended, 0);
}

TEST(TaskManager, InsertDuringPassRunsInSamePassOnlyWhenAbove) {
    std::string log;
    CTaskManager tm;
    LogTask later(&log, 'L'), earlier(&log, 'E');
    struct Starter : CTask {
        CTaskManager* tm;
        CTask* above;
        CTask* below;
        int Pass0() {
            tm->Insert(above, kPriorityOverlay);
            tm->Insert(below, kPriorityScreens);
            return 0;
        }
    } s;
    s.tm = &tm;
    s.above = &later;
    s.below = &earlier;
    s.SetHandler(0, static_cast<CTask::Handler>(&Starter::Pass0));
    tm.Insert(&s, kPriorityGame);
    tm.RunPass(0);
    EXPECT_EQ(log, "L");
    log.clear();
    s.SetHandler(0, nullptr);
    tm.RunPass(0);
    EXPECT_EQ(log, "EL");
}

// Counts its own destruction.
class Particle : public CTask {
  public:
    explicit Particle(int* deaths) : m_Deaths(deaths) {}
    ~Particle() override { ++*m_Deaths; }

  private:
    int* m_Deaths;
};

TEST(TaskManager, AutoDeleteUnlinkedInPassOneSurvivesUntilNextQuietFrame) {
    int deaths = 0;
    CTaskManager tm;
    auto* p = new Particle(&deaths);
    auto* q = new Particle(&deaths);
    tm.InsertAutoDelete(p, kPriorityOverlay, 1);
    tm.InsertAutoDelete(q, kPriorityOverlay, 1);
    tm.RunPass(0);
    p->m_Killed = 1;  // killed between passes: unlinked by pass 1
    tm.RunPass(1);
    tm.EndFrame();
    EXPECT_EQ(deaths, 0);  // pass 1 unlinked an auto-delete task: kept this frame
    EXPECT_EQ(tm.DeferredCount(), 1u);
    // Next frame unlinks q in its last pass: still no deletion.
    tm.RunPass(0);
    q->m_Killed = 1;
    tm.RunPass(1);
    tm.EndFrame();
    EXPECT_EQ(deaths, 0);
    // A quiet frame deletes both.
    tm.RunFrame();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(tm.DeferredCount(), 0u);
}

TEST(TaskManager, UnlinkSentinelsAndRemoveAll) {
    int deaths = 0;
    CTaskManager tm;
    EXPECT_EQ(tm.Unlink(tm.Tail()), 2);
    EXPECT_EQ(tm.Unlink(tm.Head()), 1);
    auto* p = new Particle(&deaths);
    std::string log;
    LogTask a(&log, 'A');
    tm.InsertAutoDelete(p, kPriorityGame, 1);
    tm.Insert(&a, kPriorityGame);
    tm.RemoveAll();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(tm.Contains(&a), 0);
    EXPECT_EQ(tm.Head()->m_Next, tm.Tail());
}

// Owners are torn down in any order: a task destroyed while linked leaves the
// list, and a task that outlives its list does not reach back into it.
TEST(TaskManager, DestroyingALinkedTaskOrTheListFirstLeavesNothingDangling) {
    std::string log;
    CTaskManager tm;
    LogTask a(&log, 'A');
    {
        LogTask b(&log, 'B');
        ASSERT_EQ(tm.Insert(&b, kPriorityGame), 0);
        ASSERT_EQ(tm.Insert(&a, kPriorityScreens), 0);
    }
    tm.RunFrame();
    EXPECT_EQ(log, "Aa");
    EXPECT_EQ(tm.Head()->m_Next, &a);
    EXPECT_EQ(a.m_Next, tm.Tail());
    EXPECT_EQ(tm.Tail()->m_Prev, &a);

    auto* list = new CTaskManager;
    auto c = std::make_unique<LogTask>(&log, 'C');
    ASSERT_EQ(list->Insert(c.get(), kPriorityGame), 0);
    delete list;
    EXPECT_EQ(c->m_Owner, nullptr);
    c.reset();  // under the sanitizers a write into the freed list shows here
}

// A task that reports a fixed number of frames until it is due.
class DueTask : public CTask {
  public:
    explicit DueTask(std::uint32_t due) : m_Due(due) {}
    std::uint32_t FramesUntilDue(std::uint32_t) const override { return m_Due; }
    std::uint32_t m_Due;
};

TEST(TaskManager, FramesUntilDueIsTheEarliestOfTheTasksThatRun) {
    CTaskManager tm;
    EXPECT_EQ(tm.FramesUntilDue(0), CTask::kNoFrameDue);  // nothing linked
    DueTask never(CTask::kNoFrameDue), later(9), soon(4);
    ASSERT_EQ(tm.Insert(&never, kPriorityPresent), 0);
    EXPECT_EQ(tm.FramesUntilDue(0), CTask::kNoFrameDue);
    ASSERT_EQ(tm.Insert(&later, kPriorityGame), 0);
    ASSERT_EQ(tm.Insert(&soon, kPriorityMessageWindow), 0);
    EXPECT_EQ(tm.FramesUntilDue(0), 4u);
    // Suspended and killed tasks do not run, so nothing of theirs is due.
    soon.m_Suspended = 1;
    EXPECT_EQ(tm.FramesUntilDue(0), 9u);
    later.m_Killed = 1;
    EXPECT_EQ(tm.FramesUntilDue(0), CTask::kNoFrameDue);
    // A task that says nothing wants every frame; 0 counts as the next frame.
    LogTask plain(nullptr, 'P');
    DueTask zero(0);
    ASSERT_EQ(tm.Insert(&zero, kPriorityGame), 0);
    EXPECT_EQ(tm.FramesUntilDue(0), 1u);
    tm.Unlink(&zero);
    ASSERT_EQ(tm.Insert(&plain, kPriorityOverlay), 0);
    EXPECT_EQ(tm.FramesUntilDue(0), 1u);
}

TEST(TaskManager, FrameStepAndFramesUntilMs) {
    CTaskManager tm;
    EXPECT_EQ(tm.FrameStep(), 1u);
    tm.SetFrameStep(5);
    EXPECT_EQ(tm.FrameStep(), 5u);
    tm.SetFrameStep(0);
    EXPECT_EQ(tm.FrameStep(), 1u);
    struct Case {
        std::uint32_t ms, frames;
    } cases[] = {{0, 1},  {1, 1},  {33, 1},    {34, 2},
                 {66, 2}, {67, 3}, {1000, 31}, {0xFFFFFFFFu, 128849019u}};
    for (const Case& c : cases) EXPECT_EQ(FramesUntilMs(c.ms), c.frames) << c.ms;
}

}  // namespace
