/*
 * Checks the arithmetic that lets the frame loop rest while nothing changes on screen.
 * FramesToLeaveOut decides from an IdleState how many frames may be skipped, and FramesAfterRest
 * works out, once the rest is over, how many frames the elapsed time is worth. Both are fed plain
 * values from tables, so no window or real clock takes part.
 */
#include "app/IdleWait.h"

#include <gtest/gtest.h>

#include "core/Task.h"

namespace {

TEST(IdleWait, RestsOnlyWhenNothingIsDueSoonAndNothingForbidsIt) {
    IdleState quiet;
    quiet.realWindow = true;
    quiet.framesDue = CTask::kNoFrameDue;
    struct Case {
        const char* what;
        IdleState state;
        std::uint32_t leftOut;
    };
    // Copies the quiet state and changes one field, so a row that expects 0 shows that this field
    // alone is enough to forbid the rest.
    auto with = [&](auto change) {
        IdleState s = quiet;
        change(s);
        return s;
    };
    // framesDue counts the coming frame as 1, so at most framesDue - 1 frames can go: 3 gives 2,
    // and 1 gives 0. Larger values stop at kMaxIdleFrames.
    const Case cases[] = {
        {"nothing due at all: the longest rest", quiet, kMaxIdleFrames},
        {"the next frame is due", with([](IdleState& s) { s.framesDue = 1; }), 0},
        {"the wait icon changes in 3 frames", with([](IdleState& s) { s.framesDue = 3; }), 2},
        {"a timer runs out in 2 frames", with([](IdleState& s) { s.framesDue = 2; }), 1},
        {"far timer capped", with([](IdleState& s) { s.framesDue = kMaxIdleFrames + 50; }),
         kMaxIdleFrames},
        {"a message waits", with([](IdleState& s) { s.messageWaiting = true; }), 0},
        {"headless or virtual clock", with([](IdleState& s) { s.realWindow = false; }), 0},
        {"scripted input or a frame limit", with([](IdleState& s) { s.everyFrameCounts = true; }),
         0},
        {"quitting", with([](IdleState& s) { s.quitting = true; }), 0},
        {"the window animates", with([](IdleState& s) { s.windowBusy = true; }), 0},
        {"unpaced (skipping)", with([](IdleState& s) { s.unpaced = true; }), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FramesToLeaveOut(c.state), c.leftOut) << c.what;
}

TEST(IdleWait, FramesAfterRestCountTheFramesWhoseStartPassed) {
    struct Case {
        const char* what;
        std::uint32_t start, end, leftOut, now, frames;
    };
    // With 2 frames left out between 1000 and 1067, frames start about 33 apart: 1030 is still in
    // the first, 1040 in the second and 1067 reaches the third. In the wrap row unsigned
    // subtraction gives a rest of 61 and an elapsed time of 64, hence 2 frames.
    const Case cases[] = {
        {"rested to the end", 1000, 1067, 2, 1067, 3},
        {"woke a little late", 1000, 1067, 2, 1090, 3},
        {"input at once", 1000, 1067, 2, 1000, 1},
        {"input within the first frame left out", 1000, 1067, 2, 1030, 1},
        {"input after one frame left out", 1000, 1067, 2, 1040, 2},
        {"the clock wraps during the rest", 0xFFFFFFF0u, 0x0000002Du, 1, 0x00000030u, 2},
        {"still before the rest's start", 1000, 1067, 2, 999, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramesAfterRest(c.start, c.end, c.leftOut, c.now), c.frames) << c.what;
}

}  // namespace
