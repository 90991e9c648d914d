/*
 * Supplies time and sleeping from either the steady clock or a frame counter; one atomic flag,
 * read on each call, picks the source for NowMs and SleepMs.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {
const auto g_Start = std::chrono::steady_clock::now();
std::atomic<bool> g_Virtual{false};
std::atomic<std::uint32_t> g_Frame{0};
}  // namespace

std::uint32_t NowMs() {
    // The product is formed in 64 bits before the division, so it cannot wrap; frames 1, 2 and 3
    // give 33, 66 and 100.
    if (g_Virtual.load()) {
        // Exact frame periods: frame n starts at n * 1000 / 30 ms.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(g_Frame.load()) * 1000 /
                                          kFramesPerSecond);
    }
    auto d = std::chrono::steady_clock::now() - g_Start;
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void SleepMs(std::uint32_t ms) {
    if (g_Virtual.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetVirtualClock(bool on) { g_Virtual = on; }
bool IsVirtualClock() { return g_Virtual.load(); }
void AdvanceFrame() { ++g_Frame; }
std::uint32_t FrameNumber() { return g_Frame.load(); }

}  // namespace platform
