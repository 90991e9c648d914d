/*
 * Works out how many idle frames to skip and how many the next frame must then account for.
 */
#include "app/IdleWait.h"

#include <algorithm>

std::uint32_t FramesToLeaveOut(const IdleState& s) {
    if (!s.realWindow || s.everyFrameCounts || s.messageWaiting || s.quitting || s.windowBusy ||
        s.unpaced)
        return 0;
    if (s.framesDue <= 1) return 0;
    // The due frame itself must still run: 10 frames due leaves out 9.
    return std::min(s.framesDue - 1, kMaxIdleFrames);
}

std::uint32_t FramesAfterRest(std::uint32_t restStart, std::uint32_t restEnd, std::uint32_t leftOut,
                              std::uint32_t now) {
    // Unsigned differences: the clock may wrap.
    const std::uint32_t planned = restEnd - restStart;
    const std::uint32_t rested = now - restStart;
    if (rested > 0x80000000u) return 1;  // still before the rest's start
    if (rested >= planned) return leftOut + 1;
    if (planned == 0) return 1;
    // Woken 300 ms into a 900 ms rest of 27 frames: 300 * 27 / 900 = 9, returned as 10. The
    // product needs 64 bits.
    const std::uint64_t passed = static_cast<std::uint64_t>(rested) * leftOut / planned;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(passed, leftOut)) + 1;
}
