/*
 * Allocates and fills 8-bit maps whose rows lie back to back without padding. The creating
 * functions all go through the three-argument Create, which aligns the first pixel to 8 bytes
 * inside the raw block. A non-null m_Pixels marks the map as existing, and Release must come
 * before a map can be created again.
 */
#include "gfx/AlphaMap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gfx/Clip.h"

namespace {
// Bounds the size arithmetic: the largest map takes 16384 * 16386 + 8 = 268468232 bytes, which
// fits in 32 bits.
constexpr int kMaxSide = 16384;
}

int AlphaMap::Create(int width, int height) { return Create(width, height, true); }

int AlphaMap::Create(int width, int height, bool cleared) {
    if (m_Pixels) return 1;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 2;
    const std::size_t bytes = static_cast<std::size_t>(width) * (height + 2) + 8;
    if (!m_Raw.Take(bytes, cleared)) return 2;
    auto addr = reinterpret_cast<std::uintptr_t>(m_Raw.Data());
    // Moves up to the next multiple of 8. An address ending in 3 gives (8 - 3) & 7 = 5; an aligned
    // one gives 8 & 7 = 0. The 8 extra bytes taken above cover the shift.
    m_Pixels = m_Raw.Data() + ((8 - (addr & 7)) & 7);
    m_Width = width;
    m_Height = height;
    if (!cleared) {
        // Only the picture area is left for the caller to write.
        const std::size_t head = static_cast<std::size_t>(m_Pixels - m_Raw.Data());
        const std::size_t area = static_cast<std::size_t>(width) * height;
        std::memset(m_Raw.Data(), 0, head);
        // For a 10 x 4 map, bytes is 68 and area 40. With head 5 this clears 23 bytes: the two
        // slack rows and the 3 left over.
        std::memset(m_Pixels + area, 0, bytes - head - area);
    }
    return 0;
}

int AlphaMap::CreateFlipped(int width, int height, const std::uint8_t* rows) {
    int r = Create(width, height);
    if (r != 0) return r;
    for (int y = 0; y < height; ++y)
        std::memcpy(Row(y), rows + static_cast<std::size_t>(height - 1 - y) * width, width);
    return 0;
}

int AlphaMap::FromRGB(const std::uint8_t* pixels, int width, int height, int pitch) {
    int r = Create(width, height);
    if (r != 0) return r;
    if (pitch == 0) pitch = width * 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = pixels + static_cast<std::size_t>(y) * pitch;
        std::uint8_t* d = Row(y);
        for (int x = 0; x < width; ++x) d[x] = s[x * 3];
    }
    return 0;
}

void AlphaMap::Release() {
    m_Raw.Reset();
    m_Pixels = nullptr;
    m_Width = m_Height = 0;
}

void AlphaMap::Fill(std::uint8_t value) {
    if (m_Pixels) std::memset(m_Pixels, value, static_cast<std::size_t>(m_Width) * m_Height);
}

void AlphaMap::FillRect(int x, int y, int w, int h, std::uint8_t value) {
    gfx::ClipRect c;
    if (!m_Pixels || !gfx::ClipFill(x, y, w, h, m_Width, m_Height, c)) return;
    for (int j = 0; j < c.h; ++j) std::memset(Row(c.dy + j) + c.dx, value, c.w);
}

int AlphaMap::Set(const std::uint8_t* bytes, std::size_t size) {
    if (!m_Pixels || size != static_cast<std::size_t>(m_Width) * m_Height) return 2;
    std::memcpy(m_Pixels, bytes, size);
    return 0;
}

// Clipping trims both rectangles together, so source and destination pixels stay paired. With mode
// 0, memmove allows the two spans of a row to overlap when source is this same map.
int AlphaMap::Copy(int x, int y, int w, int h, const AlphaMap& source, int sx, int sy, int mode) {
    gfx::ClipRect c;
    if (!m_Pixels || !source.m_Pixels ||
        !gfx::ClipCopy(x, y, w, h, m_Width, m_Height, sx, sy, source.m_Width, source.m_Height, c))
        return 1;
    for (int j = 0; j < c.h; ++j) {
        std::uint8_t* d = Row(c.dy + j) + c.dx;
        const std::uint8_t* s = source.Row(c.sy + j) + c.sx;
        if (mode == 0) {
            std::memmove(d, s, c.w);
        } else {
            // The sum is formed as int before the cap, so 200 + 100 gives 255 instead of wrapping
            // to 44.
            for (int i = 0; i < c.w; ++i) d[i] = static_cast<std::uint8_t>(std::min(255, d[i] + s[i]));
        }
    }
    return 0;
}
