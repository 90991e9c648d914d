/*
 * Plays a short generated movie through the surface task and the DIB task and checks how each one
 * starts, ends and wakes its caller. Play attaches the caller's TaskLink to the movie. After that
 * the tests alternate CTaskManager::RunFrame with platform::AdvanceFrame, so movie time moves only
 * as fast as the test drives it. Mouse and key input reaches a task through the shared listener
 * list, and what a task asks of the window comes back through two host callbacks, which record
 * their arguments in order.
 */
#include "screens/MovieTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/TaskManager.h"
#include "gfx/DirectDrawSurface.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "kit/TestMovie.h"
#include "platform/MovieDecoder.h"
#include "platform/Window.h"

namespace {

namespace fs = std::filesystem;

// Tasks are built inside the test bodies from host_, so they are destroyed before the fixture
// members whose addresses host_ holds.
class MovieTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetHeadless(true);
        platform::SetVirtualClock(true);
        // The test's own name is part of the directory, so tests running side by side in separate
        // processes do not remove each other's movie.
        dir_ = fs::temp_directory_path() /
               ("velunar_movietask_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_ / "Movie");
        // 15 frames at 25 per second: 600 ms, about 18 game frames.
        ASSERT_TRUE(testkit::EncodeTestMovie((dir_ / "Movie" / "op.mpg").string(), 15, 160, 120,
                                             {0xFF0000, 0x0000FF}, 25, true));
        host_.tasks = &tasks_;
        host_.listeners = &listeners_;
        host_.suspendPresentation = [this](int on) { suspends_.push_back(on); };
        host_.swallowMessage = [this](UINT m) { swallows_.push_back(m); };
        waiter_.Clear();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        // The clock mode is process-wide, so it is put back for whatever test runs next.
        platform::SetVirtualClock(false);
    }
    // Runs frames until the waiter is reset or the limit passes; returns frames run.
    int RunUntilResumed(int limit) {
        int n = 0;
        // The signal is checked before each frame, so a waiter that is already reset gives 0. A
        // result equal to the limit does not alone prove that the movie is still running, since
        // the signal may come in the last frame.
        while (!waiter_.IsReset() && n < limit) {
            tasks_.RunFrame();
            platform::AdvanceFrame();
            ++n;
        }
        return n;
    }
    std::string Movie(const char* name) const { return MoviePath(dir_.string(), name); }

    fs::path dir_;
    CTaskManager tasks_;
    ListenerList listeners_;
    MovieHost host_;
    TaskLink waiter_;
    std::vector<int> suspends_;
    std::vector<UINT> swallows_;
};

TEST_F(MovieTaskTest, SurfaceTaskPlaysToItsEndAndResumesTheWaiterOnce) {
    CDxShowMovieTask task(host_);
    ASSERT_EQ(task.Play(Movie("op.mpg"), &waiter_), 1);
    // Registration, the suspend call and the swallowed message must all be in place when Play
    // returns, before any frame has run.
    EXPECT_TRUE(task.IsRunning(tasks_));
    EXPECT_TRUE(listeners_.IsRegistered(&task));
    EXPECT_EQ(suspends_, std::vector<int>{1});
    EXPECT_EQ(swallows_, std::vector<UINT>{WM_MOUSEMOVE});

    const int frames = RunUntilResumed(200);
    // 600 ms of movie at 33 ms per frame.
    EXPECT_GE(frames, 17);
    // 600 / 33 is a little over 18, and the bounds of 17 and 21 leave room for the frames that
    // notice the start and the end.
    EXPECT_LE(frames, 21);
    EXPECT_EQ(task.Decoder().IsOpen(), false);
    EXPECT_FALSE(task.IsPlaying());
    // The 1 from the start must be matched by exactly one 0 at the end, or presentation would stay
    // suspended.
    EXPECT_EQ(suspends_, (std::vector<int>{1, 0}));
    EXPECT_EQ(swallows_, (std::vector<UINT>{WM_MOUSEMOVE, 0}));
    // Resumed exactly once: clear the flag, run on, it stays clear.
    waiter_.SetReset(0);
    for (int i = 0; i < 10; ++i) tasks_.RunFrame();
    EXPECT_FALSE(waiter_.IsReset());
    EXPECT_FALSE(task.IsRunning(tasks_));
}

TEST_F(MovieTaskTest, SurfaceTaskSkipsAtOnceAndLeavesTheLastPictureInTheBackBuffer) {
    CDirectDrawSurface back;
    ASSERT_EQ(back.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    host_.backBuffer = &back;
    const std::string tracePath = (dir_ / "trace.txt").string();
    ASSERT_TRUE(platform::OpenTrace(tracePath));
    CDxShowMovieTask task(host_);
    ASSERT_EQ(task.Play(Movie("op.mpg"), &waiter_), 1);
    tasks_.RunFrame();
    platform::AdvanceFrame();
    // The clock has advanced once, to 33 ms, and a picture at 25 per second lasts 40 ms.
    tasks_.RunFrame();  // 33 ms: still the first (red) frame
    // Right button and other keys do not skip; Enter on key up does.
    listeners_.Dispatch(nullptr, WM_RBUTTONUP, 0, 0);
    listeners_.Dispatch(nullptr, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_FALSE(task.Skipped());
    listeners_.Dispatch(nullptr, WM_KEYUP, VK_RETURN, 0);
    EXPECT_TRUE(task.Skipped());
    // Dispatch only marks the skip. The next RunFrame ends the movie and resets the waiter, hence
    // one frame.
    EXPECT_EQ(RunUntilResumed(5), 1);
    // Close the trace before reading it, so that all its lines are in the file.
    platform::CloseTrace();
    std::string trace;
    ASSERT_TRUE(platform::ReadWholeFile(tracePath, trace));
    const std::size_t start = trace.find("MOVIE op.mpg START\n"), skip = trace.find("MOVIE op.mpg SKIP\n"),
                      end = trace.find("MOVIE op.mpg END\n");
    EXPECT_NE(start, std::string::npos) << trace;
    EXPECT_NE(end, std::string::npos) << trace;
    // find gives npos, the largest value, for missing text. This check alone would pass without a
    // SKIP line, but the next one would not, because END is known to be present.
    EXPECT_LT(start, skip);
    EXPECT_LT(skip, end);
    // The middle of the 800x600 buffer. Pure red would read 255 and 0, and the limits of 200 and
    // 60 allow for losses in encoding and colour conversion.
    const std::uint32_t px = back.GetPixel(400, 300);
    EXPECT_GT((px >> 16) & 0xFF, 200u) << std::hex << px;
    EXPECT_LT(px & 0xFF, 60u) << std::hex << px;
}

TEST_F(MovieTaskTest, DibTaskKeepsTheLastFrameUntilAClick) {
    CMciMovieTask task(host_);
    ASSERT_EQ(task.Play(Movie("op.mpg"), &waiter_), 1);
    EXPECT_TRUE(swallows_.empty());
    // 60 frames are about 2 seconds against 600 ms of movie, so the end of the video alone must
    // not wake the waiter.
    EXPECT_EQ(RunUntilResumed(60), 60);  // long past the movie's end, still showing
    EXPECT_TRUE(task.IsPlaying());
    EXPECT_TRUE(task.Decoder().VideoEnded());
    listeners_.Dispatch(nullptr, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(RunUntilResumed(5), 1);
    // The list was empty right after Play, so these three entries all come from the frames and the
    // closing that followed.
    EXPECT_EQ(swallows_, (std::vector<UINT>{WM_NCACTIVATE, 0, 0}));
    EXPECT_EQ(suspends_, (std::vector<int>{1, 0}));
    EXPECT_FALSE(task.IsPlaying());
}

TEST_F(MovieTaskTest, MissingOrBrokenFilesFailAndLeaveNoSignalBehind) {
    struct Case {
        bool dib;
        const char* file;
    };
    // This file exists but holds plain text, so it fails at a later step than the absent one does.
    std::FILE* f = std::fopen((dir_ / "Movie" / "bad.mpg").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("this is not a movie at all, just text", f);
    std::fclose(f);
    for (const Case& c : {Case{false, "absent.mpg"}, Case{true, "absent.mpg"}, Case{false, "bad.mpg"},
                          Case{true, "bad.mpg"}}) {
        waiter_.Clear();
        CDxShowMovieTask dx(host_);
        CMciMovieTask mci(host_);
        // The two task classes are siblings, so one side is cast to the base to give the
        // conditional a common type.
        CMovieTask& task = c.dib ? static_cast<CMovieTask&>(mci) : dx;
        EXPECT_EQ(task.Play(Movie(c.file), &waiter_), 0) << c.file;
        // Nothing started, nothing signalled: a stray signal would release
        // the caller's next wait (a transition, another movie) at once.
        EXPECT_FALSE(waiter_.IsReset()) << c.file;
        // A failed Play must not leave the link attached to a task that is about to be destroyed.
        EXPECT_EQ(waiter_.m_Waiter, nullptr);
        // The caller's next wait is held as usual.
        waiter_.SetDone(1);
        RunUntilResumed(3);
        EXPECT_TRUE(waiter_.Idle()) << c.file << ": the next wait was released";
        EXPECT_FALSE(task.IsRunning(tasks_));
        EXPECT_FALSE(task.IsPlaying());
    }
    // The lists are not cleared between rounds, so this covers all four cases together.
    EXPECT_TRUE(suspends_.empty());
    EXPECT_TRUE(swallows_.empty());
}

TEST_F(MovieTaskTest, StopEndsARunningMovieAndIsHarmlessOtherwise) {
    CDxShowMovieTask task(host_);
    task.Stop();
    EXPECT_FALSE(waiter_.IsReset());
    ASSERT_EQ(task.Play(Movie("op.mpg"), &waiter_), 1);
    tasks_.RunFrame();
    // Stop signals the waiter inside the call, without needing a frame. The task's absence from
    // the manager is checked only after the next RunFrame.
    task.Stop();
    EXPECT_TRUE(waiter_.IsReset());
    EXPECT_EQ(suspends_, (std::vector<int>{1, 0}));
    tasks_.RunFrame();
    EXPECT_FALSE(task.IsRunning(tasks_));
}

TEST_F(MovieTaskTest, SoundtrackGoesThroughTheMixer) {
    // In manual mode the test pulls the sound itself through AudioMix, in step with the virtual
    // clock.
    ASSERT_TRUE(platform::AudioOpenManual());
    {
        // The inner block destroys the task before the audio device is closed.
        CDxShowMovieTask task(host_);
        ASSERT_EQ(task.Play(Movie("op.mpg"), &waiter_), 1);
        // 1470 stereo samples are 44100 / 30, with left and right interleaved, hence the factor of
        // 2.
        std::vector<std::int16_t> out(1470 * 2);
        int peak = 0, frames = 0;
        // RunUntilResumed cannot be used here, because each frame's sound has to be mixed between
        // RunFrame and AdvanceFrame.
        while (!waiter_.IsReset() && frames < 100) {
            tasks_.RunFrame();
            platform::AudioMix(out.data(), 1470);  // one 30 fps frame of output
            for (std::int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
            platform::AdvanceFrame();
            ++frames;
        }
        EXPECT_LT(frames, 25);
        EXPECT_GT(peak, 4000);  // the 440 Hz tone at about 8000
    }
    platform::AudioClose();
}

}  // namespace
