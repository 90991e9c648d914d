// Pixel format codes of surfaces (little-endian layouts):
//   8888  4 bytes  blue, green, red, unused (0)
//   888   3 bytes  blue, green, red
//   565   2 bytes  red 15-11, green 10-5, blue 4-0
//   555   2 bytes  unused bit 15 (0), red 14-10, green 9-5, blue 4-0
//   0     DIB mode: 3 bytes blue, green, red in a top-down DIB with rows padded to four bytes
#pragma once
#include <cstdint>

namespace gfx {

constexpr int kFormatDib = 0;
constexpr int kFormat8888 = 8888;
constexpr int kFormat888 = 888;
constexpr int kFormat565 = 565;
constexpr int kFormat555 = 555;

inline bool IsSurfaceFormat(int f) {
    return f == kFormat8888 || f == kFormat888 || f == kFormat565 || f == kFormat555;
}
// 0 for an unknown code.
inline int BytesPerPixel(int f) {
    switch (f) {
    case kFormat8888: return 4;
    case kFormat888:
    case kFormatDib: return 3;
    case kFormat565:
    case kFormat555: return 2;
    default: return 0;
    }
}
// The colour key (0, 255, 0) of a 16-bit format.
inline std::uint16_t ColourKey16(int f) { return f == kFormat565 ? 0x07E0 : 0x03E0; }

// 0x00RRGGBB <-> one pixel of a format (16-bit values are truncated, like GDI).
std::uint32_t EncodePixel(int format, std::uint32_t rgb);
std::uint32_t DecodePixel(int format, std::uint32_t pixel);

}  // namespace gfx
