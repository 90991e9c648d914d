// The 8888 stretched blit in two separable passes with AVX2, eight pixels per
// step. Per channel (c = colour byte, a = alpha, f = 8-bit fraction):
//   horizontal, once per source row used:
//     h = (c[ix] * (255 - fx) + c[ix + 1] * fx) >> 8
//     ha = MulTable[255 - fx][a[ix]] + MulTable[fx][a[ix + 1]]
//   vertical and mix, per destination pixel:
//     col = (top * (255 - fy) + bottom * fy) >> 8
//     I = MulTable[255 - fy][haTop] + MulTable[fy][haBottom]
//     out = (col * I + d * (255 - I)) >> 8, alpha map += I (saturating)
// and a destination pixel whose top-left source alpha is 0 is left alone. The
// filtered rows hold bytes (h <= 254, ha <= 255), and every sum above fits in
// 16 bits, so 16-bit lanes give exactly the per-pixel results.
//
// The headers come first and the target switch after them (see
// PixelKernelsAvx2.cpp).
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/PixelTables.h"
#include "gfx/StretchRows.h"

#pragma GCC target("avx2")

namespace gfx {

namespace {

inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i Load64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m256i Div255(__m256i v) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<short>(0x8081))),
                             7);
}
inline __m128i Div255(__m128i v) {
    return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}
// (x * wx + y * wy) >> 8 on 16-bit lanes.
inline __m256i Lerp(__m256i x, __m256i wx, __m256i y, __m256i wy) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, wx), _mm256_mullo_epi16(y, wy)),
                             8);
}

constexpr int kGroup = 8;        // colour columns per step
constexpr int kAlphaGroup = 16;  // alpha columns per step

class Stretcher {
  public:
    Stretcher(const std::uint8_t* src, int srcPitch, const std::uint8_t* srcAlpha, int sw,
              int count, std::int64_t fx0, std::int64_t stepX)
        : m_Src(src), m_Pitch(srcPitch), m_Alpha(srcAlpha), m_Sw(sw), m_Count(count) {
        // Columns are padded to whole alpha groups with copies of the last one,
        // so that every pass runs over full vectors inside the source row.
        m_Padded = (count + kAlphaGroup - 1) / kAlphaGroup * kAlphaGroup;
        m_Ix.resize(m_Padded);
        m_J.resize(m_Padded);
        m_F.resize(m_Padded);
        std::int64_t fx = fx0;
        for (int i = 0; i < m_Padded; ++i) {
            if (i < count) {
                m_Ix[i] = static_cast<int>(fx >> 16);
                m_J[i] = m_Ix[i] + 1 < sw ? m_Ix[i] + 1 : sw - 1;
                m_F[i] = static_cast<int>((fx >> 8) & 255);
                fx += stepX;
            } else {
                m_Ix[i] = m_Ix[count - 1];
                m_J[i] = m_J[count - 1];
                m_F[i] = m_F[count - 1];
            }
        }
        // Colour groups: weights laid out as the byte-to-word unpacking leaves
        // the pixels (0, 1, 4, 5 in the low half, 2, 3, 6, 7 in the high), and
        // for groups that span at most eight source pixels with a ninth to the
        // right, the permutation that picks them from one unaligned load.
        const int groups = m_Padded / kGroup;
        m_ColourGroups.resize(groups);
        for (int g = 0; g < groups; ++g) {
            ColourGroup& cg = m_ColourGroups[g];
            const int* ix = &m_Ix[g * kGroup];
            static constexpr int kLo[4] = {0, 1, 4, 5}, kHi[4] = {2, 3, 6, 7};
            for (int p = 0; p < 4; ++p)
                for (int k = 0; k < 4; ++k) {
                    const int fl = m_F[g * kGroup + kLo[p]], fh = m_F[g * kGroup + kHi[p]];
                    cg.fLo[p * 4 + k] = static_cast<std::int16_t>(fl);
                    cg.fHi[p * 4 + k] = static_cast<std::int16_t>(fh);
                    cg.ifLo[p * 4 + k] = static_cast<std::int16_t>(255 - fl);
                    cg.ifHi[p * 4 + k] = static_cast<std::int16_t>(255 - fh);
                }
            cg.base = ix[0];
            cg.near = ix[kGroup - 1] - ix[0] < kGroup && ix[0] + kGroup + 1 <= sw;
            for (int k = 0; k < kGroup; ++k) {
                cg.ix[k] = cg.near ? ix[k] - ix[0] : ix[k];
                cg.jx[k] = m_J[g * kGroup + k];
            }
        }
        const int alphaGroups = m_Padded / kAlphaGroup;
        m_AlphaGroups.resize(alphaGroups);
        for (int g = 0; g < alphaGroups; ++g) {
            AlphaGroup& ag = m_AlphaGroups[g];
            const int* ix = &m_Ix[g * kAlphaGroup];
            ag.base = ix[0];
            ag.near = ix[kAlphaGroup - 1] - ix[0] < kAlphaGroup && ix[0] + kAlphaGroup + 1 <= sw;
            for (int k = 0; k < kAlphaGroup; ++k) {
                ag.f[k] = static_cast<std::int16_t>(m_F[g * kAlphaGroup + k]);
                ag.inv[k] = static_cast<std::int16_t>(255 - m_F[g * kAlphaGroup + k]);
                ag.off[k] = static_cast<std::uint8_t>(ag.near ? ix[k] - ix[0] : 0);
            }
        }
        for (Row& r : m_Rows) {
            r.colour.assign(static_cast<std::size_t>(m_Padded) * 4, 0);
            r.alpha.assign(m_Padded, 0);
            r.skip.assign(m_Padded, 0);
        }
    }

    void DrawRow(int iy, int iy1, int fry, std::uint8_t* d, std::uint8_t* da) {
        const Row& top = Cached(iy, nullptr);
        const Row& bot = Cached(iy1, &top);
        const __m256i fy = _mm256_set1_epi16(static_cast<short>(fry));
        const __m256i ify = _mm256_set1_epi16(static_cast<short>(255 - fry));
        const __m128i fy128 = _mm256_castsi256_si128(fy), ify128 = _mm256_castsi256_si128(ify);
        const __m256i z = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
        // The fourth byte of each destination pixel is kept.
        const __m256i keepX = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const __m256i spreadLo =
            _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                             8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
        const __m256i spreadHi =
            _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                             12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
        int i = 0;
        for (; i + kGroup <= m_Count; i += kGroup) {
            const __m128i skip = Load64(top.skip.data() + i);
            if (_mm_cvtsi128_si64(skip) == -1) continue;
            // Alpha of the eight pixels.
            const __m128i at = _mm_cvtepu8_epi16(Load64(top.alpha.data() + i));
            const __m128i ab = _mm_cvtepu8_epi16(Load64(bot.alpha.data() + i));
            const __m128i I16 = _mm_add_epi16(Div255(_mm_mullo_epi16(at, ify128)),
                                              Div255(_mm_mullo_epi16(ab, fy128)));
            const __m256i Ib = _mm256_broadcastsi128_si256(I16);
            const __m256i iLo = _mm256_shuffle_epi8(Ib, spreadLo),
                          iHi = _mm256_shuffle_epi8(Ib, spreadHi);
            // Colour.
            const __m256i tv = Load(top.colour.data() + i * 4),
                          bv = Load(bot.colour.data() + i * 4);
            const __m256i dv = Load(d + i * 4);
            const __m256i colLo =
                Lerp(_mm256_unpacklo_epi8(tv, z), ify, _mm256_unpacklo_epi8(bv, z), fy);
            const __m256i colHi =
                Lerp(_mm256_unpackhi_epi8(tv, z), ify, _mm256_unpackhi_epi8(bv, z), fy);
            const __m256i outLo =
                Lerp(colLo, iLo, _mm256_unpacklo_epi8(dv, z), _mm256_sub_epi16(k255, iLo));
            const __m256i outHi =
                Lerp(colHi, iHi, _mm256_unpackhi_epi8(dv, z), _mm256_sub_epi16(k255, iHi));
            const __m256i keep = _mm256_or_si256(_mm256_cvtepi8_epi32(skip), keepX);
            Store(d + i * 4, _mm256_blendv_epi8(_mm256_packus_epi16(outLo, outHi), dv, keep));
            // Alpha map: saturating add where the pixel is drawn.
            const __m128i old = Load64(da + i);
            const __m128i sum = _mm_adds_epu8(old, _mm_packus_epi16(I16, I16));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(da + i), _mm_blendv_epi8(sum, old, skip));
        }
        const BlendTables& t = Tables();
        for (; i < m_Count; ++i) {
            if (top.skip[i]) continue;
            const int I = t.mul[255 - fry][top.alpha[i]] + t.mul[fry][bot.alpha[i]];
            for (int k = 0; k < 3; ++k) {
                const int col =
                    (top.colour[i * 4 + k] * (255 - fry) + bot.colour[i * 4 + k] * fry) >> 8;
                d[i * 4 + k] = static_cast<std::uint8_t>((col * I + d[i * 4 + k] * (255 - I)) >> 8);
            }
            da[i] = static_cast<std::uint8_t>(std::min(255, da[i] + I));
        }
    }

  private:
    // Plain arrays (loaded unaligned) rather than vector members, so that
    // the containers need no over-aligned allocation.
    struct ColourGroup {
        std::int16_t fLo[16], fHi[16], ifLo[16], ifHi[16];
        std::int32_t ix[8];  // offsets from base when near, else source columns
        std::int32_t jx[8];  // right-hand source columns (used when not near)
        int base;
        bool near;
    };
    struct AlphaGroup {
        std::int16_t f[16], inv[16];
        std::uint8_t off[16];
        int base;
        bool near;
    };
    struct Row {
        int index = -1;
        std::vector<std::uint8_t> colour;  // filtered b, g, r, x per column
        std::vector<std::uint8_t> alpha;   // filtered alpha per column
        std::vector<std::uint8_t> skip;    // 0xFF where the left source alpha is 0
    };

    // The filtered row iy, built into the slot that is not `keep` when absent.
    const Row& Cached(int iy, const Row* keep) {
        for (const Row& r : m_Rows)
            if (r.index == iy) return r;
        Row& r = &m_Rows[0] == keep ? m_Rows[1] : (&m_Rows[1] == keep ? m_Rows[0] : m_Rows[m_Next]);
        m_Next = &r == &m_Rows[0] ? 1 : 0;
        Build(r, iy);
        return r;
    }

    void Build(Row& r, int iy) {
        r.index = iy;
        const std::uint8_t* row = m_Src + static_cast<std::size_t>(iy) * m_Pitch;
        const std::uint8_t* a = m_Alpha + static_cast<std::size_t>(iy) * m_Sw;
        const __m256i z = _mm256_setzero_si256();
        const int* row32 = reinterpret_cast<const int*>(row);
        for (std::size_t g = 0; g < m_ColourGroups.size(); ++g) {
            const ColourGroup& cg = m_ColourGroups[g];
            __m256i p0, p1;
            const __m256i ixv = Load(cg.ix);
            if (cg.near) {
                p0 = _mm256_permutevar8x32_epi32(Load(row + cg.base * 4), ixv);
                p1 = _mm256_permutevar8x32_epi32(Load(row + cg.base * 4 + 4), ixv);
            } else {
                p0 = _mm256_i32gather_epi32(row32, ixv, 4);
                p1 = _mm256_i32gather_epi32(row32, Load(cg.jx), 4);
            }
            const __m256i lo = Lerp(_mm256_unpacklo_epi8(p0, z), Load(cg.ifLo),
                                    _mm256_unpacklo_epi8(p1, z), Load(cg.fLo));
            const __m256i hi = Lerp(_mm256_unpackhi_epi8(p0, z), Load(cg.ifHi),
                                    _mm256_unpackhi_epi8(p1, z), Load(cg.fHi));
            Store(r.colour.data() + g * kGroup * 4, _mm256_packus_epi16(lo, hi));
        }
        for (std::size_t g = 0; g < m_AlphaGroups.size(); ++g) {
            const AlphaGroup& ag = m_AlphaGroups[g];
            __m128i a0, a1;
            if (ag.near) {
                const __m128i off = Load128(ag.off);
                a0 = _mm_shuffle_epi8(Load128(a + ag.base), off);
                a1 = _mm_shuffle_epi8(Load128(a + ag.base + 1), off);
            } else {
                alignas(16) std::uint8_t l[16], rr[16];
                for (int k = 0; k < kAlphaGroup; ++k) {
                    l[k] = a[m_Ix[g * kAlphaGroup + k]];
                    rr[k] = a[m_J[g * kAlphaGroup + k]];
                }
                a0 = Load128(l);
                a1 = Load128(rr);
            }
            const __m256i v =
                _mm256_add_epi16(Div255(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(a0), Load(ag.inv))),
                                 Div255(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(a1), Load(ag.f))));
            const __m128i bytes =
                _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.alpha.data() + g * kAlphaGroup), bytes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.skip.data() + g * kAlphaGroup),
                             _mm_cmpeq_epi8(a0, _mm_setzero_si128()));
        }
    }

    const std::uint8_t* m_Src;
    int m_Pitch;
    const std::uint8_t* m_Alpha;
    int m_Sw, m_Count, m_Padded = 0;
    std::vector<int> m_Ix, m_J, m_F;
    std::vector<ColourGroup> m_ColourGroups;
    std::vector<AlphaGroup> m_AlphaGroups;
    Row m_Rows[2];
    int m_Next = 0;
};

}  // namespace

void Stretch8888Avx2(std::uint8_t* dst, int dstPitch, std::uint8_t* dstAlpha, int dstAlphaPitch,
                     const std::uint8_t* src, int srcPitch, const std::uint8_t* srcAlpha, int sw,
                     int sh, const ClipRect& c, int x, int y, std::int64_t stepX,
                     std::int64_t stepY) {
    Stretcher run(src, srcPitch, srcAlpha, sw, c.w, (c.dx - x) * stepX, stepX);
    for (int j = 0; j < c.h; ++j) {
        const std::int64_t fy = (c.dy - y + j) * stepY;
        const int iy = static_cast<int>(fy >> 16);
        run.DrawRow(iy, std::min(iy + 1, sh - 1), static_cast<int>((fy >> 8) & 255),
                    dst + static_cast<std::size_t>(c.dy + j) * dstPitch + c.dx * 4,
                    dstAlpha + static_cast<std::size_t>(c.dy + j) * dstAlphaPitch + c.dx);
    }
}

}  // namespace gfx
