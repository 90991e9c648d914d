// Process clock in milliseconds.
//
// Real mode: milliseconds since the process started (steady clock, 1 ms
// resolution). Virtual mode (--virtual-clock): time only moves when the frame
// loop calls AdvanceFrame, by exactly one frame period, and every sleep returns
// at once, so a run is the same every time.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kFramesPerSecond = 30;

std::uint32_t NowMs();
void SleepMs(std::uint32_t ms);

void SetVirtualClock(bool on);
bool IsVirtualClock();
// Virtual mode: advance to the start of the next frame. Real mode: no effect.
void AdvanceFrame();
// Frames counted by AdvanceFrame (also kept in real mode, for the trace).
std::uint32_t FrameNumber();

}  // namespace platform
