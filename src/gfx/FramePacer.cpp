/*
 * Wait and Skip advance the schedule by the same carried arithmetic, but only Wait compares it
 * with the clock.
 */
#include "gfx/FramePacer.h"

#include "core/Clock.h"
#include "platform/Clock.h"

void FramePacer::SetRate(int rate) { SetRate(rate, Now()); }

void FramePacer::SetRate(int rate, std::uint32_t now) {
    m_Schedule = now;
    m_Rate = rate;
    if (rate != 0) {
        m_Carry = 0;
        // A rate of 30 gives 2184533, about 33.33 ms.
        m_Interval = 65536000u / static_cast<std::uint32_t>(rate);
    }
}

std::uint32_t FramePacer::Wait() {
    const std::uint32_t ms = Wait(Now());
    if (ms) platform::SleepMs(ms);
    return ms;
}

std::uint32_t FramePacer::Skip(std::uint32_t periods) {
    if (m_Rate == 0) return m_Schedule;
    for (std::uint32_t i = 0; i < periods; ++i) {
        m_Carry = (m_Carry & 0xFFFF) + m_Interval;
        m_Schedule += m_Carry >> 16;
    }
    return m_Schedule;
}

std::uint32_t FramePacer::Wait(std::uint32_t now) {
    if (m_Rate == 0) return 0;
    m_Carry = (m_Carry & 0xFFFF) + m_Interval;
    const std::uint32_t ms = m_Carry >> 16;
    // Unsigned subtraction stays right when the clock wraps past zero.
    const std::uint32_t elapsed = now - m_Schedule;
    if (elapsed < ms) {
        m_Schedule += ms;
        return ms - elapsed;
    }
    std::uint32_t over = elapsed - ms;
    if (over >= 250) over = 0;
    // With 40 ms elapsed of 33, the schedule is set 7 ms back, shortening the next wait.
    m_Schedule = now - over;
    return 0;
}
