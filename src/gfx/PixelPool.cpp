/*
 * Serves pixel memory from a process-wide list of returned blocks before turning to the C
 * allocator. A taken block belongs to its PixelBlock until Reset gives it back, which also happens
 * on destruction, on move assignment and at the start of Take. One mutex guards the list and its
 * byte total, which equals the sum of the listed sizes whenever the lock is free. Blocks under 64
 * KiB or over 12 MiB bypass the list and go straight to free.
 */
#include "gfx/PixelPool.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace gfx {
namespace {

// A few full-screen surfaces' worth: enough to carry a picture's memory over
// to the next load, small beside the game's working set.
constexpr std::size_t kKeepLimit = 12u << 20;
// Smaller blocks come cheaply from the allocator.
constexpr std::size_t kSmallest = 64u << 10;

struct Pool {
    std::mutex lock;
    std::vector<std::pair<std::uint8_t*, std::size_t>> kept;  // oldest first
    std::size_t keptBytes = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: blocks may be handed back during exit
    return *pool;
}

std::uint8_t* TakeKept(std::size_t bytes) {
    if (bytes < kSmallest) return nullptr;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    // Searches from the newest end and takes only an exact size, because the block comes back
    // later under the size that was asked for.
    for (std::size_t i = pool.kept.size(); i-- > 0;) {
        if (pool.kept[i].second != bytes) continue;
        std::uint8_t* p = pool.kept[i].first;
        pool.kept.erase(pool.kept.begin() + static_cast<std::ptrdiff_t>(i));
        pool.keptBytes -= bytes;
        return p;
    }
    return nullptr;
}

void GiveBack(std::uint8_t* p, std::size_t bytes) {
    if (bytes < kSmallest || bytes > kKeepLimit) {
        std::free(p);
        return;
    }
    Pool& pool = ThePool();
    std::vector<std::uint8_t*> drop;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.kept.emplace_back(p, bytes);
        pool.keptBytes += bytes;
        // Stops before the new block is reached, since alone it is within the limit. With 10 MiB
        // kept, adding 4 MiB frees the oldest blocks until at most 12 MiB remain.
        while (pool.keptBytes > kKeepLimit) {
            drop.push_back(pool.kept.front().first);
            pool.keptBytes -= pool.kept.front().second;
            pool.kept.erase(pool.kept.begin());
        }
    }
    for (std::uint8_t* d : drop) std::free(d);
}

}  // namespace

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept {
    if (this != &other) {
        Reset();
        m_Data = other.m_Data;
        m_Size = other.m_Size;
        other.m_Data = nullptr;
        other.m_Size = 0;
    }
    return *this;
}

bool PixelBlock::Take(std::size_t bytes, bool zeroed) {
    // Going first lets a request of the same size pick the old block up again; the old contents
    // are lost even when Take fails.
    Reset();
    if (bytes == 0) return false;
    std::uint8_t* p = TakeKept(bytes);
    if (p) {
        if (zeroed) std::memset(p, 0, bytes);
    } else {
        // calloc gets fresh pages from the system already cleared.
        p = static_cast<std::uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
        if (!p) return false;
    }
    m_Data = p;
    m_Size = bytes;
    return true;
}

void PixelBlock::Reset() {
    if (!m_Data) return;
    GiveBack(m_Data, m_Size);
    m_Data = nullptr;
    m_Size = 0;
}

std::size_t PixelPoolKeptBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.keptBytes;
}

void PixelPoolTrim() {
    Pool& pool = ThePool();
    std::vector<std::pair<std::uint8_t*, std::size_t>> drop;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        drop.swap(pool.kept);
        pool.keptBytes = 0;
    }
    for (auto& [p, bytes] : drop) std::free(p);
}

}  // namespace gfx
