// An 8-bit map of width x height bytes: the alpha of a picture (0 transparent,
// 255 opaque), or on its own a rule image of a transition. Two rows of slack
// follow the last row so that group-wise readers may run past it.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/PixelPool.h"

class AlphaMap {
public:
    // 0 created; 1 exists already; 2 sizes out of range or memory short.
    int Create(int width, int height);
    // The same with the map's bytes left as they come when cleared is false
    // (for a caller about to write every one of them; the slack is cleared).
    int Create(int width, int height, bool cleared);
    // Create, filled from bottom-up rows of width bytes (as stored in a bitmap file).
    int CreateFlipped(int width, int height, const std::uint8_t* rows);
    // Create, taking the first (blue) byte of each 3-byte pixel; pitch 0 = width * 3.
    int FromRGB(const std::uint8_t* pixels, int width, int height, int pitch = 0);
    void Release();

    void Fill(std::uint8_t value);
    void FillRect(int x, int y, int w, int h, std::uint8_t value);
    // Copies width x height bytes; 2 when size is not exactly that.
    int Set(const std::uint8_t* bytes, std::size_t size);
    // Same clipping as a surface Blit; mode 0 copies, mode 1 adds saturating.
    // 1 when nothing remains, 0 otherwise.
    int Copy(int x, int y, int w, int h, const AlphaMap& source, int sx, int sy, int mode);

    bool Exists() const { return m_Pixels != nullptr; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    std::uint8_t* Pixels() { return m_Pixels; }
    const std::uint8_t* Pixels() const { return m_Pixels; }
    std::uint8_t* Row(int y) { return m_Pixels + static_cast<std::size_t>(y) * m_Width; }
    const std::uint8_t* Row(int y) const { return m_Pixels + static_cast<std::size_t>(y) * m_Width; }
    std::uint8_t At(int x, int y) const { return Row(y)[x]; }

private:
    std::uint8_t* m_Pixels = nullptr;
    gfx::PixelBlock m_Raw;
    int m_Height = 0;
    int m_Width = 0;
};
