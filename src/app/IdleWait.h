// Resting between frames. The loop of a real window runs 30 frames a second
// while something moves; when every task reports nothing due for a while
// (a page waits for a click with nothing animated), the frames before the
// earliest one due are left out and the loop rests until then or until
// input arrives. Runs on the virtual clock, headless runs, runs driven by
// scripted input or ended after a number of frames count every frame and
// never rest.
#pragma once
#include <cstdint>

struct IdleState {
    bool realWindow = false;        // a window on screen, the real clock
    bool everyFrameCounts = false;  // scripted input, a frame limit, snapshots
    bool messageWaiting = false;    // a window message is queued
    bool quitting = false;          // a quit was asked for or signalled
    bool windowBusy = false;        // the window animates something of its own
    bool unpaced = false;           // frames run as fast as they can (skipping)
    std::uint32_t framesDue = 1;    // the task list's earliest frame due (1: the next)
};

// Frames to leave out before the next one runs: 0 runs the next frame as
// usual. At most kMaxIdleFrames, so the loop looks around now and then even
// when nothing at all is due.
constexpr std::uint32_t kMaxIdleFrames = 30 * 60;
std::uint32_t FramesToLeaveOut(const IdleState& s);

// The frames a frame stands for after a rest that began at restStart, was to
// end at restEnd (the start of the frame due) and ended at now: the frames
// left out whose start has passed, plus the frame itself.
std::uint32_t FramesAfterRest(std::uint32_t restStart, std::uint32_t restEnd, std::uint32_t leftOut,
                              std::uint32_t now);
