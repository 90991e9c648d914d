// Small pixel helpers of the transitions and effects that move pixels around
// (ripple, whirl, raster, shake). They copy whole pixels as bytes, so they
// work in every surface layout; callers pass surfaces of one format.
#pragma once
#include <cstdint>
#include <cstring>

#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelFormat.h"

namespace transition_pixels {

// Bytes per pixel of a surface as laid out in memory (a DIB-mode surface is 3).
inline int Bpp(const CDirectDrawSurface& s) {
    return s.IsDib() ? 3 : gfx::BytesPerPixel(s.Format());
}

// Two surfaces whose pixels can be copied between each other byte-wise.
inline bool Compatible(const CDirectDrawSurface& a, const CDirectDrawSurface& b) {
    return a.HasPixels() && b.HasPixels() && a.Format() == b.Format() && a.IsDib() == b.IsDib();
}

// Row y of dest := row y of src turned sideways by v pixels with wrap-around
// (dest x takes src (x - v) mod width). Both rows are width pixels long.
inline void ShiftRow(std::uint8_t* dest, const std::uint8_t* src, int width, int bpp, int v) {
    int o = (-v) % width;  // dest x takes src (x + o) mod width
    if (o < 0) o += width;
    const std::size_t first = static_cast<std::size_t>(width - o) * bpp;
    std::memcpy(dest, src + static_cast<std::size_t>(o) * bpp, first);
    if (o) std::memcpy(dest + first, src, static_cast<std::size_t>(o) * bpp);
}

}  // namespace transition_pixels
