// Row-level pieces of the stretched blit that have processor-specific
// versions. The surface operation in SurfaceGeometry.cpp chooses among them.
#pragma once
#include <cstdint>

#include "gfx/Clip.h"

namespace gfx {

// Bilinear stretch of an 8888 source with its alpha map mixed over an 8888
// destination and added into the destination's alpha map. Destination pixel
// (c.dx + i, c.dy + j) samples the source at ((c.dx - x + i) * stepX,
// (c.dy - y + j) * stepY) in 16.16 fixed point; the arithmetic is the same,
// bit for bit, as the plain per-pixel version. Needs an AVX2 processor.
void Stretch8888Avx2(std::uint8_t* dst, int dstPitch, std::uint8_t* dstAlpha, int dstAlphaPitch,
                     const std::uint8_t* src, int srcPitch, const std::uint8_t* srcAlpha, int sw,
                     int sh, const ClipRect& c, int x, int y, std::int64_t stepX,
                     std::int64_t stepY);

}  // namespace gfx
