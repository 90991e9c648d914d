// Rectangle clipping shared by every operation with a source: the pixels
// (dx + i, dy + j) <- (sx + i, sy + j), 0 <= i < w, 0 <= j < h, that lie inside
// both the destination and the source.
#pragma once

namespace gfx {

struct ClipRect {
    int dx = 0, dy = 0, sx = 0, sy = 0, w = 0, h = 0;
};

// False when nothing remains.
inline bool ClipCopy(int dx, int dy, int w, int h, int dstW, int dstH, int sx, int sy, int srcW,
                     int srcH, ClipRect& out) {
    if (w <= 0 || h <= 0) return false;
    long long x0 = 0, y0 = 0, x1 = w, y1 = h;  // i, j ranges
    auto limit = [](long long& lo, long long& hi, long long pos, long long size) {
        if (pos + lo < 0) lo = -pos;
        if (pos + hi > size) hi = size - pos;
    };
    limit(x0, x1, dx, dstW);
    limit(x0, x1, sx, srcW);
    limit(y0, y1, dy, dstH);
    limit(y0, y1, sy, srcH);
    if (x1 <= x0 || y1 <= y0) return false;
    out.dx = static_cast<int>(dx + x0);
    out.dy = static_cast<int>(dy + y0);
    out.sx = static_cast<int>(sx + x0);
    out.sy = static_cast<int>(sy + y0);
    out.w = static_cast<int>(x1 - x0);
    out.h = static_cast<int>(y1 - y0);
    return true;
}

// Clip (x, y, w, h) to a width x height area; false when nothing remains.
inline bool ClipFill(int x, int y, int w, int h, int width, int height, ClipRect& out) {
    return ClipCopy(x, y, w, h, width, height, x, y, width, height, out);
}

}  // namespace gfx
