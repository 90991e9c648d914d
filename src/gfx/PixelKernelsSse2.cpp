// SSE2 row kernels. Every kernel equals its reference version in
// PixelKernelsRef.cpp bit for bit; the row tails fall back to the reference.
//
// The table blend MulTable[a][x] = floor(a * x / 255) is computed exactly on
// 16-bit lanes as mulhi(a * x, 0x8081) >> 7.
#include <emmintrin.h>

#include <cstring>

#include "gfx/PixelFormat.h"
#include "gfx/PixelKernels.h"
#include "gfx/PixelTables.h"

namespace gfx {

namespace {

// These kernels process whole blocks of 4, 8 or 16 pixels in 128-bit vectors and hand what is left
// of a row to the reference set. Bytes are widened to 16-bit lanes, blended by TableMix,
// WeightMix16B or ToneVec, and packed again; 16-bit pixels are split into fields by Mix16 using a
// Layout. The alpha kernels first test a block for all 0 or all 255 and then skip or copy it.
// Sse2Kernels collects the functions in a table, and FastKernels copies that table and replaces
// four entries when the processor has AVX2.
const RowKernels& Ref() { return ReferenceKernels(); }

// The unaligned forms are required, because rows may start at any byte address.
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// The lanes are unsigned, and a product of two bytes is at most 65025, so it fits. For 100 * 200 =
// 20000 the high half is 10039, and 10039 >> 7 = 78, the floor of 20000 / 255.
inline __m128i Div255(__m128i v) { return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<short>(0x8081))), 7); }

// Table blend of 8 bytes held in 16-bit lanes: div(a*s) + d - div(a*d).
inline __m128i TableMix(__m128i s, __m128i d, __m128i a) {
    // The result stays within 0..255: the source part is at most a, and d - div(a * d) is at most
    // 255 - a. With a = 128, s = 200, d = 100 it is 100 + 100 - 50 = 150.
    return _mm_sub_epi16(_mm_add_epi16(Div255(_mm_mullo_epi16(a, s)), d), Div255(_mm_mullo_epi16(a, d)));
}
// Table blend of 16 bytes with one weight per byte.
inline __m128i TableMix16B(__m128i s, __m128i d, __m128i a) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = TableMix(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(a, z));
    const __m128i hi = TableMix(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(a, z));
    // No lane exceeds 255, so the saturating pack only narrows. Low and high halves go back in the
    // order they were unpacked.
    return _mm_packus_epi16(lo, hi);
}
// (x * wx + y * wy) >> 8 on 16 bytes, weights per byte (wx + wy = 256, in 16-bit lanes).
inline __m128i WeightMix16B(__m128i x, __m128i y, __m128i wxLo, __m128i wyLo, __m128i wxHi, __m128i wyHi) {
    const __m128i z = _mm_setzero_si128();
    // The largest sum is 255 * 256 = 65280, which fits an unsigned lane but not a signed one, so
    // the shift has to be the logical one.
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, z), wxLo), _mm_mullo_epi16(_mm_unpacklo_epi8(y, z), wyLo)), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, z), wxHi), _mm_mullo_epi16(_mm_unpackhi_epi8(y, z), wyHi)), 8);
    return _mm_packus_epi16(lo, hi);
}

// 16-bit field helpers (8 pixels per vector).
struct Layout {
    // Bit position of the red field, which depends on the 16-bit format. Green starts at bit 5 and
    // blue at bit 0 in both.
    int rShift;
    // Largest green value in every lane. It serves as the mask after shifting and as the
    // saturation limit in Add16.
    __m128i gMask;
};
inline Layout L16(bool is565) {
    const FieldLayout f = LayoutOf(is565 ? kFormat565 : kFormat555);
    return Layout{f.rShift, _mm_set1_epi16(static_cast<short>(f.gMax))};
}
// The count is known only at run time, so it is passed in a vector register instead of as an
// immediate.
inline __m128i Sr(__m128i v, int n) { return _mm_srl_epi16(v, _mm_cvtsi32_si128(n)); }
inline __m128i Sl(__m128i v, int n) { return _mm_sll_epi16(v, _mm_cvtsi32_si128(n)); }
// (x * wx + y * wy) >> 8 per field; weights per lane.
inline __m128i Mix16(__m128i x, __m128i y, __m128i wx, __m128i wy, const Layout& l) {
    const __m128i m5 = _mm_set1_epi16(31);
    // A field of at most 63 times a total weight of 256 is 16128, far below the lane limit.
    auto field = [&](__m128i a, __m128i b) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wx), _mm_mullo_epi16(b, wy)), 8);
    };
    const __m128i r = field(_mm_and_si128(Sr(x, l.rShift), m5), _mm_and_si128(Sr(y, l.rShift), m5));
    const __m128i g = field(_mm_and_si128(_mm_srli_epi16(x, 5), l.gMask), _mm_and_si128(_mm_srli_epi16(y, 5), l.gMask));
    const __m128i b = field(_mm_and_si128(x, m5), _mm_and_si128(y, m5));
    // Weights adding up to 256 keep each field within its own width, so the parts can be joined
    // with OR without overlapping.
    return _mm_or_si128(_mm_or_si128(Sl(r, l.rShift), _mm_slli_epi16(g, 5)), b);
}
// 8 alpha / weight bytes -> m = w + 1 (0 for w = 0) in 16-bit lanes.
inline __m128i Weights8(const std::uint8_t* w) {
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)), z);
    // The compare yields -1 in lanes where the weight is 0, which cancels the + 1. So 0 stays 0,
    // 128 becomes 129 and 255 becomes 256.
    return _mm_add_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), _mm_cmpeq_epi16(a, z));
}
inline std::uint32_t Ld32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t Ld64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void Key32(std::uint8_t* d, const std::uint8_t* s, int n) {
    // Clearing the top byte before the compare makes the key test ignore the fourth byte of the
    // pixel.
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF), key = _mm_set1_epi32(0x0000FF00);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = Load(s + i * 4), dv = Load(d + i * 4);
        const __m128i isKey = _mm_cmpeq_epi32(_mm_and_si128(sv, mask), key);
        // Key pixels are rewritten with the destination value just loaded, so they keep their
        // contents although the whole vector is stored.
        Store(d + i * 4, _mm_or_si128(_mm_and_si128(isKey, dv), _mm_andnot_si128(isKey, sv)));
    }
    // Fewer than 4 pixels remain here, or the whole row if it is shorter than that. With nothing
    // left the reference loop does not run.
    Ref().key32(d + i * 4, s + i * 4, n - i);
}
void Key16(std::uint8_t* d, const std::uint8_t* s, int n, std::uint16_t key) {
    const __m128i k = _mm_set1_epi16(static_cast<short>(key));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i sv = Load(s + i * 2), dv = Load(d + i * 2);
        const __m128i isKey = _mm_cmpeq_epi16(sv, k);
        // Same selection as in Key32, on 16-bit lanes: the old pixel where the key matched, the
        // source pixel elsewhere.
        Store(d + i * 2, _mm_or_si128(_mm_and_si128(isKey, dv), _mm_andnot_si128(isKey, sv)));
    }
    Ref().key16(d + i * 2, s + i * 2, n - i, key);
}

void Alpha32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint32_t av = Ld32(a + i);
        // With weight 0 the blend returns the destination unchanged, so nothing needs to be loaded
        // or stored.
        if (av == 0) continue;
        // With weight 255 the source term is s and the destination terms cancel, so a plain copy
        // gives the same bytes, the fourth one included.
        if (av == 0xFFFFFFFFu) {
            Store(d + i * 4, Load(s + i * 4));
            continue;
        }
        __m128i w = _mm_cvtsi32_si128(static_cast<int>(av));
        // Two rounds of doubling spread the alphas over the pixels: a0 a1 a2 a3 becomes a0 a0 a1
        // a1 and so on, then four copies of each.
        w = _mm_unpacklo_epi8(w, w);
        w = _mm_unpacklo_epi16(w, w);
        Store(d + i * 4, TableMix16B(Load(s + i * 4), Load(d + i * 4), w));
    }
    Ref().alpha32(d + i * 4, s + i * 4, a + i, n - i);
}

// Expands 16 weights to 48 per-byte weights (3 bytes per pixel).
inline void Expand3(const std::uint8_t* a, std::uint8_t* out) {
    // Each weight is repeated for the three bytes of its pixel, so the output can be used byte for
    // byte alongside the row.
    for (int k = 0; k < 16; ++k) out[k * 3] = out[k * 3 + 1] = out[k * 3 + 2] = a[k];
}

void Alpha24(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n) {
    int i = 0;
    alignas(16) std::uint8_t w[48];
    // 16 pixels of 3 bytes are 48 bytes, the smallest block that ends on both a pixel and a vector
    // boundary.
    for (; i + 16 <= n; i += 16) {
        const std::uint64_t a0 = Ld64(a + i), a1 = Ld64(a + i + 8);
        if ((a0 | a1) == 0) continue;
        // The AND of both halves has every bit set only if all 16 alphas are 255.
        if ((a0 & a1) == ~0ull) {
            std::memcpy(d + i * 3, s + i * 3, 48);
            continue;
        }
        Expand3(a + i, w);
        for (int k = 0; k < 3; ++k)
            Store(d + i * 3 + k * 16, TableMix16B(Load(s + i * 3 + k * 16), Load(d + i * 3 + k * 16), Load(w + k * 16)));
    }
    Ref().alpha24(d + i * 3, s + i * 3, a + i, n - i);
}

void Alpha16(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n, bool is565) {
    const Layout l = L16(is565);
    const __m128i k256 = _mm_set1_epi16(256);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t av = Ld64(a + i);
        if (av == 0) continue;
        // Alpha 255 becomes weight 256 for the source and 0 for the destination, so blending would
        // only reproduce the source fields.
        if (av == ~0ull) {
            Store(d + i * 2, Load(s + i * 2));
            continue;
        }
        const __m128i m = Weights8(a + i);
        // The source takes m and the destination the rest up to 256, the total Mix16 relies on.
        Store(d + i * 2, Mix16(Load(s + i * 2), Load(d + i * 2), m, _mm_sub_epi16(k256, m), l));
    }
    Ref().alpha16(d + i * 2, s + i * 2, a + i, n - i, is565);
}

void Cross8(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int bytes, int g) {
    // g is narrowed to a byte here, so it must lie in 0..255. The unpacking in TableMix16B widens
    // it again without a sign.
    const __m128i w = _mm_set1_epi8(static_cast<char>(g));
    int i = 0;
    // The overlay goes in as the source and the base as the destination, so g = 0 returns base and
    // g = 255 returns over. Pixel borders do not matter, as all bytes share one weight.
    for (; i + 16 <= bytes; i += 16) Store(out + i, TableMix16B(Load(over + i), Load(base + i), w));
    Ref().cross8(out + i, base + i, over + i, bytes - i, g);
}
void Cross16(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int n, int g, bool is565) {
    const Layout l = L16(is565);
    // The two weights must add up to 256, and g is used without the + 1 of Weights8.
    const __m128i wb = _mm_set1_epi16(static_cast<short>(256 - g)), wo = _mm_set1_epi16(static_cast<short>(g));
    int i = 0;
    for (; i + 8 <= n; i += 8) Store(out + i * 2, Mix16(Load(base + i * 2), Load(over + i * 2), wb, wo, l));
    Ref().cross16(out + i * 2, base + i * 2, over + i * 2, n - i, g, is565);
}

void Rule32(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n) {
    const __m128i k256 = _mm_set1_epi16(256);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i z = _mm_setzero_si128();
        const __m128i raw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Ld32(w + i))), z);
        // The + 1 is made in 16-bit lanes because the largest weight, 256, no longer fits in a
        // byte.
        const __m128i m = _mm_add_epi16(_mm_add_epi16(raw, _mm_set1_epi16(1)), _mm_cmpeq_epi16(raw, z));
        const __m128i mLo = _mm_unpacklo_epi16(m, m);
        const __m128i mLo2 = _mm_unpacklo_epi32(mLo, mLo);  // m0 x4, m1 x4
        const __m128i mHi2 = _mm_unpackhi_epi32(mLo, mLo);  // m2 x4, m3 x4
        // Each pixel has four channels, so the low half of the vector holds pixels 0 and 1 and the
        // high half pixels 2 and 3. The first picture takes 256 - m, so weight 0 shows it alone.
        Store(o + i * 4, WeightMix16B(Load(f + i * 4), Load(s + i * 4), _mm_sub_epi16(k256, mLo2), mLo2,
                                      _mm_sub_epi16(k256, mHi2), mHi2));
    }
    Ref().rule32(o + i * 4, f + i * 4, s + i * 4, w + i, n - i);
}
void Rule24(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n) {
    const __m128i k256 = _mm_set1_epi16(256), z = _mm_setzero_si128();
    alignas(16) std::uint8_t wb[48];
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        // The raw weights are expanded as bytes, and the step to m = w + 1 follows only after
        // widening, since 256 would wrap to 0 in wb.
        Expand3(w + i, wb);
        for (int k = 0; k < 3; ++k) {
            const __m128i raw = Load(wb + k * 16);
            const __m128i lo = _mm_unpacklo_epi8(raw, z), hi = _mm_unpackhi_epi8(raw, z);
            const __m128i mLo = _mm_add_epi16(_mm_add_epi16(lo, _mm_set1_epi16(1)), _mm_cmpeq_epi16(lo, z));
            const __m128i mHi = _mm_add_epi16(_mm_add_epi16(hi, _mm_set1_epi16(1)), _mm_cmpeq_epi16(hi, z));
            Store(o + i * 3 + k * 16, WeightMix16B(Load(f + i * 3 + k * 16), Load(s + i * 3 + k * 16),
                                                   _mm_sub_epi16(k256, mLo), mLo, _mm_sub_epi16(k256, mHi), mHi));
        }
    }
    Ref().rule24(o + i * 3, f + i * 3, s + i * 3, w + i, n - i);
}
void Rule16(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n, bool is565) {
    const Layout l = L16(is565);
    const __m128i k256 = _mm_set1_epi16(256);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i m = Weights8(w + i);
        // The operands are the reverse of Alpha16: the first row gets 256 - m and the second gets
        // m, so a growing weight moves towards s.
        Store(o + i * 2, Mix16(Load(f + i * 2), Load(s + i * 2), _mm_sub_epi16(k256, m), m, l));
    }
    Ref().rule16(o + i * 2, f + i * 2, s + i * 2, w + i, n - i, is565);
}

// Tone: out = MulTable[a][c] + p - floor(a * p / 255), c repeating with the pixel layout.
inline __m128i ToneVec(__m128i p, __m128i mulC, __m128i a) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(p, z), Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, z), a)));
    const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(p, z), Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, z), a)));
    // The byte addition cannot wrap, because the pixel part is at most 255 - a and mulC at most a
    // in each byte.
    return _mm_add_epi8(_mm_packus_epi16(lo, hi), mulC);
}
void Tone32(std::uint8_t* p, int n, int a, std::uint32_t colour) {
    const BlendTables& t = Tables();
    // The colour term is the same for every pixel, so it is looked up once per row. Bits 24 to 31
    // of colour are not used, and the fourth byte of mc stays 0, which leaves only the faded pixel
    // value there.
    const std::uint32_t mc = t.mul[a][colour & 255] | (t.mul[a][(colour >> 8) & 255] << 8) |
                             (t.mul[a][(colour >> 16) & 255] << 16);
    const __m128i mulC = _mm_set1_epi32(static_cast<int>(mc)), av = _mm_set1_epi16(static_cast<short>(a));
    int i = 0;
    for (; i + 4 <= n; i += 4) Store(p + i * 4, ToneVec(Load(p + i * 4), mulC, av));
    Ref().tone32(p + i * 4, n - i, a, colour);
}
void Tone24(std::uint8_t* p, int n, int a, std::uint32_t colour) {
    const BlendTables& t = Tables();
    alignas(16) std::uint8_t pat[48];
    // The three colour terms repeat over 48 bytes, after which the pattern lines up with the
    // vectors again.
    for (int k = 0; k < 16; ++k) {
        pat[k * 3] = t.mul[a][colour & 255];
        pat[k * 3 + 1] = t.mul[a][(colour >> 8) & 255];
        pat[k * 3 + 2] = t.mul[a][(colour >> 16) & 255];
    }
    // The vectors start at different channels: byte 16 is the second byte of a pixel (16 mod 3 =
    // 1) and byte 32 the third. Exchanging c0, c1 and c2 would therefore mix up the colour
    // channels.
    const __m128i c0 = Load(pat), c1 = Load(pat + 16), c2 = Load(pat + 32);
    const __m128i av = _mm_set1_epi16(static_cast<short>(a));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        std::uint8_t* q = p + i * 3;
        Store(q, ToneVec(Load(q), c0, av));
        Store(q + 16, ToneVec(Load(q + 16), c1, av));
        Store(q + 32, ToneVec(Load(q + 32), c2, av));
    }
    Ref().tone24(p + i * 3, n - i, a, colour);
}
void Tone16(std::uint8_t* p, int n, int a, std::uint32_t colour, bool is565) {
    const Layout l = L16(is565);
    // The encoded colour fills all eight lanes and is mixed like a row of pixels of that one
    // colour.
    const __m128i c =
        _mm_set1_epi16(static_cast<short>(EncodePixel(is565 ? kFormat565 : kFormat555, colour)));
    // a weighs the colour directly, so a = 255 still leaves the pixel a weight of 1 out of 256.
    const __m128i wc = _mm_set1_epi16(static_cast<short>(a)), wp = _mm_set1_epi16(static_cast<short>(256 - a));
    int i = 0;
    for (; i + 8 <= n; i += 8) Store(p + i * 2, Mix16(c, Load(p + i * 2), wc, wp, l));
    Ref().tone16(p + i * 2, n - i, a, colour, is565);
}

void Add32(std::uint8_t* d, const std::uint8_t* s, int n, int level) {
    // The multiplication copies level into the three low bytes, so 16 becomes 0x00101010. The
    // fourth byte adds 0 and is thus copied. A level above 255 would carry into the next channel.
    const __m128i lv = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(level) * 0x010101u));
    int i = 0;
    // The unsigned saturating add stops at 255, as the min in the reference does. The load comes
    // before the store at the same offset, so d and s may be the same row.
    for (; i + 4 <= n; i += 4) Store(d + i * 4, _mm_adds_epu8(Load(s + i * 4), lv));
    Ref().add32(d + i * 4, s + i * 4, n - i, level);
}
void Add24(std::uint8_t* d, const std::uint8_t* s, int n, int level) {
    const __m128i lv = _mm_set1_epi8(static_cast<char>(level));
    int i = 0;
    const int bytes = n * 3;
    for (; i + 16 <= bytes; i += 16) Store(d + i, _mm_adds_epu8(Load(s + i), lv));
    // The tail is done here because the vectors may stop inside a pixel: 6 pixels are 18 bytes,
    // and after one step 2 bytes remain, while the reference kernel takes only whole pixels.
    for (; i < bytes; ++i) d[i] = static_cast<std::uint8_t>(s[i] + level > 255 ? 255 : s[i] + level);
}
void Add16(std::uint8_t* d, const std::uint8_t* s, int n, int level, bool is565) {
    const Layout l = L16(is565);
    const __m128i m5 = _mm_set1_epi16(31);
    // The level is cut to the width of each field. A level of 40 adds 5 to a 5-bit field and 10 to
    // a 6-bit green.
    const __m128i l5 = _mm_set1_epi16(static_cast<short>(level >> 3));
    const __m128i lg = _mm_set1_epi16(static_cast<short>(is565 ? level >> 2 : level >> 3));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = Load(s + i * 2);
        // The field is isolated before adding, so the sum has room in its lane and can be capped:
        // 28 + 5 = 33 becomes 31 instead of running into the next field.
        const __m128i r = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(Sr(v, l.rShift), m5), l5), m5);
        const __m128i g = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(_mm_srli_epi16(v, 5), l.gMask), lg), l.gMask);
        const __m128i b = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(v, m5), l5), m5);
        Store(d + i * 2, _mm_or_si128(_mm_or_si128(Sl(r, l.rShift), _mm_slli_epi16(g, 5)), b));
    }
    Ref().add16(d + i * 2, s + i * 2, n - i, level, is565);
}

}  // namespace

namespace avx2 {
// These are declared by hand and defined in PixelKernelsAvx2.cpp. They stand outside the unnamed
// namespace so that they can link, and their signatures have to match the definitions there.
void Alpha32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n);
void Cross8(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int bytes, int g);
void Rule32(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n);
void Tone32(std::uint8_t* p, int n, int a, std::uint32_t colour);
}  // namespace avx2

const RowKernels& Sse2Kernels() {
    // Key24 has no vector version, so its slot holds the reference function. The order must follow
    // the members of RowKernels.
    static const RowKernels k = {Key32,  ReferenceKernels().key24, Key16,  Alpha32, Alpha24, Alpha16,
                                 Cross8, Cross16, Rule32, Rule24, Rule16, Tone32, Tone24, Tone16,
                                 Add32,  Add24,   Add16};
    return k;
}

const RowKernels& FastKernels() {
    // The initialiser runs once, on the first call, so the processor is checked a single time and
    // later calls just return the finished table.
    static const RowKernels k = [] {
        RowKernels r = Sse2Kernels();
        // Only these four slots have AVX2 versions, the rest stay SSE2. Setting them without the
        // check would run instructions the processor may not have.
        if (HasAvx2()) {
            r.alpha32 = avx2::Alpha32;
            r.cross8 = avx2::Cross8;
            r.rule32 = avx2::Rule32;
            r.tone32 = avx2::Tone32;
        }
        return r;
    }();
    return k;
}

}  // namespace gfx
