/*
 * Turns a glyph bitmap into set samples on a reusable plane, and from there into a compact map of
 * codes for repeated drawing. Rasterise clears the previous character, copies the new one and
 * records the box around its set samples; BuildMarkPlane and BuildMap then work from that box.
 * Init has to succeed first, as without the planes Rasterise reports failure. The planes are
 * shared by successive characters, so a result read from them lasts only until the next one is
 * rasterised.
 */
#include "text/TextRaster.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Font.h"

namespace text {

// Releasing first makes a repeated call start from zeroed planes and empty boxes. If either
// allocation fails, both planes are dropped, so there is no half-ready state.
bool GlyphRaster::Init() {
    Release();
    try {
        m_Scratch.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
        m_Mark.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    return true;
}

void GlyphRaster::Release() {
    m_Scratch.clear();
    m_Scratch.shrink_to_fit();
    m_Mark.clear();
    m_Mark.shrink_to_fit();
    // A right edge of -1 with a left edge of 0 means an empty box: loops over it do not run, so
    // Clear does not index the released plane.
    m_BoxL = m_BoxT = 0;
    m_BoxR = m_BoxB = -1;
    m_DirtyL = m_DirtyT = 0;
    m_DirtyR = m_DirtyB = -1;
}

// Only the area written by the last character is wiped, which is enough because Rasterise sets
// samples nowhere else. The set box is left to Rasterise to reset.
void GlyphRaster::Clear() {
    for (int y = m_DirtyT; y <= m_DirtyB; ++y)
        std::memset(&m_Scratch[static_cast<std::size_t>(y) * kWidth + m_DirtyL], 0,
                    static_cast<std::size_t>(m_DirtyR - m_DirtyL + 1));
    m_DirtyL = m_DirtyT = 0;
    m_DirtyR = m_DirtyB = -1;
}

bool GlyphRaster::Rasterise(const platform::GlyphBitmap* g, int origin) {
    Clear();
    m_BoxL = m_BoxT = 0;
    m_BoxR = m_BoxB = -1;
    if (!g || g->bits.empty() || m_Scratch.empty()) return false;
    const int x0 = origin + g->left, y0 = origin + g->top;
    // The part of the glyph off the plane is cut here. With origin 4 and left -6, x0 is -2 and gx0
    // is 2, so the first two glyph columns are dropped.
    const int gx0 = std::max(0, -x0), gy0 = std::max(0, -y0);
    const int gx1 = std::min(g->width, kWidth - x0), gy1 = std::min(g->height, kHeight - y0);
    if (gx0 >= gx1 || gy0 >= gy1) return false;
    int l = kWidth, t = kHeight, r = -1, b = -1;
    for (int gy = gy0; gy < gy1; ++gy) {
        const std::uint8_t* src = &g->bits[static_cast<std::size_t>(gy) * g->width];
        std::uint8_t* dst = &m_Scratch[static_cast<std::size_t>(y0 + gy) * kWidth + x0];
        for (int gx = gx0; gx < gx1; ++gx) {
            if (src[gx]) {
                dst[gx] = 1;
                l = std::min(l, x0 + gx), r = std::max(r, x0 + gx);
                t = std::min(t, y0 + gy), b = std::max(b, y0 + gy);
            }
        }
    }
    // A glyph without a set pixel on the plane, such as a blank, counts as a failure and leaves
    // the box empty.
    if (r < 0) return false;
    m_BoxL = l, m_BoxT = t, m_BoxR = r, m_BoxB = b;
    m_DirtyL = l, m_DirtyT = t, m_DirtyR = r, m_DirtyB = b;
    return true;
}

MarkPlane GlyphRaster::BuildMarkPlane() {
    const Samples sc = Scratch();
    // Marks reach at most two samples from the glyph, so a margin of three leaves an unmarked ring
    // around them unless the plane's edge cuts it off. The result points into m_Mark, and the next
    // call overwrites it.
    MarkPlane plane{std::max(0, m_BoxL - 3), std::max(0, m_BoxT - 3),
                    std::min(kWidth - 1, m_BoxR + 3), std::min(kHeight - 1, m_BoxB + 3),
                    m_Mark.data()};
    for (int yy = plane.t; yy <= plane.b; ++yy) {
        std::uint8_t* row = &m_Mark[static_cast<std::size_t>(yy) * kWidth];
        for (int xx = plane.l; xx <= plane.r; ++xx) {
            std::uint8_t m = 0;
            if (sc(xx, yy)) {
                m = 1;
            } else {
                // Beside a lone set sample at 10, sample 11 gets 2, sample 12 gets 4 and sample 13
                // gets 0. Both bits can meet: between set samples at 10 and 13, sample 11 gets 6.
                if (sc(xx, yy - 1) | sc(xx, yy + 1) | sc(xx - 1, yy) | sc(xx + 1, yy)) m = 2;
                if (sc(xx, yy - 2) | sc(xx, yy + 2) | sc(xx - 2, yy) | sc(xx + 2, yy)) m |= 4;
            }
            // Zeros are stored as well, because the plane is not cleared between characters and
            // would otherwise show old marks inside the box.
            row[xx] = m;
        }
    }
    return plane;
}

void GlyphRaster::BuildMap(const platform::GlyphBitmap* glyph, int style, GlyphMap& map) {
    // Resetting first means that a glyph without ink leaves an empty map, not the previous
    // contents. On other glyphs the raster holds this character afterwards.
    map = GlyphMap{};
    if (style == 0) {
        if (!Rasterise(glyph, 4)) return;
        map.Resize(std::max(0, m_BoxL - 4), std::max(0, m_BoxT - 4), m_BoxR - 4, m_BoxB - 4);
        for (int j = 0; j < map.height; ++j) {
            std::uint8_t* row = map.Row(j);
            for (int i = 0; i < map.width; ++i)
                if (At(4 + map.x0 + i, 4 + map.y0 + j))
                    row[i] = static_cast<std::uint8_t>(1 << 4 | kTextColour);
        }
        return;
    }
    if (!Rasterise(glyph, 8)) return;
    const Samples sc = Scratch();
    if (style == 2) {
        // The ranges are those of DrawRasterAlpha, except that ink left of or above the cell's
        // origin is cut off at 0.
        map.Resize(std::max(0, (m_BoxL - 9 + 1) / 2), std::max(0, (m_BoxT - 9 + 1) / 2),
                   (m_BoxR - 7) / 2, (m_BoxB - 7) / 2);
        for (int j = 0; j < map.height; ++j) {
            std::uint8_t* row = map.Row(j);
            for (int i = 0; i < map.width; ++i) {
                const int J = CoverageJ(sc, 8 + 2 * (map.x0 + i), 8 + 2 * (map.y0 + j));
                if (J) row[i] = static_cast<std::uint8_t>(J << 4 | kTextColour);
            }
        }
        return;
    }
    // Outlined styles: the mark plane as the drawing builds it.
    const MarkPlane plane = BuildMarkPlane();
    const int ml = plane.l, mt = plane.t, mr = plane.r, mb = plane.b;
    auto mark = [&plane](int xx, int yy) -> int { return plane.At(xx, yy); };
    // The 2x2 block's glyph and rim samples (the average's ingredients).
    auto mix = [&](int sx, int sy) {
        // Counts are stored instead of a colour, so one map serves any text colour; BlendGlyphMap
        // turns them into colours when drawing.
        int g = 0, r = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int m = mark(sx + dx, sy + dy);
                if (m & 1) {
                    ++g;
                } else if (m & 2) {
                    ++r;
                }
            }
        return MixIndex(g, r);
    };
    map.Resize(std::max(0, (ml - 9 + 1) / 2), std::max(0, (mt - 9 + 1) / 2), (mr - 7) / 2,
               (mb - 7) / 2);
    auto marked = [&](int xx, int yy) -> int { return mark(xx, yy) != 0; };
    for (int j = 0; j < map.height; ++j) {
        std::uint8_t* row = map.Row(j);
        for (int i = 0; i < map.width; ++i) {
            const int sx = 8 + 2 * (map.x0 + i), sy = 8 + 2 * (map.y0 + j);
            if (style == 3) {
                // The 1 in the high nibble keeps the code from being 0, which BlendMap takes as an
                // empty pixel. It is no coverage, as this style is written with full alpha.
                if (mark(sx, sy) & 3) row[i] = static_cast<std::uint8_t>(1 << 4 | mix(sx, sy));
            } else {
                const int J = CoverageJ(marked, sx, sy);
                if (J) row[i] = static_cast<std::uint8_t>(J << 4 | mix(sx, sy));
            }
        }
    }
}

}  // namespace text
