// Memory blocks for pixels: surfaces, pictures, alpha maps and the file images
// pictures are read from. A block handed back is kept for the next request of
// the same size, up to a small total, so that pictures loaded one after another
// reuse memory instead of faulting in fresh pages each time.
//
// Blocks are not cleared unless asked: callers that overwrite every byte skip
// the clearing.
#pragma once
#include <cstddef>
#include <cstdint>

namespace gfx {

class PixelBlock {
public:
    PixelBlock() = default;
    ~PixelBlock() { Reset(); }
    PixelBlock(PixelBlock&& other) noexcept : m_Data(other.m_Data), m_Size(other.m_Size) {
        other.m_Data = nullptr;
        other.m_Size = 0;
    }
    PixelBlock& operator=(PixelBlock&& other) noexcept;
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    // Replaces the block by one of `bytes` bytes (all 0 when zeroed is set).
    // False, with no block, when memory is short.
    [[nodiscard]] bool Take(std::size_t bytes, bool zeroed);
    // Hands the block back to the pool (or frees it).
    void Reset();

    std::uint8_t* Data() const { return m_Data; }
    std::size_t Size() const { return m_Size; }
    bool Empty() const { return m_Data == nullptr; }

private:
    std::uint8_t* m_Data = nullptr;
    std::size_t m_Size = 0;
};

// Bytes kept in the pool for reuse right now (for tests and benchmarks).
std::size_t PixelPoolKeptBytes();
// Frees every kept block.
void PixelPoolTrim();

}  // namespace gfx
