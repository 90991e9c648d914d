// Glyph rasterising for the text renderer: the font service's 1-bit glyph
// drawn into a 640 x 480 scratch of samples (1 where the glyph covers the
// sample), at (4, 4) for the plain style or at (8, 8) for the styles that
// supersample (the glyph then at twice the cell height, so each destination
// pixel owns the 2x2 block of samples at 8 + 2i, 8 + 2j), and the planes the
// styles are computed from:
//   - CoverageJ: the 2x2-supersampled coverage count 0..8 of a sample (the
//     sample, its four neighbours, down-left and up-right, plus one when the
//     sample is set and a pair of opposite neighbours is set);
//   - the mark plane of the outlined styles: per sample bit 0 glyph, bit 1
//     rim (beside the glyph: up, down, left, right), bit 2 two samples away;
//   - BuildMap: the styled glyph map of one glyph (text/GlyphCache.h), what
//     every cell pixel gets in styles 0, 2, 3 and 4, independent of colour,
//     position and pixel format.
// Reads outside the scratch give 0. Only the bounds of the last glyph are
// cleared before the next one. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/GlyphCache.h"

namespace platform {
struct GlyphBitmap;
}

namespace text {

// The scratch's size in samples.
constexpr int kRasterWidth = 640;
constexpr int kRasterHeight = 480;

// Reads of a 0/1 plane of w x h samples; outside it is empty.
struct Samples {
    const std::uint8_t* bits;
    int w, h;
    int operator()(int x, int y) const {
        return (x >= 0 && y >= 0 && x < w && y < h) ? bits[static_cast<std::size_t>(y) * w + x] : 0;
    }
};

// The 2x2-supersampled coverage count at sample (x, y) of a 0/1 plane.
template <class F>
int CoverageJ(const F& p, int x, int y) {
    const int s = p(x, y);
    const int up = p(x, y - 1), down = p(x, y + 1), left = p(x - 1, y), right = p(x + 1, y);
    const int dl = p(x - 1, y + 1), ur = p(x + 1, y - 1), ul = p(x - 1, y - 1),
              dr = p(x + 1, y + 1);
    return s + up + down + left + right + dl + ur +
           (s & ((ul & dr) | (up & down) | (left & right) | (dl & ur)));
}

// The mark plane over [l, r] x [t, b] (the glyph's samples grown by 3,
// within the scratch); 0 outside.
struct MarkPlane {
    int l, t, r, b;
    const std::uint8_t* bits;  // rows of kRasterWidth
    int At(int x, int y) const {
        return (x >= l && x <= r && y >= t && y <= b)
                   ? bits[static_cast<std::size_t>(y) * kRasterWidth + x]
                   : 0;
    }
};

class GlyphRaster {
  public:
    static constexpr int kWidth = kRasterWidth;
    static constexpr int kHeight = kRasterHeight;

    // Allocates the scratch and the mark plane; false when out of memory
    // (the raster is then empty).
    bool Init();
    void Release();

    // Draws glyph (null or blank: nothing) with its origin at (origin,
    // origin). false when no sample was set; else Box* hold the set samples'
    // bounds (inclusive).
    bool Rasterise(const platform::GlyphBitmap* glyph, int origin);
    int BoxL() const { return m_BoxL; }
    int BoxT() const { return m_BoxT; }
    int BoxR() const { return m_BoxR; }
    int BoxB() const { return m_BoxB; }

    // Sample (x, y), inside the scratch.
    std::uint8_t At(int x, int y) const {
        return m_Scratch[static_cast<std::size_t>(y) * kWidth + x];
    }
    Samples Scratch() const { return Samples{m_Scratch.data(), kWidth, kHeight}; }
    // Builds the mark plane of the last rasterised glyph (the outlined styles).
    MarkPlane BuildMarkPlane();

    // Rasterises glyph and records what style (0, 2, 3 or 4) gives each cell
    // pixel: the same samples and the same tests as drawing it pixel by pixel
    // (pixels left of or above the cell are never drawn and are left out).
    void BuildMap(const platform::GlyphBitmap* glyph, int style, GlyphMap& map);

  private:
    void Clear();

    std::vector<std::uint8_t> m_Scratch;  // 1 where the glyph covers the sample
    std::vector<std::uint8_t> m_Mark;     // the mark plane (outlined styles)
    int m_BoxL = 0, m_BoxT = 0, m_BoxR = -1, m_BoxB = -1;
    // Area of the scratch that holds bits (cleared before the next glyph).
    int m_DirtyL = 0, m_DirtyT = 0, m_DirtyR = -1, m_DirtyB = -1;
};

}  // namespace text
