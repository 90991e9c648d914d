// Fixes the frame rate: after each frame, sleeps until the next frame time.
// The interval is kept in 16.16 fixed point and the fraction is carried, so
// at 30 frames per second the periods are 33, 33, 34, ... ms and 30 frames
// take exactly 1000 ms. An overrun shortens the next wait; an overrun of
// 250 ms or more is forgiven (the schedule restarts from now).
#pragma once
#include <cstdint>

class FramePacer {
public:
    // schedule := now; with a non-zero rate, carry := 0 and the interval follows the rate.
    void SetRate(int rate);
    void SetRate(int rate, std::uint32_t now);
    // Waits with the application clock and platform::SleepMs. Returns the ms slept.
    std::uint32_t Wait();
    // The same decision for a given time; returns the ms to sleep (the caller sleeps).
    std::uint32_t Wait(std::uint32_t now);
    // Leaves out `periods` frames: the schedule moves on as that many waits
    // would move it. Returns the start of the frame after them.
    std::uint32_t Skip(std::uint32_t periods);
    // The next frame starts now (after a rest cut short by input).
    void Restart(std::uint32_t now) { m_Schedule = now; }

    int m_Rate = 60;
    std::uint32_t m_Interval = 1092266;  // 65,536,000 / 60
    std::uint32_t m_Schedule = 0;
    std::uint32_t m_Carry = 0;
};
