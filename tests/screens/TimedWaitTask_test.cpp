/*
 * Checks a reusable timer task that releases its waiter after a set time, or earlier on a key or
 * click when that is allowed. Frame runs the tasks and then moves the virtual clock on, while
 * input reaches the wait through the listener list. The tests count frames until the waiter is
 * reset and ask Skipped which of the two endings it was.
 */
#include "screens/TimedWaitTask.h"

#include <gtest/gtest.h>

#include "core/ListenerList.h"
#include "core/TaskManager.h"
#include "platform/Clock.h"

namespace {

class TimedWaitTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetVirtualClock(true);
        waiter_.Clear();
    }
    void TearDown() override { platform::SetVirtualClock(false); }

    void Frame() {
        tasks_.RunFrame();
        platform::AdvanceFrame();
    }
    // Frames run until the waiter is released (limit + 1 when it never is).
    int FramesUntilReleased(int limit) {
        for (int n = 1; n <= limit; ++n) {
            Frame();
            if (waiter_.IsReset()) return n;
        }
        return limit + 1;
    }

    CTaskManager tasks_;
    ListenerList listeners_;
    TaskLink waiter_;
    CTimedWaitTask wait_{&tasks_, &listeners_};
};

TEST_F(TimedWaitTaskTest, EndsAtItsDurationAndReleasesTheWaiterOnce) {
    wait_.Start(2000, &waiter_);
    wait_.m_SkipAllowed = 1;
    EXPECT_TRUE(wait_.IsRunning(tasks_));
    EXPECT_TRUE(listeners_.IsRegistered(&wait_));
    // Frame n runs at n * 1000 / 30 ms: 2000 ms is reached on the pass of frame 60.
    EXPECT_EQ(FramesUntilReleased(100), 61);
    EXPECT_FALSE(wait_.Skipped());
    EXPECT_TRUE(wait_.m_Link.IsDone());
    EXPECT_FALSE(wait_.IsRunning(tasks_));

    // Cleared by hand to show that the finished task does not set it a second time.
    waiter_.SetReset(0);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(waiter_.IsReset());

    // Reusable: a second run times from its own start.
    wait_.Start(100, &waiter_);
    // The clock moves after the tasks, so pass 4 runs at 3 * 1000 / 30 = 100 ms.
    EXPECT_EQ(FramesUntilReleased(20), 4);
}

TEST_F(TimedWaitTaskTest, EnterOrLeftClickCutsItShortOnlyWhenAllowed) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool skips;
    };
    const Case cases[] = {
        {"Enter released", WM_KEYUP, VK_RETURN, true},
        {"left button released", WM_LBUTTONUP, 0, true},
        {"right button released", WM_RBUTTONUP, 0, false},
        {"Enter pressed", WM_KEYDOWN, VK_RETURN, false},
        {"Space released", WM_KEYUP, VK_SPACE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        waiter_.Clear();
        // Start switches skipping off again: the round before left m_SkipAllowed at 1, yet the
        // first dispatch below must do nothing. After a case that does not skip, it also restarts
        // a wait that is still running.
        wait_.Start(2000, &waiter_);
        Frame();
        // Before the caller allows skipping nothing cuts the wait short.
        listeners_.Dispatch(nullptr, c.message, c.wParam, 0);
        Frame();
        EXPECT_FALSE(waiter_.IsReset());
        wait_.m_SkipAllowed = 1;
        listeners_.Dispatch(nullptr, c.message, c.wParam, 0);
        if (c.skips) {
            EXPECT_EQ(FramesUntilReleased(3), 1);
            EXPECT_TRUE(wait_.Skipped());
            EXPECT_FALSE(wait_.IsRunning(tasks_));
        } else {
            // 4 is limit + 1, so the waiter was not released within the three frames.
            EXPECT_EQ(FramesUntilReleased(3), 4);
            EXPECT_FALSE(wait_.Skipped());
        }
    }
}

}  // namespace
