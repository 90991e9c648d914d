// The scaling, rotating and line operations of CDirectDrawSurface.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "gfx/Clip.h"
#include "gfx/DirectDrawSurface.h"
#include "gfx/EffectTables.h"
#include "gfx/PixelKernels.h"
#include "gfx/PixelTables.h"
#include "gfx/StretchRows.h"

namespace {

using gfx::ClipRect;

// Red, green, blue field access (5/6/8 bits) for one layout, as c[0] blue,
// c[1] green, c[2] red. Writing leaves the unused byte of an 8888 pixel.
struct Px {
    gfx::FieldCodec codec;
    explicit Px(int layout) : codec(layout) {}
    // The codec takes red first, so the indexes run backwards to keep c[0] blue.
    void Get(const std::uint8_t* p, int c[3]) const { codec.Load(p, c[2], c[1], c[0]); }
    void Put(std::uint8_t* p, const int c[3]) const { codec.StoreColour(p, c[2], c[1], c[0]); }
    int Max(int k) const { return k == 0 ? codec.BMax() : (k == 1 ? codec.GMax() : codec.RMax()); }
};

// Tells whether a pixel has the colour that rotated copies leave out. Two-byte pixels are compared
// whole with the key of their layout; wider ones match on bytes 0, 255, 0, and a fourth byte is
// ignored.
bool IsKey(const std::uint8_t* p, int bpp, int layout) {
    if (bpp == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v == gfx::ColourKey16(layout);
    }
    return p[0] == 0 && p[1] == 255 && p[2] == 0;
}

// Division in C++ rounds toward zero, so a negative quotient with a remainder is lowered by one:
// -7 / 2 is -3 with remainder -1, and the result is -4.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// The X range [lo, hi) over which v0 + X * s stays in [0, limit).
void Inside(std::int64_t v0, std::int64_t s, std::int64_t limit, std::int64_t& lo, std::int64_t& hi) {
    // With no step the value is v0 for the whole row, so the range is either untouched or emptied.
    if (s == 0) {
        if (v0 < 0 || v0 >= limit) hi = lo;
        return;
    }
    std::int64_t a, b;
    // First X at or above 0, and one past the last X at or below limit - 1. With v0 = -5, s = 2,
    // limit = 10 this gives [3, 8): X = 3 reaches 1 and X = 7 reaches 9.
    if (s > 0) {
        a = CeilDiv(-v0, s);
        b = FloorDiv(limit - 1 - v0, s) + 1;
    } else {
        // The value falls, so the upper limit sets the start and 0 sets the end. With v0 = 12, s =
        // -2, limit = 10 this gives [2, 7): X = 2 reaches 8 and X = 6 reaches 0.
        a = CeilDiv(v0 - limit + 1, -s);
        b = FloorDiv(v0, -s) + 1;
    }
    // Narrows the caller's range instead of replacing it, so calls for both axes can be chained.
    // The result may have hi below lo; callers must treat lo >= hi as empty.
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

struct RotateSetup {
    std::int64_t stepX, stepY;
    double l, h, scale;
    int cx, cy, c, d;
    // Source x at destination column 0, which lies cx columns left of the centre, hence the minus
    // sign. Adding cx steps on the centre row leads back to c, apart from rounding.
    std::int64_t RowX(int y) const {
        return static_cast<std::int64_t>(c) * 65536 +
               static_cast<std::int64_t>(std::floor((-static_cast<double>(cx) * l + static_cast<double>(y - cy) * h) *
                                                    65536.0 / scale));
    }
    // Source y at column 0. The cx term is positive here because stepY carries the minus sign of
    // the sine.
    std::int64_t RowY(int y) const {
        return static_cast<std::int64_t>(d) * 65536 +
               static_cast<std::int64_t>(std::floor((static_cast<double>(y - cy) * l + static_cast<double>(cx) * h) *
                                                    65536.0 / scale));
    }
};

// Source point (c, d) is the pivot and appears at (a + c, b + d) on the destination. The scale is
// a divisor, so callers must refuse zero and negative values first.
RotateSetup MakeRotate(int a, int b, int c, int d, int angleIndex, float scale) {
    const gfx::AngleTable& t = gfx::Angles();
    RotateSetup r;
    // The mask wraps the index into the 1024 entries: 1024 becomes 0 and -1 becomes 1023.
    r.h = t.sine[angleIndex & 1023];
    r.l = t.cosine[angleIndex & 1023];
    r.scale = scale;
    r.cx = a + c;
    r.cy = b + d;
    r.c = c;
    r.d = d;
    // One step is 65536, a whole source pixel, where the cosine equals scale; a larger scale
    // shortens the step and so enlarges the picture. Both rotation versions take their steps from
    // here, so they share the same rounding.
    r.stepX = static_cast<std::int64_t>(r.l * 65536.0 / scale);
    r.stepY = static_cast<std::int64_t>(-r.h * 65536.0 / scale);
    return r;
}

// Walks the destination in bands of rows and columns so that the source
// pixels one tile reads stay in the cache; each pixel's source position is
// the same fx0 + x * step as in the plain version. Columns outside the
// source are found per row in advance, so the inner loop has no tests.
template <int Bpp>
void RotateRowsFast(std::uint8_t* dst, int dstPitch, int dw, int dh, const std::uint8_t* src, int srcPitch, int sw,
                    int sh, const RotateSetup& r) {
    constexpr int kBand = 16, kTile = 64;
    std::int64_t rowX[kBand], rowY[kBand], rowLo[kBand], rowHi[kBand];
    for (int y0 = 0; y0 < dh; y0 += kBand) {
        const int rows = std::min(kBand, dh - y0);
        for (int k = 0; k < rows; ++k) {
            rowX[k] = r.RowX(y0 + k);
            rowY[k] = r.RowY(y0 + k);
            rowLo[k] = 0;
            rowHi[k] = dw;
            // The limit is the source size in 16.16, so every x left in the range has an fx >> 16
            // inside [0, sw). The second call does the same for rows, and only columns passing
            // both remain.
            Inside(rowX[k], r.stepX, static_cast<std::int64_t>(sw) << 16, rowLo[k], rowHi[k]);
            Inside(rowY[k], r.stepY, static_cast<std::int64_t>(sh) << 16, rowLo[k], rowHi[k]);
        }
        for (int x0 = 0; x0 < dw; x0 += kTile) {
            for (int k = 0; k < rows; ++k) {
                // The part of the row's valid range that falls in this tile. Rows that miss the
                // source, or miss it within this tile, end up empty and are skipped.
                const std::int64_t lo = std::max<std::int64_t>(rowLo[k], x0);
                const std::int64_t hi = std::min<std::int64_t>(rowHi[k], x0 + kTile);
                if (lo >= hi) continue;
                std::uint8_t* d = dst + static_cast<std::size_t>(y0 + k) * dstPitch;
                // Integer multiplication gives exactly the sum that stepping from column 0 would
                // reach, so starting in the middle of a row changes no pixel.
                std::int64_t fx = rowX[k] + lo * r.stepX, fy = rowY[k] + lo * r.stepY;
                for (std::int64_t x = lo; x < hi; ++x, fx += r.stepX, fy += r.stepY) {
                    const std::uint8_t* sp = src + static_cast<std::size_t>(fy >> 16) * srcPitch + (fx >> 16) * Bpp;
                    std::memcpy(d + x * Bpp, sp, Bpp);
                }
            }
        }
    }
}

}  // namespace

// Plain rotation with a bounds test per pixel, and the definition of the result that the tiled
// version must match. Destination pixels whose source position falls outside the source keep their
// old value.
int CDirectDrawSurface::RotateZoomReference(int a, int b, int c, int d, const CDirectDrawSurface& source,
                                            int angleIndex, float scale) {
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source)) return 3;
    MarkAllDirty();
    // Written as a negation so that a NaN scale is refused as well. The surface has already been
    // marked dirty by then, even though nothing is drawn.
    if (!(scale > 0.0f)) return 1;
    const RotateSetup r = MakeRotate(a, b, c, d, angleIndex, scale);
    for (int y = 0; y < m_H; ++y) {
        std::int64_t fx = r.RowX(y), fy = r.RowY(y);
        std::uint8_t* dr = PixelRow(y);
        for (int x = 0; x < m_W; ++x, fx += r.stepX, fy += r.stepY) {
            // The shift rounds down, so a position just left of the source, such as -1, gives
            // column -1 and is rejected; rounding toward zero would take it for column 0.
            const std::int64_t sx = fx >> 16, sy = fy >> 16;
            if (sx < 0 || sy < 0 || sx >= source.m_W || sy >= source.m_H) continue;
            std::memcpy(dr + x * m_Bpp, source.PixelRow(static_cast<int>(sy)) + sx * m_Bpp, m_Bpp);
        }
    }
    return 0;
}

int CDirectDrawSurface::RotateZoom(int a, int b, int c, int d, const CDirectDrawSurface& source, int angleIndex,
                                   float scale) {
    // A surface rotated onto itself reads pixels it has already overwritten, so the result depends
    // on the order of the walk. The tiled order would give a different picture, so this case stays
    // with the plain version.
    if (!gfx::FastPathsEnabled() || &source == this) return RotateZoomReference(a, b, c, d, source, angleIndex, scale);
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source)) return 3;
    MarkAllDirty();
    if (!(scale > 0.0f)) return 1;
    const RotateSetup r = MakeRotate(a, b, c, d, angleIndex, scale);
    // The pixel size becomes a template argument so that the inner copy has a constant length.
    // Two-byte layouts take the default branch.
    switch (m_Bpp) {
    case 4: RotateRowsFast<4>(m_Ptr, m_PitchBytes, m_W, m_H, source.m_Ptr, source.m_PitchBytes, source.m_W, source.m_H, r); break;
    case 3: RotateRowsFast<3>(m_Ptr, m_PitchBytes, m_W, m_H, source.m_Ptr, source.m_PitchBytes, source.m_W, source.m_H, r); break;
    default: RotateRowsFast<2>(m_Ptr, m_PitchBytes, m_W, m_H, source.m_Ptr, source.m_PitchBytes, source.m_W, source.m_H, r); break;
    }
    return 0;
}

// ---------------------------------------------------------------- StretchBlit

namespace {

struct StretchSetup {
    ClipRect c;
    std::int64_t stepX, stepY;
    int x, y;
};

// Bilinear colour and alpha at one destination pixel, mixed in. Shared by
// both versions so that they agree by construction on the arithmetic.
template <class GetFn, class PutFn>
inline void StretchPixel(const gfx::BlendTables& t, const std::uint8_t* s00, const std::uint8_t* s10,
                         const std::uint8_t* s01, const std::uint8_t* s11, int a00, int a10, int a01, int a11,
                         int fx, int fy, std::uint8_t* d, std::uint8_t* da, GetFn get, PutFn put) {
    // The digits in the names are the x and y offsets of the neighbour. Each table product rounds
    // down, so equal neighbours can lose one: alpha 200 twice with fx = 128 gives 99 + 100 = 199.
    // The weights add up to 255, so the sum stays within a byte.
    const int at = t.mul[255 - fx][a00] + t.mul[fx][a10];
    const int ab = t.mul[255 - fx][a01] + t.mul[fx][a11];
    const int I = t.mul[255 - fy][at] + t.mul[fy][ab];
    int c00[3], c10[3], c01[3], c11[3], dc[3], out[3];
    get(s00, c00), get(s10, c10), get(s01, c01), get(s11, c11), get(d, dc);
    // The weights add up to 255 but the shift divides by 256, so each stage rounds down a little:
    // white under full alpha goes 255, 254, 253 and ends as 252. The lane versions must keep this
    // order, horizontal, vertical, then mix, with a shift after each, to give equal bytes.
    for (int k = 0; k < 3; ++k) {
        const int top = (c00[k] * (255 - fx) + c10[k] * fx) >> 8;
        const int bot = (c01[k] * (255 - fx) + c11[k] * fx) >> 8;
        const int col = (top * (255 - fy) + bot * fy) >> 8;
        out[k] = (col * I + dc[k] * (255 - I)) >> 8;
    }
    put(d, out);
    *da = static_cast<std::uint8_t>(std::min(255, *da + I));
}

}  // namespace

// Defines the result the fast stretch must match. Returns 1 for missing memory, a different layout
// or the surface itself, 2 when a side shrinks to nothing, 3 when a side is too large or clipping
// leaves nothing. Without alpha maps on both surfaces it returns 0 and draws nothing.
int CDirectDrawSurface::StretchBlitReference(int x, int y, const CDirectDrawSurface& source, int scale) {
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source) || &source == this) return 1;
    // The scale is in 1024ths: a source 100 wide at scale 512 becomes 50 wide. The product is
    // formed in 64 bits so that it cannot overflow.
    const std::int64_t sw = static_cast<std::int64_t>(scale) * source.m_W / 1024;
    const std::int64_t sh = static_cast<std::int64_t>(scale) * source.m_H / 1024;
    // Has to come before the steps are worked out, because both sides are divisors there.
    if (sw <= 0 || sh <= 0) return 2;
    if (sw > 1 << 20 || sh > 1 << 20) return 3;
    ClipRect c;
    if (!gfx::ClipFill(x, y, static_cast<int>(sw), static_cast<int>(sh), m_W, m_H, c)) return 3;
    if (!source.m_AlphaMap.Exists() || !m_AlphaMap.Exists()) return 0;
    // Source pixels per destination pixel in 16.16: 100 shrunk to 50 gives 131072, or two.
    // Rounding down keeps (sw - 1) * stepX below the source width, so the left column needs no
    // clamp and only its right neighbour does.
    const std::int64_t stepX = static_cast<std::int64_t>(source.m_W) * 65536 / sw;
    const std::int64_t stepY = static_cast<std::int64_t>(source.m_H) * 65536 / sh;
    const gfx::BlendTables& t = gfx::Tables();
    const Px px(m_Layout);
    auto get = [&](const std::uint8_t* p, int* v) { px.Get(p, v); };
    auto put = [&](std::uint8_t* p, const int* v) { px.Put(p, v); };
    for (int j = 0; j < c.h; ++j) {
        // Counts from the unclipped top edge, so a picture partly off the surface samples the same
        // source points as one fully on it.
        const std::int64_t fy = (c.dy - y + j) * stepY;
        const int iy = static_cast<int>(fy >> 16), fry = static_cast<int>((fy >> 8) & 255);
        const int iy1 = std::min(iy + 1, source.m_H - 1);
        for (int i = 0; i < c.w; ++i) {
            const std::int64_t fx = (c.dx - x + i) * stepX;
            // Splits the position into a whole column and the top eight bits of the fraction:
            // 98304, which is 1.5, gives column 1 and weight 128.
            const int ix = static_cast<int>(fx >> 16), frx = static_cast<int>((fx >> 8) & 255);
            const int ix1 = std::min(ix + 1, source.m_W - 1);
            const ::AlphaMap& sa = source.m_AlphaMap;
            // Only the top-left neighbour decides whether the pixel is drawn, even if the other
            // three are opaque. Each faster version repeats this test on the same neighbour.
            if (sa.At(ix, iy) == 0) continue;
            StretchPixel(t, source.PixelRow(iy) + ix * m_Bpp, source.PixelRow(iy) + ix1 * m_Bpp,
                         source.PixelRow(iy1) + ix * m_Bpp, source.PixelRow(iy1) + ix1 * m_Bpp, sa.At(ix, iy),
                         sa.At(ix1, iy), sa.At(ix, iy1), sa.At(ix1, iy1), frx, fry,
                         PixelRow(c.dy + j) + (c.dx + i) * m_Bpp, m_AlphaMap.Row(c.dy + j) + c.dx + i, get, put);
        }
    }
    return 0;
}

namespace {

// The counterpart of Px with the layout fixed at compile time, so the inner loops pick no layout
// per pixel. The channel order is the same: blue, green, red.
template <int Layout>
struct FixedPx {
    using Codec = gfx::PixelCodec<Layout>;
    static constexpr int kBpp = Codec::kBytes;
    static void Get(const std::uint8_t* p, int* c) { Codec::Load(p, c[2], c[1], c[0]); }
    static void Put(std::uint8_t* p, const int* c) { Codec::StoreColour(p, c[2], c[1], c[0]); }
};

inline std::uint32_t Ld32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// Floor of v / 255 in each unsigned 16-bit lane, which makes a product of weight and alpha equal
// to its BlendTables entry. For 127 * 200 = 25400 the high half of the multiplication is 12749,
// and the shift by 7 leaves 99.
inline __m128i Div255v(__m128i v) {
    return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}
// Widens two four-byte pixels to 16-bit lanes, p0 in the low four, so that products up to 255 *
// 255 = 65025 fit.
inline __m128i Pair(std::uint32_t p0, std::uint32_t p1) {
    return _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(p1), static_cast<int>(p0)), _mm_setzero_si128());
}
// The intrinsic lists the highest lane first, so v1 comes first and v0 ends in the low four lanes.
// Passing -1 sets every bit of a pixel's lanes, which is how DrawRow makes its masks.
inline __m128i Lanes(int v0, int v1) {
    return _mm_set_epi16(static_cast<short>(v1), static_cast<short>(v1), static_cast<short>(v1), static_cast<short>(v1),
                         static_cast<short>(v0), static_cast<short>(v0), static_cast<short>(v0), static_cast<short>(v0));
}

// The 8888 stretch done in two passes with the same arithmetic as
// StretchPixel: the horizontal filter of a source row depends only on the row
// and the destination column, so it is computed once per source row used
// (two rows are cached) and the vertical filter and the mix then run over
// contiguous 16-bit lanes, two pixels per step.
class Stretch8888 {
public:
    // Works out once, for each visible column, the left source column, its right neighbour and the
    // weight between them. These hold for every row, so filtering a row needs no position
    // arithmetic.
    Stretch8888(const std::uint8_t* src, int srcPitch, const std::uint8_t* srcAlpha, int sw, int count,
                std::int64_t fx0, std::int64_t stepX)
        : m_Src(src), m_Pitch(srcPitch), m_Alpha(srcAlpha), m_Sw(sw), m_Count(count), m_Ix(count), m_J(count),
          m_F(count) {
        std::int64_t fx = fx0;
        for (int i = 0; i < count; ++i, fx += stepX) {
            m_Ix[i] = static_cast<int>(fx >> 16);
            // At the right edge the neighbour is the last column itself, which avoids reading past
            // the row.
            m_J[i] = m_Ix[i] + 1 < sw ? m_Ix[i] + 1 : sw - 1;
            m_F[i] = static_cast<int>((fx >> 8) & 255);
        }
        const std::size_t lanes = static_cast<std::size_t>(count + 1) * 4;
        for (Row& r : m_Rows) {
            r.colour.assign(lanes, 0);
            r.alpha.assign(count + 2, 0);
            r.skip.assign(count + 2, 1);
        }
    }

    // Mixes one destination row from source rows iy and iy1, where fry is the weight of iy1. On
    // the last source row both are the same and both references name one slot. d and da point at
    // the first visible column.
    void DrawRow(int iy, int iy1, int fry, std::uint8_t* d, std::uint8_t* da) {
        const Row& top = Cached(iy);
        const Row& bot = Cached(iy1);
        const __m128i k255 = _mm_set1_epi16(255);
        const __m128i FY = _mm_set1_epi16(static_cast<short>(fry)), IFY = _mm_set1_epi16(static_cast<short>(255 - fry));
        const __m128i z = _mm_setzero_si128(), keep3 = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        int i = 0;
        for (; i + 2 <= m_Count; i += 2) {
            const int s0 = top.skip[i], s1 = top.skip[i + 1];
            // Both pixels have a transparent left neighbour. If only one has, the pair is computed
            // and the mask below preserves that one.
            if (s0 & s1) continue;
            // A set lane keeps the destination: the fourth lane of each pixel in any case, and all
            // four where skip is 1, since -1 fills the lanes with ones.
            const __m128i keep = _mm_or_si128(keep3, Lanes(-s0, -s1));
            // The two weights add up to 255, so the sum is at most 65025. It fits an unsigned
            // 16-bit lane, and the logical shift reads it as such.
            const __m128i col = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Load(top.colour.data() + i * 4), IFY),
                                                             _mm_mullo_epi16(Load(bot.colour.data() + i * 4), FY)), 8);
            // The two divisions round down separately, as the two table lookups in StretchPixel
            // do; dividing the sum once could give a result one higher.
            const __m128i I = _mm_add_epi16(Div255v(_mm_mullo_epi16(IFY, Spread(top.alpha.data() + i))),
                                            Div255v(_mm_mullo_epi16(FY, Spread(bot.alpha.data() + i))));
            const __m128i D = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i * 4)), z);
            const __m128i out =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(col, I), _mm_mullo_epi16(D, _mm_sub_epi16(k255, I))), 8);
            // Takes the old value where keep is set and the mixed one elsewhere, so storing both
            // pixels writes the kept bytes back unchanged.
            const __m128i res = _mm_or_si128(_mm_and_si128(keep, D), _mm_andnot_si128(keep, out));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i * 4), _mm_packus_epi16(res, res));
            if (!s0) da[i] = static_cast<std::uint8_t>(std::min(255, da[i] + _mm_extract_epi16(I, 0)));
            if (!s1)
                da[i + 1] = static_cast<std::uint8_t>(std::min(255, da[i + 1] + _mm_extract_epi16(I, 4)));
        }
        // An odd last column has no partner for a pair, so it is drawn from the unfiltered source
        // rows with StretchPixel. This also avoids reading or writing eight bytes where only four
        // belong to the visible row.
        if (i < m_Count) {
            const int ix = m_Ix[i], j = m_J[i];
            const std::uint8_t* r0 = m_Src + static_cast<std::size_t>(iy) * m_Pitch;
            const std::uint8_t* r1 = m_Src + static_cast<std::size_t>(iy1) * m_Pitch;
            const std::uint8_t* a0 = m_Alpha + static_cast<std::size_t>(iy) * m_Sw;
            const std::uint8_t* a1 = m_Alpha + static_cast<std::size_t>(iy1) * m_Sw;
            if (a0[ix] != 0)
                StretchPixel(gfx::Tables(), r0 + ix * 4, r0 + j * 4, r1 + ix * 4, r1 + j * 4, a0[ix], a0[j], a1[ix],
                             a1[j], m_F[i], fry, d + i * 4, da + i, FixedPx<gfx::kFormat8888>::Get,
                             FixedPx<gfx::kFormat8888>::Put);
        }
    }

private:
    struct Row {
        // The source row held in this slot. -1 matches no row, so the first request builds it.
        int index = -1;
        std::vector<std::uint16_t> colour;  // horizontally filtered b, g, r, x per column
        std::vector<std::uint16_t> alpha;   // horizontally filtered alpha per column
        std::vector<std::uint8_t> skip;     // 1 where the source alpha at the column is 0: destination kept
    };
    static __m128i Load(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // Two 16-bit values -> each in four lanes.
    static __m128i Spread(const std::uint16_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        const __m128i x = _mm_cvtsi32_si128(static_cast<int>(v));
        // Doubles each value twice: v0 v1 becomes v0 v0 v1 v1, then four of each.
        const __m128i y = _mm_unpacklo_epi16(x, x);
        return _mm_unpacklo_epi32(y, y);
    }

    // Replaces the slots in turn without checking whether the other row of the pair is in use, so
    // rows must be requested from top to bottom. After rows 4 and 5 fill slots 0 and 1, the pair
    // 5, 6 finds 5 in slot 1 and builds 6 in slot 0. A request out of this order could overwrite
    // the top row while DrawRow still holds a reference to it.
    const Row& Cached(int iy) {
        if (m_Rows[0].index == iy) return m_Rows[0];
        if (m_Rows[1].index == iy) return m_Rows[1];
        Row& r = m_Rows[m_Next];
        m_Next ^= 1;
        Build(r, iy);
        return r;
    }
    // Runs the horizontal filter over source row iy for the visible columns only. Colours go two
    // at a time; alpha and skip follow in a separate loop using the tables.
    void Build(Row& r, int iy) {
        r.index = iy;
        const gfx::BlendTables& t = gfx::Tables();
        const std::uint8_t* row = m_Src + static_cast<std::size_t>(iy) * m_Pitch;
        const std::uint8_t* a = m_Alpha + static_cast<std::size_t>(iy) * m_Sw;
        const __m128i k255 = _mm_set1_epi16(255);
        int i = 0;
        for (; i + 2 <= m_Count; i += 2) {
            const __m128i FX = Lanes(m_F[i], m_F[i + 1]), IFX = _mm_sub_epi16(k255, FX);
            const __m128i c = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(Pair(Ld32(row + m_Ix[i] * 4), Ld32(row + m_Ix[i + 1] * 4)), IFX),
                              _mm_mullo_epi16(Pair(Ld32(row + m_J[i] * 4), Ld32(row + m_J[i + 1] * 4)), FX)),
                8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.colour.data() + i * 4), c);
        }
        // The odd last column, with the same weights and shift as the lanes above.
        for (; i < m_Count; ++i) {
            const int f = m_F[i];
            for (int k = 0; k < 4; ++k)
                r.colour[i * 4 + k] =
                    static_cast<std::uint16_t>((row[m_Ix[i] * 4 + k] * (255 - f) + row[m_J[i] * 4 + k] * f) >> 8);
        }
        for (i = 0; i < m_Count; ++i) {
            const int f = m_F[i], a0 = a[m_Ix[i]];
            r.alpha[i] = static_cast<std::uint16_t>(t.mul[255 - f][a0] + t.mul[f][a[m_J[i]]]);
            // Taken from the unfiltered left alpha. The filtered value would not do: it can be
            // above 0 when only the right neighbour is opaque, and can round down to 0 when the
            // left one is faint.
            r.skip[i] = a0 == 0;
        }
    }

    const std::uint8_t* m_Src;
    int m_Pitch;
    const std::uint8_t* m_Alpha;
    int m_Sw, m_Count;
    // For each visible column: left source column, right source column, and the weight of the
    // right one from 0 to 255.
    std::vector<int> m_Ix, m_J, m_F;
    Row m_Rows[2];
    int m_Next = 0;
};

// Draws the clipped stretch for one layout. The 8888 layout goes to the AVX2 version or to the
// two-pass class, both of which filter each source row once; the other layouts run StretchPixel
// per pixel.
template <int Layout>
void StretchFast(std::uint8_t* dst, int dstPitch, std::uint8_t* dstAlpha, int dstAlphaPitch, const std::uint8_t* src,
                 int srcPitch, const std::uint8_t* srcAlpha, int sw, int sh, const ClipRect& c, int x, int y,
                 std::int64_t stepX, std::int64_t stepY) {
    using P = FixedPx<Layout>;
    constexpr int B = P::kBpp;
    const gfx::BlendTables& t = gfx::Tables();
    if constexpr (Layout == gfx::kFormat8888) {
        if (gfx::HasAvx2()) {
            gfx::Stretch8888Avx2(dst, dstPitch, dstAlpha, dstAlphaPitch, src, srcPitch, srcAlpha,
                                 sw, sh, c, x, y, stepX, stepY);
            return;
        }
        // The first column's position includes the columns clipped off on the left, as in the
        // plain version.
        Stretch8888 run(src, srcPitch, srcAlpha, sw, c.w, (c.dx - x) * stepX, stepX);
        for (int j = 0; j < c.h; ++j) {
            const std::int64_t fy = (c.dy - y + j) * stepY;
            const int iy = static_cast<int>(fy >> 16);
            run.DrawRow(iy, std::min(iy + 1, sh - 1), static_cast<int>((fy >> 8) & 255),
                        dst + static_cast<std::size_t>(c.dy + j) * dstPitch + c.dx * B,
                        dstAlpha + static_cast<std::size_t>(c.dy + j) * dstAlphaPitch + c.dx);
        }
        return;
    }
    for (int j = 0; j < c.h; ++j) {
        const std::int64_t fy = (c.dy - y + j) * stepY;
        const int iy = static_cast<int>(fy >> 16), fry = static_cast<int>((fy >> 8) & 255);
        const int iy1 = std::min(iy + 1, sh - 1);
        const std::uint8_t* r0 = src + static_cast<std::size_t>(iy) * srcPitch;
        const std::uint8_t* r1 = src + static_cast<std::size_t>(iy1) * srcPitch;
        // Source alpha rows are sw bytes apart, so the source's alpha map must be as wide as the
        // source itself. The destination map has its own pitch.
        const std::uint8_t* a0 = srcAlpha + static_cast<std::size_t>(iy) * sw;
        const std::uint8_t* a1 = srcAlpha + static_cast<std::size_t>(iy1) * sw;
        std::uint8_t* d = dst + static_cast<std::size_t>(c.dy + j) * dstPitch + c.dx * B;
        std::uint8_t* da = dstAlpha + static_cast<std::size_t>(c.dy + j) * dstAlphaPitch + c.dx;
        std::int64_t fx = (c.dx - x) * stepX;
        for (int i = 0; i < c.w; ++i, fx += stepX) {
            const int ix = static_cast<int>(fx >> 16);
            if (a0[ix] == 0) continue;
            const int frx = static_cast<int>((fx >> 8) & 255);
            const int ix1 = ix + 1 < sw ? ix + 1 : sw - 1;
            StretchPixel(t, r0 + ix * B, r0 + ix1 * B, r1 + ix * B, r1 + ix1 * B, a0[ix], a0[ix1], a1[ix], a1[ix1],
                         frx, fry, d + i * B, da + i, P::Get, P::Put);
        }
    }
}

}  // namespace

int CDirectDrawSurface::StretchBlit(int x, int y, const CDirectDrawSurface& source, int scale) {
    // The checks below repeat those of the plain version in the same order, so both return the
    // same code for the same arguments.
    if (!gfx::FastPathsEnabled()) return StretchBlitReference(x, y, source, scale);
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source) || &source == this) return 1;
    const std::int64_t sw = static_cast<std::int64_t>(scale) * source.m_W / 1024;
    const std::int64_t sh = static_cast<std::int64_t>(scale) * source.m_H / 1024;
    if (sw <= 0 || sh <= 0) return 2;
    if (sw > 1 << 20 || sh > 1 << 20) return 3;
    ClipRect c;
    if (!gfx::ClipFill(x, y, static_cast<int>(sw), static_cast<int>(sh), m_W, m_H, c)) return 3;
    if (!source.m_AlphaMap.Exists() || !m_AlphaMap.Exists()) return 0;
    const std::int64_t stepX = static_cast<std::int64_t>(source.m_W) * 65536 / sw;
    const std::int64_t stepY = static_cast<std::int64_t>(source.m_H) * 65536 / sh;
    // Takes any of the template's instances, so the long argument list is written once for the
    // four layouts.
    auto run = [&](auto fn) {
        fn(m_Ptr, m_PitchBytes, m_AlphaMap.Pixels(), m_AlphaMap.Width(), source.m_Ptr, source.m_PitchBytes,
           source.m_AlphaMap.Pixels(), source.m_W, source.m_H, c, x, y, stepX, stepY);
    };
    switch (m_Layout) {
    case gfx::kFormat8888: run(StretchFast<gfx::kFormat8888>); break;
    case gfx::kFormat565: run(StretchFast<gfx::kFormat565>); break;
    case gfx::kFormat555: run(StretchFast<gfx::kFormat555>); break;
    default: run(StretchFast<gfx::kFormat888>); break;
    }
    return 0;
}

// ---------------------------------------------------------------- rotated copies

int CDirectDrawSurface::RotateCommon(int a, int b, const CDirectDrawSurface& source, int c, int d, int w, int h,
                                     int angleIndex, float scale, const ::AlphaMap* mask) {
    // Rotates the source rectangle at (c, d), w by h, about its centre, so that it appears around
    // the centre of a rectangle of that size at (a, b). The negated test on scale below refuses
    // NaN as well as small values and bounds the source step k at 256.
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source) || &source == this) return 3;
    if (!(scale >= 4.0f) || w <= 0 || h <= 0) return 1;
    const gfx::AngleTable& tab = gfx::Angles();
    const std::int64_t t = tab.sine[angleIndex & 1023], u = tab.cosine[angleIndex & 1023];
    // Source pixels per destination pixel: scale 1024 gives 1 and scale 512 gives 2.
    const double k = 1024.0 / scale;
    const int cx = a + w / 2, cy = b + h / 2;
    // Half the longer side after scaling. R is the half diagonal of a square with that side, so
    // one square serves every angle: 100 by 60 at scale 1024 gives m = 50, R = 70 and a square 141
    // wide.
    const double m = std::max(w * static_cast<double>(scale) / 1024.0, h * static_cast<double>(scale) / 1024.0) / 2.0;
    const int R = static_cast<int>(std::floor(std::sqrt(2.0 * std::floor(m) * std::floor(m))));
    ClipRect sq;
    if (!gfx::ClipFill(cx - R, cy - R, 2 * R + 1, 2 * R + 1, m_W, m_H, sq)) return 1;
    // 16.16 steps: k * u / 1024 per destination column, -k * t / 1024 for the row coordinate.
    const std::int64_t stepXx = static_cast<std::int64_t>(k * u * 64.0), stepYx = static_cast<std::int64_t>(-k * t * 64.0);
    const std::int64_t baseX = (static_cast<std::int64_t>(c) + w / 2) << 16, baseY = (static_cast<std::int64_t>(d) + h / 2) << 16;
    // The source rectangle cut to the source surface. Positions outside it are skipped one by one
    // in the loop, which also trims the corners of the square.
    const int left = std::max(c, 0), top = std::max(d, 0);
    const int right = std::min(c + w, source.m_W), bottom = std::min(d + h, source.m_H);
    for (int Y = sq.dy; Y < sq.dy + sq.h; ++Y) {
        const int X0 = sq.dx;
        // Each row starts from the centre again instead of from the row above, so rounding in the
        // steps does not build up down the picture. The factor 64 is 65536 / 1024.
        std::int64_t fx = baseX + static_cast<std::int64_t>(k * ((X0 - cx) * u + (Y - cy) * t) * 64.0);
        std::int64_t fy = baseY + static_cast<std::int64_t>(k * ((Y - cy) * u - (X0 - cx) * t) * 64.0);
        std::uint8_t* dr = PixelRow(Y);
        // The mask is addressed by destination position. Rows below its end have no mask and are
        // drawn as if it were absent.
        const std::uint8_t* mr =
            mask && mask->Exists() && Y < mask->Height() ? mask->Row(Y) : nullptr;
        for (int X = X0; X < sq.dx + sq.w; ++X, fx += stepXx, fy += stepYx) {
            const std::int64_t sx = fx >> 16, sy = fy >> 16;
            if (sx < left || sx >= right || sy < top || sy >= bottom) continue;
            const std::uint8_t* sp = source.PixelRow(static_cast<int>(sy)) + sx * m_Bpp;
            if (IsKey(sp, m_Bpp, m_Layout)) continue;
            // Only 255 protects a destination pixel; other mask values, and columns past the
            // mask's width, let it be drawn.
            if (mr && X < mask->Width() && mr[X] == 255) continue;
            std::memcpy(dr + X * m_Bpp, sp, m_Bpp);
        }
    }
    return 0;
}

int CDirectDrawSurface::RotateBlit(int a, int b, const CDirectDrawSurface& source, int c, int d, int w, int h,
                                   int angleIndex, float scale) {
    return RotateCommon(a, b, source, c, d, w, h, angleIndex, scale, nullptr);
}

int CDirectDrawSurface::RotateMaskBlit(int a, int b, const CDirectDrawSurface& source, int c, int d, int w, int h,
                                       int angleIndex, float scale, const ::AlphaMap& mask) {
    return RotateCommon(a, b, source, c, d, w, h, angleIndex, scale, &mask);
}

// ---------------------------------------------------------------- lines and additive stretch

void CDirectDrawSurface::Line(int x0, int y0, int x1, int y1, int w, const ::AlphaMap* skip) {
    const Px px(m_Layout);
    // Error-term line walk with the y distance held negative. From (0, 0) to (4, 2) err starts at
    // 4 - 2 = 2, and the pixels visited are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    const int dxAbs = std::abs(x1 - x0), dyAbs = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dxAbs + dyAbs;
    int x = x0, y = y0;
    const bool useSkip = skip && skip->Exists();
    // Bounds the walk to 1048576 positions, counting those off the surface; a longer line ends
    // early.
    for (int guard = 0; guard < (1 << 20); ++guard) {
        // Clipping is done per position while the walk itself runs on, so the visible part of a
        // line does not shift when its ends lie outside. A nonzero skip byte protects the pixel;
        // beyond the map's size nothing is protected.
        if (x >= 0 && y >= 0 && x < m_W && y < m_H &&
            !(useSkip && x < skip->Width() && y < skip->Height() && skip->At(x, y) != 0)) {
            std::uint8_t* p = PixelRow(y) + x * m_Bpp;
            int c[3];
            px.Get(p, c);
            // Moves each channel toward its maximum, so lines only brighten. Weight 0 changes
            // nothing and 256 reaches the maximum; at 128 an 8-bit value of 100 becomes 177.
            // Callers clamp w to this range.
            for (int k = 0; k < 3; ++k) c[k] = (c[k] * (256 - w) + px.Max(k) * w) >> 8;
            px.Put(p, c);
        }
        // Tested after drawing, so both end points are included and a line of zero length draws
        // one pixel.
        if (x == x1 && y == y1) break;
        // Taken once, before err changes, so that both tests see the same value and one pass can
        // step diagonally.
        const int e2 = 2 * err;
        if (e2 >= dyAbs) {
            err += dyAbs;
            x += sx;
        }
        if (e2 <= dxAbs) {
            err += dxAbs;
            y += sy;
        }
    }
}

int CDirectDrawSurface::DrawLine(int x0, int y0, int x1, int y1, int intensity) {
    if (!m_Ptr) return 3;
    // The surface's own alpha map serves as the skip map, so pixels with nonzero alpha stay as
    // they are. AddLine uses the caller's map instead, which may be null.
    Line(x0, y0, x1, y1, std::clamp(intensity, 0, 256), &m_AlphaMap);
    return 0;
}

int CDirectDrawSurface::AddLine(int x0, int y0, int x1, int y1, int level, const ::AlphaMap* map) {
    if (!m_Ptr) return 3;
    Line(x0, y0, x1, y1, std::clamp(level, 0, 256), map);
    return 0;
}

int CDirectDrawSurface::AddStretchBlit(int x, int y, int w, int h, const CDirectDrawSurface& source,
                                       const ::AlphaMap* map) {
    // Adds the source, stretched to w by h, onto the destination. Returns 3 for unusable surfaces,
    // 2 for an empty target size and 1 when clipping leaves nothing.
    if (!m_Ptr || !source.m_Ptr || !SameLayout(source) || &source == this) return 3;
    if (w <= 0 || h <= 0) return 2;
    ClipRect c;
    if (!gfx::ClipFill(x, y, w, h, m_W, m_H, c)) return 1;
    const std::int64_t stepX = static_cast<std::int64_t>(source.m_W) * 65536 / w;
    const std::int64_t stepY = static_cast<std::int64_t>(source.m_H) * 65536 / h;
    const bool useMap = map && map->Exists();
    const Px px(m_Layout);
    for (int j = 0; j < c.h; ++j) {
        // Takes the nearest source pixel at or before the position, without filtering: four
        // columns stretched to eight have a step of 32768 and read 0, 0, 1, 1, 2, 2, 3, 3.
        const int syy = static_cast<int>(((c.dy - y + j) * stepY) >> 16);
        for (int i = 0; i < c.w; ++i) {
            const int sxx = static_cast<int>(((c.dx - x + i) * stepX) >> 16);
            // The map form leaves the destination pixels whose map byte is 255.
            const int X = c.dx + i, Y = c.dy + j;
            if (useMap && X < map->Width() && Y < map->Height() && map->At(X, Y) == 255) continue;
            int s[3], d[3];
            px.Get(source.PixelRow(syy) + sxx * m_Bpp, s);
            std::uint8_t* dp = PixelRow(Y) + X * m_Bpp;
            px.Get(dp, d);
            // Each channel stops at the maximum of its own field, so it cannot carry into its
            // neighbour: 40 + 30 in a six-bit field gives 63. Black source pixels add nothing and
            // so act as transparent.
            for (int k = 0; k < 3; ++k) d[k] = std::min(px.Max(k), d[k] + s[k]);
            px.Put(dp, d);
        }
    }
    return 0;
}
