// AVX2 versions of the 32-bit and byte-wise row kernels, chosen at run time
// when the processor has AVX2. Same arithmetic as the SSE2 kernels, 32 bytes
// per step; row tails fall back to the reference kernels.
//
// The headers come first and the target switch after them, so that no inline
// function shared with other files is compiled for AVX2 here; only the
// kernels below are, and they run only after the CPU check.
#include <immintrin.h>

#include <cstring>

#include "gfx/PixelKernels.h"
#include "gfx/PixelTables.h"

#pragma GCC target("avx2")

namespace gfx::avx2 {

namespace {

inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline __m256i Div255(__m256i v) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}
// div(a*s) + d - div(a*d) on 16-bit lanes.
inline __m256i TableMix(__m256i s, __m256i d, __m256i a) {
    return _mm256_sub_epi16(_mm256_add_epi16(Div255(_mm256_mullo_epi16(a, s)), d), Div255(_mm256_mullo_epi16(a, d)));
}
// 8 bytes of weights -> per-pixel 16-bit weights for the low and high unpacked halves of 8 pixels of 4 bytes.
inline void PixelWeights(__m256i w32, __m256i& lo, __m256i& hi) {
    const __m256i w16 = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
    lo = _mm256_unpacklo_epi32(w16, w16);
    hi = _mm256_unpackhi_epi32(w16, w16);
}
inline std::uint64_t Ld64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline __m256i Bytes8To32(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Alpha blend of 8 pixels, rep holding each pixel's alpha in all four of its
// bytes. floor(a * x / 255) for a < 255 is the high half of x * (257a + 1),
// so one multiply-high per channel does it; 257a + 1 is the replicated alpha
// as a 16-bit lane plus one. For a = 255 that weight wraps to 0 (giving d) and
// the source is selected instead. Even and odd bytes are blended in separate
// 16-bit lanes; the sum d + mul(s) - mul(d) always fits in a byte.
inline __m256i AlphaBlend8(__m256i sv, __m256i dv, __m256i rep) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i w = _mm256_add_epi16(rep, _mm256_set1_epi16(1));
    const __m256i se = _mm256_and_si256(sv, low), so = _mm256_srli_epi16(sv, 8);
    const __m256i de = _mm256_and_si256(dv, low), dodd = _mm256_srli_epi16(dv, 8);
    const __m256i re = _mm256_add_epi16(
        de, _mm256_sub_epi16(_mm256_mulhi_epu16(se, w), _mm256_mulhi_epu16(de, w)));
    const __m256i ro = _mm256_add_epi16(
        dodd, _mm256_sub_epi16(_mm256_mulhi_epu16(so, w), _mm256_mulhi_epu16(dodd, w)));
    const __m256i r = _mm256_or_si256(re, _mm256_slli_epi16(ro, 8));
    return _mm256_blendv_epi8(r, sv, _mm256_cmpeq_epi8(rep, _mm256_set1_epi8(-1)));
}
inline __m256i Bcast64(const std::uint8_t* p) { return _mm256_set1_epi64x(static_cast<long long>(Ld64(p))); }
// Each of the 8 alpha bytes held in a 64-bit element (all four elements the
// same) spread to the four bytes of its pixel.
inline __m256i Replicate8(__m256i a64) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    return _mm256_shuffle_epi8(a64, spread);
}

}  // namespace

// Whole rows in blocks of 32 pixels: a block whose alpha is all 0 is skipped,
// one that is all 255 is copied, any other is blended (the blend is exact for
// 0 and 255 too, so mixed blocks need no per-pixel branches).
void Alpha32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n) {
    const __m256i ones = _mm256_set1_epi8(-1);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i av = Load(a + i);
        if (_mm256_testz_si256(av, av)) continue;
        std::uint8_t* dp = d + i * 4;
        const std::uint8_t* sp = s + i * 4;
        if (_mm256_testc_si256(av, ones)) {
            Store(dp, Load(sp));
            Store(dp + 32, Load(sp + 32));
            Store(dp + 64, Load(sp + 64));
            Store(dp + 96, Load(sp + 96));
            continue;
        }
        // The alpha bytes are broadcast again from memory (a load, not a shuffle).
        for (int k = 0; k < 4; ++k)
            Store(dp + k * 32, AlphaBlend8(Load(sp + k * 32), Load(dp + k * 32), Replicate8(Bcast64(a + i + k * 8))));
    }
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t av = Ld64(a + i);
        if (av == 0) continue;
        const __m256i rep = Replicate8(Bcast64(a + i));
        Store(d + i * 4, AlphaBlend8(Load(s + i * 4), Load(d + i * 4), rep));
    }
    ReferenceKernels().alpha32(d + i * 4, s + i * 4, a + i, n - i);
}

void Cross8(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int bytes, int g) {
    const __m256i z = _mm256_setzero_si256(), w = _mm256_set1_epi16(static_cast<short>(g));
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i o = Load(over + i), b = Load(base + i);
        const __m256i lo = TableMix(_mm256_unpacklo_epi8(o, z), _mm256_unpacklo_epi8(b, z), w);
        const __m256i hi = TableMix(_mm256_unpackhi_epi8(o, z), _mm256_unpackhi_epi8(b, z), w);
        Store(out + i, _mm256_packus_epi16(lo, hi));
    }
    ReferenceKernels().cross8(out + i, base + i, over + i, bytes - i, g);
}

void Rule32(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n) {
    // (f * (256 - m) + s * m) >> 8 = f + floor((s - f) * m / 256), computed as
    // mulhi((s - f) << 7, m << 1): both factors fit in 16 bits.
    const __m256i z = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i raw = Bytes8To32(w + i);
        const __m256i m32 = _mm256_add_epi32(_mm256_add_epi32(raw, one), _mm256_cmpeq_epi32(raw, z));
        __m256i mLo, mHi;
        PixelWeights(_mm256_slli_epi32(m32, 1), mLo, mHi);
        const __m256i fv = Load(f + i * 4), sv = Load(s + i * 4);
        const __m256i fl = _mm256_unpacklo_epi8(fv, z), fh = _mm256_unpackhi_epi8(fv, z);
        const __m256i dl = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(sv, z), fl), 7);
        const __m256i dh = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(sv, z), fh), 7);
        const __m256i lo = _mm256_add_epi16(fl, _mm256_mulhi_epi16(dl, mLo));
        const __m256i hi = _mm256_add_epi16(fh, _mm256_mulhi_epi16(dh, mHi));
        Store(o + i * 4, _mm256_packus_epi16(lo, hi));
    }
    ReferenceKernels().rule32(o + i * 4, f + i * 4, s + i * 4, w + i, n - i);
}

void Tone32(std::uint8_t* p, int n, int a, std::uint32_t colour) {
    const BlendTables& t = Tables();
    const std::uint32_t mc = t.mul[a][colour & 255] | (t.mul[a][(colour >> 8) & 255] << 8) |
                             (t.mul[a][(colour >> 16) & 255] << 16);
    const __m256i mulC = _mm256_set1_epi32(static_cast<int>(mc)), av = _mm256_set1_epi16(static_cast<short>(a));
    const __m256i z = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = Load(p + i * 4);
        const __m256i lo = _mm256_unpacklo_epi8(v, z), hi = _mm256_unpackhi_epi8(v, z);
        const __m256i rl = _mm256_sub_epi16(lo, Div255(_mm256_mullo_epi16(lo, av)));
        const __m256i rh = _mm256_sub_epi16(hi, Div255(_mm256_mullo_epi16(hi, av)));
        Store(p + i * 4, _mm256_add_epi8(_mm256_packus_epi16(rl, rh), mulC));
    }
    ReferenceKernels().tone32(p + i * 4, n - i, a, colour);
}

}  // namespace gfx::avx2
