// Shared helpers of the graphics tests: bitmap file images built in memory,
// random pictures, an in-memory resource source.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/MemorySource.h"
#include "gfx/DirectDrawSurface.h"

namespace gfxtest {

inline void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
inline void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A bitmap file: pixel(x, y) gives 0xAARRGGBB for the top-down position (x, y).
// bits 24 or 32; alphaPlane adds the plane after the rows of a 24-bit file.
template <class PixelFn>
std::vector<std::uint8_t> MakeBmp(int w, int h, int bits, bool alphaPlane, PixelFn pixel) {
    const int bpp = bits / 8;
    const int row = bits == 24 ? (w * 3 + 3) & ~3 : w * 4;
    const std::size_t offset = 54;
    std::vector<std::uint8_t> f(offset + static_cast<std::size_t>(row) * h + (alphaPlane ? w * h : 0), 0);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 2, static_cast<std::uint32_t>(f.size()));
    Put16(f, 6, alphaPlane ? 1 : 0);
    Put32(f, 10, offset);
    Put32(f, 14, 40);
    Put32(f, 18, static_cast<std::uint32_t>(w));
    Put32(f, 22, static_cast<std::uint32_t>(h));
    Put16(f, 26, 1);
    Put16(f, 28, static_cast<std::uint16_t>(bits));
    Put32(f, 34, static_cast<std::uint32_t>(row * h));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* r = f.data() + offset + static_cast<std::size_t>(h - 1 - y) * row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(x, y);
            r[x * bpp] = static_cast<std::uint8_t>(p);
            r[x * bpp + 1] = static_cast<std::uint8_t>(p >> 8);
            r[x * bpp + 2] = static_cast<std::uint8_t>(p >> 16);
            if (bpp == 4) r[x * bpp + 3] = static_cast<std::uint8_t>(p >> 24);
        }
    }
    if (alphaPlane) {
        std::uint8_t* a = f.data() + offset + static_cast<std::size_t>(row) * h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) a[(h - 1 - y) * w + x] = static_cast<std::uint8_t>(pixel(x, y) >> 24);
    }
    return f;
}

using MemorySource = ::MemorySource;

// Fills the surface and its alpha map with random bytes; alpha values are
// drawn so that runs of 0 and 255 occur (the fast paths treat them apart).
inline void Randomise(CDirectDrawSurface& s, std::mt19937& rng, bool keyPixels = true) {
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
    for (int y = 0; y < s.Height(); ++y) {
        std::uint8_t* row = s.PixelRow(y);
        for (int x = 0; x < s.Width(); ++x) {
            std::uint32_t rgb = static_cast<std::uint32_t>(byte(rng) << 16 | byte(rng) << 8 | byte(rng));
            if (keyPixels && pick(rng) == 0) rgb = 0x00FF00;
            s.SetPixel(x, y, rgb);
            if (s.Format() == gfx::kFormat8888 && pick(rng) == 1) row[x * 4 + 3] = static_cast<std::uint8_t>(byte(rng));
        }
        std::uint8_t* a = s.Alpha().Row(y);
        for (int x = 0; x < s.Width(); ++x) {
            const int p = pick(rng);
            a[x] = p < 3 ? 0 : (p < 6 ? 255 : static_cast<std::uint8_t>(byte(rng)));
        }
    }
}

// Byte-exact comparison of two surfaces' pixels (not the guard rows).
inline bool SamePixels(const CDirectDrawSurface& a, const CDirectDrawSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(a.Width()) * gfx::BytesPerPixel(a.Format());
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.PixelRow(y), b.PixelRow(y), rowBytes) != 0) return false;
    return true;
}

inline const int kAllFormats[] = {gfx::kFormat8888, gfx::kFormat888, gfx::kFormat565, gfx::kFormat555,
                                  gfx::kFormatDib};

}  // namespace gfxtest
